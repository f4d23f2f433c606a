// Code page 949 <-> Johab for the 11172 modern Hangul syllables, and the test
// for a final consonant (batchim) that chooses a Korean particle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CHangulConv {
public:
    CHangulConv();

    // Syllables are converted; every other byte and two-byte character is copied
    // as it is. A lead byte at the very end is copied and ends the text.
    std::string ToJohab(std::string_view cp949) const;
    std::string FromJohab(std::string_view johab) const;
    // The same into a caller's buffer of outSize bytes (the result is cut to fit
    // and always zero-terminated); returns out.
    char* ToJohab(const char* cp949, char* out, size_t outSize) const;
    char* FromJohab(const char* johab, char* out, size_t outSize) const;
    // 1 when the text's last character is a syllable with a final consonant.
    int HasFinalConsonant(const char* cp949) const;

    // A code from its two bytes in text order, the lead byte as the low byte; 0
    // when the code is not a syllable of the table.
    uint16_t JohabOf(uint16_t cp949Code) const;
    uint16_t Cp949Of(uint16_t johabCode) const;
    size_t Size() const { return m_byJohab.size(); }

private:
    struct Pair {
        uint16_t johab;
        uint16_t cp949;
    };
    static uint16_t Lookup(const std::vector<Pair>& table, bool byJohab, uint16_t key);
    static std::string Convert(std::string_view text, const std::vector<Pair>& table, bool fromJohab);

    std::vector<Pair> m_byJohab;
    std::vector<Pair> m_byCp949;
};

extern const CHangulConv g_HangulConv;
