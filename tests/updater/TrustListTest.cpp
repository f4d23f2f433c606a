/*
 * Tests file digests and the list of permitted programs together: the digest of a file holding
 * "abc" is looked up in lists parsed from text with the known sum.
 */
#include "updater/TrustList.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {

// SHA-256 of "abc".
constexpr const char* kAbcHex = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// The digest of a file that holds "abc".
void DigestOfAbcFile(Sha256Digest& digest) {
    updater_test::TempDir dir;
    updater_test::WriteFile(dir / "f", "abc");
    // The folder goes away on return; only the digest outlives it.
    ASSERT_TRUE(Sha256OfFile(dir / "f", digest));
}

TEST(Sha256Test, KnownVector) {
    Sha256Digest digest{};
    ASSERT_NO_FATAL_FAILURE(DigestOfAbcFile(digest));
    CTrustList list;
    ASSERT_TRUE(list.Parse(std::string(kAbcHex) + "  f\n"));
    // Parse turns the hex text into a digest, so this compares the computed sum with the published
    // one.
    EXPECT_TRUE(list.Allows("f", digest));
}

TEST(Sha256Test, MissingFileIsNoDigest) {
    Sha256Digest digest{};
    EXPECT_FALSE(Sha256OfFile("/nonexistent/veltrop/file", digest));
}

TEST(TrustListTest, NameAndSumMustBothMatch) {
    Sha256Digest digest{};
    ASSERT_NO_FATAL_FAILURE(DigestOfAbcFile(digest));
    CTrustList list;
    // The comment line, the star before the name and the carriage return must all be accepted
    // without becoming part of an entry.
    ASSERT_TRUE(list.Parse(std::string("# sums of the programs\n") + kAbcHex + " *Zarn.exe\r\n"));
    EXPECT_EQ(list.GetCount(), 1u);
    EXPECT_TRUE(list.Allows("Zarn.exe", digest));
    EXPECT_FALSE(list.Allows("Bramwold.exe", digest));
    // One flipped bit is enough for a refusal under the right name.
    digest[0] ^= 1;
    EXPECT_FALSE(list.Allows("Zarn.exe", digest));
}

TEST(TrustListTest, MalformedLineRefusesTheWholeList) {
    CTrustList list;
    EXPECT_FALSE(list.Parse(std::string(kAbcHex) + "  Zarn.exe\nnot a sum  Bramwold.exe\n"));
    // The first line was valid, but it must not survive the bad second one.
    EXPECT_EQ(list.GetCount(), 0u);
    // 63 digits and three spaces keep the name in its usual column, so the sum is one digit short
    // and nothing else moves.
    EXPECT_FALSE(list.Parse(std::string(kAbcHex, 63) + "   Zarn.exe\n"));
    EXPECT_FALSE(list.Load("/nonexistent/veltrop/trust"));
}

}  // namespace
