// Sprite frames and sets: their records byte for byte, the animation lookups and
// action table, the sprite sections, and hostile members.
#include "client/res/ResFile.h"
#include "client/gfx/SpritesEx.h"
#include "tests/gfx/SpriteTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace spritetest;
using writers::Bytes;

namespace {

// Hand-laid bytes: helpers only split integers into little-endian bytes.
void Put(Bytes& b, std::initializer_list<int> bytes)
{
    for (int v : bytes) b.push_back(uint8_t(v));
}
void Put32(Bytes& b, uint32_t v) { Put(b, {int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF), int(v >> 24)}); }
// A name takes a fixed 32 bytes padded with zeros. One of 32 characters gets no terminator, and a
// longer one is cut.
void PutName(Bytes& b, const char* s)
{
    const size_t n = std::strlen(s);
    for (size_t i = 0; i < 32; ++i) b.push_back(i < n ? uint8_t(s[i]) : 0);
}

// 2 x 1 run-length image: one segment {skip 0, count 2, 0x1111, 0x2222, more 0}.
const Bytes kTinyImage = {2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 2, 0, 0x11, 0x11, 0x22, 0x22, 0, 0};

// A 20-byte header, the 32-byte set name and the tile count, then for the tile a flag byte, the
// image length and the image: 20 + 32 + 4 + 1 + 4 + 18 = 79 bytes.
Bytes HandTle()
{
    Bytes b = {'T', 'L', 'E', 0};
    Put32(b, 256);
    Put32(b, 0);
    Put(b, {0, 0, 0, 0, 0, 0, 0, 0});
    PutName(b, "grass");
    Put32(b, 1);
    Put(b, {0x07});  // flag
    Put32(b, uint32_t(kTinyImage.size()));
    b.insert(b.end(), kTinyImage.begin(), kTinyImage.end());
    return b;
}

// Animated record: one frame with rectangle 0 = (1, 2, 3, 4), point 0 = (12, 40),
// size 2 x 1; one animation "walk_0", delay 6, one step {A 7, B 8, frame 0}.
Bytes HandAnimated()
{
    // Later tests patch this record by offset: frame count at 32, frame at 36, image length at
    // 140, image at 144, animation count at 162, step count at 199. The record is 247 bytes long,
    // and any change to its layout moves those positions.
    Bytes b;
    PutName(b, "hero");
    Put32(b, 1);
    for (uint32_t v : {1u, 2u, 3u, 4u}) Put32(b, v);
    for (int i = 0; i < 12; ++i) Put32(b, 0);
    Put32(b, 12);
    Put32(b, 40);
    for (int i = 0; i < 6; ++i) Put32(b, 0);
    Put32(b, 2);
    Put32(b, 1);
    Put32(b, uint32_t(kTinyImage.size()));
    b.insert(b.end(), kTinyImage.begin(), kTinyImage.end());
    Put32(b, 1);
    PutName(b, "walk_0");
    Put(b, {6});
    Put32(b, 1);
    Put32(b, 7);
    Put32(b, 8);
    Put32(b, 0);
    // Each step ends in a 32-byte name field, empty here but still part of the record's length.
    PutName(b, "");
    return b;
}

class SpriteSetTest : public ::testing::Test {
protected:
    // The clip rectangle is global state that the drawing tests depend on, so it is set before
    // each of them.
    void SetUp() override { SetBlitClipRect(0, 0, 800, 600); }
};

TEST_F(SpriteSetTest, HandWrittenTileSetLoads)
{
    TempArchive archive({{"grass.tle", HandTle()}});
    CTileSet set;
    ASSERT_EQ(set.Load("data\\grass.tle"), 0);
    EXPECT_STREQ(set.GetName(), "grass");
    ASSERT_EQ(set.GetCount(), 1);
    // GetFrame returns the base type, so reaching the flag takes a cast. A static_cast keeps null
    // as null, which lets the check after it work.
    auto* tile = static_cast<CTileFrame*>(set.GetFrame(0));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->m_byFlag, 0x07);
    EXPECT_EQ(tile->GetLength(), kTinyImage.size());
    Canvas c;
    tile->Draw(100, 100, c.Target());
    EXPECT_EQ(c.At(100, 100), 0x1111);
    EXPECT_EQ(c.At(101, 100), 0x2222);
    EXPECT_EQ(c.CountNot(kBackground), 2);
    // The writer lays the same bytes out.
    EXPECT_EQ(writers::TleFile("grass", {kTinyImage}).size(), HandTle().size());
}

TEST_F(SpriteSetTest, HandWrittenAnimatedRecordReads)
{
    TempArchive archive({{"hero.bin", HandAnimated()}});
    CResFile f("hero.bin", 1);
    CAniSprite set;
    ASSERT_EQ(set.Read(f), 0);
    auto* frame = static_cast<CSlrFrame*>(set.GetFrame(0));
    ASSERT_NE(frame, nullptr);
    // The hotspot is the record's point 0.
    EXPECT_EQ(frame->m_ptHotspot.x, 12);
    EXPECT_EQ(frame->m_ptHotspot.y, 40);
    ASSERT_NE(frame->GetRect(0), nullptr);
    // Rectangles are stored as left, top, right, bottom, so right is the third number of (1, 2, 3,
    // 4).
    EXPECT_EQ(frame->GetRect(0)->right, 3);
    EXPECT_EQ(frame->GetWidth(), 2);
    EXPECT_EQ(set.GetAnimationCount(), 1);
    EXPECT_EQ(set.GetFrameDelay(0), 6);
    EXPECT_EQ(set.GetStepCount(0), 1);
    EXPECT_EQ(set.GetAnimation(0)->steps[0].nValueA, 7);
    EXPECT_EQ(set.GetAnimation(0)->steps[0].nValueB, 8);
    EXPECT_EQ(set.GetStepFrame(0, 0), 0);
    // The writer produces the identical record.
    writers::SlrFrame wf;
    wf.rects[0] = {1, 2, 3, 4};
    wf.points[0] = {12, 40};
    wf.width = 2;
    wf.height = 1;
    wf.image = kTinyImage;
    // The writer's step names the frame first, {frame 0, A 7, B 8, name}, whereas the bytes in the
    // file run A, B, frame, name.
    EXPECT_EQ(writers::AnimatedRecord("hero", {wf}, {{"walk_0", 6, {{0, 7, 8, ""}}}}), HandAnimated());
}

// BuildActionTable looks up each 32-byte action name among the set's animations and keeps the
// index, or -1 if there is none. Here action 0 finds walk_0 at index 0, action 8 finds STOP_0 at
// index 1, and the other 70 stay -1.
TEST_F(SpriteSetTest, ActionTableMapsActionNamesIgnoringCase)
{
    writers::SlrFrame f = writers::RleFrameOf(writers::Picture(2, 2, 1), 0xF81F, {1, 1});
    const Bytes rec = writers::AnimatedRecord("mob", {f}, {{"walk_0", 3, {{0, 0, 0, ""}}}, {"STOP_0", 2, {}}});
    TempArchive archive({{"mob.bin", rec}});
    CResFile file("mob.bin", 1);
    CAniSprite set;
    ASSERT_EQ(set.Read(file), 0);
    EXPECT_EQ(set.FindAni("WALK_0"), 0);
    EXPECT_EQ(set.FindAni("stop_0"), 1);
    EXPECT_EQ(set.FindAni("RUN_0"), -1);

    const std::vector<std::string> names = writers::ActionNames();
    // Rows of exactly 32 bytes lie back to back in the vector, which is what allows its data to be
    // passed on as an array of char[32].
    std::vector<std::array<char, 32>> table(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        table[i].fill(0);
        std::memcpy(table[i].data(), names[i].data(), names[i].size());
    }
    const auto* raw = reinterpret_cast<const char(*)[32]>(table.data());
    set.BuildActionTable(raw, int(names.size()));
    for (int a = 0; a < 72; ++a) EXPECT_EQ(set.GetAction(a), a == 0 ? 0 : (a == 8 ? 1 : -1)) << a;
    // An action number outside the table answers 0, the first animation. The -1 is kept for a
    // valid action that the set lacks.
    EXPECT_EQ(set.GetAction(72), 0);
    EXPECT_EQ(set.GetAction(-1), 0);
    // A second build changes nothing.
    set.BuildActionTable(raw, 3);
    EXPECT_EQ(set.GetActionCount(), 72);
    // An action the set lacks (-1) gives no steps and no delay.
    EXPECT_EQ(set.GetStepCount(set.GetAction(16)), 0);
    EXPECT_EQ(set.GetFrameDelay(-1), 0);
    EXPECT_EQ(set.GetStepFrame(-1, 0), -1);
    EXPECT_EQ(set.GetFrame(-1), nullptr);
    EXPECT_EQ(set.GetFrame(1), nullptr);
}

TEST_F(SpriteSetTest, NamesFillingAll32BytesCompareWithinThem)
{
    const std::string full(32, 'k');
    writers::SlrFrame f = writers::RleFrameOf(writers::Picture(1, 1, 1), 0xF81F, {0, 0});
    TempArchive archive({{"n.bin", writers::AnimatedRecord(full, {f}, {{full, 1, {}}})}});
    CResFile file("n.bin", 1);
    CAniSprite set;
    ASSERT_EQ(set.Read(file), 0);
    // All 32 stored bytes are letters, so strlen can give 32 only if the set keeps a terminator of
    // its own behind them.
    EXPECT_EQ(std::strlen(set.GetName()), 32u);
    // The comparison folds case and stops after 32 characters, so a name of 37 matches. The
    // 31-letter name ends one character early and does not.
    EXPECT_TRUE(set.NameEquals((std::string(32, 'K') + "extra").c_str()));
    EXPECT_FALSE(set.NameEquals(std::string(31, 'k').c_str()));
    EXPECT_EQ(set.FindAni(full.c_str()), 0);
}

TEST_F(SpriteSetTest, FrameKindsAnswerRectanglesAndDrawModes)
{
    writers::SlrFrame f = writers::RleFrameOf(writers::Picture(2, 1, 0x0842), 0xF81F, {0, 0});
    const Bytes rec = writers::RectPointRecord(f);
    TempArchive archive({{"f.bin", rec}});
    CShadowFrame shadow;
    CSlrFrame slr;
    CE2fFrame e2f;
    {
        // Reading moves the file position on, so each frame kind opens the member anew to start at
        // its first byte. The braces close one reader before the next is opened.
        CResFile a("f.bin", 1);
        ASSERT_EQ(shadow.Read(a), 0);
    }
    {
        CResFile a("f.bin", 1);
        ASSERT_EQ(slr.Read(a), 0);
    }
    {
        CResFile a("f.bin", 1);
        ASSERT_EQ(e2f.Read(a), 0);
    }
    // All three kinds read the same record, but the shadow frame offers no rectangles from it. For
    // the others the valid indexes are 0 to 3.
    EXPECT_EQ(shadow.GetRect(0), nullptr);
    EXPECT_NE(slr.GetRect(3), nullptr);
    EXPECT_EQ(slr.GetRect(4), nullptr);
    EXPECT_EQ(slr.GetPoint(-1), nullptr);

    Canvas p0, p1, e;
    // On white, the dark 0x0842 pixel is easily told from an untouched one, even when blended.
    p0.Fill(0xFFFF);
    p1.Fill(0xFFFF);
    e.Fill(0xFFFF);
    slr.DrawTranslucentParity(5, 5, p0.Target(), 0);
    slr.DrawTranslucentParity(5, 5, p1.Target(), 1);
    EXPECT_EQ(p0.At(5, 5), p1.At(5, 5));
    EXPECT_NE(p0.At(5, 5), 0xFFFF);
    // These two modes draw nothing for a CE2fFrame, so the canvas must still be blank before
    // DrawTranslucent, the mode that does draw.
    e2f.DrawTranslucentParity(5, 5, e.Target(), 0);
    e2f.DrawTranslucent2(5, 5, e.Target(), 0);
    EXPECT_EQ(e.CountNot(0xFFFF), 0);
    e2f.DrawTranslucent(5, 5, e.Target(), 0);
    EXPECT_NE(e.At(5, 5), 0xFFFF);
}

TEST_F(SpriteSetTest, E2fFramesLiveInTheirOwnArray)
{
    writers::SlrFrame f = writers::RleFrameOf(writers::Picture(2, 2, 3), 0xF81F, {1, 1});
    TempArchive archive({{"gumgi.e2f", writers::E2fFile("gumgi", {f, f}, {})},
                         {"kaegum.e2f", writers::E2fFile("kaegum", {f}, {{"SWING", 0, {{0, 0, 0, ""}}}})}});
    CE2fSprite none, one;
    ASSERT_EQ(none.Load("data\\gumgi.e2f"), 0);
    EXPECT_EQ(none.GetAnimationCount(), 0);
    EXPECT_NE(none.GetFrame(1), nullptr);
    // Through a base reference the same index finds nothing, because the frames sit in the derived
    // class's array. Code that holds a CSpriteSet& cannot reach them with GetFrame.
    EXPECT_EQ(static_cast<CSpriteSet&>(none).GetFrame(1), nullptr);
    ASSERT_EQ(one.Load("data\\kaegum.e2f"), 0);
    EXPECT_EQ(one.GetFrameDelay(0), 0);  // no delay byte in this format
    EXPECT_EQ(one.GetStepCount(0), 1);
}

TEST_F(SpriteSetTest, BuildingRecordReadsItsFootprintMaps)
{
    writers::BuildingFrame bf{{30, 60}, 2, 1, kTinyImage};
    writers::Footprint fp;
    fp.origin = {3, 4};
    fp.columns = 4;
    fp.rows = 3;
    // 4 columns by 3 rows make 12 bytes a map. The maps are filled with 1, 2 and 3, so swapped
    // maps or a wrong length show in byte 11.
    for (int m = 0; m < 3; ++m) fp.maps[size_t(m)] = Bytes(12, uint8_t(m + 1));
    fp.extra1 = Bytes(5, 9);
    Bytes rec = writers::BuildingSetRecord("hall", {bf}, fp);
    rec.push_back(0xAB);
    TempArchive archive({{"hall.bin", rec}});
    CResFile file("hall.bin", 1);
    CBuildingSprite set;
    ASSERT_EQ(set.Read(file), 0);
    EXPECT_EQ(set.m_nColumns, 4);
    EXPECT_EQ(set.m_nRows, 3);
    for (int m = 0; m < 3; ++m) {
        ASSERT_EQ(set.m_aMaps[size_t(m)].size(), 12u);
        EXPECT_EQ(set.GetFootprintMap(m)[11], m + 1);
    }
    EXPECT_EQ(set.GetFrame(0)->m_ptHotspot.x, 30);
    // The record ends exactly where the two passed-over blocks end.
    uint8_t next = 0;
    EXPECT_EQ(file.Read(&next, 1), 1u);
    EXPECT_EQ(next, 0xAB);
}

// One row of the version table: the chunk name passed by the caller, the version written into the
// section and the result, 0 for accepted or -1 for refused.
struct SectionCase {
    const char* name;
    const char* chunk;
    uint32_t version;
    int expected;
};

// gtest finds this by argument-dependent lookup and prints the case name in failure messages
// instead of the struct's raw bytes.
void PrintTo(const SectionCase& c, std::ostream* os) { *os << c.name; }

class SpriteSectionTest : public SpriteSetTest, public ::testing::WithParamInterface<SectionCase> {};

// The section is built from the version alone, and the chunk name given to the reader decides
// which versions pass: 257 is accepted for BLK but refused for ITM and BLD.
TEST_P(SpriteSectionTest, AcceptsOnlyTheChunksVersions)
{
    const SectionCase& c = GetParam();
    TempArchive archive({{"s.obr", writers::SpriteSection(c.version, {writers::ShadowRecord("x", {})})}});
    CResFile file("s.obr", 1);
    // 99 differs from the one set in the section, so a count that was never written is noticed.
    // After a refusal the count is not checked and should not be relied on.
    uint32_t count = 99;
    EXPECT_EQ(ReadSpriteSection(file, c.chunk, &count), c.expected);
    if (c.expected == 0) {
        EXPECT_EQ(count, 1u);
    }
}

// gtest allows no spaces in these names, so CaseName turns "CHR 260 refused" into CHR_260_refused.
// Two rows whose names become equal this way would clash.
INSTANTIATE_TEST_SUITE_P(Versions, SpriteSectionTest,
                         ::testing::Values(SectionCase{"CHR 256", "CHR", 256, 0}, SectionCase{"CHR 259", "CHR", 259, 0},
                                           SectionCase{"CHR 260 refused", "CHR", 260, -1},
                                           SectionCase{"BLK 257", "BLK", 257, 0}, SectionCase{"ITM 256", "ITM", 256, 0},
                                           SectionCase{"ITM 257 refused", "ITM", 257, -1},
                                           SectionCase{"SKL 258 refused", "SKL", 258, -1},
                                           SectionCase{"BLD 257 refused", "BLD", 257, -1},
                                           SectionCase{"BLD 256", "BLD", 256, 0},
                                           SectionCase{"unknown chunk", "XYZ", 256, -1}),
                         [](const auto& info) { return CaseName(info.param.name); });

TEST_F(SpriteSetTest, SectionWithMoreSetsThanBytesIsRefused)
{
    Bytes sec = writers::SpriteSection(256, {});
    // The set count was 0 and now reads 0xFFFF, or 65535, with no set bytes behind it.
    sec[8] = 0xFF;
    sec[9] = 0xFF;
    TempArchive archive({{"s.obr", sec}});
    CResFile file("s.obr", 1);
    uint32_t count = 0;
    EXPECT_EQ(ReadSpriteSection(file, "CHR", &count), -1);
}

// ReadSpriteSection leaves the position at the first set, and each Read must stop exactly where
// the next set starts. One byte too many or too few in the first would spoil the second's name and
// counts.
TEST_F(SpriteSetTest, SectionSetsReadBackToBack)
{
    const Bytes a = writers::MakeFigureRecord("eric", writers::Rgb565(200, 40, 40));
    const Bytes b = writers::MakeFigureRecord("julia", writers::Rgb565(40, 40, 200));
    TempArchive archive({{"eric.obr", writers::SpriteSection(259, {a, b})}});
    CResFile file("eric.obr", 1);
    uint32_t count = 0;
    ASSERT_EQ(ReadSpriteSection(file, "CHR", &count), 0);
    ASSERT_EQ(count, 2u);
    CAniSprite s1, s2;
    ASSERT_EQ(s1.Read(file), 0);
    ASSERT_EQ(s2.Read(file), 0);
    EXPECT_STREQ(s2.GetName(), "julia");
    EXPECT_EQ(s2.GetCount(), 32);
    EXPECT_EQ(s2.GetAnimationCount(), 72);
}

TEST_F(SpriteSetTest, StandaloneFilesLoadAndMissingOnesFail)
{
    std::vector<writers::SlrFrame> frames = {writers::RleFrameOf(writers::Picture(3, 3, 5), 0xF81F, {1, 2})};
    TempArchive archive({{"walker.ani", writers::AnimatedFile("walker", frames, {{"WALK_0", 2, {{0, 0, 0, ""}}}})},
                         {"walker.shd", writers::ShadowFile("walker_s", frames)}});
    CAniSprite ani;
    ASSERT_EQ(ani.Load("data\\walker.ani"), 0);
    EXPECT_EQ(ani.FindAni("walk_0"), 0);
    CShadowSprite shadow;
    ASSERT_EQ(shadow.Load("walker.shd"), 0);
    // The shadow set's frames come out of a ".shd" file as CSlrFrame objects, which dynamic_cast
    // confirms at run time.
    EXPECT_NE(dynamic_cast<CSlrFrame*>(shadow.GetFrame(0)), nullptr);
    CAniSprite missing;
    EXPECT_EQ(missing.Load("data\\nothere.ani"), -1);
    CTileSet tiles;
    // A missing file is reported in two ways: the animated set returns -1, while the tile set lets
    // the exception through, so its callers need a handler.
    try {
        tiles.Load("data\\nothere.tle");
        ADD_FAILURE() << "a missing tile set passes the exception on";
    } catch (CException* e) {
        // The exception arrives as a pointer, and the handler that stops it has to release it.
        e->Delete();
    }
}

TEST_F(SpriteSetTest, GroupFileLoads)
{
    // The file opens with 20 header bytes, the 32-byte name, the head value 77 and the frame
    // count. The groups follow the frames.
    Bytes b(20, 0);
    PutName(b, "grp");
    Put32(b, 77);
    Put32(b, 1);
    const Bytes frame = writers::RectPointRecord(writers::RleFrameOf(writers::Picture(1, 1, 1), 0xF81F, {0, 0}));
    b.insert(b.end(), frame.begin(), frame.end());
    Put32(b, 1);  // one group
    Put32(b, 1);  // one entry
    PutName(b, "e");
    Put32(b, 1);  // one step
    Put32(b, 5);
    Put32(b, 6);
    Put32(b, 0);
    TempArchive archive({{"g.grp", b}});
    CAniGroupSprite g;
    // This loader returns 1 for success and 0 for failure, unlike the 0 and -1 of the other sets.
    EXPECT_EQ(g.Load("g.grp"), 1);
    EXPECT_EQ(g.m_nHeadValue, 77);
    EXPECT_EQ(g.GetStepCount(0), 1);
    EXPECT_EQ(g.GetGroupEntry(0), 0);
    // Leaves one byte of the last 32-bit field, so the final read comes up short.
    b.resize(b.size() - 3);
    // Two archives can be alive at once because they are destroyed in reverse order: this one
    // returns to the first one's directory, and the first then to the original.
    TempArchive cut({{"g.grp", b}});
    CAniGroupSprite h;
    EXPECT_EQ(h.Load("g.grp"), 0);
}

// ---- Hostile members ------------------------------------------------------------------------------

TEST_F(SpriteSetTest, EveryTruncationOfARecordFails)
{
    const Bytes full = HandAnimated();
    // Tries the lengths 0 to 246 of a 247-byte record. u.bin lies right behind t.bin, so reading
    // past the cut would yield 0x7F bytes, and Read has to notice the member's end itself.
    for (size_t n = 0; n < full.size(); ++n) {
        TempArchive archive({{"t.bin", Bytes(full.begin(), full.begin() + long(n))}, {"u.bin", Bytes(400, 0x7F)}});
        CResFile file("t.bin", 1);
        CAniSprite set;
        EXPECT_EQ(set.Read(file), -1) << n;
    }
}

TEST_F(SpriteSetTest, OversizedCountsAndLengthsFail)
{
    // A count of all bits is -1 if taken as signed and would slip under a check of the upper limit
    // alone. The run value 0x00400000 is stored as skip 0, count 64, in an image 2 pixels wide.
    struct {
        const char* name;
        size_t offset;
        uint32_t value;
    } rows[] = {
        {"frame count beyond the member", 32, 0x40000000},
        {"frame count of all bits", 32, 0xFFFFFFFF},
        {"image length beyond the member", 36 + 104, 0x7FFFFFF0},
        {"image width beyond the bound", 36 + 108, 5000},
        {"image height beyond the bound", 36 + 112, 0x10000},
        {"run longer than the image", 36 + 116, 0x00400000},
        {"animation count beyond the member", 36 + 108 + 18, 0x01000000},
        {"step count beyond the member", 36 + 108 + 18 + 4 + 33, 0x00100000},
    };
    for (const auto& r : rows) {
        Bytes b = HandAnimated();
        // Replaces four bytes, lowest first, and leaves the rest of the record valid, so the
        // failure can be traced to that one field.
        for (int i = 0; i < 4; ++i) b[r.offset + size_t(i)] = uint8_t(r.value >> (8 * i));
        TempArchive archive({{"h.bin", b}, {"z.bin", Bytes(4096, 0x01)}});
        CResFile file("h.bin", 1);
        CAniSprite set;
        EXPECT_EQ(set.Read(file), -1) << r.name;
    }
}

TEST_F(SpriteSetTest, TileSetBeyondTheMemberFails)
{
    Bytes b = HandTle();
    // The image length still says 18 while 17 bytes remain. The next byte in the archive belongs
    // to zz.tle and must not complete the image.
    b.resize(b.size() - 1);
    TempArchive archive({{"grass.tle", b}, {"zz.tle", HandTle()}});
    CTileSet set;
    EXPECT_EQ(set.Load("grass.tle"), -1);
    EXPECT_EQ(set.GetFrame(0), nullptr);
}

}  // namespace
