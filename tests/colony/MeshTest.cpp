// Colony meshes and textures: the ".val" layout byte for byte, hostile meshes
// and BMPs, texture surface sizes, and the sample files drawn the right way round.
#include "tests/colony/ColonyDataFixture.h"

#include "client/colony/Camera.h"
#include "client/colony/Marker.h"
#include "client/colony/Mesh.h"
#include "client/colony/ObjectFiles.h"
#include "client/gfx/Bitmap.h"
#include "client/gfx/Math3D.h"
#include "client/gfx/RenderFramework.h"
#include "client/gfx/Texture.h"
#include "client/res/MemReader.h"
#include "platform/Headless.h"
#include "platform/Raster.h"
#include "tools/writers/BmpWriter.h"
#include "tools/writers/ValWriter.h"

#include <cmath>
#include <cstring>

namespace {

using Bytes = std::vector<uint8_t>;

// Appends the low byte first whatever the host's byte order: 236 becomes EC 00 00 00.
void Le32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
// The conversion to unsigned keeps the two's complement pattern, so -1 is written as FF FF FF FF.
void I32(Bytes& b, int32_t v) { Le32(b, uint32_t(v)); }
// Copies the float's bits with memcpy, since reading them through a cast pointer would break the
// aliasing rules. 0.25 has the bits 3E800000 and is written as 00 00 80 3E.
void F32(Bytes& b, float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    Le32(b, u);
}
void U16(Bytes& b, uint16_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

// P 1, V 2, N 3, M 3: 8 + 24 + 2 x (96 + 6) = 236 bytes, field by field.
Bytes OnePartTwoVariants()
{
    Bytes b;
    I32(b, 1);     // 0: part count
    I32(b, 2);     // 4: variant count
    I32(b, -1);    // 8: texture index: the material colour
    F32(b, 0.25f); // 12: red
    F32(b, 0.5f);  // 16: green
    F32(b, 0.75f); // 20: blue
    I32(b, 3);     // 24: vertex count
    I32(b, 3);     // 28: index count
    // Each variant holds its 3 vertices of 8 floats (96 bytes) and then its 3 indices (6 bytes).
    // The first starts at byte 32, the second at 134; With, Truncated and WithIndex rely on these
    // offsets.
    for (int variant = 0; variant < 2; ++variant) {
        // Raises the second variant by 10, so that the two can be told apart by z: its last vertex
        // is at 7 + 10 = 17.
        const float lift = variant * 10.0f;
        const float v[3][8] = {{0, 0, lift, 0, 0, 1, 0, 0}, {100, 0, lift, 0, 0, 1, 1, 0}, {0, 50, 7 + lift, 0, 0, 1, 0, 1}};
        for (const auto& vertex : v)
            for (float f : vertex)
                F32(b, f);
        U16(b, 0);
        U16(b, 1);
        U16(b, 2);
    }
    return b;
}

// Builds a mesh from bytes without a display. The reader is gone when the function returns, so the
// mesh has to take its data within the constructor. handles says how many entries of the table the
// mesh may use and must not exceed 4.
std::unique_ptr<CMesh> Read(const Bytes& file, int handles = 0)
{
    // Static, so the table is still there when a test reads the handles back from the finished
    // mesh.
    static const int kHandles[4] = {11, 12, 13, 14};
    CMemReader reader(file.data(), file.size());
    return std::make_unique<CMesh>(nullptr, reader, kHandles, handles);
}

TEST(ValMesh, TheLayoutOfOnePartWithTwoVariants)
{
    const Bytes file = OnePartTwoVariants();
    ASSERT_EQ(file.size(), 236u);
    auto mesh = Read(file);
    ASSERT_TRUE(mesh->IsValid());
    EXPECT_EQ(mesh->GetPartCount(), 1);
    EXPECT_EQ(mesh->GetVariantCount(), 2);
    const CMesh::Part& part = mesh->GetPart(0);
    EXPECT_EQ(part.textureIndex, -1);
    EXPECT_FLOAT_EQ(part.red, 0.25f);
    EXPECT_FLOAT_EQ(part.green, 0.5f);
    EXPECT_FLOAT_EQ(part.blue, 0.75f);
    ASSERT_EQ(part.variants.size(), 2u);
    EXPECT_FLOAT_EQ(part.variants[1].vertices[2].z, 17);
    EXPECT_FLOAT_EQ(part.variants[0].vertices[1].tu, 1);
    EXPECT_EQ(part.variants[1].indices, (std::vector<WORD>{0, 1, 2}));
    // The box spans both variants.
    EXPECT_FLOAT_EQ(mesh->GetMin().z, 0);
    // The top at 17 exists only in the second variant and the bottom at 0 only in the first, so a
    // box taken from either one alone fails.
    EXPECT_FLOAT_EQ(mesh->GetMax().z, 17);
    EXPECT_FLOAT_EQ(mesh->GetMax().x, 100);
    EXPECT_FLOAT_EQ(mesh->GetMax().y, 50);
}

TEST(ValMesh, TheWriterWritesTheSameBytes)
{
    // The texture index is left at its default, and the expected bytes hold -1 there, so the
    // default has to be -1 for the files to match.
    writers::ValPart part;
    part.red = 0.25f;
    part.green = 0.5f;
    part.blue = 0.75f;
    for (int variant = 0; variant < 2; ++variant) {
        const float lift = variant * 10.0f;
        // One vertex list and one index list are added per variant, which makes the two that the
        // call to ValMesh announces.
        part.vertices.push_back({{0, 0, lift, 0, 0, 1, 0, 0}, {100, 0, lift, 0, 0, 1, 1, 0}, {0, 50, 7 + lift, 0, 0, 1, 0, 1}});
        part.indices.push_back({0, 1, 2});
    }
    EXPECT_EQ(writers::ValMesh({part}, 2), OnePartTwoVariants());
}

TEST(ValMesh, ABoxWithAnEmptyFirstPartTakesTheOtherPartsVertices)
{
    // The headers of both parts come first, and the vertex data follows after the last header. The
    // first part has no vertices, so its variant adds no bytes and the data belongs to the second.
    Bytes b;
    I32(b, 2);
    I32(b, 1);
    I32(b, -1);
    F32(b, 1), F32(b, 1), F32(b, 1);
    I32(b, 0);
    I32(b, 0);
    I32(b, -1);
    F32(b, 1), F32(b, 1), F32(b, 1);
    I32(b, 3);
    I32(b, 3);
    // Puts the vertices at (5,5,5), (9,9,9) and (7,7,7). A box that started from the origin, or
    // from the empty part, would report a minimum of 0 instead of 5.
    for (float x : {5.0f, 9.0f, 7.0f})
        for (float f : {x, x, x, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f})
            F32(b, f);
    U16(b, 0), U16(b, 1), U16(b, 2);
    auto mesh = Read(b);
    ASSERT_TRUE(mesh->IsValid());
    EXPECT_FLOAT_EQ(mesh->GetMin().x, 5);
    EXPECT_FLOAT_EQ(mesh->GetMax().y, 9);
}

// A file the reader must refuse, with the number of texture handles passed along with it.
struct HostileMesh {
    const char* name;
    Bytes file;
    int handles;
};
void PrintTo(const HostileMesh& c, std::ostream* os) { *os << c.name; }

// The 236-byte mesh with one field changed.
Bytes With(size_t offset, int32_t value, Bytes file = OnePartTwoVariants())
{
    // Overwrites four bytes, low byte first, in a copy of the file, so the offset must leave room
    // for all four. With(24, -3) turns the vertex count into FD FF FF FF.
    for (int i = 0; i < 4; ++i)
        file[offset + size_t(i)] = uint8_t(uint32_t(value) >> (8 * i));
    return file;
}
Bytes Truncated(size_t size)
{
    // Sizes are chosen by the layout: 6 ends inside the variant count at bytes 4 to 7, and 200
    // ends among the second variant's vertices, at 134 to 229.
    Bytes b = OnePartTwoVariants();
    b.resize(size);
    return b;
}
Bytes WithIndex(uint16_t index)
{
    Bytes b = OnePartTwoVariants();
    // 32 header bytes and 96 vertex bytes lead to the first variant's indices; 2 more reach its
    // second index. The value 3 is the first one past vertices 0 to 2.
    b[32 + 96 + 2] = uint8_t(index);
    b[32 + 96 + 3] = uint8_t(index >> 8);
    return b;
}

// Parts without vertices or indices: they take no bytes in a variant.
Bytes EmptyParts(int32_t parts, int32_t variants)
{
    // The file is 8 bytes of counts and 24 per part header, whatever the variant count claims:
    // three parts make 80 bytes.
    Bytes b;
    I32(b, parts);
    I32(b, variants);
    for (int32_t p = 0; p < parts; ++p) {
        I32(b, -1);
        F32(b, 1), F32(b, 1), F32(b, 1);
        I32(b, 0);
        I32(b, 0);
    }
    return b;
}

class HostileMeshes : public ::testing::TestWithParam<HostileMesh> {};

TEST_P(HostileMeshes, AreRefusedWhole)
{
    auto mesh = Read(GetParam().file, GetParam().handles);
    // Refusal leaves no partial mesh: the file cut at 200 bytes has a sound header and first
    // variant, yet no part remains.
    EXPECT_FALSE(mesh->IsValid());
    EXPECT_EQ(mesh->GetPartCount(), 0);
    mesh->Draw(0);  // nothing to draw, nothing read
}

// Several counts test the arithmetic as well as the limit. 0x40000000 vertices of 32 bytes are
// 2^35 bytes, which a 32-bit product would turn into 0, and 0x7FFFFFFF variants of 102 bytes pass
// 32 bits too. An index count of 2 would fit in the file, so only the rule of three refuses it.
// Empty parts take no bytes per variant, so their variants need a bound of their own.
INSTANTIATE_TEST_SUITE_P(
    Files, HostileMeshes,
    ::testing::Values(HostileMesh{"NegativePartCount", With(0, -1), 0},
                      HostileMesh{"NegativeVariantCount", With(4, -2), 0},
                      HostileMesh{"NegativeVertexCount", With(24, -3), 0},
                      HostileMesh{"NegativeIndexCount", With(28, -3), 0},
                      HostileMesh{"IndexCountNotAMultipleOfThree", With(28, 2), 0},
                      HostileMesh{"PartsBeyondTheFile", With(0, 0x7FFFFFFF), 0},
                      HostileMesh{"VerticesBeyondTheFile", With(24, 0x40000000), 0},
                      HostileMesh{"VariantsWhoseSizeOverflows", With(4, 0x7FFFFFFF), 0},
                      HostileMesh{"IndexPastTheVertices", WithIndex(3), 0},
                      HostileMesh{"CutInTheSecondVariant", Truncated(200), 0},
                      HostileMesh{"CutInTheCounts", Truncated(6), 0}, HostileMesh{"Empty", Bytes(), 0},
                      HostileMesh{"EmptyPartWithMaxVariants", EmptyParts(1, 0x7FFFFFFF), 0},
                      HostileMesh{"EmptyPartsWithMoreVariantsThanBytes", EmptyParts(3, 25), 0}),
    [](const ::testing::TestParamInfo<HostileMesh>& info) { return std::string(info.param.name); });

// Three empty parts leave 72 bytes after the counts: 24 variants each at most.
TEST(ValMesh, EmptyPartsKeepAsManyVariantsAsTheBytesLeft)
{
    // 3 x 24 = 72 is exactly the bytes left, so this sits on the limit; the refused case with 25
    // variants asks for 75.
    auto mesh = Read(EmptyParts(3, 24));
    ASSERT_TRUE(mesh->IsValid());
    EXPECT_EQ(mesh->GetVariantCount(), 24);
    // The last part is checked, since each part gets its own list of variants.
    EXPECT_EQ(mesh->GetPart(2).variants.size(), 24u);
}

// No parts: the variant count sizes nothing and the box walks nothing.
TEST(ValMesh, NoPartsWithTheLargestVariantCountIsAnEmptyMesh)
{
    // With no parts there is nothing for the count to size, so even the largest one is accepted,
    // and the box stays at the origin.
    auto mesh = Read(EmptyParts(0, 0x7FFFFFFF));
    ASSERT_TRUE(mesh->IsValid());
    EXPECT_EQ(mesh->GetPartCount(), 0);
    EXPECT_FLOAT_EQ(mesh->GetMin().x, 0);
    EXPECT_FLOAT_EQ(mesh->GetMax().z, 0);
    // The last index below the variant count; drawing it must not reach for any part.
    mesh->Draw(0x7FFFFFFE);
}

// A part naming a texture its object did not pass (the geyser passes 2 of 4, the
// cursor meshes none) is drawn in its material colour; the mesh stands.
TEST(ValMesh, ATextureIndexBeyondTheHandlesDrawsThePartUntextured)
{
    // With four handles the valid indices are 0 to 3, so 4 is the first one past them; with none
    // passed even 0 is too far. -1 itself already means no texture.
    const struct {
        const char* name;
        int32_t index;
        int handles;
    } cases[] = {{"below -1", -2, 4}, {"past the handles", 4, 4}, {"without handles", 0, 0}, {"far past", 0x7FFFFFFF, 2}};
    for (const auto& c : cases) {
        auto mesh = Read(With(8, c.index), c.handles);
        ASSERT_TRUE(mesh->IsValid()) << c.name;
        ASSERT_EQ(mesh->GetPartCount(), 1) << c.name;
        // The index is replaced when the mesh is read, so Draw never sees one outside the handles.
        EXPECT_EQ(mesh->GetPart(0).textureIndex, -1) << c.name;
        mesh->Draw(0);
    }
}

TEST(ValMesh, ATextureIndexWithinTheHandlesIsKept)
{
    auto mesh = Read(With(8, 3), 4);
    ASSERT_TRUE(mesh->IsValid());
    // Index 3 is the last of the four handles, whose value is 14.
    EXPECT_EQ(mesh->GetTextureHandles()[size_t(mesh->GetPart(0).textureIndex)], 14);
}

// ---- BMPs -----------------------------------------------------------------------------

// A 24-bit picture whose pixel (x, y) of the stored rows is (x, y, 7).
Bytes Bmp24(int w, int h)
{
    // The product is taken in size_t so that large sizes don't overflow int. Coordinates are cut
    // to 8 bits, so pictures wider or higher than 256 repeat their values.
    std::vector<writers::Rgb> px(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[size_t(y) * w + x] = {uint8_t(x), uint8_t(y), 7};
    return writers::Bmp24(w, h, px);
}
// Works on a copy and writes the low byte first, as BMP fields are stored; the offset must leave
// four bytes.
Bytes Patch32(Bytes b, size_t offset, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[offset + size_t(i)] = uint8_t(v >> (8 * i));
    return b;
}
Bytes Patch16(Bytes b, size_t offset, uint16_t v)
{
    b[offset] = uint8_t(v);
    b[offset + 1] = uint8_t(v >> 8);
    return b;
}

TEST(BitmapData, RowsAreCopiedTopRowFirst)
{
    const Bytes file = Bmp24(3, 2);
    CBitmapData bmp(file.data(), file.size());
    ASSERT_EQ(bmp.GetWidth(), 3);
    ASSERT_EQ(bmp.GetHeight(), 2);
    // Rows are padded to a multiple of four: 3 pixels of 3 bytes are 9, rounded up to 12.
    EXPECT_EQ(bmp.GetPitch(), 12);
    // The file's first stored row is the picture's bottom row.
    const BYTE* top = bmp.GetData();
    // Pixels are stored blue, green, red, so byte 1 of a row is the first pixel's green, which
    // Bmp24 sets to the stored row number. The next row's green is 0, from stored row 0.
    EXPECT_EQ(top[1], 1);  // green of stored row 1
    EXPECT_EQ(top[12 + 1], 0);
    EXPECT_EQ(top[3 * 2 + 2], 2);  // red of x = 2
}

TEST(BitmapData, AnEightBitPictureKeepsItsPalette)
{
    std::vector<writers::Rgb> palette(256);
    // Only entry 5 has a colour, and all four pixels name it. The data must keep the index 5
    // itself, with the colour left in the palette.
    palette[5] = {10, 20, 30};
    const Bytes file = writers::Bmp8(2, 2, {5, 5, 5, 5}, palette, 0);
    CBitmapData bmp(file.data(), file.size());
    ASSERT_EQ(bmp.GetWidth(), 2);
    EXPECT_EQ(bmp.GetBytesPerPixel(), 1);
    EXPECT_EQ(bmp.GetPalette()[5].g, 20);
    EXPECT_EQ(bmp.GetData()[0], 5);
}

// A file CBitmapData must turn into an empty picture: no size and no data.
struct HostileBmp {
    const char* name;
    Bytes file;
};
void PrintTo(const HostileBmp& c, std::ostream* os) { *os << c.name; }

class HostileBmps : public ::testing::TestWithParam<HostileBmp> {};

TEST_P(HostileBmps, GiveNoPicture)
{
    const Bytes& file = GetParam().file;
    CBitmapData bmp(file.data(), file.size());
    EXPECT_EQ(bmp.GetWidth(), 0);
    EXPECT_EQ(bmp.GetHeight(), 0);
    EXPECT_EQ(bmp.GetData(), nullptr);
}

// The patched offsets are fields of the BMP headers: 0 the signature, 10 the start of the pixels,
// 18 the width, 22 the height, 28 the bit depth and 30 the compression. 0x4D43 is stored as the
// letters CM. A height of 40 asks for 40 rows of 12 bytes, 480 where the file holds 48. The format
// allows a negative height for top-down rows, but this reader refuses it.
INSTANTIATE_TEST_SUITE_P(
    Files, HostileBmps,
    ::testing::Values(HostileBmp{"NotBM", Patch16(Bmp24(4, 4), 0, 0x4D43)},
                      HostileBmp{"Compressed", Patch32(Bmp24(4, 4), 30, 1)},
                      HostileBmp{"SixteenBits", Patch16(Bmp24(4, 4), 28, 16)},
                      HostileBmp{"ThirtyTwoBits", Patch16(Bmp24(4, 4), 28, 32)},
                      HostileBmp{"WidthZero", Patch32(Bmp24(4, 4), 18, 0)},
                      HostileBmp{"WidthOver4096", Patch32(Bmp24(4, 4), 18, 4097)},
                      HostileBmp{"HugeWidth", Patch32(Bmp24(4, 4), 18, 0x7FFFFFFF)},
                      HostileBmp{"NegativeHeight", Patch32(Bmp24(4, 4), 22, uint32_t(-4))},
                      HostileBmp{"HeightOver4096", Patch32(Bmp24(4, 4), 22, 4097)},
                      HostileBmp{"OffsetPastTheFile", Patch32(Bmp24(4, 4), 10, 0xFFFFFFF0u)},
                      HostileBmp{"RowsPastTheFile", Patch32(Bmp24(4, 4), 22, 40)},
                      HostileBmp{"CutHeader", [] {
                          Bytes b = Bmp24(4, 4);
                          // The two headers take 14 + 40 = 54 bytes, so 40 ends inside the second
                          // one.
                          b.resize(40);
                          return b;
                      }()},
                      HostileBmp{"Empty", Bytes()}),
    [](const ::testing::TestParamInfo<HostileBmp>& info) { return std::string(info.param.name); });

// ---- Textures from files --------------------------------------------------------------

class ColonyTextureTest : public KingdomDisplayTest {
protected:
    // Returns the surface's description, or one with zero width and height when there is no
    // texture or surface, so that the caller's comparison fails instead of crashing. DirectDraw
    // needs dwSize set before the call.
    DDSURFACEDESC2 SurfaceOf(int handle)
    {
        DDSURFACEDESC2 desc{};
        desc.dwSize = kDdSurfaceDescSize;
        CTexture* t = display->GetTexture(handle);
        EXPECT_NE(t, nullptr);
        if (t && t->GetSurface())
            t->GetSurface()->GetSurfaceDesc(&desc);
        return desc;
    }
    // The handle of a texture loaded from a 24-bit picture of w x h.
    int LoadPicture(int w, int h)
    {
        // Put replaces a file of the same name, so the newest picture is the one loaded.
        files.Put("\\t\\a.bmp", Bmp24(w, h));
        int handle = 0;
        EXPECT_TRUE(LoadKingdomTexture(&handle, "\\t\\a.bmp"));
        return handle;
    }
};

TEST_F(ColonyTextureTest, APictureOf100By60MakesA128By64Surface)
{
    // Each side is rounded up to a power of two by itself: 100 to 128 and 60 to 64. The texture
    // still remembers the picture's own width of 100.
    const int handle = LoadPicture(100, 60);
    DDSURFACEDESC2 desc = SurfaceOf(handle);
    EXPECT_EQ(desc.dwWidth, 128u);
    EXPECT_EQ(desc.dwHeight, 64u);
    ASSERT_NE(display->GetTexture(handle), nullptr);
    EXPECT_EQ(display->GetTexture(handle)->GetImageWidth(), 100);
}

TEST_F(ColonyTextureTest, AOneByOnePictureAndAFileThatIsNoPictureMakeOneByOne)
{
    files.Put("\\t\\one.bmp", Bmp24(1, 1));
    // A hundred bytes of 0x55 don't begin with BM, so no picture comes of them; the loader still
    // makes a texture, of one pixel.
    files.Put("\\t\\junk.bmp", Bytes(100, 0x55));
    int one = 0, junk = 0;
    ASSERT_TRUE(LoadKingdomTexture(&one, "\\t\\one.bmp"));
    // The handle is kept for a file that is no picture.
    ASSERT_TRUE(LoadKingdomTexture(&junk, "\\t\\junk.bmp"));
    for (int h : {one, junk}) {
        DDSURFACEDESC2 desc = SurfaceOf(h);
        EXPECT_EQ(desc.dwWidth, 1u);
        EXPECT_EQ(desc.dwHeight, 1u);
    }
}

TEST_F(ColonyTextureTest, TheFilesFirstStoredRowIsTextureRowZero)
{
    files.Put("\\t\\rows.bmp", Bmp24(4, 4));
    int handle = 0;
    ASSERT_TRUE(LoadKingdomTexture(&handle, "\\t\\rows.bmp"));
    CTexture* t = display->GetTexture(handle);
    int pitch = 0;
    // SurfacePixels gives the pitch in bytes, which is why it is halved to index 16-bit pixels.
    uint16_t* p = platform::ddraw::SurfacePixels(t->GetSurface(), &pitch, nullptr, nullptr);
    // Stored row y has green y: row 0 of the texture is green 0, row 3 green 3.
    auto green = [&](int x, int y) { return (p[y * (pitch / 2) + x] >> 5) & 0x3F; };
    EXPECT_EQ(green(0, 0), 0);
    EXPECT_EQ(green(0, 3), 0);  // 3 >> 2: the 6-bit channel drops two bits
    // The first picture's greens of 0 to 3 all become 0 in six bits, so it can't tell the rows
    // apart. This one is full green in stored row 0 and black elsewhere.
    files.Put("\\t\\rows2.bmp", [] {
        std::vector<writers::Rgb> px(16);
        for (int x = 0; x < 4; ++x)
            px[size_t(x)] = {0, 255, 0};  // stored row 0 only
        return writers::Bmp24(4, 4, px);
    }());
    ASSERT_TRUE(LoadKingdomTexture(&handle, "\\t\\rows2.bmp"));
    // The texture and its pixels are fetched again after the second load; the earlier pointers
    // belong to the first picture.
    t = display->GetTexture(handle);
    p = platform::ddraw::SurfacePixels(t->GetSurface(), &pitch, nullptr, nullptr);
    // 255 >> 2 is 63, the full six-bit green.
    EXPECT_EQ(green(1, 0), 0x3F);
    EXPECT_EQ(green(1, 3), 0);
}

TEST_F(ColonyTextureTest, WithoutAFileSourceNoTextureIsMade)
{
    g_pKingdomFileSource = nullptr;
    // Starts at 7 so that the 0 afterwards proves the failed load cleared the handle.
    int handle = 7;
    EXPECT_FALSE(LoadKingdomTexture(&handle, "\\t\\a.bmp"));
    EXPECT_EQ(handle, 0);
}

TEST_F(ColonyTextureTest, AMaskKeysOutWhereItIsBlack)
{
    files.Put("\\t\\pic.bmp", Bmp24(4, 4));
    // All entries but 1 are black. The mask uses index 1 in its two left columns and 0 in its two
    // right ones, the same in each row, so row order plays no part.
    std::vector<writers::Rgb> palette(256);
    palette[1] = {255, 255, 255};
    files.Put("\\t\\mask.bmp", writers::Bmp8(4, 4, {1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0}, palette, 0));
    int handle = 0;
    ASSERT_TRUE(display->LoadMaskedTexture(&handle, "\\t\\pic.bmp", "\\t\\mask.bmp", 0, kTexAlpha, &files, false));
    CTexture* t = display->GetTexture(handle);
    ASSERT_NE(t, nullptr);
    int pitch = 0;
    uint16_t* p = platform::ddraw::SurfacePixels(t->GetSurface(), &pitch, nullptr, nullptr);
    // The picture's channels are at most 7 here, too small to survive in five bits, so the alpha
    // bit alone separates a kept pixel from a keyed one.
    EXPECT_NE(p[1] & 0x8000, 0);  // kept: the alpha bit of A1R5G5B5
    EXPECT_EQ(p[2], 0);           // keyed out
}

TEST_F(ColonyTextureTest, SetViewportMovesTheViewAndClearsItsZ)
{
    IDirectDrawSurface4* z = display->GetFramework()->GetZBuffer();
    ASSERT_NE(z, nullptr);
    int pitch = 0;
    uint16_t* depth = platform::ddraw::SurfacePixels(z, &pitch, nullptr, nullptr);
    // Fills the depth buffer with a value that differs from the cleared 0xFFFF, so that untouched
    // pixels can be recognised.
    for (int y = 0; y < 600; ++y)
        std::fill_n(depth + y * (pitch / 2), 800, uint16_t(0x1234));
    display->SetViewport(33, 78, 155, 99);
    // The clear is queued with the frame's triangles: the pixels are read anew, which draws the queue.
    depth = platform::ddraw::SurfacePixels(z, &pitch, nullptr, nullptr);
    EXPECT_EQ(display->GetViewWidth(), 155);
    EXPECT_EQ(display->GetViewHeight(), 99);
    // The view covers columns 33 to 187 and rows 78 to 176. The first two checks take its opposite
    // corners, the next two the pixel just above it and the one just right of it, which must keep
    // the old depth.
    EXPECT_EQ(depth[78 * (pitch / 2) + 33], 0xFFFF);
    EXPECT_EQ(depth[(78 + 98) * (pitch / 2) + 33 + 154], 0xFFFF);
    EXPECT_EQ(depth[77 * (pitch / 2) + 33], 0x1234);
    EXPECT_EQ(depth[78 * (pitch / 2) + 33 + 155], 0x1234);
    display->SetViewport(0, 0, 800, 600);
    depth = platform::ddraw::SurfacePixels(z, &pitch, nullptr, nullptr);
    EXPECT_EQ(depth[0], 0xFFFF);
}

class SquareOnlyTextureTest : public ColonyTextureTest {
protected:
    void PrepareMachine() override
    {
        // Starts from the default machine and adds one flag, so the other capabilities stay. The
        // flag goes on each device of each driver, so it applies whichever one is chosen.
        platform::ddraw::Machine m = platform::ddraw::DefaultMachine();
        for (auto& driver : m.drivers)
            for (auto& device : driver.devices)
                device.textureCaps |= D3DPTEXTURECAPS_SQUAREONLY;
        platform::ddraw::SetMachine(m);
    }
};

TEST_F(SquareOnlyTextureTest, APictureOf100By60MakesA128By128Surface)
{
    // The sides round up to 128 and 64 as before, then the shorter one grows to match the longer.
    DDSURFACEDESC2 desc = SurfaceOf(LoadPicture(100, 60));
    EXPECT_EQ(desc.dwWidth, 128u);
    EXPECT_EQ(desc.dwHeight, 128u);
}

// ---- The sample files ------------------------------------------------------------------

TEST(ColonySample, EveryMeshIsSoundWithTheTexturesItsLoaderGives)
{
    std::map<std::string, int> handles;  // mesh -> textures its class loads
    // Counts the non-null textures of each building type and notes that number for each of its
    // meshes. A mesh shared by several types keeps the count of the last one.
    for (int type = 1; type <= 51; ++type) {
        int n = 0;
        for (const char* t : kBuildingFiles[type].textures)
            n += t != nullptr;
        for (const char* m : kBuildingFiles[type].meshes)
            if (m)
                handles[m] = n;
    }
    for (const SNatureFiles* g : {&kMountainFiles, &kForestFiles, &kStoneFiles, &kLakeBedFiles, &kLakeWaterFiles})
        for (int season = 0; season < 4; ++season)
            handles[g->meshes[season]] = g->textureCount[season];
    int meshes = 0;
    for (const sample::ColonyFile& f : sample::ColonyFiles()) {
        // The length is tested first: size() - 4 is unsigned and would wrap round for a shorter
        // name.
        if (f.name.size() < 4 || f.name.compare(f.name.size() - 4, 4, ".val") != 0) {
            // The menu's masks are 8-bit (black transparent); every picture is 24-bit.
            const bool mask = f.name.find("_mask.bmp") != std::string::npos ||
                              (f.name.rfind("\\menu\\top", 0) == 0 && f.name.size() == 15 && f.name[10] == 'm');
            // In the menu test above, the nine characters of \menu\top are followed by one more,
            // then an m at index 10 and the four of .bmp, 15 in all.
            CBitmapData bmp(f.data.data(), f.data.size());
            EXPECT_GT(bmp.GetWidth(), 0) << f.name;
            EXPECT_EQ(bmp.GetBytesPerPixel(), mask ? 1 : 3) << f.name;
            continue;
        }
        ++meshes;
        auto it = handles.find(f.name);
        // A mesh that none of the tables names is read with one handle.
        auto mesh = Read(f.data, it == handles.end() ? 1 : it->second);
        EXPECT_TRUE(mesh->IsValid()) << f.name;
        // A mesh without parts counts as valid, so the part count needs a check of its own.
        EXPECT_GT(mesh->GetPartCount(), 0) << f.name;
    }
    // Without this the test would also pass on an empty list of files.
    EXPECT_GT(meshes, 80);
}

// The sample police station over the road pad, under the scene's lights, seen
// from the camera's start: the outer faces are kept (winding), lit brighter
// towards the light, and the picture is upright.
class SampleDrawTest : public KingdomDisplayTest {};

TEST_F(SampleDrawTest, ABuildingShowsItsOuterFacesAndRoof)
{
    PutSample();
    int texture = 0;
    // The texture is loaded before the mesh, because LoadMesh is given its handle.
    ASSERT_TRUE(LoadKingdomTexture(&texture, "\\building\\police.bmp"));
    std::unique_ptr<CMesh> mesh, pad;
    ASSERT_TRUE(LoadMesh(&mesh, "\\building\\police.val", &texture, 1));
    int road = 0;
    ASSERT_TRUE(LoadKingdomTexture(&road, "\\building\\road\\road.bmp"));
    ASSERT_TRUE(LoadMesh(&pad, "\\building\\road\\road-6_6.val", &road, 1));
    CSeasonGround ground;
    ASSERT_NE(ground.GetGround(), nullptr);

    CKingdomCamera camera;
    camera.SetTarget(300, 300, 0);
    camera.SetDistance(1500);
    D3DMATRIX view, projection, world;
    camera.BuildView(&view);
    MakeSceneProjection(&projection, 0.75f, 30, 100000, 600, 800);
    display->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
    display->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
    display->SetRenderState(D3DRENDERSTATE_ZENABLE, 1);
    display->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, 0);
    display->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    display->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFG_LINEAR);
    display->SetLightState(D3DLIGHTSTATE_AMBIENT, 0x303030);
    D3DLIGHT2 lights[2]{};
    for (int i = 0; i < 2; ++i) {
        D3DLIGHT2& l = lights[i];
        l.dwSize = sizeof(D3DLIGHT2);
        l.dltType = i == 0 ? D3DLIGHT_POINT : D3DLIGHT_PARALLELPOINT;
        l.dcvColor = {0.6f, 0.6f, 0.6f, 0};
        // The first light sits at the camera's eye, the second at height 300 over the origin.
        l.dvPosition = i == 0 ? *camera.GetEye() : D3DVECTOR{0, 0, 300};
        l.dvDirection = {0, 0, -1};
        // Direct3D limits a light's range to the square root of the largest float, about 1.8e19,
        // so that its square still fits.
        l.dvRange = std::sqrt(3.4e38f);
        // Only the constant attenuation is set; the linear and quadratic ones stay 0 from the
        // initialiser, so the light does not fade with distance.
        l.dvFalloff = l.dvAttenuation0 = l.dvTheta = l.dvPhi = 1;
        l.dwFlags = D3DLIGHT_ACTIVE;
        display->SetLight(display->AddLight(), &l);
    }
    display->Clear(3);
    ASSERT_TRUE(display->BeginScene());
    DrawSeasonGround(ground, 0);
    MakeTranslation(&world, 0, 0, 0);
    display->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
    pad->Draw(0);
    // A world transform holds for the draws that follow it, so it is set before each mesh. This
    // one puts the building 4 units higher than the pad.
    MakeTranslation(&world, 0, 0, 4);
    display->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
    mesh->Draw(0);
    display->EndScene();

    int pitch = 0;
    // Pixels gives the pitch in pixels, unlike SurfacePixels with its bytes, so rows are indexed
    // by it directly and the PNG writer gets it doubled.
    uint16_t* p = Pixels(display->GetRenderTarget(), &pitch);
    platform::WritePng565(std::string(BRAMWOLD_BIN_DIR) + "/colony-police.png", p, 800, 600, pitch * 2);
    // The building stands in the middle; its near (+y) wall faces the camera.
    D3DVECTOR centre{};
    TransformPoint(&centre, {300, 590, 150}, [&] {
        D3DMATRIX vp;
        MultiplyMatrix(&vp, projection, view);
        return vp;
    }());
    // Maps projected coordinates from -1..1 to the 800 by 600 target, with y turned over because
    // rows count downwards: (0.5, 0.5) lands on column 600, row 150.
    int sx = int(400 + centre.x * 400), sy = int(300 - centre.y * 300);
    EXPECT_NE(TargetAt(*display, sx, sy), 0);
    int lit = 0;
    // Counts the pixels that are not black; more than 240000 of the 480000 must be.
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            lit += p[y * pitch + x] != 0;
    EXPECT_GT(lit, 800 * 600 / 2);  // the ground fills the view
    ReleaseKingdomTexture(&texture);
    ReleaseKingdomTexture(&road);
}

}  // namespace

namespace {

// A wall facing the camera with a picture whose top half is red: stored top
// row first, as the sample files store it, with v = 0 at the wall's top.
TEST_F(SampleDrawTest, PicturesStandUprightAndOuterFacesAreKept)
{
    std::vector<writers::Rgb> px(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            px[size_t(y) * 64 + x] = y < 32 ? writers::Rgb{255, 0, 0} : writers::Rgb{0, 255, 0};
    files.Put("\\t\\upright.bmp", writers::Bmp24(64, 64, px));
    // Facing +y (towards the camera at angle 0): right = -x, up = +z, corners
    // counter-clockwise seen from outside; the same wall wound the other way
    // behind it must not show.
    writers::ValPart front, back;
    // Index 0 is the single handle given to LoadMesh. The back wall names no texture, so its
    // material colour would show.
    front.texture = 0;
    back.red = back.green = 0;  // blue, were it drawn
    // The two corners at height 0 have v = 1 and the two at height 200 have v = 0, which puts
    // texture row 0, the red half, at the top.
    front.vertices = {{{100, 0, 0, 0, 1, 0, 0, 1}, {-100, 0, 0, 0, 1, 0, 1, 1}, {-100, 0, 200, 0, 1, 0, 1, 0},
                       {100, 0, 200, 0, 1, 0, 0, 0}}};
    front.indices = {{0, 1, 2, 0, 2, 3}};
    back.vertices = front.vertices;
    for (auto& v : back.vertices[0])
        v.y = 50;  // nearer the camera: over the front unless it is culled
    // Swaps the last two corners of each triangle, which reverses the winding while the vertices
    // keep their order.
    back.indices = {{0, 2, 1, 0, 3, 2}};
    files.Put("\\t\\wall.val", writers::ValMesh({front}, 1));
    files.Put("\\t\\reversed.val", writers::ValMesh({back}, 1));
    int texture = 0;
    ASSERT_TRUE(LoadKingdomTexture(&texture, "\\t\\upright.bmp"));
    std::unique_ptr<CMesh> wall, reversed;
    ASSERT_TRUE(LoadMesh(&wall, "\\t\\wall.val", &texture, 1));
    ASSERT_TRUE(LoadMesh(&reversed, "\\t\\reversed.val", &texture, 1));

    CKingdomCamera camera;
    camera.SetTarget(0, 0, 100);
    camera.SetPitch(0.2f);
    camera.SetDistance(1500);
    D3DMATRIX view, projection, world;
    camera.BuildView(&view);
    MakeSceneProjection(&projection, 0.75f, 30, 100000, 600, 800);
    MakeTranslation(&world, 0, 0, 0);
    display->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
    display->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
    display->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
    // White ambient light with no other lights shows the texture's colours unshaded, so they can
    // be compared exactly further down.
    display->SetLightState(D3DLIGHTSTATE_AMBIENT, 0xFFFFFF);
    display->Clear(3);
    ASSERT_TRUE(display->BeginScene());
    wall->Draw(0);
    // Drawn last and nearer to the camera, so neither draw order nor depth would hide this wall;
    // only culling keeps it out.
    reversed->Draw(0);
    display->EndScene();
    int pitch = 0;
    uint16_t* p = Pixels(display->GetRenderTarget(), &pitch);
    platform::WritePng565(std::string(BRAMWOLD_BIN_DIR) + "/colony-upright.png", p, 800, 600, pitch * 2);
    D3DMATRIX vp;
    MultiplyMatrix(&vp, projection, view);
    // Projects a point of the front wall, in the plane y = 0, and reads the target pixel it falls
    // on.
    auto pixel = [&](float x, float z) {
        D3DVECTOR s{};
        TransformPoint(&s, {x, 0, z}, vp);
        return TargetAt(*display, int(400 + s.x * 400), int(300 - s.y * 300));
    };
    // Height 170 is v = 30 / 200 = 0.15, about texture row 10 and red; height 30 is v = 0.85,
    // about row 54 and green. An upside-down picture would swap the two.
    EXPECT_EQ(pixel(0, 170), platform::raster::Pack565(255, 0, 0));
    EXPECT_EQ(pixel(0, 30), platform::raster::Pack565(0, 255, 0));
    ReleaseKingdomTexture(&texture);
}

}  // namespace
