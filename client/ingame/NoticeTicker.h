// The notice ticker: a long text shown five lines at a time at the top left of
// the screen, one line further each time more than a second has passed.
#pragma once

#include "client/ui/Window.h"

#include <ctime>

class CNoticeTicker : public CWndBase {
public:
    static constexpr int kLines = 5;
    static constexpr int kLineSize = 70;
    static constexpr int kTextSize = 2048;
    // A line is taken until it holds at least this many bytes.
    static constexpr int kLineBytes = 67;

    CNoticeTicker();

    // Keeps at most 2047 bytes of the text, never half a two-byte character, and
    // starts reading it from its beginning.
    void SetText(const char* text) override;
    bool IsAtEnd() const { return m_szText[m_nReadPos] == '\0'; }
    // The lines move up by one; the next part of the text enters at the bottom.
    void ScrollLine();
    void Draw(const CDrawTarget* target) override;

    // Line 0 is the top line.
    const char* GetLine(int index) const { return index >= 0 && index < kLines ? m_apLines[index] : ""; }
    const char* GetText() const { return m_szText; }
    int GetReadPos() const { return m_nReadPos; }

private:
    char m_aszLines[kLines][kLineSize] = {};
    char* m_apLines[kLines];
    char m_szText[kTextSize] = {};
    int32_t m_nReadPos = 0;
    time_t m_tLastScroll = 0;
};

// Set by the in-game interface when it builds the ticker.
extern CNoticeTicker* g_pNoticeTicker;
