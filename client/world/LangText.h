// One literal that holds a text in Korean and in English ("Korean\0English\0"),
// shown in the language of the user's locale.
#pragma once

#include <cstddef>
#include <initializer_list>

class CLangText {
public:
    // The literal (Korean in CP949) must outlive the object: only pointers into
    // it are kept.
    explicit CLangText(const char* literal);

    // English when the user's locale is not Korean and the literal has an English
    // half, else Korean; asked anew each time.
    const char* Get() const;
    const char* GetEnglish() const { return m_pszEnglish; }
    const char* GetKorean() const { return m_pszKorean; }

private:
    const char* m_pszEnglish;
    const char* m_pszKorean;
};

// A two-part literal as written in the source (UTF-8, "한국어\0English") as the
// CP949 literal CLangText takes. Converted once per literal; the result lives
// as long as the program.
const char* LangLiteral(const char* utf8Literal);

// One argument of a checked format: a number or a text. A text is read at most
// `maxLen` bytes (a received fixed field need not end in NUL).
struct TextArg {
    TextArg(int value) : n(value) {}
    TextArg(long long value) : n(value) {}
    TextArg(const char* text, size_t maxLen = static_cast<size_t>(-1)) : s(text ? text : ""), len(maxLen), isText(true) {}
    long long n = 0;
    const char* s = "";
    size_t len = 0;
    bool isText = false;
};

// Fills `format` (one of the client's own literals, never a received text) into
// `out`: %d, %i and %u take the next argument, %s the next one too (a number
// given to %s prints as a number, a text given to %d as the text), a missing
// argument prints as nothing, %% is a percent sign, any other conversion stays as
// written. The result is cut before a two-byte character that would not fit.
// Returns the bytes written.
size_t FormatText(char* out, size_t size, const char* format, std::initializer_list<TextArg> args);
// The same with the locale's part of a bilingual text as the format.
size_t FormatLangText(char* out, size_t size, const CLangText& text, std::initializer_list<TextArg> args);
