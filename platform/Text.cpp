// CP949 <-> UTF-8 over iconv, and host path spelling.
#include "platform/Text.h"

#include <iconv.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

// Length of the UTF-8 sequence that starts with byte b (1 for a stray byte).
size_t Utf8Length(unsigned char b) {
    if (b >= 0xF0 && b < 0xF8) return 4;
    if (b >= 0xE0 && b < 0xF0) return 3;
    if (b >= 0xC0 && b < 0xE0) return 2;
    return 1;
}

// Length of the CP949 character that starts with byte b.
size_t Cp949Length(unsigned char b) { return b >= 0x81 && b <= 0xFE ? 2 : 1; }

// One conversion descriptor per direction and thread (iconv_t is not shareable).
class Converter {
public:
    Converter(const char* to, const char* from, const char* replacement, size_t (*charLength)(unsigned char))
        : m_cd(iconv_open(to, from)), m_replacement(replacement), m_charLength(charLength) {}
    ~Converter() {
        if (m_cd != reinterpret_cast<iconv_t>(-1)) iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // A character that cannot be converted becomes the replacement text.
    std::string Run(std::string_view in) {
        if (m_cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
        std::string out;
        out.reserve(in.size() * 3 / 2 + 4);
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char buffer[512];
        while (srcLeft > 0) {
            char* dst = buffer;
            size_t dstLeft = sizeof buffer;
            size_t r = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
            int err = errno;
            out.append(buffer, static_cast<size_t>(dst - buffer));
            if (r != static_cast<size_t>(-1) || err == E2BIG) continue;
            // EILSEQ, or EINVAL for a character cut off at the end.
            out.append(m_replacement);
            size_t n = m_charLength(static_cast<unsigned char>(*src));
            if (n > srcLeft || err == EINVAL) n = srcLeft;
            src += n;
            srcLeft -= n;
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

private:
    iconv_t m_cd;
    const char* m_replacement;
    size_t (*m_charLength)(unsigned char);
};

bool IsAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

std::string Cp949ToUtf8(std::string_view cp949) {
    if (IsAscii(cp949)) return std::string(cp949);
    thread_local Converter conv("UTF-8", "CP949", "\xEF\xBF\xBD", Cp949Length);
    return conv.Run(cp949);
}

std::string Utf8ToCp949(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    thread_local Converter conv("CP949", "UTF-8", "?", Utf8Length);
    return conv.Run(utf8);
}

const char* K(const char* utf8) {
    static std::mutex mutex;
    static std::unordered_map<std::string, std::unique_ptr<std::string>> cache;
    if (!utf8) return "";
    std::lock_guard<std::mutex> lock(mutex);
    auto it = cache.find(utf8);
    if (it == cache.end())
        it = cache.emplace(utf8, std::make_unique<std::string>(Utf8ToCp949(utf8))).first;
    return it->second->c_str();
}

namespace platform {

std::string ToHostPath(std::string_view path) {
    std::string s(path);
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

}  // namespace platform
