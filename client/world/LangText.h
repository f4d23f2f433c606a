// One literal that holds a text in Korean and in English ("Korean\0English\0"),
// shown in the language of the user's locale.
#pragma once

class CLangText {
public:
    // The literal (Korean in CP949) must outlive the object: only pointers into
    // it are kept.
    explicit CLangText(const char* literal);

    // English when the user's locale is not Korean, else Korean; asked anew each time.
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
