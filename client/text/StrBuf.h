// The client's growable byte string (CP949 text): a NUL-terminated heap buffer
// whose capacity doubles as the text grows.
#pragma once

#include <cstddef>
#include <memory>

class CStrBuf {
public:
    CStrBuf();
    // The number as text in the base (2-35), with up to `digits` fraction digits.
    CStrBuf(double number, int base, int digits);
    ~CStrBuf();
    CStrBuf(const CStrBuf&) = delete;
    CStrBuf& operator=(const CStrBuf&) = delete;

    void Assign(const char* text);
    void Copy(const CStrBuf& other);
    void Append(const char* text);
    void AppendStr(const CStrBuf& other);
    void AppendChar(char byte);
    // The result lives in one of 16 temporaries used in turn: it stays valid
    // until 16 more concatenations have been made.
    CStrBuf& Concat(const char* text);
    CStrBuf& ConcatStr(const CStrBuf& other);
    // Difference of the first differing bytes (as unsigned), 0 when equal.
    int Compare(const CStrBuf& other) const;
    int CompareText(const char* text) const;
    void ToUpper();
    void ToLower();
    size_t GetLength() const;
    const char* GetText() const { return m_pText.get(); }
    size_t GetCapacity() const { return m_nCapacity; }

private:
    // Grows (doubling) until `length` fits with its terminator; keeps the text when asked.
    void Reserve(size_t length, bool keepText);

    std::unique_ptr<char[]> m_pText;
    size_t m_nCapacity;
    // The buffer a growth replaced, kept while the text being added may still lie in it.
    std::unique_ptr<char[]> m_pRetired;
};

constexpr int kTempStrCount = 16;
extern CStrBuf g_aTempStr[kTempStrCount];
