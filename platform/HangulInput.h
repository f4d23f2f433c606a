// The built-in Korean composer: two-set (dubeolsik) keyboard composition and
// Hanja candidates, over libhangul. Text is UTF-8 here; the IME converts it.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform {

class HangulComposer {
public:
    HangulComposer();
    ~HangulComposer();
    HangulComposer(const HangulComposer&) = delete;
    HangulComposer& operator=(const HangulComposer&) = delete;

    // Feeds one key of the two-set layout ('a'-'z', 'A'-'Z' with Shift). False
    // when the key is no jamo. The committed text (if any) and the new pre-edit
    // are then in Commit() and Preedit().
    bool Process(char ascii);
    // Takes back the last jamo; false when there was nothing to take back.
    bool Backspace();
    // Ends the composition; returns the pre-edit that was pending.
    std::string Flush();
    void Reset();
    bool Empty() const;
    const std::string& Commit() const { return m_commit; }
    const std::string& Preedit() const { return m_preedit; }

private:
    void Refresh();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::string m_commit;
    std::string m_preedit;
};

// The Hanja that are read as the given Hangul text (exact match), from the
// Hanja table libhangul installs; loaded on first use. Empty without a table.
std::vector<std::string> HanjaCandidates(const std::string& hangulUtf8);

// UCS-4 to UTF-8.
std::string UcsToUtf8(const uint32_t* text);

}  // namespace platform
