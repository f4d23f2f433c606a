/*
 * Keeps a NUL-terminated text in a heap buffer that, once constructed, changes size only in
 * Reserve. Assign and Append measure the incoming text, reserve room, copy, and then free the
 * buffer a growth replaced; the other methods that add text go through these two. Concat leaves
 * its results in a rotating set of static temporaries. The length isn't stored, so it is counted
 * anew when needed.
 */
#include "client/text/StrBuf.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

CStrBuf g_aTempStr[kTempStrCount];
static int s_nTempIndex = 0;

namespace {
std::unique_ptr<char[]> NewBuffer(size_t capacity)
{
    std::unique_ptr<char[]> buffer(new char[capacity]);
    buffer[0] = '\0';
    return buffer;
}
}  // namespace

CStrBuf::CStrBuf() : m_pText(NewBuffer(8)), m_nCapacity(8) {}

// With -10.5, base 16 and 2 digits, the remainders give A, the sign follows it in the reversed
// array, and 0.5 * 16 = 8 ends the fraction: -A.8.
CStrBuf::CStrBuf(double number, int base, int digits) : m_pText(NewBuffer(10)), m_nCapacity(10)
{
    static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Base 36 has no digit in the table's reading of it; a base below 2 has no digits at all.
    if (base >= 36 || base < 2 || !std::isfinite(number))
        return;
    if (number == 0) {
        Assign("0");
        return;
    }
    double magnitude = std::fabs(number);
    // The integer part is taken as a 32-bit integer; larger values saturate.
    double whole = std::floor(magnitude);
    uint32_t integer = whole >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(whole);
    // Base 2 needs the most room: 32 digits and a sign.
    char reversed[40];
    int n = 0;
    for (uint32_t v = integer; v > 0; v /= static_cast<uint32_t>(base))
        reversed[n++] = kDigits[v % static_cast<uint32_t>(base)];
    if (number < 0)
        reversed[n++] = '-';
    while (n > 0)
        AppendChar(reversed[--n]);
    double fraction = magnitude - whole;
    if (fraction != 0) {
        AppendChar('.');
        for (int i = 0; i < digits && fraction != 0; ++i) {
            fraction *= base;
            int digit = static_cast<int>(fraction);
            if (digit >= base)
                digit = base - 1;
            AppendChar(kDigits[digit]);
            fraction -= digit;
        }
    }
}

CStrBuf::~CStrBuf() = default;

void CStrBuf::Reserve(size_t length, bool keepText)
{
    // Strictly less leaves room for the terminator: length 7 fits in 8 bytes, length 8 grows the
    // buffer to 16.
    if (length < m_nCapacity)
        return;
    size_t capacity = m_nCapacity;
    while (length >= capacity)
        capacity *= 2;
    std::unique_ptr<char[]> grown = NewBuffer(capacity);
    if (keepText)
        std::memcpy(grown.get(), m_pText.get(), std::strlen(m_pText.get()) + 1);
    // The old buffer is released only after the caller's text (which may lie in it)
    // has been used: keep it alive until this object's next change.
    std::swap(m_pText, grown);
    m_nCapacity = capacity;
    m_pRetired = std::move(grown);
}

void CStrBuf::Assign(const char* text)
{
    if (!text)
        text = "";
    size_t length = std::strlen(text);
    Reserve(length, false);
    // The text may be part of this very buffer, hence a move that allows overlap.
    std::memmove(m_pText.get(), text, length + 1);
    m_pRetired.reset();
}

void CStrBuf::Copy(const CStrBuf& other) { Assign(other.GetText()); }

void CStrBuf::Append(const char* text)
{
    if (!text)
        return;
    size_t old = GetLength();
    size_t add = std::strlen(text);
    // Appending a text to itself works: if this grows the buffer, the source pointer still refers
    // to the retired one, freed after the copy.
    Reserve(old + add, true);
    std::memmove(m_pText.get() + old, text, add + 1);
    m_pRetired.reset();
}

void CStrBuf::AppendStr(const CStrBuf& other) { Append(other.GetText()); }

void CStrBuf::AppendChar(char byte)
{
    char text[2] = {byte, '\0'};
    Append(text);
}

CStrBuf& CStrBuf::Concat(const char* text)
{
    // Stepping first lets a chained call read its left side from one temporary and write to the
    // next.
    s_nTempIndex = (s_nTempIndex + 1) % kTempStrCount;
    CStrBuf& temp = g_aTempStr[s_nTempIndex];
    // Keep both texts before the temporary changes: either may live in it.
    std::unique_ptr<char[]> own = NewBuffer(GetLength() + 1);
    std::memcpy(own.get(), GetText(), GetLength() + 1);
    size_t addLength = text ? std::strlen(text) : 0;
    std::unique_ptr<char[]> add = NewBuffer(addLength + 1);
    if (text)
        std::memcpy(add.get(), text, addLength + 1);
    temp.Assign(own.get());
    temp.Append(add.get());
    return temp;
}

CStrBuf& CStrBuf::ConcatStr(const CStrBuf& other) { return Concat(other.GetText()); }

int CStrBuf::CompareText(const char* text) const
{
    const unsigned char* a = reinterpret_cast<const unsigned char*>(GetText());
    const unsigned char* b = reinterpret_cast<const unsigned char*>(text ? text : "");
    // Stops at the first difference or at the end of both: ab against a gives 98 - 0 = 98, and a
    // null text counts as empty.
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return static_cast<int>(*a) - static_cast<int>(*b);
}

int CStrBuf::Compare(const CStrBuf& other) const { return CompareText(other.GetText()); }

void CStrBuf::ToUpper()
{
    for (char* p = m_pText.get(); *p; ++p)
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - 'a' + 'A');
}

void CStrBuf::ToLower()
{
    for (char* p = m_pText.get(); *p; ++p)
        if (*p >= 'A' && *p <= 'Z')
            *p = static_cast<char>(*p - 'A' + 'a');
}

// Counts bytes, so a double-byte character adds two.
size_t CStrBuf::GetLength() const { return std::strlen(m_pText.get()); }
