#include "client/world/LangText.h"

#include "client/shell/DunmarkView.h"
#include "platform/Text.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

CLangText::CLangText(const char* literal)
    : m_pszEnglish(literal ? literal + std::strlen(literal) + 1 : ""), m_pszKorean(literal ? literal : "") {}

const char* CLangText::Get() const { return IsForeignLocale() ? m_pszEnglish : m_pszKorean; }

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
    return cache.emplace(utf8Literal, std::move(text)).first->second.c_str();
}
