// The colony program's mouse pointer, whole and headless: mksample's game folder,
// tools/events/colony-pointer.events run from another folder (the pointer comes
// from the archive of the folder --data names), one shot with the mouse over a
// plain stretch of the top bar and one with it over the open world. The two differ
// only where the pointer stands in either, and there the game's pointer picture
// shows with its top-left corner at the mouse, the scene or the bar through its
// clear pixels. The system's pointer stays hidden from the first frame on; a damaged
// or missing archive or pointer picture is named as such while the program goes on
// with the system's pointer shown.
#include "client/res/ResFile.h"
#include "tests/net/ChildProcess.h"
#include "tests/ui/ShotFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string kBin = BRAMWOLD_BIN_DIR;
const std::string kEvents = std::string(BRAMWOLD_SOURCE_DIR) + "/tools/events/colony-pointer.events";
constexpr const char* kPointerMember = "data\\mouseimage.eff";

struct Point {
    int x, y;
};
// Where the events file puts the mouse for each shot.
constexpr Point kOverBar{228, 8};
constexpr Point kOverWorld{420, 330};
// A seed whose start region holds no geyser: its cloud would move between the shots.
constexpr unsigned kSeed = 1;

// The frames of an ".eff" file as 5-6-5 pixels, top row first; 0 is clear.
struct Pictures {
    int width = 0, height = 0;
    std::vector<std::vector<uint16_t>> frames;
    uint16_t At(size_t frame, int x, int y) const { return frames[frame][static_cast<size_t>(y) * width + x]; }
};

uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The game's pointer pictures as the sample folder's archive holds them.
Pictures ReadPointerPictures(const std::string& folder)
{
    Pictures p;
    CloseResArchive();
    if (OpenResArchiveIn(folder) != 0)
        return p;
    CResFile file;
    if (!file.Open(kPointerMember, RES_MODE_READ))
        return p;
    std::vector<uint8_t> bytes(static_cast<size_t>(file.GetLength()));
    if (bytes.size() < 16 || file.Read(bytes.data(), static_cast<UINT>(bytes.size())) != bytes.size())
        return p;
    const uint32_t count = U32(bytes, 4), w = U32(bytes, 8), h = U32(bytes, 12);
    if (w == 0 || h == 0 || w > 256 || h > 256 || count > 64)
        return p;
    const size_t pitch = (w * 2 + 3) & ~size_t(3);
    size_t at = 16;
    for (uint32_t n = 0; n < count; ++n) {
        if (at + 4 > bytes.size() || U32(bytes, at) < pitch * h || at + 4 + pitch * h > bytes.size())
            return {};
        std::vector<uint16_t> frame(w * h);
        // Rows are stored bottom-up.
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const size_t i = at + 4 + (h - 1 - y) * pitch + x * 2;
                frame[y * w + x] = static_cast<uint16_t>(bytes[i] | bytes[i + 1] << 8);
            }
        at += 4 + U32(bytes, at);
        p.frames.push_back(std::move(frame));
    }
    p.width = static_cast<int>(w);
    p.height = static_cast<int>(h);
    return p;
}

// A picture's colour as the shot shows it: the texture may keep fewer bits a channel.
bool Near(uint16_t a, uint16_t b)
{
    return std::abs((a >> 11) - (b >> 11)) <= 1 && std::abs(((a >> 5) & 63) - ((b >> 5) & 63)) <= 2 &&
           std::abs((a & 31) - (b & 31)) <= 1;
}

bool Inside(Point p, Point corner, int w, int h)
{
    return p.x >= corner.x && p.x < corner.x + w && p.y >= corner.y && p.y < corner.y + h;
}

// What the pointer at `mouse` in `shot` looks like beside `other`, where it stands elsewhere.
struct PointerSeen {
    int opaque = 0;   // the picture's pixels on the screen
    int matching = 0; // of them, those that show the best-matching frame's colour
    int clearKept = 0, clear = 0;  // its clear pixels, and those that show the other shot's pixel
};

PointerSeen Look(const shotfile::Shot& shot, const shotfile::Shot& other, Point mouse, const Pictures& pictures)
{
    PointerSeen best;
    // The pointer swings through its frames after a move: the frame it shows is the one it matches.
    for (size_t f = 0; f < pictures.frames.size(); ++f) {
        PointerSeen seen;
        for (int y = 0; y < pictures.height; ++y)
            for (int x = 0; x < pictures.width; ++x) {
                const int sx = mouse.x + x, sy = mouse.y + y;
                if (sx >= shot.width || sy >= shot.height)
                    continue;
                const uint16_t texel = pictures.At(f, x, y);
                if (texel) {
                    seen.opaque += 1;
                    seen.matching += Near(shot.At(sx, sy), texel);
                } else {
                    seen.clear += 1;
                    seen.clearKept += shot.At(sx, sy) == other.At(sx, sy);
                }
            }
        if (seen.matching > best.matching || f == 0)
            best = seen;
    }
    return best;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        n += 1;
    return n;
}

// The run of the pointer's events file in a folder beside the sample's; its status
// and standard error.
int RunColony(const std::string& dir, std::vector<std::string> env, std::string* err)
{
    // Not the game folder: the program finds the archive by --data, as scripts/run-colony runs it.
    const std::string run = dir + "/run";
    std::filesystem::create_directory(run);
    // Nothing listens on port 1: with --view the program sends nothing anyway.
    for (std::string e : {"BRAMWOLD_HEADLESS=1", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                          "ZARN_SERVER=127.0.0.1:1"})
        env.push_back(e);
    env.push_back("BRAMWOLD_EVENTS=" + kEvents);
    env.push_back("BRAMWOLD_SEED=" + std::to_string(kSeed));
    childproc::Child colony = childproc::Spawn({kBin + "/colony", "--data", dir, "--view"}, env, run);
    return childproc::Finish(colony, nullptr, err, 300000);
}

TEST(ColonyPointerRun, ThePointerStandsAtTheMouseOverTheBarAndTheWorldAndNothingElseMoves)
{
    if (!childproc::HasPrograms(kBin, {"colony", "mksample"}))
        GTEST_SKIP() << "colony and mksample must be built in " << kBin;
    std::string dir = childproc::MakeSampleFolder(kBin, "bramwold-colony-pointer");
    ASSERT_FALSE(dir.empty()) << "mksample wrote no sample folder";
    const Pictures pictures = ReadPointerPictures(dir);
    ASSERT_FALSE(pictures.frames.empty()) << "the sample's pointer pictures";

    const std::string run = dir + "/run";
    const std::string pointerLog = dir + "/pointer.log";
    std::string err;
    EXPECT_EQ(RunColony(dir, {"BRAMWOLD_POINTER_LOG=" + pointerLog}, &err), 0) << err;
    EXPECT_EQ(err.find("mouse pointer"), std::string::npos) << err;
    // The system's pointer is hidden before the first frame shows and never comes back.
    EXPECT_EQ(ReadFile(pointerLog), "frame 0: system pointer hidden\n");

    shotfile::Shot bar, world;
    ASSERT_TRUE(shotfile::ReadShot(run + "/colony-pointer-bar.png", &bar));
    ASSERT_TRUE(shotfile::ReadShot(run + "/colony-pointer-world.png", &world));
    ASSERT_EQ(bar.width, 800);
    ASSERT_EQ(world.width, 800);

    // The two pictures differ only within the pointer's square at either mouse.
    int outside = 0, differing = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            if (bar.At(x, y) == world.At(x, y))
                continue;
            differing += 1;
            outside += !Inside({x, y}, kOverBar, pictures.width, pictures.height) &&
                       !Inside({x, y}, kOverWorld, pictures.width, pictures.height);
        }
    EXPECT_EQ(outside, 0) << "pixels that differ away from the mouse";
    EXPECT_GT(differing, 0) << "no pointer in either shot";

    const struct {
        const char* where;
        const shotfile::Shot& shot;
        const shotfile::Shot& other;
        Point mouse;
    } cases[] = {
        {"over the top bar", bar, world, kOverBar},
        {"over the world", world, bar, kOverWorld},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        const PointerSeen seen = Look(c.shot, c.other, c.mouse, pictures);
        ASSERT_GT(seen.opaque, 100) << "a pointer picture of some size";
        EXPECT_EQ(seen.matching, seen.opaque) << "the picture's pixels with their tip at the mouse";
        EXPECT_EQ(seen.clearKept, seen.clear) << "the picture's clear pixels show what lies under it";
    }
    childproc::RemoveSampleFolder(&dir);
}

// A damaged or missing archive, or a damaged pointer picture in a sound one: the
// program says which file is wrong and goes on without the game's pointer, the
// system's shown in its place.
TEST(ColonyPointerRun, ADamagedOrMissingArchiveOrPictureIsNamedAndTheSystemPointerStays)
{
    if (!childproc::HasPrograms(kBin, {"colony", "mksample"}))
        GTEST_SKIP() << "colony and mksample must be built in " << kBin;
    // What the program says: "colony: " + before + the game folder + after.
    const struct {
        const char* what;
        std::function<bool(const std::string& archive)> damage;
        std::string before, after;
    } cases[] = {
        {"a truncated archive",
         [](const std::string& archive) {
             std::filesystem::resize_file(archive, std::filesystem::file_size(archive) / 2);
             return true;
         },
         "", "/Bramwold.dat is damaged or unreadable: no mouse pointer"},
        // The picture's width set past any picture's, where the archive keeps the member's bytes.
        {"a damaged pointer picture",
         [](const std::string& archive) {
             std::string bytes = ReadFile(archive);
             CloseResArchive();
             CResFile file;
             if (OpenResArchiveIn(std::filesystem::path(archive).parent_path()) != 0 ||
                 !file.Open(kPointerMember, RES_MODE_READ))
                 return false;
             std::string head(64, '\0');
             const bool read = file.Read(head.data(), UINT(head.size())) == head.size();
             file.Close();
             CloseResArchive();
             const size_t at = bytes.find(head);
             if (!read || at == std::string::npos || bytes.find(head, at + 1) != std::string::npos)
                 return false;
             bytes.replace(at + 8, 4, "\xFF\xFF\xFF\x7F", 4);
             std::ofstream(archive, std::ios::binary | std::ios::trunc) << bytes;
             return true;
         },
         "data\\mouseimage.eff in ", "/Bramwold.dat is damaged or unreadable: no mouse pointer"},
        {"a folder without any archive",
         [](const std::string& archive) { return std::filesystem::remove(archive); },
         "no Bramwold.dat in ", ": no mouse pointer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = childproc::MakeSampleFolder(kBin, "bramwold-colony-damaged");
        ASSERT_FALSE(dir.empty()) << "mksample wrote no sample folder";
        ASSERT_TRUE(c.damage(dir + "/Bramwold.dat"));
        const std::string pointerLog = dir + "/pointer.log";
        std::string err;
        EXPECT_EQ(RunColony(dir, {"BRAMWOLD_POINTER_LOG=" + pointerLog}, &err), 0) << err;
        const std::string said = "colony: " + c.before + dir + c.after + "\n";
        EXPECT_NE(err.find(said), std::string::npos) << err;
        EXPECT_EQ(Count(err, "no mouse pointer"), 1) << "nothing else about the pointer: " << err;
        // The system's pointer is never hidden, so the log has no line.
        EXPECT_EQ(ReadFile(pointerLog), "");
        // The run went on to its end: the shots of the events file are there.
        EXPECT_TRUE(std::filesystem::exists(dir + "/run/colony-pointer-world.png"));
        childproc::RemoveSampleFolder(&dir);
    }
}

}  // namespace
