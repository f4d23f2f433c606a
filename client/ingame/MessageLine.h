// The message line: one short feedback text near the bottom of the game screen
// for a number of frames, in the normal colour or in red. Everyone reaches it
// through g_pMessageLine.
#pragma once

#include "client/text/StrBuf.h"
#include "client/ui/Window.h"

class CMessageLine : public CWndBase {
public:
    CMessageLine();

    // Shows the text for that many frames (drawn on frames - 1 of them).
    void ShowMessage(const char* text, int frames);
    // The same in red.
    void ShowWarning(const char* text, int frames);
    void Draw(const CDrawTarget* target) override;

    // The text last shown, whether red, and the frames it still shows.
    const char* GetText() const { return m_Text.GetText(); }
    int IsWarning() const { return m_bRed; }
    int GetFramesLeft() const { return m_nFramesLeft; }

private:
    int32_t m_nFramesLeft = 0;
    CStrBuf m_Text;
    int32_t m_bRed = 0;
};

// Set by the in-game interface when it builds the message line, and by every show.
extern CMessageLine* g_pMessageLine;
