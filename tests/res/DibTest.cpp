// The DIB loader over pictures written byte by byte and hostile headers.
#include "client/res/Dib.h"
#include "platform/Gdi.h"

#include "tests/res/ArchiveFixture.h"
#include "tools/sounddata/SoundWriters.h"

#include <gtest/gtest.h>

namespace {

using testarchive::Bytes;

// Low byte first. Bits above the sixteenth are dropped, which lets P32 pass its whole value for
// the lower half.
void P16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void P32(Bytes& b, uint32_t v) {
    P16(b, v);
    P16(b, v >> 16);
}

// A 40-byte-header BMP: file header, info header, colour table, pixel rows.
Bytes InfoBmp(int32_t width, int32_t height, uint16_t bits, uint32_t compression, uint32_t clrUsed, size_t tableBytes,
              size_t pixelBytes) {
    Bytes b{'B', 'M'};
    P32(b, uint32_t(14 + 40 + tableBytes + pixelBytes));
    P32(b, 0);
    // Offset of the pixel rows from the start of the file: 54 bytes of headers, then the table.
    // With 16 colours of 4 bytes it is 118.
    P32(b, uint32_t(14 + 40 + tableBytes));
    P32(b, 40);
    // The cast keeps the bit pattern, so a width of -4 is stored as 0xFFFFFFFC and reaches the
    // loader as a negative number.
    P32(b, uint32_t(width));
    P32(b, uint32_t(height));
    P16(b, 1);
    P16(b, bits);
    P32(b, compression);
    P32(b, uint32_t(pixelBytes));
    P32(b, 0);
    P32(b, 0);
    P32(b, clrUsed);
    P32(b, 0);
    // Table bytes count up from 0 and wrap after 255, so entry n starts with 4n. Entry 1 is 4, 5,
    // 6, 7, which the palette test relies on.
    for (size_t i = 0; i < tableBytes; ++i) b.push_back(uint8_t(i));
    // The amount of pixel data is the caller's choice and is not checked against width and height.
    // The refusal cases use this to build pictures whose rows are missing.
    b.insert(b.end(), pixelBytes, 0x5A);
    return b;
}

// Puts each test in its own folder, so a picture is loaded from the archive that the test itself
// installed.
class DibTest : public ::testing::Test {
protected:
    void SetUp() override { m_folder.Enter(); }
    void TearDown() override { m_folder.Leave(); }
    testarchive::Folder m_folder;
};

TEST_F(DibTest, EightBitPictureGetsAFullPalette) {
    m_folder.Install({{"hsk.bmp", sounddata::MakeHskBmp()}});
    CDib dib("data\\hsk.bmp");
    ASSERT_NE(dib.GetDib(), nullptr);
    EXPECT_EQ(dib.GetFileName(), "data\\hsk.bmp");
    EXPECT_EQ(dib.GetPalette().entries.size(), 256u);
    EXPECT_EQ(dib.GetPalette().palVersion, 0x300);
    EXPECT_EQ(dib.GetSourceRect().right, 64);
    EXPECT_EQ(dib.GetSourceRect().bottom, 32);
    // The block starts at the 40-byte info header, without the 14-byte file header. The 256
    // colours take 4 bytes each, hence 1024.
    EXPECT_EQ(FindDibBits(*dib.GetDib()), dib.GetDib()->bytes.data() + 40 + 1024);
}

TEST_F(DibTest, ColoursUsedDecideThePaletteAndWhereTheRowsStart) {
    // 2 x 2, 8 bits, 16 colours listed: rows of 4 bytes.
    Bytes bmp = InfoBmp(2, 2, 8, 0, 16, 16 * 4, 8);
    // Colour 1 is blue 4, green 5, red 6.
    m_folder.Install({{"pic.bmp", bmp}, {"true.bmp", sounddata::MakeBmp24(5, 3)}});
    CDib dib("pic.bmp");
    ASSERT_NE(dib.GetDib(), nullptr);
    ASSERT_EQ(dib.GetPalette().entries.size(), 16u);
    // The table stores blue, green, red, so the bytes 4, 5, 6 come out in reverse order here.
    EXPECT_EQ(dib.GetPalette().entries[1].peRed, 6);
    EXPECT_EQ(dib.GetPalette().entries[1].peGreen, 5);
    EXPECT_EQ(dib.GetPalette().entries[1].peBlue, 4);
    EXPECT_EQ(dib.GetPalette().entries[1].peFlags, 0);
    EXPECT_EQ(GetDibColorCount(*dib.GetDib()), 16);
    // With 16 colours listed the table is 64 bytes, so the rows start there and not after a full
    // 1024-byte table.
    EXPECT_EQ(FindDibBits(*dib.GetDib()) - dib.GetDib()->bytes.data(), 40 + 64);

    CDib trueColour("true.bmp");
    ASSERT_NE(trueColour.GetDib(), nullptr);
    EXPECT_TRUE(trueColour.GetPalette().IsEmpty());
    EXPECT_EQ(GetDibPaletteSize(*trueColour.GetDib()), 0u);
}

TEST_F(DibTest, TheTwelveByteHeaderFormHasThreeByteColours) {
    // OS/2 form: size 12, width 3, height 2 (16-bit), planes 1, 4 bits; 16 colours of 3 bytes.
    DibBlock dib;
    // The block is filled directly, with no file header and no archive, because these functions
    // work on the bytes from the info header on.
    Bytes& b = dib.bytes;
    P32(b, 12);
    P16(b, 3);
    P16(b, 2);
    P16(b, 1);
    P16(b, 4);
    b.insert(b.end(), 48, 0x33);
    b.insert(b.end(), 8, 0);  // two rows of 4 bytes
    EXPECT_TRUE(IsValidDib(dib));
    EXPECT_EQ(GetDibPaletteSize(dib), 48u);
    EXPECT_EQ(GetDibWidth(dib), 3);
    EXPECT_EQ(GetDibHeight(dib), 2);
    // The rows follow 12 header bytes and 16 colours of 3 bytes. Three pixels of 4 bits need 2
    // bytes, padded to 4 a row.
    EXPECT_EQ(FindDibBits(dib), dib.bytes.data() + 12 + 48);
    DibPalette palette;
    EXPECT_TRUE(MakeDibPalette(&dib, palette));
    EXPECT_EQ(palette.entries.size(), 16u);
}

// A header that does not describe what the member holds leaves the CDib empty.
TEST_F(DibTest, HeadersThatDoNotFitTheMemberAreRefused) {
    struct Case {
        const char* what;
        Bytes bmp;
    };
    Bytes notBm = InfoBmp(2, 2, 8, 0, 0, 1024, 8);
    notBm[0] = 'X';
    Bytes headerSize = InfoBmp(2, 2, 8, 0, 0, 1024, 8);
    // Byte 14 is the low byte of the info header's size field, just after the file header, so the
    // size reads 200 instead of 40.
    headerSize[14] = 200;
    // A row of 100 pixels at 24 bits takes 300 bytes, so 30000 are needed and 64 are present.
    Bytes shortRows = InfoBmp(100, 100, 24, 0, 0, 0, 64);
    // Zero colours used at 8 bits means a full table of 1024 bytes, but 108 bytes follow the
    // headers.
    Bytes shortTable = InfoBmp(2, 2, 8, 0, 0, 100, 8);
    const Case cases[] = {
        {"not a BM file", notBm},
        {"shorter than the file header", Bytes{'B', 'M', 0, 0}},
        {"header size beyond the known forms", headerSize},
        {"pixel rows beyond the member", shortRows},
        {"colour table beyond the member", shortTable},
        {"more colours used than the bit count holds", InfoBmp(2, 2, 4, 0, 17, 17 * 4, 8)},
        {"colours used far beyond any table", InfoBmp(2, 2, 24, 0, 0x40000000, 0, 24)},
        {"zero width", InfoBmp(0, 2, 8, 0, 0, 1024, 8)},
        {"negative width", InfoBmp(-4, 2, 8, 0, 0, 1024, 8)},
        {"an unknown bit count", InfoBmp(2, 2, 7, 0, 0, 0, 8)},
        {"an unknown compression", InfoBmp(2, 2, 8, 9, 0, 1024, 8)},
        {"a width whose rows overflow", InfoBmp(0x7FFFFFFF, 0x7FFFFFFF, 32, 0, 0, 0, 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Install also resets the reader, so each round reads the new archive and not the one from
        // the round before.
        m_folder.Install({{"bad.bmp", c.bmp}});
        CDib dib("bad.bmp");
        EXPECT_EQ(dib.GetDib(), nullptr);
        EXPECT_TRUE(dib.GetPalette().IsEmpty());
        // Drawing an empty CDib must return null even without a device context or rectangle.
        EXPECT_EQ(dib.Draw(nullptr, nullptr), nullptr);
    }
}

TEST_F(DibTest, AMissingMemberLeavesItEmpty) {
    // The archive exists but has no members, so it is the lookup that fails.
    m_folder.Install({});
    CDib dib("data\\hsk.bmp");
    EXPECT_EQ(dib.GetDib(), nullptr);
    EXPECT_EQ(dib.GetSourceRect().right, 0);
}

TEST_F(DibTest, WrittenFileHeaderCountsHeaderTableAndImage) {
    // Three 8-bit pixels are padded to a row of 4 bytes, so two rows take 8, and two colours take
    // another 8.
    Bytes bmp = InfoBmp(3, 2, 8, 0, 2, 8, 8);
    m_folder.Install({{"w.bmp", bmp}});
    CDib dib("w.bmp");
    ASSERT_NE(dib.GetDib(), nullptr);
    std::vector<BYTE> out;
    ASSERT_TRUE(WriteBmpFile(*dib.GetDib(), out));
    ASSERT_EQ(out.size(), 14u + 40 + 8 + 8);
    EXPECT_EQ(out[0], 'B');
    EXPECT_EQ(out[1], 'M');
    // The total of 70 fits in the lowest byte of the size field, so one byte is enough to compare.
    EXPECT_EQ(out[2], 14 + 40 + 8 + 8);
    EXPECT_EQ(out[10], 14 + 40 + 8);
    EXPECT_EQ(out[14 + 20], 8) << "image size field: rows of 4 bytes times 2";
}

}  // namespace

namespace {

// A 24-bit picture of 2 x 2 pixels: stored bottom row first, each row padded to 4 bytes.
Bytes TwoByTwo() {
    // The pixels are added afterwards, so the header still gives a file size of 54 and an image
    // size of 0. The loader has to work out the rows from width, height and bit count.
    Bytes b = InfoBmp(2, 2, 24, 0, 0, 0, 0);
    const uint8_t rows[2][8] = {
        {0, 0, 255, 0, 255, 0, 0, 0},    // bottom: red, green
        {255, 0, 0, 255, 255, 255, 0, 0}, // top: blue, white
    };
    for (const auto& r : rows) b.insert(b.end(), r, r + 8);
    return b;
}

// An 8 by 4 surface of 16-bit pixels, filled with 0x1234 so that untouched pixels can be told
// apart. The destructor body runs before the members go, so the pixel memory outlives the device
// context that draws into it.
struct Surface {
    std::vector<uint16_t> pixels = std::vector<uint16_t>(8 * 4, 0x1234);
    HDC dc = platform::CreateSurfaceDC();
    Surface() { platform::BeginSurfaceDC(dc, pixels.data(), 8, 4, 16); }
    ~Surface() {
        platform::EndSurfaceDC(dc);
        platform::DeleteSurfaceDC(dc);
    }
    // No bounds check: x must be below 8 and y below 4.
    uint16_t At(int x, int y) const { return pixels[size_t(y * 8 + x)]; }
};

}  // namespace

TEST_F(DibTest, DrawingPutsTheTopRowAtTheTop) {
    m_folder.Install({{"pic.bmp", TwoByTwo()}});
    CDib dib("pic.bmp");
    ASSERT_NE(dib.GetDib(), nullptr);
    Surface s;
    // Right and bottom are exclusive, so this covers columns 1 and 2 of rows 1 and 2, one surface
    // pixel for each picture pixel.
    RECT dest{1, 1, 3, 3};
    EXPECT_NE(dib.Draw(s.dc, &dest), nullptr);
    // Pixels are 5-6-5: blue in the low five bits, green in the middle six, red in the top five.
    EXPECT_EQ(s.At(1, 1), 0x001F);  // blue
    EXPECT_EQ(s.At(2, 1), 0xFFFF);  // white
    EXPECT_EQ(s.At(1, 2), 0xF800);  // red
    EXPECT_EQ(s.At(2, 2), 0x07E0);  // green
    EXPECT_EQ(s.At(0, 0), 0x1234) << "nothing outside the rectangle";
    EXPECT_EQ(s.At(3, 3), 0x1234);

    // Half the picture: its bottom row only.
    Surface half;
    // The source rectangle counts rows from the top of the picture, so row 1 is the bottom row
    // although it is stored first.
    RECT source{0, 1, 2, 2};
    RECT oneRow{0, 0, 2, 1};
    EXPECT_EQ(DrawDib(half.dc, &oneRow, dib.GetDib(), &source, &dib.GetPalette()), 2);
    EXPECT_EQ(half.At(0, 0), 0xF800);
    EXPECT_EQ(half.At(1, 0), 0x07E0);
}

TEST_F(DibTest, AWiderRectangleStretchesThePicture) {
    m_folder.Install({{"pic.bmp", TwoByTwo()}});
    CDib dib("pic.bmp");
    Surface s;
    // Each picture pixel becomes a block 4 wide and 2 high. (3, 1) is the last pixel of the blue
    // block and (4, 0) the first of the white one.
    RECT dest{0, 0, 8, 4};
    dib.Draw(s.dc, &dest);
    EXPECT_EQ(s.At(0, 0), 0x001F);
    EXPECT_EQ(s.At(3, 1), 0x001F);
    EXPECT_EQ(s.At(4, 0), 0xFFFF);
    EXPECT_EQ(s.At(7, 3), 0x07E0);
    EXPECT_EQ(s.At(0, 2), 0xF800);
}

TEST_F(DibTest, EightBitRowsTakeTheirColoursFromTheTable) {
    // 2 colours used: 0 = black, 1 = pure red; one row of two pixels, 1 then 0.
    Bytes b = InfoBmp(2, 1, 8, 0, 2, 0, 0);
    // Entry 1 is the second group of four: blue 0, green 0, red 255 and an unused byte.
    const uint8_t table[8] = {0, 0, 0, 0, 0, 0, 255, 0};
    b.insert(b.end(), table, table + 8);
    // Two index bytes and two bytes of padding to reach a multiple of 4.
    const uint8_t row[4] = {1, 0, 0, 0};
    b.insert(b.end(), row, row + 4);
    m_folder.Install({{"pal.bmp", b}});
    CDib dib("pal.bmp");
    ASSERT_NE(dib.GetDib(), nullptr);
    Surface s;
    RECT dest{0, 0, 2, 1};
    dib.Draw(s.dc, &dest);
    EXPECT_EQ(s.At(0, 0), 0xF800);
    EXPECT_EQ(s.At(1, 0), 0x0000);
}
