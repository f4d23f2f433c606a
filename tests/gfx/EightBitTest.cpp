// The 8-bit utilities: PCX writer, rotated map view and the 8-bit blitters.
#include "client/gfx/Blit8.h"
#include "client/gfx/MapView.h"
#include "client/gfx/Pcx.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// Checks three independent 8-bit utilities by comparing bytes with values worked out by hand. PCX
// rows are encoded alone and then as part of a written file; the map view is drawn from a
// patterned map and its source copy is tested separately. The blitters draw one small sprite
// through numbered routines, using a target, clip and tables that persist between calls and that
// the fixture sets again for each test.
Bytes EncodeRow(const Bytes& row)
{
    Bytes out;
    EncodePcxRow(row.data(), int(row.size()), out);
    return out;
}

TEST(PcxWriter, RowsAreRunLengthEncoded)
{
    // A run is stored as 0xC0 plus its length, then the value. The single 0xC1 needs a count of
    // one because its top two bits would read as a count; 0x07 can stand bare.
    EXPECT_EQ(EncodeRow({0x05, 0x05, 0x05, 0xC1, 0x07}), (Bytes{0xC3, 0x05, 0xC1, 0xC1, 0x07}));
    // A count holds at most 63, so 70 equal bytes split into 63 (0xFF) and 7 (0xC7).
    EXPECT_EQ(EncodeRow(Bytes(70, 0x22)), (Bytes{0xFF, 0x22, 0xC7, 0x22}));
    EXPECT_EQ(EncodeRow({0xBF, 0xC0}), (Bytes{0xBF, 0xC1, 0xC0}));
}

TEST(PcxWriter, HeaderIsFullySet)
{
    BYTE h[128];
    // Filling with 0xAA first makes a header byte that is never written show up.
    std::fill(std::begin(h), std::end(h), 0xAA);
    InitPcxHeader(h, 320, 200);
    // The far corner is inclusive and little-endian: 319 is 0x3F, 0x01 and 199 is 0xC7, 0x00,
    // while 320 and 200 follow as full sizes.
    const Bytes expectStart = {10, 5, 1, 8, 0, 0, 0, 0, 0x3F, 0x01, 0xC7, 0x00, 0x40, 0x01, 0xC8, 0x00, 0x5F, 0x47, 0x3B};
    EXPECT_EQ(Bytes(h, h + 19), expectStart);
    for (int i = 19; i < 49; ++i) EXPECT_EQ(h[i], 0xFF) << i;
    for (int i = 49; i < 64; ++i) EXPECT_EQ(h[i], 0) << i;  // left unset before
    EXPECT_EQ(h[65], 1);
    EXPECT_EQ(h[66] | h[67] << 8, 320);
    for (int i = 68; i < 128; ++i) EXPECT_EQ(h[i], 0) << i;
}

TEST(PcxWriter, WritesTheFileAndReportsFailure)
{
    char dir[] = "/tmp/sprites-pcx-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    auto img = MakePcxImage(3, 2);
    img->palette.assign(768, 7);
    img->pixels = {1, 1, 1, 0xC5, 2, 2};
    img->fileName = std::string(dir) + "/out.pcx";
    ASSERT_EQ(WritePcx(*img), 0);
    std::ifstream in(img->fileName, std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(file.size(), 128u + 2 + 4 + 1 + 768);
    // Runs stop at the row's end. Row 0 is three 1s; row 1 is an escaped 0xC5 and two 2s.
    EXPECT_EQ(Bytes(file.begin() + 128, file.begin() + 134), (Bytes{0xC3, 0x01, 0xC1, 0xC5, 0xC2, 0x02}));
    // The byte 12 marks the 256-colour palette that follows, 768 bytes of it.
    EXPECT_EQ(file[134], 12);
    std::remove(img->fileName.c_str());

    img->fileName = std::string(dir) + "/no/such/folder/out.pcx";
    EXPECT_EQ(WritePcx(*img), -1);
    img->fileName = std::string(dir) + "/short.pcx";
    img->pixels.resize(2);  // fewer pixels than the header asks for
    EXPECT_EQ(WritePcx(*img), -1);
    rmdir(dir);
}

TEST(MapView, SineTableAndUnrotatedView)
{
    const int32_t* t = GetSineTable();
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[90], 4096);
    EXPECT_EQ(t[30], 2047);  // the integer part of 2048 - epsilon
    // The table continues past a full turn: 450 is 360 + 90 and repeats the peak, so an angle plus
    // 90 can be looked up without wrapping.
    EXPECT_EQ(t[450], 4096);
    Bytes map(512 * 512);
    // 512 * 7 is a multiple of 256, so without i / 512 all map rows would be identical and a wrong
    // row would go unnoticed.
    for (size_t i = 0; i < map.size(); ++i) map[i] = BYTE(i * 7 + i / 512);
    std::vector<WORD> out(448 * 400, 0xEEEE);
    DrawRotatedMap(0, 256, out.data(), map.data());
    // The fixed offset 115984 is 226 map rows plus 272 columns: output row r
    // shows map row r + 2, two neighbouring bytes per value.
    for (int r : {0, 100, 447})
        for (int j : {0, 1, 135, 271}) {
            // The low byte is the left pixel. At j = 271 the bytes are 542 and 543, past the 512
            // of a row, so the read runs on into the next map row.
            const WORD v = out[size_t(r) * 400 + j];
            EXPECT_EQ(v & 0xFF, map[size_t(r + 2) * 512 + 2 * j]);
            EXPECT_EQ(v >> 8, map[size_t(r + 2) * 512 + 2 * j + 1]);
        }
    EXPECT_EQ(out[272], 0xEEEE);  // the 128 values after each row stay
    DrawRotatedMap(725, 1 << 20, out.data(), map.data());  // out-of-range angle and huge scale stay inside
}

TEST(MapView, SourceIsCopiedOnce)
{
    Bytes a(800 * 512, 1), b(800 * 512, 2);
    a[800 * 3 + 5] = 9;
    SetRotatedMapSource(a.data(), 1, 2, 3);
    // While a copy is held, a second source is ignored; the checks below still find the first
    // one's values.
    SetRotatedMapSource(b.data(), 1, 2, 3);
    ASSERT_NE(GetRotatedMapSource(), nullptr);
    // The source has 800 bytes a row and the copy 512, so column 5 of row 3 moves from index 2405
    // to 1541.
    EXPECT_EQ(GetRotatedMapSource()[512 * 3 + 5], 9);
    EXPECT_EQ(GetRotatedMapSource()[0], 1);
    FreeRotatedMapSource();
    EXPECT_EQ(GetRotatedMapSource(), nullptr);
}

// A 4 x 2 sprite: row 0 = 1 transparent, run {10, 11}, end; row 1 = run {20, 21, 22, 23}, end.
Bytes Sprite8()
{
    Bytes s = {4, 0, 0, 0, 2, 0, 0, 0, 20, 0, 0, 0};
    s.insert(s.end(), {8, 0, 0, 0, 9, 0, 0, 0});  // row offsets from their entries (12 + 8 = 20, 16 + 9 = 25)
    // 0x40 plus a count skips pixels, 0x80 plus a count starts a run, and 0x00 ends the row.
    s.insert(s.end(), {0x41, 0x82, 10, 11, 0x00});
    s.insert(s.end(), {0x84, 20, 21, 22, 23, 0x00});
    return s;
}

class Blit8Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        target.assign(800 * 600, 0);
        Blit8SetTarget(target.data());
        Blit8SetClip(0, 0, 799, 599);
        Blit8SetTables(nullptr, nullptr);
    }
    BYTE At(int x, int y) const { return target[size_t(y) * 800 + x]; }
    Bytes target;
};

TEST_F(Blit8Test, RoutinesCopyMirrorAndClip)
{
    const Bytes s = Sprite8();
    // Blit8CallRoutine receives no length, so a sprite's size has to be checked beforehand.
    ASSERT_TRUE(ValidateSprite8(s.data(), s.size()));
    Blit8CallRoutine(0, 10, 10, s.data());
    EXPECT_EQ(At(10, 10), 0);
    EXPECT_EQ(At(11, 10), 10);
    EXPECT_EQ(At(12, 10), 11);
    EXPECT_EQ(At(13, 11), 23);
    Blit8CallRoutine(1, 20, 10, s.data());
    // Routine 1 mirrors within the width of 4: the pixel at column 1 lands at 20 + 3 - 1 = 22.
    EXPECT_EQ(At(22, 10), 10);
    EXPECT_EQ(At(21, 10), 11);
    EXPECT_EQ(At(20, 11), 23);
    // Routine 6 inside the clip draws each run's own bytes.
    Blit8CallRoutine(6, 30, 10, s.data());
    EXPECT_EQ(At(31, 10), 10);
    EXPECT_EQ(At(32, 10), 11);
    EXPECT_EQ(At(33, 11), 23);
    Blit8SetClip(41, 0, 42, 10);
    Blit8CallRoutine(0, 40, 10, s.data());
    EXPECT_EQ(At(41, 10), 10);
    EXPECT_EQ(At(42, 10), 11);
    EXPECT_EQ(At(41, 11), 0);  // row 11 is below the clip
}

TEST_F(Blit8Test, TablesRemapAndBlend)
{
    Bytes remap(1024, 0), blend(65536, 0);
    // Routine 4 looks pixels up in the 256 entries starting at 768.
    remap[768 + 10] = 99;
    // Source 11 picks the blend row and destination 5 the column; that 5 is placed where the
    // sprite's 11 will land.
    blend[11 * 256 + 5] = 77;
    target[10 * 800 + 12] = 5;
    Blit8SetTables(remap.data(), blend.data());
    const Bytes s = Sprite8();
    Blit8CallRoutine(4, 10, 20, s.data());
    EXPECT_EQ(At(11, 20), 99);
    Blit8CallRoutine(2, 10, 10, s.data());
    EXPECT_EQ(At(12, 10), 77);
    Blit8SetTables(nullptr, nullptr);
    Blit8CallRoutine(2, 50, 10, s.data());  // no table: nothing drawn
    EXPECT_EQ(At(51, 10), 0);
}

TEST_F(Blit8Test, MalformedSpritesAreRefused)
{
    Bytes s = Sprite8();
    EXPECT_FALSE(ValidateSprite8(s.data(), s.size() - 1));
    // The offset counts from its own entry at 12, so 12 + 112 = 124 lies outside the 31-byte
    // sprite.
    s[12] = 0x70;  // row offset far beyond
    EXPECT_FALSE(ValidateSprite8(s.data(), s.size()));
}

TEST_F(Blit8Test, RectanglesAndQueue)
{
    // Ten pixels from -5 end at 4, so (4, 4) is filled and (5, 5) is not.
    Blit8Fill(-5, -5, 10, 10, 3);
    EXPECT_EQ(At(0, 0), 3);
    EXPECT_EQ(At(4, 4), 3);
    EXPECT_EQ(At(5, 5), 0);
    // A 2 x 1 image with pixels 255 and 8. 255 is the transparent key, so the 3 beneath it
    // survives.
    Bytes img = {2, 0, 0, 0, 1, 0, 0, 0, 255, 8};
    Blit8ImageKeyed(0, 0, img.data());
    EXPECT_EQ(At(0, 0), 3);
    EXPECT_EQ(At(1, 0), 8);
    Bytes cell(64, 6);
    const Bytes s = Sprite8();
    // The first field picks the kind of data: 0 is a sprite with its header, 1 a bare 8 x 8 block,
    // whose far corner from (200, 200) is (207, 207).
    const CBlit8QueueEntry q[] = {{0, 100, 100, s.data(), 0}, {1, 200, 200, cell.data(), 0}, {0, 0, 0, s.data(), 9}};
    Blit8FlushQueue(q, 3);
    EXPECT_EQ(At(101, 100), 10);
    EXPECT_EQ(At(207, 207), 6);
}

}  // namespace
