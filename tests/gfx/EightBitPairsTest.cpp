// The byte-pair run-length blitters, the block and word copies, and the remapped
// copy of a run-length sprite.
#include "client/gfx/Blit8Pairs.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// Draws tiny hand-built sprites into a small byte buffer and checks single pixels for the copy,
// remap, blend, dither and shape modes. The fixture hands its buffer to the blitters, which keep
// target and clip between calls, so tests set these up before drawing. Sprites are also cut short
// or damaged to see that validation refuses them, and the block copy, word copy and sprite
// remapping are checked on their own.
void Put32(Bytes& b, int32_t v)
{
    for (int i = 0; i < 4; ++i) b.push_back(BYTE(uint32_t(v) >> (8 * i)));
}

// 4 x 2: row 0 = skip 1, run {7, 8}; row 1 = run {9}, skip 2, run {10}.
Bytes Counted()
{
    // In this form a row starts with its number of pairs, and each pair is a skip, a length and
    // that many pixels. Row 1 is 2 pairs: skip 0, length 1, pixel 9; then skip 2, length 1, pixel
    // 10.
    Bytes b;
    Put32(b, 4);
    Put32(b, 2);
    for (BYTE v : {1, 1, 2, 7, 8}) b.push_back(v);
    for (BYTE v : {2, 0, 1, 9, 2, 1, 10}) b.push_back(v);
    return b;
}

Bytes Chained()
{
    // Here no count leads the row. A byte after each run tells whether another pair follows: 1
    // continues, 0 ends the row.
    Bytes b;
    Put32(b, 4);
    Put32(b, 2);
    for (BYTE v : {1, 2, 7, 8, 0}) b.push_back(v);
    for (BYTE v : {0, 1, 9, 1, 2, 1, 10, 0}) b.push_back(v);
    return b;
}

class PairTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 0xEE is not a pixel value in these sprites, so finding it means the place was not drawn.
        target.assign(size_t(16) * 8, 0xEE);
        Blit8PairSetTarget(target.data(), 16, 8);
    }
    BYTE At(int x, int y) const { return target[size_t(y) * 16 + x]; }
    std::vector<BYTE> target;
};

TEST_F(PairTest, BothRowFormsDrawTheSamePicture)
{
    for (int form : {kPairCounted, kPairChained}) {
        SetUp();
        const Bytes s = form == kPairCounted ? Counted() : Chained();
        ASSERT_TRUE(Blit8PairDraw(2, 3, s.data(), s.size(), form, kPairCopy, nullptr, true)) << form;
        EXPECT_EQ(At(2, 3), 0xEE) << "skipped";
        EXPECT_EQ(At(3, 3), 7);
        EXPECT_EQ(At(4, 3), 8);
        EXPECT_EQ(At(2, 4), 9);
        EXPECT_EQ(At(3, 4), 0xEE);
        EXPECT_EQ(At(5, 4), 10);
    }
}

TEST_F(PairTest, ClippedAndUnclippedAndTheTables)
{
    const Bytes s = Counted();
    Blit8PairSetClip(4, 0, 15, 7);
    Blit8PairDraw(2, 3, s.data(), s.size(), kPairCounted, kPairCopy, nullptr, true);
    EXPECT_EQ(At(3, 3), 0xEE) << "left of the clip";
    EXPECT_EQ(At(4, 3), 8);
    Blit8PairDraw(2, 3, s.data(), s.size(), kPairCounted, kPairCopy, nullptr, false);
    EXPECT_EQ(At(3, 3), 7) << "unclipped draws past the clip, inside the target";
    Blit8PairDraw(-3, 7, s.data(), s.size(), kPairCounted, kPairCopy, nullptr, false);  // row 1 below the target

    // Setting the target again must also drop the clip of 4 to 15, or the clipped draws below
    // could not reach column 1.
    SetUp();
    BYTE remap[256];
    for (int i = 0; i < 256; ++i) remap[i] = BYTE(255 - i);
    Blit8PairDraw(0, 0, s.data(), s.size(), kPairCounted, kPairRemap, remap, true);
    EXPECT_EQ(At(1, 0), 248);
    std::vector<BYTE> blend(65536);
    // The blend index is source * 256 + destination: pixel 7 over the background 0xEE.
    blend[7 * 256 + 0xEE] = 42;
    SetUp();
    Blit8PairDraw(0, 0, s.data(), s.size(), kPairCounted, kPairBlend, blend.data(), true);
    EXPECT_EQ(At(1, 0), 42);
    EXPECT_FALSE(Blit8PairDraw(0, 0, s.data(), s.size(), kPairCounted, kPairBlend, nullptr, true));

    SetUp();
    Blit8PairDraw(0, 0, s.data(), s.size(), kPairCounted, kPairDither, nullptr, true);
    EXPECT_EQ(At(1, 0), 0xEE) << "odd x + y is left";
    // Pixel 8 falls at x + y = 2, which is even, so it is drawn; the 9 at (0, 1) falls on an odd
    // sum and is not.
    EXPECT_EQ(At(2, 0), 8);
    EXPECT_EQ(At(0, 1), 0xEE);
}

TEST_F(PairTest, TheShapeModeReadsTwoBytesAPixel)
{
    Bytes s;
    Put32(s, 1);
    Put32(s, 1);
    for (BYTE v : {1, 0, 1, 3, 4}) s.push_back(v);  // one pixel: bytes 3 and 4
    // Two source bytes and the destination byte form a 24-bit index, hence 2^24 entries. Bytes 3
    // and 4 over 0xEE select (3 * 256 + 4) * 256 + 0xEE.
    std::vector<BYTE> table(size_t(1) << 24, 0);
    table[(size_t(3) * 256 + 4) * 256 + 0xEE] = 99;
    ASSERT_TRUE(Blit8PairDraw(5, 5, s.data(), s.size(), kPairCounted, kPairShape, table.data(), true));
    EXPECT_EQ(At(5, 5), 99);
    EXPECT_FALSE(ValidatePairSprite(s.data(), s.size() - 1, kPairCounted, kPairShape));
}

TEST_F(PairTest, HostileSpritesAreRefused)
{
    Bytes s = Counted();
    // Every shorter length must fail, from no bytes at all to one missing pixel.
    for (size_t cut = 0; cut < s.size(); ++cut)
        EXPECT_FALSE(ValidatePairSprite(s.data(), cut, kPairCounted, kPairCopy)) << cut;
    Bytes c = Chained();
    c.back() = 1;  // the last row never ends
    EXPECT_FALSE(Blit8PairDraw(0, 0, c.data(), c.size(), kPairChained, kPairCopy, nullptr, true));
    // Row 0 is well formed, so an untouched pixel shows that the whole sprite is checked before
    // drawing starts.
    EXPECT_EQ(At(1, 0), 0xEE) << "nothing drawn";
    Bytes huge;
    Put32(huge, 1 << 20);
    Put32(huge, 1);
    EXPECT_FALSE(ValidatePairSprite(huge.data(), huge.size(), kPairCounted, kPairCopy));
}

TEST_F(PairTest, BlockAndWordCopiesAreClipped)
{
    std::vector<BYTE> big(size_t(64) * 64, 0);
    big.swap(target);
    target.assign(size_t(64) * 40, 0);
    Blit8PairSetTarget(target.data(), 64, 40);
    std::vector<BYTE> block(64 * 32);
    // Values run from 1 to 251, so a copied byte is never 0, and the period of 251 does not line
    // up with the 64-byte rows.
    for (size_t i = 0; i < block.size(); ++i) block[i] = BYTE(i % 251 + 1);
    Blit8PairSetClip(0, 0, 63, 39);
    // Starting at x = -1 puts block column 1 at target column 0. Rows 10 to 41 are asked for but
    // the clip ends at 39, so block row 29 is the last one copied.
    Blit8PairCopyBlock(-1, 10, block.data());
    EXPECT_EQ(target[10 * 64 + 0], block[1]);
    EXPECT_EQ(target[39 * 64 + 62], block[29 * 64 + 63]);
    EXPECT_EQ(target[9 * 64], 0);

    target.assign(target.size(), 0);
    const uint32_t words[2] = {0x04030201, 0x08070605};  // one row of 8 bytes
    // The clip cuts through both words: columns 2 to 5 keep bytes 3 to 6, so clipping works by
    // byte, not by whole word.
    Blit8PairSetClip(2, 0, 5, 39);
    Blit8PairCopyWords(0, 1, 2, 1, words);
    EXPECT_EQ(target[64 + 1], 0);
    EXPECT_EQ(target[64 + 2], 3);
    EXPECT_EQ(target[64 + 5], 6);
    EXPECT_EQ(target[64 + 6], 0);
}

TEST(RemapSprite8, RunPixelsGoThroughTheTable)
{
    // A group A sprite of 3 x 1: skip 1, run of 2 {5, 6}, row end; then the sprite's end.
    Bytes s;
    Put32(s, 3);
    Put32(s, 1);
    Put32(s, 16);
    Put32(s, 4);  // row 0's data at 12 + 4 = 16
    // 0x41 skips one pixel, 0x82 starts a run of two, 0x00 ends the row and 0x7F ends the sprite.
    // Just the 5 and 6 may be remapped, or the structure would break.
    for (BYTE v : {0x41, 0x82, 5, 6, 0x00, 0x7F}) s.push_back(v);
    BYTE table[256];
    for (int i = 0; i < 256; ++i) table[i] = BYTE(i + 100);
    std::vector<BYTE> out = RemapSprite8(s.data(), s.size(), table);
    ASSERT_EQ(out.size(), s.size());
    EXPECT_EQ(out[16], 0x41) << "control bytes stay";
    EXPECT_EQ(out[18], 105);
    EXPECT_EQ(out[19], 106);
    EXPECT_EQ(out[20], 0);
    // With 19 bytes the run's second pixel is cut off, and the refusal is an empty result.
    EXPECT_TRUE(RemapSprite8(s.data(), 19, table).empty());
}

}  // namespace
