/*
 * Picks the Korean or English half of a two-part literal and fills arguments into it within a
 * fixed buffer. LangLiteral converts the Korean half and caches the result, CLangText points into
 * that result, and FormatLangText passes the chosen half to FormatText. Formatting never fails on
 * a mismatch between format and arguments; it only prints less or cuts the end.
 */
#include "client/world/LangText.h"

#include "client/shell/DunmarkView.h"
#include "platform/Text.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

// The English half starts one byte past the first NUL, so the literal must contain a NUL between
// the halves.
CLangText::CLangText(const char* literal)
    : m_pszEnglish(literal ? literal + std::strlen(literal) + 1 : ""), m_pszKorean(literal ? literal : "") {}

// A text with no English half is Korean in every locale.
const char* CLangText::Get() const { return IsForeignLocale() && *m_pszEnglish ? m_pszEnglish : m_pszKorean; }

// The cache key is the address, not the content, so pass only true literals and never a reused
// buffer.
const char* LangLiteral(const char* utf8Literal) {
    if (!utf8Literal) return "\0";
    // Leaked on purpose: the texts are used by statics until the program ends.
    static auto& cache = *new std::map<const char*, std::string>;
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    auto it = cache.find(utf8Literal);
    if (it != cache.end()) return it->second.c_str();
    const char* english = utf8Literal + std::strlen(utf8Literal) + 1;
    std::string text = Utf8ToCp949(utf8Literal);
    text += '\0';
    text += english;
    // Map nodes do not move, so pointers handed out earlier survive later insertions.
    return cache.emplace(utf8Literal, std::move(text)).first->second.c_str();
}

namespace {

// Appends bytes while they fit, never splitting a CP949 pair (lead byte 0x81-0xFE).
class TextSink {
public:
    TextSink(char* out, size_t size) : m_pOut(out), m_nSize(size) {}
    void Put(const char* text, size_t n) {
        for (size_t i = 0; i < n && !m_bFull;) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            const size_t width = (c >= 0x81 && c <= 0xFE && i + 1 < n) ? 2 : 1;
            // One byte stays reserved for the NUL: with size 8 and position 6 a pair is refused
            // but a single byte fits. Once full, later pieces are dropped too.
            if (m_nPos + width >= m_nSize) {
                m_bFull = true;
                break;
            }
            std::memcpy(m_pOut + m_nPos, text + i, width);
            m_nPos += width;
            i += width;
        }
        if (m_nSize) m_pOut[m_nPos] = 0;
    }
    size_t Size() const { return m_nPos; }

private:
    char* m_pOut;
    size_t m_nSize;
    size_t m_nPos = 0;
    bool m_bFull = false;
};

void PutArg(TextSink& sink, const TextArg& arg) {
    if (arg.isText) {
        size_t n = 0;
        while (n < arg.len && arg.s[n]) ++n;
        sink.Put(arg.s, n);
        return;
    }
    char number[24];
    int n = std::snprintf(number, sizeof number, "%lld", arg.n);
    sink.Put(number, n > 0 ? size_t(n) : 0);
}

}  // namespace

size_t FormatText(char* out, size_t size, const char* format, std::initializer_list<TextArg> args) {
    if (!out || size == 0) return 0;
    out[0] = 0;
    TextSink sink(out, size);
    const TextArg* next = args.begin();
    for (const char* p = format ? format : ""; *p;) {
        // A byte search is enough, since no CP949 trail byte equals the percent sign.
        const char* percent = std::strchr(p, '%');
        if (!percent) {
            sink.Put(p, std::strlen(p));
            break;
        }
        sink.Put(p, size_t(percent - p));
        const char conv = percent[1];
        if (conv == '%') {
            sink.Put("%", 1);
            p = percent + 2;
        } else if (conv == 'd' || conv == 'i' || conv == 'u' || conv == 's') {
            if (next != args.end()) PutArg(sink, *next++);
            p = percent + 2;
        } else {
            // Only the percent sign is written here; what follows it is copied as plain text, so
            // %5d takes no argument.
            sink.Put(percent, 1);
            p = percent + 1;
        }
    }
    return sink.Size();
}

size_t FormatLangText(char* out, size_t size, const CLangText& text, std::initializer_list<TextArg> args) {
    return FormatText(out, size, text.Get(), args);
}
