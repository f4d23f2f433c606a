// The real client, headless, on a damaged data archive: a member it cannot start
// without ends the start with message 38 naming it and the missing-data status; a
// member it does without leaves it running to its next step; an archive cut short
// inside its index is not an archive.
#include "tests/net/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string kBin = BRAMWOLD_BIN_DIR;

using namespace childproc;
using Bytes = std::vector<char>;

uint32_t Get32(const Bytes& b, size_t at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}
void Set32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char(v >> (8 * i));
}

// The index record of a member, found by its bare name; npos when it is not there.
size_t RecordOf(const Bytes& b, const char* name)
{
    uint32_t count = Get32(b, 11), index = Get32(b, 15);
    for (uint32_t i = 0; i < count; ++i) {
        size_t at = size_t(index) + 8 + size_t(i) * 60;
        if (std::strcmp(&b[at + 1], name) == 0) return at;
    }
    return std::string::npos;
}

// Points the member's data beyond the end of the file: the index still names it,
// its bytes cannot be read.
std::function<void(Bytes&)> Unreadable(const char* name)
{
    return [name](Bytes& b) {
        size_t at = RecordOf(b, name);
        ASSERT_NE(at, std::string::npos) << name;
        Set32(b, at + 36, 0x7FFFFF00);
    };
}

struct DamageCase {
    const char* name;
    std::function<void(Bytes&)> damage;
    const char* box;  // the first box, UTF-8
    int status;
};

void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

class DamagedArchiveRun : public ::testing::TestWithParam<DamageCase> {
protected:
    static void SetUpTestSuite()
    {
        if (!Exists(kBin + "/zarn") || !Exists(kBin + "/mksample"))
            return;
        char tmpl[] = "/tmp/bramwold-damaged-XXXXXX";
        if (!mkdtemp(tmpl))
            return;
        Child mk = Spawn({kBin + "/mksample", tmpl}, {}, "");
        if (mk.pid > 0 && Finish(mk, nullptr, nullptr, 60000) == 0 && Exists(std::string(tmpl) + "/Bramwold.dat"))
            s_dir = tmpl;
        std::ifstream in(s_dir + "/Bramwold.dat", std::ios::binary);
        s_archive.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void TearDownTestSuite()
    {
        if (!s_dir.empty())
            std::system(("rm -rf '" + s_dir + "'").c_str());
        s_dir.clear();
    }
    void SetUp() override
    {
        if (!Exists(kBin + "/zarn") || !Exists(kBin + "/mksample"))
            GTEST_SKIP() << "zarn and mksample must be built in " << kBin;
        ASSERT_FALSE(s_dir.empty()) << "mksample wrote no sample folder";
    }
    void TearDown() override
    {
        if (!s_dir.empty()) std::ofstream(s_dir + "/Bramwold.dat", std::ios::binary).write(s_archive.data(), std::streamsize(s_archive.size()));
    }

    static std::vector<std::string> Boxes(const std::string& err)
    {
        std::vector<std::string> boxes;
        size_t at = 0;
        while ((at = err.find("message box: ", at)) != std::string::npos) {
            size_t end = err.find('\n', at);
            boxes.push_back(err.substr(at, end - at));
            at = end;
        }
        return boxes;
    }

    static std::string s_dir;
    static Bytes s_archive;
};
std::string DamagedArchiveRun::s_dir;
Bytes DamagedArchiveRun::s_archive;

TEST_P(DamagedArchiveRun, EndsWithItsMessageAndStatus)
{
    const DamageCase& c = GetParam();
    Bytes archive = s_archive;
    c.damage(archive);
    std::ofstream(s_dir + "/Bramwold.dat", std::ios::binary).write(archive.data(), std::streamsize(archive.size()));
    // No server listens there: a client that gets past its start ends at the connection.
    Child client = Spawn({kBin + "/zarn"},
                         {"BRAMWOLD_HEADLESS=1", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                          "ZARN_SERVER=127.0.0.1:1"},
                         s_dir);
    std::string err;
    int status = Finish(client, nullptr, &err, 60000);
    std::vector<std::string> boxes = Boxes(err);
    ASSERT_FALSE(boxes.empty()) << err;
    // After the caption: the program's name, or "Error" for the archive opener's box without one.
    const std::string& first = boxes.front();
    const std::string text = std::string(": ") + c.box;
    EXPECT_TRUE(first.size() >= text.size() && first.compare(first.size() - text.size(), text.size(), text) == 0)
        << first << "\n" << err;
    EXPECT_EQ(status, c.status);
    if (c.status == 4) {
        EXPECT_EQ(boxes.size(), 1u) << "one message, then the end: " << err;
    }
}

const char* const kCannotReadInsult = "insult.txt파일을 읽을 수가 없습니다.";
const char* const kLost = "접속이 끊어졌습니다. 다시 접속하십시오.";

INSTANTIATE_TEST_SUITE_P(
    Members, DamagedArchiveRun,
    testing::Values(
        // Whole but for its count: nothing can be found, the first text table first.
        DamageCase{"HeaderCountsNoMembers", [](Bytes& b) { Set32(b, 11, 0); }, kCannotReadInsult, 4},
        DamageCase{"TextTable", Unreadable("EXP_UP.txt"), "EXP_UP.txt파일을 읽을 수가 없습니다.", 4},
        DamageCase{"LoadingPicture", Unreadable("login.slr"), "data\\login.slr파일을 읽을 수가 없습니다.", 4},
        DamageCase{"TitlePicture", Unreadable("initwin.slr"), "data\\initwin.slr파일을 읽을 수가 없습니다.", 4},
        DamageCase{"TitleButton", Unreadable("quitbtn.slr"), "data\\quitbtn.slr파일을 읽을 수가 없습니다.", 4},
        DamageCase{"LogInWindowPicture", Unreadable("loginwin.slr"), "data\\loginwin.slr파일을 읽을 수가 없습니다.",
                   4},
        DamageCase{"CharacterPreview", Unreadable("julia.slr"), "data\\julia.slr파일을 읽을 수가 없습니다.", 4},
        // Done without: the client starts and meets the absent server.
        DamageCase{"EffectSet", Unreadable("healing.eff"), kLost, 2},
        DamageCase{"Sound", Unreadable("title.wav"), kLost, 2},
        // Cut inside its index: not in the archive's format, said as for a missing archive.
        DamageCase{"TruncatedInItsIndex",
                   [](Bytes& b) { b.resize(size_t(Get32(b, 15)) + 8 + 30); }, "Data file not found!", 4}),
    [](const testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

}  // namespace
