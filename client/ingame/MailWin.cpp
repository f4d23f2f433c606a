/*
 * Shows a long text page by page in a framed window. SetText cuts the caller's buffer into lines
 * in place and keeps pointers into it, so the buffer must be writable and outlive its display
 * here. Paging only moves the first shown line; Refresh then repaints the frame and the visible
 * lines.
 */
#include "client/ingame/MailWin.h"

#include "client/text/TextLayer.h"
#include "client/ui/Button.h"
#include "client/ui/CommandQueue.h"
#include "client/world/LangText.h"

#include <cstring>

namespace {

struct MailButton {
    const char* sprite;
    int x, y, command;
    const char* tooltip;  // "Korean\0English" in UTF-8
};
constexpr MailButton kButtons[] = {
    {"MailLeft.slr", 486, 385, 66, "앞글\0Prev. Bull."},
    {"MailRight.slr", 542, 385, 67, "뒷글\0Next Bull."},
    {"MailQuit.slr", 420, 370, 63, "목록보기\0List"},
    {"MailUp.slr", 20, 385, 55, "앞장\0Prev. Page"},
    {"MailDn.slr", 60, 385, 54, "뒷장\0Next Page"},
};

void SetColour(int r, int g, int b)
{
    if (g_pTextLayer)
        g_pTextLayer->SetColor(r, g, b);
}

}  // namespace

CMailWin::CMailWin(int id, const char* spriteFile, int openX, int openY, int closedX, int closedY, int lineCount,
                   int axis)
    : CDialogWin(id, spriteFile, openX, openY, closedX, closedY, lineCount, axis)
{
    for (const MailButton& b : kButtons) {
        CImgButton* button = Add(std::make_unique<CImgButton>(0, b.sprite, this, b.x, b.y, b.command));
        const char* text = LangLiteral(b.tooltip);
        // Both languages share one literal, so the second text starts just past the first one's
        // NUL.
        if (button)
            button->SetTooltip(text, text + std::strlen(text) + 1);
    }
}

// The lines point into the caller's text, which stays the caller's.
CMailWin::~CMailWin() = default;

void CMailWin::SetText(int count, char* buffer)
{
    m_apMailLines.clear();
    m_pszPastEnd = nullptr;
    m_nMailLines = count > 0 && buffer ? count : 0;
    char* at = buffer;
    for (int i = 0; i < m_nMailLines; ++i) {
        m_apMailLines.push_back(at);
        // The last counted line keeps the rest of the text, later newlines included: count 2 on
        // "a\nb\nc" gives "a" and "b\nc".
        if (i + 1 == m_nMailLines)
            break;
        char* feed = at;
        while (*feed != '\0' && *feed != '\n')
            ++feed;
        // The count may exceed the real lines: 5 on "a\nb" stores two pointers and ends here.
        if (*feed != '\n') {
            // Past the buffer's end every further line is the empty text at its NUL;
            // the count comes with the text, so those lines are not stored one by one.
            m_pszPastEnd = feed;
            break;
        }
        *feed = '\0';
        at = feed + 1;
    }
    m_nFirstLine = 0;
    Refresh();
}

CWndBase* CMailWin::Refresh()
{
    // Text set while closed is kept but not painted until a Refresh in another state.
    if (m_nState == kWndClosed || m_nState == kWndClosing)
        return this;
    if (m_pszSpriteFile)
        LoadSprite();
    if (m_apMailLines.empty())
        return this;
    // Restores the frames from the copy first, so the previous page does not show through.
    if (m_pSpriteCopy)
        m_Sprite.CopyFramesFrom(*m_pSpriteCopy);
    DrawArticle();
    for (int i = 0; i < kLinesShown && m_nFirstLine + i < m_nMailLines; ++i) {
        SetColour(159, 186, 197);
        PrintText(kTextX, kTextY + kLineStep * i, GetMailLine(m_nFirstLine + i));
        SetColour(255, 255, 255);
    }
    return this;
}

void CMailWin::NextPage()
{
    m_nFirstLine += kLinesShown;
    // The last page stays full by overlapping the one before. A text shorter than a page makes
    // this negative, so the clamp to zero must come second.
    if (m_nFirstLine > m_nMailLines - kLinesShown)
        m_nFirstLine = m_nMailLines - kLinesShown;
    if (m_nFirstLine < 0)
        m_nFirstLine = 0;
    Refresh();
}

void CMailWin::PrevPage()
{
    m_nFirstLine -= kLinesShown;
    if (m_nFirstLine < 0)
        m_nFirstLine = 0;
    Refresh();
}

void CMailWin::SetNumber(int value)
{
    m_nNumber = value;
    m_bNumberFlag = 0;
}

int CMailWin::OnEscape()
{
    // Escape only queues the list command; the window does not change its own state here.
    g_CommandQueue.PushCommand(kListCommand);
    return m_nId;
}
