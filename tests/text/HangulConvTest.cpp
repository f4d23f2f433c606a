// Code page 949 <-> Johab over the whole syllable table, and the final-consonant
// test that picks a Korean particle.
#include "client/text/HangulConv.h"

#include "platform/Text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Writes the three-byte UTF-8 form, which holds for code points from 0x800 to 0xFFFF; the Hangul
// syllables lie in that range. For example, 0xAC00 becomes EA B0 80.
std::string Utf8Of(unsigned cp) {
    return {char(0xE0 | (cp >> 12)), char(0x80 | ((cp >> 6) & 0x3F)), char(0x80 | (cp & 0x3F))};
}

// The Johab code of syllable s (0-11171) from the encoding's own bit fields:
// 1, initial (5 bits), medial (5 bits), final (5 bits), lead byte first.
std::string JohabOf(unsigned s) {
    // The medial codes are not consecutive: 8, 9, 16, 17, 24 and 25 are left out, so a table is
    // needed where the initial gets by with an offset.
    static const unsigned kMedial[21] = {3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 18, 19, 20, 21, 22, 23, 26, 27, 28, 29};
    // Syllables are ordered by initial, then medial, then final. There are 21 medials with 28
    // finals each, so one initial covers 588 syllables. Syllable 0 gives initial 2 and medial 3.
    unsigned initial = s / 588 + 2, medial = kMedial[(s % 588) / 28], final = s % 28;
    // Code 1 stands for no final, finals 1 to 16 become 2 to 17, and code 18 is skipped, so 17 to
    // 27 become 19 to 29. Syllable 0 ends up as 0x8861 and syllable 1, with final code 2, as
    // 0x8862.
    final = final == 0 ? 1 : (final < 17 ? final + 1 : final + 2);
    unsigned code = 0x8000 | (initial << 10) | (medial << 5) | final;
    return {char(code >> 8), char(code & 0xFF)};
}

TEST(HangulConv, EverySyllableMapsToItsJohabCodeAndBack) {
    EXPECT_EQ(g_HangulConv.Size(), 11172u);
    std::set<std::string> seen;
    for (unsigned s = 0; s < 11172; ++s) {
        std::string cp949 = Utf8ToCp949(Utf8Of(0xAC00 + s));
        ASSERT_EQ(cp949.size(), 2u) << s;
        std::string johab = g_HangulConv.ToJohab(cp949);
        // The expected code is computed from the bit fields and not taken from the converter, so a
        // table that is wrong in both directions alike would still be noticed.
        ASSERT_EQ(johab, JohabOf(s)) << "syllable " << s;
        ASSERT_EQ(g_HangulConv.FromJohab(johab), cp949) << "syllable " << s;
        seen.insert(johab);
    }
    // A full set shows that no two syllables share a Johab code.
    EXPECT_EQ(seen.size(), 11172u);
}

TEST(HangulConv, KnownPairs) {
    struct Case {
        const char* what;
        const char* cp949;
        const char* johab;
    };
    // The mixed row splits its literals before b, because b is a hexadecimal digit and would
    // otherwise be read as part of the escape.
    const Case cases[] = {
        {"가 (KS X 1001)", "\xB0\xA1", "\x88\x61"},
        {"각 has a final", "\xB0\xA2", "\x88\x62"},
        {"똠 (outside KS X 1001)", "\x8C\x63", "\x99\xB1"},
        {"ASCII is copied", "a1 ", "a1 "},
        {"mixed text", "a\xB0\xA1" "b", "a\x88\x61" "b"},
        {"a lead byte at the end is copied", "\xB0\xA1\xB0", "\x88\x61\xB0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(g_HangulConv.ToJohab(c.cp949), c.johab) << c.what;
        char out[16];
        // The buffer form returns the text it wrote, and it has to agree with the string form.
        EXPECT_STREQ(g_HangulConv.ToJohab(c.cp949, out, sizeof out), c.johab) << c.what;
    }
    // Hanja and symbols are not syllables: they pass through both ways.
    std::string hanja = Utf8ToCp949("韓");
    ASSERT_EQ(hanja.size(), 2u);
    EXPECT_EQ(g_HangulConv.ToJohab(hanja), hanja);
    // The two bytes are packed with the lead byte in the low half. The casts to uint8_t keep bytes
    // above 0x7F from turning negative before they are combined. A character that is no syllable
    // gives 0.
    EXPECT_EQ(g_HangulConv.JohabOf(uint16_t((uint8_t)hanja[0] | (uint8_t)hanja[1] << 8)), 0);
}

TEST(HangulConv, TheBufferFormIsCutToTheBuffer) {
    char out[4];
    // Four bytes hold three of text and the terminating zero. The cut goes by bytes, so the lead
    // byte of the second syllable stays without its trail byte.
    EXPECT_STREQ(g_HangulConv.ToJohab("\xB0\xA1\xB0\xA2", out, sizeof out), "\x88\x61\x88");
}

TEST(HangulConv, FinalConsonantOfTheLastCharacterOnly) {
    std::string longName;
    for (int i = 0; i < 40; ++i) longName += "\xB0\xA1";  // 80 bytes of 가
    struct Case {
        const char* what;
        std::string text;
        int expected;
    };
    // What counts is the last character, so 한b gives 0 although 한 itself has a final. For a
    // character that is no syllable, the low five bits of the trail byte decide, and 1 means none:
    // 0xDB gives 27 and 0xA2 gives 2, both a final, while 0xC1 gives 1.
    const Case cases[] = {
        {"가 has none", Utf8ToCp949("가"), 0},
        {"각 has one", Utf8ToCp949("각"), 1},
        {"검 has one", Utf8ToCp949("검"), 1},
        {"사과 has none", Utf8ToCp949("사과"), 0},
        {"a syllable then a Latin letter", Utf8ToCp949("한b"), 0},
        {"a syllable then a digit", Utf8ToCp949("한2"), 0},
        {"a Latin name", "Sword", 0},
        {"empty", "", 0},
        {"a lone lead byte", "\xB0", 0},
        // No syllable: the code page 949 trail byte is read as Johab's.
        {"a Hanja, trail 0xDB", Utf8ToCp949("韓"), 1},
        {"a symbol, trail 0xA2", Utf8ToCp949("、"), 1},
        {"a symbol, trail 0xC1", Utf8ToCp949("≠"), 0},
        {"a name ending in a Hanja", Utf8ToCp949("가韓"), 1},
        {"longer than 51 bytes, ending in 각", longName + Utf8ToCp949("각"), 1},
        {"longer than 51 bytes, ending in 가", longName, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(g_HangulConv.HasFinalConsonant(c.text.c_str()), c.expected) << c.what;
    // A null pointer is accepted and gives the same answer as an empty text.
    EXPECT_EQ(g_HangulConv.HasFinalConsonant(nullptr), 0);
}

}  // namespace
