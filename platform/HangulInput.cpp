/*
 * Turns Latin key letters into Korean text by driving a libhangul input context, and looks up the
 * Hanja for a Hangul reading. A key or a backspace goes into the context, whose commit and
 * pre-edit strings are then copied out as UTF-8 for the caller to read before its next call. Flush
 * hands the pending text back, while Reset drops it. Without a context the composer takes no keys
 * and reports itself empty.
 */
#include "platform/HangulInput.h"

#include <hangul.h>

#include <cstdint>
#include <mutex>

namespace platform {

struct HangulComposer::Impl {
    HangulInputContext* ic = nullptr;
};

// Null gives an empty string and values from 0x110000 up are dropped. U+D55C takes the three-byte
// branch and becomes ED 95 9C.
std::string UcsToUtf8(const uint32_t* text) {
    std::string out;
    if (!text) return out;
    for (; *text; ++text) {
        uint32_t c = *text;
        if (c < 0x80) {
            out += (char)c;
        } else if (c < 0x800) {
            out += (char)(0xC0 | (c >> 6));
            out += (char)(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += (char)(0xE0 | (c >> 12));
            out += (char)(0x80 | ((c >> 6) & 0x3F));
            out += (char)(0x80 | (c & 0x3F));
        } else if (c < 0x110000) {
            out += (char)(0xF0 | (c >> 18));
            out += (char)(0x80 | ((c >> 12) & 0x3F));
            out += (char)(0x80 | ((c >> 6) & 0x3F));
            out += (char)(0x80 | (c & 0x3F));
        }
    }
    return out;
}

HangulComposer::HangulComposer() : m_impl(std::make_unique<Impl>()) {
    m_impl->ic = hangul_ic_new("2");
    if (m_impl->ic) hangul_ic_set_output_mode(m_impl->ic, HANGUL_OUTPUT_SYLLABLE);
}

HangulComposer::~HangulComposer() {
    if (m_impl->ic) hangul_ic_delete(m_impl->ic);
}

// Copies the strings because libhangul owns them and reuses them on later calls. Callers check
// first that the context exists.
void HangulComposer::Refresh() {
    m_commit = UcsToUtf8(hangul_ic_get_commit_string(m_impl->ic));
    m_preedit = UcsToUtf8(hangul_ic_get_preedit_string(m_impl->ic));
}

bool HangulComposer::Process(char ascii) {
    // Cleared before any early return, so a refused key cannot leave the previous commit to be
    // applied twice.
    m_commit.clear();
    if (!m_impl->ic) return false;
    bool isLetter = (ascii >= 'a' && ascii <= 'z') || (ascii >= 'A' && ascii <= 'Z');
    if (!isLetter) return false;
    bool used = hangul_ic_process(m_impl->ic, ascii);
    Refresh();
    return used;
}

bool HangulComposer::Backspace() {
    m_commit.clear();
    if (!m_impl->ic) return false;
    bool used = hangul_ic_backspace(m_impl->ic);
    Refresh();
    return used;
}

std::string HangulComposer::Flush() {
    m_commit.clear();
    if (!m_impl->ic) return {};
    // Converted at once, as the returned pointer belongs to the context. The pre-edit is then
    // cleared by hand, since Refresh is not called here.
    std::string pending = UcsToUtf8(hangul_ic_flush(m_impl->ic));
    m_preedit.clear();
    return pending;
}

void HangulComposer::Reset() {
    if (m_impl->ic) hangul_ic_reset(m_impl->ic);
    m_commit.clear();
    m_preedit.clear();
}

bool HangulComposer::Empty() const { return !m_impl->ic || hangul_ic_is_empty(m_impl->ic); }

std::vector<std::string> HanjaCandidates(const std::string& hangulUtf8) {
    // Loaded once and kept: the table is large and read-only.
    static HanjaTable* table = nullptr;
    static std::once_flag once;
    // A failed load is remembered too: later calls find a null table and return an empty list.
    std::call_once(once, [] {
        table = hanja_table_load(nullptr);
        if (!table) table = hanja_table_load("/usr/share/libhangul/hanja/hanja.txt");
    });
    std::vector<std::string> out;
    if (!table || hangulUtf8.empty()) return out;
    HanjaList* list = hanja_table_match_exact(table, hangulUtf8.c_str());
    if (!list) return out;
    int n = hanja_list_get_size(list);
    for (int i = 0; i < n; ++i) {
        const char* value = hanja_list_get_nth_value(list, (unsigned)i);
        if (value && *value) out.emplace_back(value);
    }
    // The values belong to the list, so it is deleted only after they have been copied.
    hanja_list_delete(list);
    return out;
}

}  // namespace platform
