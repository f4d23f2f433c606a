// Bilingual literals: the part shown follows the user's locale at every call.
#include "client/world/LangText.h"

#include "platform/Headless.h"
#include "platform/Text.h"
#include "platform/Windows.h"
#include "tests/world/LocaleTestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using localetest::SetLocale;

// Checks how CLangText splits one literal into a Korean text and, behind its zero byte, an English
// one, and which of them Get gives. Each test starts from a reset platform and sets the locale
// through the settings store. LangLiteral turns a UTF-8 source literal into the CP949 form that
// CLangText takes.
class LangTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The settings go to a file of the test's own.
        setenv("BRAMWOLD_REGISTRY", (::testing::TempDir() + "langtext-registry.txt").c_str(), 1);
        platform::ResetForTest();
    }
};

TEST_F(LangTextTest, KoreanLocaleGivesTheKoreanPartOthersTheEnglish) {
    static const char kLiteral[] = "\xB9\xAB\xB0\xC5\0You cannot have any more";
    CLangText text(kLiteral);
    // Equal pointers: the Korean part is the literal itself, so the literal has to outlive the
    // text.
    EXPECT_EQ(text.GetKorean(), kLiteral);
    EXPECT_STREQ(text.GetEnglish(), "You cannot have any more");
    SetLocale("00000412");
    EXPECT_EQ(text.Get(), text.GetKorean());
    SetLocale("00000409");
    EXPECT_STREQ(text.Get(), "You cannot have any more") << "the answer is not cached";
}

TEST_F(LangTextTest, ATextWithoutAnEnglishPartIsKoreanInEveryLocale) {
    // The written zero and the literal's own terminator leave an empty English part, and Get then
    // falls back to the Korean one.
    static const char kLiteral[] = "\xC7\xD1\0";
    CLangText text(kLiteral);
    SetLocale("00000409");
    EXPECT_EQ(text.Get(), text.GetKorean());
    SetLocale("00000412");
    EXPECT_EQ(text.Get(), text.GetKorean());
}

TEST_F(LangTextTest, SourceLiteralsBecomeCp949WithTheirEnglishTwin) {
    static const char kSource[] = "무거워서 더 이상 가질 수 없습니다.\0You cannot have any more";
    const char* literal = LangLiteral(kSource);
    CLangText text(literal);
    EXPECT_EQ(std::string(text.GetKorean()), Utf8ToCp949("무거워서 더 이상 가질 수 없습니다."));
    EXPECT_STREQ(text.GetEnglish(), "You cannot have any more");
    EXPECT_EQ(LangLiteral(kSource), literal) << "converted once per literal";
}

}  // namespace
