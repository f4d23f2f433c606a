/*
 * Counts a message's frames down in Draw and prints it until they run out; a new message replaces
 * the current one at once.
 */
#include "client/ingame/MessageLine.h"

#include "client/text/TextLayer.h"

CMessageLine* g_pMessageLine = nullptr;

namespace {
constexpr int kTextX = 50;
constexpr int kTextY = 428;
}  // namespace

CMessageLine::CMessageLine() : CWndBase(0, nullptr, 0, 0, 0, 0) {}

void CMessageLine::ShowMessage(const char* text, int frames)
{
    g_pMessageLine = this;
    m_nFramesLeft = frames;
    m_Text.Assign(text ? text : "");
    m_bRed = 0;
}

void CMessageLine::ShowWarning(const char* text, int frames)
{
    ShowMessage(text, frames);
    // Set after ShowMessage, which clears the flag.
    m_bRed = 1;
}

void CMessageLine::Draw(const CDrawTarget*)
{
    if (--m_nFramesLeft <= 0) {
        // Idle stays idle however many frames pass.
        m_nFramesLeft = 0;
        return;
    }
    if (g_pTextLayer && m_bRed)
        g_pTextLayer->SetColor(255, 0, 0);
    PrintText(kTextX, kTextY, m_Text.GetText());
    // The text layer's colour is shared, so it goes back to white for whoever prints next.
    if (g_pTextLayer)
        g_pTextLayer->SetColor(255, 255, 255);
}
