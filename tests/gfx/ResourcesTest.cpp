// The display's small parts: handle tables, texture sizes, pixel conversion,
// BMP headers, the memory reader and writer, file accessors and the 3D math.
#include "tests/gfx/DisplayFixture.h"

#include "client/gfx/Bitmap.h"
#include "client/gfx/RenderFramework.h"
#include "client/res/FileSource.h"
#include "client/gfx/HandleTable.h"
#include "client/gfx/Math3D.h"
#include "client/res/MemReader.h"
#include "client/res/MemWriter.h"
#include "client/gfx/TexQuad.h"
#include "client/gfx/Texture.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// ---- Handle tables ----------------------------------------------------------------------------

int g_freed = 0;

// Slot 0 is never given out, which leaves 0 free to mean no handle. A capacity of 10 thus holds
// nine elements, and the tenth Add doubles the table to 20.
TEST(HandleTable, GrowsWhenFullAndHandsOutTheFirstFreeSlot)
{
    g_freed = 0;
    {
        // The callback counts instead of freeing, because the elements are addresses in a local
        // array.
        CHandleTable table(10, [](void*) { ++g_freed; });
        int dummy[12];
        for (int i = 1; i <= 9; ++i)
            EXPECT_EQ(table.Add(&dummy[i], 0), i);
        EXPECT_EQ(table.GetCapacity(), 10);
        EXPECT_EQ(table.Add(&dummy[10], 0), 10);
        EXPECT_EQ(table.GetCapacity(), 20);
        EXPECT_TRUE(table.Remove(3));
        EXPECT_EQ(g_freed, 1);
        // Slot 3 was emptied by Remove and lies before the unused slot 11, so it is handed out
        // first.
        EXPECT_EQ(table.Add(&dummy[11], 7), 3);
        EXPECT_EQ(table.GetTag(3), 7u);
        EXPECT_EQ(table.Get(0), nullptr);
        // Valid slots run from 0 to capacity - 1, so the capacity itself is already outside.
        EXPECT_EQ(table.Get(table.GetCapacity()), nullptr);
        EXPECT_EQ(table.Get(-4), nullptr);
        EXPECT_FALSE(table.Remove(0));
        EXPECT_FALSE(table.Remove(20));
        // Slot 15 is inside the table but empty. The two calls before it fail for slot 0 and for a
        // handle past the end.
        EXPECT_FALSE(table.Remove(15));
        // Ten elements are held here, in handles 1 to 10, so the count is one more than the
        // elements.
        EXPECT_EQ(table.GetCount(), 11);
        // RemovePointer and Detach let an element go without calling the callback, so g_freed
        // stays 1. Remove does call it, as does the table's destructor for what is left.
        EXPECT_TRUE(table.RemovePointer(&dummy[5]));
        EXPECT_TRUE(table.Detach(6));
        EXPECT_FALSE(table.Detach(6));
        EXPECT_EQ(g_freed, 1);
    }
    // The table frees the 8 it still holds: 11 added, 1 removed, 2 let go.
    EXPECT_EQ(g_freed, 9);
}

// ---- Textures ----------------------------------------------------------------------------------

class TextureSizeTest : public DisplayTest {};

// The texture's sides are each rounded up to a power of two, so an image of 33 by 17 gets a
// surface of 64 by 32. The handle finds the texture until it is released, then gives null.
TEST_F(TextureSizeTest, PowerOfTwoSizesAndSquareOnlyDevices)
{
    EXPECT_EQ(CTexture::PowerOfTwo(1), 1);
    EXPECT_EQ(CTexture::PowerOfTwo(33), 64);
    EXPECT_EQ(CTexture::PowerOfTwo(64), 64);
    auto display = MakeDisplay();
    std::vector<WORD> pixels(33 * 17, 0xFFFF);
    int handle = 0;
    ASSERT_TRUE(display->CreateTexture(&handle, 33, 17, 66, pixels.data(), 0, nullptr, 0, kTexAlpha, true));
    CTexture* texture = display->GetTexture(handle);
    ASSERT_NE(texture, nullptr);
    DDSURFACEDESC2 desc{};
    // DirectDraw checks this size before it fills the structure, so it must be set first.
    desc.dwSize = kDdSurfaceDescSize;
    texture->GetSurface()->GetSurfaceDesc(&desc);
    EXPECT_EQ(desc.dwWidth, 64u);
    EXPECT_EQ(desc.dwHeight, 32u);
    // The image pitch follows the image and not the surface: 33 pixels are 66 bytes, rounded up to
    // a multiple of four, 68. The 64-pixel surface width would need 128.
    EXPECT_EQ(texture->GetImagePitch(), 68);
    // The alpha format the device offered first.
    EXPECT_EQ(desc.ddpfPixelFormat.dwRGBAlphaBitMask, 0x8000u);
    EXPECT_TRUE(display->ReleaseTexture(handle));
    EXPECT_EQ(display->GetTexture(handle), nullptr);
}

TEST_F(TextureSizeTest, SquareOnlyDeviceMakesSquareTextures)
{
    platform::ddraw::Machine m = platform::ddraw::DefaultMachine();
    // The flag goes on every device of the first driver, so it holds whichever of them the display
    // picks.
    for (auto& device : m.drivers[0].devices)
        device.textureCaps |= D3DPTEXTURECAPS_SQUAREONLY;
    platform::ddraw::SetMachine(m);
    auto display = MakeDisplay();
    std::vector<WORD> pixels(33 * 17, 0xFFFF);
    CTexQuad quad(display.get(), 33, 17, 66, pixels.data(), 0, nullptr);
    // The quad reports the size of its texture and not of the image. The sides alone would be 64
    // and 32; the square-only rule raises the shorter one to 64.
    EXPECT_EQ(quad.GetWidth(), 64.0f);
    EXPECT_EQ(quad.GetHeight(), 64.0f);
}

TEST_F(TextureSizeTest, ImagePitchForWidthThreeIsEightBytes)
{
    auto display = MakeDisplay();
    std::vector<WORD> pixels(3 * 2, 0xFFFF);
    int handle = 0;
    ASSERT_TRUE(display->CreateTexture(&handle, 3, 2, 6, pixels.data(), 0, nullptr, 0, 0, false));
    // The source rows are packed at 6 bytes, while the texture's own rows are rounded up to 8. The
    // two pitches must not be mixed when rows are copied.
    EXPECT_EQ(display->GetTexture(handle)->GetImagePitch(), 8);
}

TEST_F(TextureSizeTest, DeviceWithoutAnAlphaFormatStillMakesTextures)
{
    platform::ddraw::Machine m = platform::ddraw::DefaultMachine();
    // Replaces the whole format list by one entry without alpha bits, so the search for an alpha
    // format finds nothing and another one has to do.
    m.textureFormats = {platform::ddraw::DefaultMachine().textureFormats[1]};  // R5G6B5 only
    platform::ddraw::SetMachine(m);
    auto display = MakeDisplay();
    std::vector<WORD> pixels(16, 0xFFFF);
    CTexQuad quad(display.get(), 4, 4, 8, pixels.data(), 0, nullptr);
    EXPECT_EQ(quad.GetWidth(), 4.0f);
}

// ---- Pixel conversion and BMP headers ----------------------------------------------------------

TEST(PixelConverter, WhiteKeepsItsAlphaAndBlackIsClear)
{
    const WORD source[2] = {0xFFFF, 0x0000};
    // Converts from 565 to a layout with one alpha bit and five bits a colour. Without alpha bytes
    // the colour decides: white becomes 0x7FFF plus the alpha bit 0x8000, while black stays 0 and
    // so is transparent.
    CPixelConverter c(565, 2, 1, 4, source, 0, nullptr, 0x7C00, 0x03E0, 0x001F, 0x8000, true);
    EXPECT_EQ(c.PixelAt(0, 0), 0xFFFF);
    EXPECT_EQ(c.PixelAt(1, 0), 0x0000);
    EXPECT_EQ(c.GetPitch(), 4);
}

TEST(PixelConverter, AlphaBytesDecideTransparency)
{
    const WORD source[2] = {0xF800, 0xF800};
    const BYTE alpha[2] = {0, 9};
    // With alpha bytes the colour no longer decides. Alpha 0 clears the whole pixel, colour
    // included; the 9 sets the single alpha bit, so red 0xF800 becomes 0x7C00 + 0x8000 = 0xFC00.
    CPixelConverter c(565, 2, 1, 4, source, 2, alpha, 0x7C00, 0x03E0, 0x001F, 0x8000, true);
    EXPECT_EQ(c.PixelAt(0, 0), 0x0000);
    EXPECT_EQ(c.PixelAt(1, 0), 0xFC00);
}

TEST(PixelConverter, SetPixelOutsideWritesNothingAndRowsCountFromTheBottom)
{
    CPixelConverter c(3, 2, 0xF800, 0x07E0, 0x001F, 0, false);
    // Clears the picture first, so a 0 read later means that nothing was written there.
    c.Fill(0, 0, 0);
    // Columns run from 0 to 2, so x = 3 is the first one outside, and the call returns 0.
    EXPECT_EQ(c.SetPixel(3, 0, 255, 255, 255, true), 0);
    EXPECT_EQ(c.SetPixel(0, 0, 255, 0, 0, false), 0xF800);
    // SetPixel counts rows from the bottom and PixelAt from the top: with two rows, row 0 of the
    // one is row 1 of the other.
    EXPECT_EQ(c.PixelAt(0, 1), 0xF800);
    EXPECT_EQ(c.PixelAt(0, 0), 0);
}

// Builds the 54 header bytes of a BMP file and room for 256 palette entries of 4 bytes, with no
// pixel rows. Header fields not set here stay 0, so it serves for parsing the header and palette
// alone.
std::vector<BYTE> BmpHeader(int width, int height, int bits)
{
    std::vector<BYTE> f(54 + 1024, 0);
    f[0] = 'B';
    f[1] = 'M';
    auto put32 = [&](size_t at, int32_t v) {
        // BMP numbers are stored low byte first. The value is made unsigned before the shift, so a
        // negative width keeps its bit pattern.
        for (int i = 0; i < 4; ++i)
            f[at + i] = static_cast<BYTE>(static_cast<uint32_t>(v) >> (8 * i));
    };
    put32(18, width);
    put32(22, height);
    f[28] = static_cast<BYTE>(bits);
    f[54] = 1;  // palette entry 0: blue 1, green 2, red 3
    f[55] = 2;
    f[56] = 3;
    return f;
}

TEST(BitmapData, PitchesAreRoundedToFourBytes)
{
    struct {
        // With a width of 5, 24 bits need 15 bytes, rounded to 16; 8 bits need 5, rounded to 8; 16
        // bits need 10, rounded to 12. A depth of 32 is not taken: bytes and pitch are 0, yet
        // width and height are still filled in.
        int bits, bytes, pitch;
    } cases[] = {{24, 3, 16}, {8, 1, 8}, {16, 2, 12}, {32, 0, 0}};
    for (const auto& c : cases) {
        auto file = BmpHeader(5, 7, c.bits);
        CBitmapData b;
        b.Parse(file.data(), file.size());
        EXPECT_EQ(b.GetWidth(), 5) << c.bits;
        EXPECT_EQ(b.GetHeight(), 7) << c.bits;
        EXPECT_EQ(b.GetBytesPerPixel(), c.bytes) << c.bits;
        EXPECT_EQ(b.GetPitch(), c.pitch) << c.bits;
    }
    auto eight = BmpHeader(5, 7, 8);
    CBitmapData b;
    b.Parse(eight.data(), eight.size());
    // The file stores blue, green, red, here 1, 2, 3, so the parsed entry must hold them the other
    // way round.
    EXPECT_EQ(b.GetPalette()[0].r, 3);
    EXPECT_EQ(b.GetPalette()[0].b, 1);
}

TEST(BitmapData, TheSecondReaderGivesTheSameResultsAndKeepsThePalette)
{
    auto file = BmpHeader(5, 7, 8);
    CBitmapData plain;
    plain.Parse(file.data(), file.size());
    CBitmapFileData kept;
    kept.Parse(file.data(), file.size());
    EXPECT_EQ(kept.GetPitch(), plain.GetPitch());
    EXPECT_EQ(kept.GetBytesPerPixel(), plain.GetBytesPerPixel());
    EXPECT_EQ(kept.GetPalette()[0].r, 3);
    // This palette is a pointer into the caller's buffer and not a copy, so the buffer must live
    // as long as it is used.
    EXPECT_EQ(kept.GetFilePalette(), file.data() + 54);
    EXPECT_EQ(kept.GetFilePalette()[0], 1) << "file order: blue first";
}

TEST(BitmapData, SixteenBitRowsFillBottomUpInTheLayoutsByteOrder)
{
    // Two rows of one pixel: row 0 (becomes the bottom) pure red, row 1 pure blue.
    const WORD rows565[4] = {0xF800, 0, 0x001F, 0};  // pitch 4 bytes
    // The second WORD of each row is padding and must not turn up in the result.
    const WORD rows555[4] = {0x7C00, 0, 0x001F, 0};
    struct Case {
        int layout;
        const WORD* rows;
        BYTE top[3], bottom[3];
    } cases[] = {
        {565, rows565, {0xF8, 0, 0}, {0, 0, 0xF8}},  // blue, green, red
        {555, rows555, {0, 0, 0xF8}, {0xF8, 0, 0}},  // red, green, blue
    };
    // The pixel format is a global that other code in the program reads, so it is put back at the
    // end of the test.
    const int saved = g_nPixelFormat;
    for (const Case& c : cases) {
        g_nPixelFormat = c.layout;
        CBitmapData target;
        // The fill takes size, bytes per pixel and pitch from the target, so they are set before
        // the call. One pixel of 3 bytes makes a row of 4.
        target.m_nWidth = 1;
        target.m_nHeight = 2;
        target.m_nBytesPerPixel = 3;
        target.m_nPitch = 4;
        FillBitmapFrom16(target, c.rows, 4);
        ASSERT_NE(target.GetData(), nullptr);
        const BYTE* d = target.GetData();
        for (int i = 0; i < 3; ++i) {
            // The top row of the target is the second source row, pure blue. Its five bits are
            // moved up by three, 0x1F to 0xF8, and land in the first byte for 565 but in the third
            // for 555.
            EXPECT_EQ(d[i], c.top[i]) << c.layout << " top " << i;
            EXPECT_EQ(d[4 + i], c.bottom[i]) << c.layout << " bottom " << i;
        }
    }
    g_nPixelFormat = 565;
    const WORD green = 0x07E0;
    CBitmapData one;
    one.m_nWidth = one.m_nHeight = 1;
    one.m_nBytesPerPixel = 3;
    one.m_nPitch = 4;
    FillBitmapFrom16(one, &green, 2);
    // Green has six bits in 565, so it moves up by two and not three: 63 * 4 = 252, which is 0xFC.
    EXPECT_EQ(one.GetData()[1], 0xFC) << "green of 565 widens by 2";
    g_nPixelFormat = saved;
}

TEST(BitmapData, EightBitRowsAndTheMask)
{
    const BYTE rows[8] = {0, 1, 2, 0, 2, 2, 0, 1};  // two rows of 3 (pitch 4)
    CBitmapData b;
    b.m_nWidth = 3;
    b.m_nHeight = 2;
    b.m_nBytesPerPixel = 1;
    b.m_nPitch = 4;
    FillBitmapFrom8(b, rows, 4);
    // Taken once and read again after both mask calls: the mask is made in place, in this same
    // buffer.
    const BYTE* d = b.GetData();
    // The fill turns the rows over, so the buffer starts with the second source row, 2 2 0, and
    // the first one, 0 1 2, follows at offset 4.
    EXPECT_EQ(d[0], 2);
    EXPECT_EQ(d[2], 0);
    EXPECT_EQ(d[4], 0) << "the first source row is the bottom";
    EXPECT_EQ(d[5], 1);
    b.m_aPalette[1] = {0, 0, 1, 0};  // barely blue: not black
    b.m_aPalette[2] = {0, 0, 0, 7};  // black with a reserved byte
    // Replaces each palette index by 0 where its colour is black and by 1 otherwise. The reserved
    // byte does not count, so index 2 becomes 0 and the rows are now 0 0 0 and 0 1 0.
    MakeBitmapMask(b, false);
    EXPECT_EQ(d[0], 0);
    EXPECT_EQ(d[5], 1);
    EXPECT_EQ(d[6], 0);
    MakeBitmapMask(b, true);  // now every entry index is 0 or 1: palette 0 black, 1 not
    EXPECT_EQ(d[0], 0);
    EXPECT_EQ(d[1], 1) << "flipped: the old bottom row is on top";
    EXPECT_EQ(d[4], 0);
    EXPECT_EQ(d[5], 0);
}

TEST(BitmapData, ARowTooLongForAnIntGivesNoPicture)
{
    // The limit is the rounded row, not the plain product. 715827881 * 3 = 2147483643 rounds to
    // 2147483644 and fits an int; one pixel more gives 2147483646, which rounds to 2147483648 and
    // does not. Refused rows get 0 bytes and 0 pitch.
    struct {
        const char* what;
        int width, bits, bytes, pitch;
    } cases[] = {
        {"widest 24-bit row an int holds", 715827881, 24, 3, 2147483644},
        {"one 24-bit pixel wider", 715827882, 24, 0, 0},
        {"16-bit row of 2^31 bytes", 0x40000000, 16, 0, 0},
        {"8-bit row rounded up past an int", 0x7FFFFFFF, 8, 0, 0},
        {"negative width", -5, 24, 0, 0},
    };
    for (const auto& c : cases) {
        auto file = BmpHeader(c.width, 7, c.bits);
        CBitmapData b;
        b.Parse(file.data(), file.size());
        // The width is kept as the file gives it even when the row is refused, so a caller has to
        // look at the pitch or the bytes per pixel to know.
        EXPECT_EQ(b.GetWidth(), c.width) << c.what;
        EXPECT_EQ(b.GetBytesPerPixel(), c.bytes) << c.what;
        EXPECT_EQ(b.GetPitch(), c.pitch) << c.what;
    }
}

TEST(BitmapData, NotABitmapOrTooShortLeavesItAsItWas)
{
    CBitmapData b;
    // Values no header in this test contains, so any write by a refused Parse would show.
    b.m_nWidth = 11;
    b.m_nPitch = 44;
    auto file = BmpHeader(5, 7, 24);
    file[0] = 'X';
    b.Parse(file.data(), file.size());
    EXPECT_EQ(b.GetWidth(), 11);
    EXPECT_EQ(b.GetPitch(), 44);
    // The buffer is whole, but the length given is 20, less than the 54 header bytes. The
    // temporary vector lives until the call returns.
    b.Parse(BmpHeader(5, 7, 24).data(), 20);
    EXPECT_EQ(b.GetWidth(), 11);
}

// ---- Memory reader and writer ---------------------------------------------------------------------

TEST(MemReader, EveryReadIsCheckedAgainstTheEnd)
{
    // Reads as the integers 1 and -1, low byte first, followed by the text h with its end byte.
    const BYTE data[10] = {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 'h', 0};
    CMemReader r(data, sizeof(data));
    BYTE all[10];
    EXPECT_EQ(r.ReadBytes(all, 10), 10);
    // A refused read returns -1 and leaves the position where it was, still 10 below.
    EXPECT_EQ(r.ReadBytes(all, 1), -1);
    EXPECT_EQ(r.GetPosition(), 10u);

    CMemReader ints(data, sizeof(data));
    int32_t v = 0;
    // The result is the position after the read and not the value, hence 4 and then 8.
    EXPECT_EQ(ints.ReadInt(&v), 4);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(ints.ReadInt(&v), 8);
    EXPECT_EQ(v, -1);
    // Two bytes are left and an integer needs four, so nothing is read and the position stays 8.
    EXPECT_EQ(ints.ReadInt(&v), -1);
    EXPECT_EQ(ints.GetPosition(), 8u);
    int32_t many[4];
    // Three integers need 12 bytes and there are 10.
    EXPECT_EQ(ints.ReadIntsAt(0, many, 3), -1);
    // The count is chosen so that counting in bytes wraps: times 4 it becomes -4 as a size_t, and
    // adding the offset 4 gives 0, which would pass a plain comparison with the end.
    EXPECT_EQ(ints.ReadIntsAt(4, many, static_cast<size_t>(-1) / 2), -1);
    char text[8];
    // Reads on from position 8 and steps over the end byte, so the result is 10.
    EXPECT_EQ(ints.ReadString(text, sizeof(text)), 10);
    EXPECT_STREQ(text, "h");
    // A read at a given offset does not move the position. The text at offset 0 ends at 2, yet the
    // result is the reader's position, still 10.
    EXPECT_EQ(ints.ReadStringAt(0, text, sizeof(text)), 10);
    EXPECT_EQ(ints.ReadStringAt(100, text, sizeof(text)), -1);
}

TEST(MemWriter, GrowsByDoublingFromAnyStart)
{
    CMemWriter w(16);
    BYTE fourteen[14] = {};
    EXPECT_EQ(w.WriteBytes(fourteen, 14), 14u);
    // 14 bytes and 4 more make 18, too many for 16, so the capacity doubles to 32. Writes return
    // the new length.
    EXPECT_EQ(w.WriteInt(0x01020304), 18u);
    EXPECT_EQ(w.GetCapacity(), 32u);
    // The integer is stored low byte first: 04 at offset 14, 01 at offset 17.
    EXPECT_EQ(w.GetData()[14], 4);
    EXPECT_EQ(w.GetData()[17], 1);

    CMemWriter positional(64);
    // Writing at offset 100 needs 104 bytes, so 64 doubles to 128. A write at a given offset makes
    // room but leaves the length alone, so bytes put there do not count as written.
    EXPECT_EQ(positional.WriteIntAt(100, 5), 0u);  // the length stays 0
    EXPECT_EQ(positional.GetCapacity(), 128u);
    EXPECT_TRUE(positional.IsValid());

    // Capacity 0 would never grow by doubling: it starts at the minimum.
    CMemWriter empty(0);
    EXPECT_EQ(empty.GetCapacity(), CMemWriter::kMinCapacity);
    // The text has 32 characters. The end byte is not part of the length, but the buffer has room
    // for it, hence at least 33.
    EXPECT_EQ(empty.WriteString("hello world, longer than sixteen"), 32u);
    EXPECT_GE(empty.GetCapacity(), 33u);
}

TEST(MemWriter, SaveReplacesTheFileOnlyWhenTheWriteWorks)
{
    std::string path = ::testing::TempDir() + "saved.bin";
    {
        std::ofstream old(path, std::ios::binary);
        // Longer than the new contents, so a tail left over from the old file would show in the
        // comparison.
        old << "old contents";
    }
    CMemWriter w(16);
    w.WriteString("new");
    ASSERT_TRUE(w.SaveToFile(path.c_str()));
    std::ifstream in(path, std::ios::binary);
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, "new");
    // A folder that does not exist: nothing written, nothing lost.
    EXPECT_FALSE(w.SaveToFile((::testing::TempDir() + "missing/dir/file.bin").c_str()));
}

// ---- File accessors -----------------------------------------------------------------------------------

class FileSourceTest : public ::testing::Test {
protected:
    // The folder outlives a test, so its files are written anew each time; one test replaces
    // c.val. The message log is shared by the whole program and has to be emptied too.
    void SetUp() override
    {
        platform::SetHeadless(true);
        platform::ClearMessageBoxLog();
        m_dir = ::testing::TempDir() + "game";
        std::system(("mkdir -p '" + m_dir + "'").c_str());
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before a test opens it.
        std::ofstream(m_dir + "/c.val", std::ios::binary) << "0123456789";
        std::ofstream(m_dir + "/empty.val", std::ios::binary);
    }
    std::string m_dir;
};

TEST_F(FileSourceTest, SizesReadsAndReportsFailures)
{
    ZFile file(nullptr);
    EXPECT_TRUE(file.Exists((m_dir + "/c.val").c_str()));
    EXPECT_EQ(file.GetSize((m_dir + "/c.val").c_str()), 10u);
    char buffer[4] = {};
    // The result is the size of the file, 10, though the buffer length lets 3 bytes through. No
    // end byte is added: buffer[3] still holds its initial 0.
    EXPECT_EQ(file.Read((m_dir + "/c.val").c_str(), buffer, 3), 10u);
    EXPECT_EQ(std::string(buffer, 3), "012");
    EXPECT_EQ(buffer[3], 0);
    EXPECT_EQ(file.GetSize((m_dir + "/empty.val").c_str()), 0u);
    EXPECT_EQ(file.GetSize((m_dir + "/missing.val").c_str()), 0u);
    // Empty and missing files both give size 0; the message tells them apart. The texts below are
    // matched as the program spells them.
    ASSERT_EQ(platform::MessageBoxLog().size(), 2u);
    EXPECT_NE(platform::MessageBoxLog()[0].find("File is Zero."), std::string::npos);
    EXPECT_NE(platform::MessageBoxLog()[1].find("not oepn"), std::string::npos);
    EXPECT_FALSE(file.FileDialog(buffer, 100, "*.*"));
}

TEST_F(FileSourceTest, SorvelKeepsTheLastPartOfTheName)
{
    ZFileSorvel source(nullptr, m_dir.c_str());
    EXPECT_EQ(source.GetSize("a\\b\\c.val"), 10u);
    // Everything up to the last backslash is cut off, and the rest is joined to the folder with a
    // backslash. Since the size was found, opening must accept that separator as well.
    EXPECT_EQ(std::string(source.GetPath()), m_dir + "\\c.val");
    // A name without a backslash is refused with a message, though the file c.val does exist in
    // the folder.
    EXPECT_EQ(source.GetSize("c.val"), 0u);
    ASSERT_EQ(platform::MessageBoxLog().size(), 1u);
    EXPECT_EQ(platform::MessageBoxLog()[0], "message box: ERROR: in ZFileSorvel::MakeFilePath()");
    // The last part alone is longer than MAX_PATH, 260, so no path can be built and the file
    // counts as missing.
    std::string tooLong = "x\\" + std::string(300, 'y');
    EXPECT_FALSE(source.Exists(tooLong.c_str()));
}

TEST_F(FileSourceTest, FolderAppendsTheNameAsGiven)
{
    ZFileFolder source(nullptr, m_dir.c_str());
    // Nothing is put between folder and name, so the caller's name has to bring its own separator.
    EXPECT_TRUE(source.Exists("\\c.val"));
    char buffer[16] = {};
    EXPECT_EQ(source.Read("\\c.val", buffer, sizeof(buffer)), 10u);
    // The ten bytes come without an end byte; the zeros the buffer started with end the string.
    EXPECT_STREQ(buffer, "0123456789");
}

TEST_F(FileSourceTest, WriteReplacesTheFileThroughATemporary)
{
    ZFile file(nullptr);
    std::string path = m_dir + "/c.val";
    ASSERT_TRUE(file.Write(path.c_str(), "abc", 3));
    // Three bytes and not ten: the old contents are replaced and not written over in part. The
    // temporary beside the file is gone after a write that worked.
    EXPECT_EQ(file.GetSize(path.c_str()), 3u);
    EXPECT_FALSE(file.Exists((path + ".tmp").c_str()));
}

TEST_F(FileSourceTest, FileDialogShowsTheOpenOrSaveDialogOnlyForItsModes)
{
    ZFile file(nullptr);
    char buffer[MAX_PATH] = "keep.bmp";
    struct Case {
        int mode;
        const char* logged;  // null: nothing shown
    };
    // Modes 100 and 103 lie just outside the two that show a dialog, so they check both edges of
    // the range.
    const Case cases[] = {
        {100, nullptr},
        {101, "file dialog: open: 0x2004"},
        {102, "file dialog: save: 0x2"},
        {103, nullptr},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so the one line expected below belongs to this mode.
        platform::ClearMessageBoxLog();
        // Nothing is chosen without a file chooser: the dialog answers cancel.
        EXPECT_FALSE(file.FileDialog(buffer, c.mode, "Bitmap\0*.bmp\0")) << c.mode;
        if (!c.logged) {
            EXPECT_TRUE(platform::MessageBoxLog().empty()) << c.mode;
        } else {
            ASSERT_EQ(platform::MessageBoxLog().size(), 1u) << c.mode;
            EXPECT_EQ(platform::MessageBoxLog()[0], c.logged);
        }
        // A cancelled dialog must leave the caller's file name alone.
        EXPECT_STREQ(buffer, "keep.bmp");
    }
}

// ---- 3D math ------------------------------------------------------------------------------------------

TEST(Math3D, DegenerateInputIsRefused)
{
    D3DMATRIX m;
    MakeIdentityMatrix(&m);
    // The refused calls below must not touch their output, so the matrix is compared with this
    // copy byte by byte.
    D3DMATRIX before = m;
    // Eye and target are the same point, so there is no direction to look in.
    EXPECT_EQ(MakeLookAtMatrix(&m, {1, 2, 3}, {1, 2, 3}, {0, 1, 0}), E_INVALIDARG);
    // Equal near and far distances would divide by zero.
    EXPECT_EQ(MakeProjectionMatrix(&m, 1.0f, 1.0f, 5.0f, 5.0f), E_INVALIDARG);
    EXPECT_EQ(MakeProjectionMatrix(&m, 0.0f, 1.0f, 1.0f, 5.0f), E_INVALIDARG);
    EXPECT_EQ(std::memcmp(&m, &before, sizeof(m)), 0);
    D3DMATRIX flat{};
    D3DVECTOR out{};
    // An all-zero matrix gives w = 0, and the point could not be divided by it.
    EXPECT_EQ(TransformPoint(&out, {1, 1, 1}, flat), E_INVALIDARG);
}

TEST(Math3D, LookAtFallsBackWhenUpIsTheViewDirection)
{
    D3DMATRIX m;
    // The view runs along Z and so does the up vector, which leaves nothing at right angles to the
    // view. World Y is tried next.
    ASSERT_EQ(MakeLookAtMatrix(&m, {0, 0, 0}, {0, 0, 5}, {0, 0, 1}), S_OK);
    EXPECT_FLOAT_EQ(m._22, 1.0f);  // up became the world Y axis
    // Here Y is the view direction as well, so the second choice fails too and Z is taken. The up
    // vector stands in the second column: _22 is its y part, _32 its z part.
    ASSERT_EQ(MakeLookAtMatrix(&m, {0, 0, 0}, {0, 5, 0}, {0, 1, 0}), S_OK);
    EXPECT_FLOAT_EQ(m._32, 1.0f);  // then Z
}

TEST(Math3D, MultiplyInPlaceSquaresAndTransformTranslates)
{
    D3DMATRIX m;
    MakeRotationZMatrix(&m, 0.5f);
    D3DMATRIX twice;
    MakeRotationZMatrix(&twice, 1.0f);
    // The result is also both inputs, so the product must be finished before any element is
    // stored. Turning twice by 0.5 equals turning once by 1.0.
    MultiplyMatrix(&m, m, m);
    EXPECT_NEAR(m._11, twice._11, 1e-6);
    EXPECT_NEAR(m._12, twice._12, 1e-6);
    D3DMATRIX t;
    MakeIdentityMatrix(&t);
    // Translation stands in the fourth row, so the point (1, 2, 3) moves to (11, 0, 3), and the
    // inverse has -10 in the same place.
    t._41 = 10;
    t._42 = -2;
    D3DVECTOR out{};
    ASSERT_EQ(TransformPoint(&out, {1, 2, 3}, t), S_OK);
    EXPECT_FLOAT_EQ(out.x, 11);
    EXPECT_FLOAT_EQ(out.y, 0);
    D3DMATRIX inverse;
    ASSERT_EQ(InvertMatrix(&inverse, t), S_OK);
    EXPECT_FLOAT_EQ(inverse._41, -10);
}

TEST(Math3D, QuaternionRoundTripsThroughAMatrix)
{
    float x, y, z, w;
    QuaternionFromAxisAngle(&x, &y, &z, &w, {0, 0, 1}, 1.0f);
    D3DMATRIX m;
    MatrixFromQuaternion(&m, x, y, z, w);
    float qx = 0, qy = 0, qz = 0, qw = 0;
    QuaternionFromMatrix(&qx, &qy, &qz, &qw, &m);
    EXPECT_NEAR(qw, w, 1e-5);
    // Signs are dropped for z, so the check holds whichever way round the matrix is read: the
    // length of the axis part is compared, not its direction.
    EXPECT_NEAR(std::fabs(qz), std::fabs(z), 1e-5);
    float sx, sy, sz, sw;
    // At 0 the blend is its first quaternion, the identity, whose w is 1.
    SlerpQuaternions(&sx, &sy, &sz, &sw, 0, 0, 0, 1, x, y, z, w, 0.0f);
    EXPECT_NEAR(sw, 1.0f, 1e-5);
}

TEST(Math3D, InitialisersSetTheirSizes)
{
    D3DVIEWPORT2 vp;
    InitViewport(&vp, 1, 2, 800, 600);
    EXPECT_EQ(vp.dwSize, 44u);
    // The clip volume runs from -1 to 1, so it is 2 wide whatever the size in pixels.
    EXPECT_EQ(vp.dvClipWidth, 2.0f);
    D3DMATERIAL mat;
    InitMaterial(&mat, 1, 1, 1);
    EXPECT_EQ(mat.dwSize, 80u);
    EXPECT_EQ(mat.dwRampSize, 16u);
    DDSURFACEDESC2 desc;
    PrepareSurfaceDesc(&desc, DDSD_CAPS, DDSCAPS_TEXTURE);
    // DirectX checks these size fields, so they must match its fixed layouts. The pixel format
    // inside the description has a size of its own, which is set too.
    EXPECT_EQ(desc.dwSize, 124u);
    EXPECT_EQ(desc.ddpfPixelFormat.dwSize, 32u);
}

}  // namespace

// A handle is fixed once given, while GetOrdered takes a place, counted from 1, that shifts as
// elements come and go. Tags 5, 9 and 1 give the order b, a, c, whatever the order of adding.
TEST(OrderedHandleTable, KeepsItsHandlesFromTheLargestTagDown)
{
    // Slot 0 is kept back here as well, so a capacity of 4 takes three elements before it has to
    // grow.
    COrderedHandleTable table(4);
    int a = 0, b = 0, c = 0, d = 0;
    const int ha = table.Add(&a, 5);
    const int hb = table.Add(&b, 9);
    const int hc = table.Add(&c, 1);
    EXPECT_EQ(ha, 1);
    EXPECT_EQ(hb, 2);
    EXPECT_EQ(hc, 3);
    EXPECT_EQ(table.GetOrdered(1), &b);
    EXPECT_EQ(table.GetOrdered(2), &a);
    EXPECT_EQ(table.GetOrdered(3), &c);

    // The fourth grows both arrays: capacity 8, and the order follows.
    const int hd = table.Add(&d, 7);
    EXPECT_EQ(hd, 4);
    EXPECT_EQ(table.GetCapacity(), 8);
    // Tag 7 falls between 9 and 5, so d goes second and a and c move down one place. Unused places
    // give null.
    const void* expected[] = {nullptr, &b, &d, &a, &c, nullptr, nullptr, nullptr};
    for (int k = 1; k < 8; ++k)
        EXPECT_EQ(table.GetOrdered(k), expected[k]) << k;

    // Removing by pointer or by handle forgets the element (it is not owned).
    EXPECT_TRUE(table.RemovePointer(&d));
    EXPECT_TRUE(table.Remove(hb));
    EXPECT_FALSE(table.Remove(hb));
    EXPECT_EQ(table.GetOrdered(1), &a);
    EXPECT_EQ(table.GetOrdered(2), &c);
    EXPECT_EQ(table.GetOrdered(3), nullptr);
    // Two elements are left, a and c; as in the plain table, the count is one higher.
    EXPECT_EQ(table.GetCount(), 3);

    // A freed handle is given out again and has one place only.
    EXPECT_EQ(table.Add(&b, 3), 2);
    // The new tag 3 puts b between 5 and 1. A place left over from its old tag 9 would still have
    // it first.
    EXPECT_EQ(table.GetOrdered(1), &a);
    EXPECT_EQ(table.GetOrdered(2), &b);
    EXPECT_EQ(table.GetOrdered(3), &c);
    EXPECT_EQ(table.GetOrdered(4), nullptr);
    EXPECT_EQ(table.GetOrdered(0), nullptr);
    // Places follow the same limits as handles: 0 and the capacity, 8, are both outside.
    EXPECT_EQ(table.GetOrdered(8), nullptr);
}
