/*
 * Edits one line of text in a buffer its caller owns and draws it with a blinking caret. Length
 * and caret are byte positions in CP949 text, so moves and deletions ask IsLeadByteAt where
 * characters begin. SetInputBuffer attaches the buffer, StartInput empties it and lets the input
 * be drawn, and EndInput stops that. Keys arrive by two paths, events through OnChar and OnEditKey
 * and polling through PollTabKey and PollEditKeys, which change the same state. An attached buffer
 * needs room for kClearBytes bytes, because clearing writes that many.
 */
#include "client/text/TextLayer.h"

#include "platform/Gdi.h"
#include "client/text/ImeView.h"
#include "client/text/KeyComb.h"
#include "client/text/TextLayerLeadByte.h"
#include "client/gfx/GameScreen.h"

#include <algorithm>
#include <cstring>
#include <string>

CTextLayer* g_pTextLayer = nullptr;
// Unset hooks have fixed meanings: without g_pfnFocusTakesTabs tabs are accepted, while without
// g_pfnInGame or g_pfnPasswordFocused the answer is no.
bool (*g_pfnFocusTakesTabs)() = nullptr;
bool (*g_pfnInGame)() = nullptr;
bool (*g_pfnPasswordFocused)() = nullptr;

namespace {

constexpr int kScanTab = 15;
constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
constexpr int kTabWidth = 8;

int BufferLength(const char* buffer)
{
    return buffer ? static_cast<int>(strnlen(buffer, CTextLayer::kClearBytes)) : 0;
}

// Width of text in the default GUI font, measured without a surface.
int MeasureGuiText(const char* text, int length)
{
    // Created on the first measurement and kept with its font selected, so a width can be had
    // without unlocking the back buffer.
    static HDC measure = [] {
        HDC dc = platform::CreateSurfaceDC();
        SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        return dc;
    }();
    SIZE size{};
    return length > 0 && GetTextExtentPoint32(measure, text, length, &size) ? size.cx : 0;
}

bool InGame() { return g_pfnInGame && g_pfnInGame(); }

}  // namespace

CTextLayer::CTextLayer(CGameScreen* screen) : m_pScreen(screen)
{
    ClearKeyTable();
}

void CTextLayer::SetColor(int r, int g, int b)
{
    m_r = static_cast<BYTE>(r);
    m_g = static_cast<BYTE>(g);
    m_b = static_cast<BYTE>(b);
}

int CTextLayer::TextWidth(HDC dc, const char* text, int length) const
{
    SIZE size{};
    return length > 0 && GetTextExtentPoint32(dc, text, length, &size) ? size.cx : 0;
}

void CTextLayer::DrawText(HDC dc, int x, int y, const char* text, int withComposition)
{
    if (!m_pScreen || !dc || !text)
        return;
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    const char* shown = text;
    // Lives outside the branch because shown may point into it until the last ExtTextOut.
    std::string composed;
    if (withComposition && g_anImeFlags[1]) {
        int length = static_cast<int>(std::strlen(text));
        // The input's caret may lie beyond this text. With text abcd, caret 2 and composition X,
        // the result is abXcd and m_nCompX is the width of ab.
        int before = std::clamp(m_nCaret, 0, length);
        composed.assign(text, static_cast<size_t>(before));
        composed += std::string(g_szImeComp, strnlen(g_szImeComp, sizeof(g_szImeComp)));
        composed += text + before;
        m_nCompX = TextWidth(dc, text, before);
        shown = composed.c_str();
    }
    UINT n = static_cast<UINT>(std::strlen(shown));
    SetTextColor(dc, kShadowColor);
    ExtTextOut(dc, x + 1, y + 1, 0, nullptr, shown, n, nullptr);
    SetTextColor(dc, RGB(m_r, m_g, m_b));
    ExtTextOut(dc, x, y, 0, nullptr, shown, n, nullptr);
    if (oldFont)
        SelectObject(dc, oldFont);
}

// ---- Editor state --------------------------------------------------------------------------

void CTextLayer::StartInput(int x, int y, int size)
{
    // A running input keeps its text and place until EndInput; size includes the terminator, so 21
    // allows 20 bytes.
    if (m_bActive)
        return;
    m_nInputX = x;
    m_nInputY = y;
    m_nMaxLength = std::max(size - 1, 0);
    m_bActive = 1;
    m_nBlink = 0;
    m_nLength = m_nCaret = 0;
    if (m_pInput)
        std::memset(m_pInput, 0, kClearBytes);
}

// Unlike StartInput, this keeps the text: the length is counted anew, the caret goes to its end,
// and the bytes behind it are zeroed.
void CTextLayer::MoveInput(int x, int y, int size)
{
    m_nInputX = x;
    m_nInputY = y;
    m_nMaxLength = std::max(size - 1, 0);
    m_nLength = m_nCaret = BufferLength(m_pInput);
    if (m_pInput && m_nLength < kClearBytes)
        std::memset(m_pInput + m_nLength, 0, static_cast<size_t>(kClearBytes - m_nLength));
}

void CTextLayer::EndInput()
{
    m_bActive = 0;
    m_nBlink = 0;
}

void CTextLayer::SetInputBuffer(char* buffer)
{
    if (!buffer)
        return;
    m_pInput = buffer;
    m_nLength = m_nCaret = BufferLength(buffer);
}

void CTextLayer::SetText(const char* text)
{
    if (!m_pInput || !text)
        return;
    // A copy stops short of the cleared area, on a character boundary.
    int n = WholeCharPrefix(text, static_cast<int>(strnlen(text, kClearBytes)), kClearBytes - 1);
    std::memmove(m_pInput, text, static_cast<size_t>(n));
    m_pInput[n] = 0;
    // Both values can only fall here: from length 5, three bytes of text give 3, while eight bytes
    // leave 5.
    m_nLength = std::min(m_nLength, n);
    m_nCaret = std::min(m_nCaret, m_nLength);
}

void CTextLayer::SetInputText(const char* text)
{
    if (!m_pInput)
        return;
    // Copied before the wipe, since the text may lie in the buffer being cleared.
    std::string copy = text ? std::string(text, strnlen(text, kClearBytes)) : std::string();
    std::memset(m_pInput, 0, kClearBytes);
    int n = WholeCharPrefix(copy.data(), static_cast<int>(copy.size()), kClearBytes - 1);
    std::memcpy(m_pInput, copy.data(), static_cast<size_t>(n));
    m_nCaret = m_nLength = n;
}

void CTextLayer::ClearInput()
{
    if (m_pInput)
        std::memset(m_pInput, 0, kClearBytes);
    m_nCaret = 0;
    m_nLength = 0;
}

// Walks from the start, since a second byte may have a first byte's value. For B0 A1 B0 A1
// position 2 answers 1, but position 1 answers 0, because the walk steps from 0 to 2. A negative
// position answers 0, so callers may pass caret - 2 near the start.
int CTextLayer::IsLeadByteAt(const char* text, int position)
{
    if (!text || position < 0)
        return 0;
    int i = 0;
    while (i < position) {
        if (!text[i])
            return 0;
        i += IsLeadByte(text[i]) && text[i + 1] ? 2 : 1;
    }
    return i == position && IsLeadByte(text[position]) ? 1 : 0;
}

int CTextLayer::CharLengthAt(int position) const
{
    return IsLeadByteAt(m_pInput, position) && position + 1 < m_nLength ? 2 : 1;
}

// ---- Editing ---------------------------------------------------------------------------------

void CTextLayer::DeleteBeforeCaret()
{
    if (!m_pInput || m_nCaret <= 0)
        return;
    // A character starting two bytes back is removed whole; otherwise one byte goes.
    int n = IsLeadByteAt(m_pInput, m_nCaret - 2) ? 2 : 1;
    n = std::min(n, m_nCaret);
    std::memmove(m_pInput + m_nCaret - n, m_pInput + m_nCaret, static_cast<size_t>(m_nLength - m_nCaret));
    m_nCaret -= n;
    m_nLength -= n;
    // Zeroes the bytes the move left behind, which also ends the text at its new length.
    std::memset(m_pInput + m_nLength, 0, static_cast<size_t>(n));
}

void CTextLayer::DeleteAtCaret()
{
    if (!m_pInput || m_nCaret >= m_nLength)
        return;
    int n = std::min(CharLengthAt(m_nCaret), m_nLength - m_nCaret);
    std::memmove(m_pInput + m_nCaret, m_pInput + m_nCaret + n, static_cast<size_t>(m_nLength - m_nCaret - n));
    m_nLength -= n;
    std::memset(m_pInput + m_nLength, 0, static_cast<size_t>(n));
}

void CTextLayer::MoveCaretLeft()
{
    m_nCaret -= IsLeadByteAt(m_pInput, m_nCaret - 2) ? 2 : 1;
    m_nCaret = std::max(m_nCaret, 0);
}

void CTextLayer::MoveCaretRight()
{
    m_nCaret += IsLeadByteAt(m_pInput, m_nCaret) ? 2 : 1;
    m_nCaret = std::min(m_nCaret, m_nLength);
}

// Inserts or overwrites one byte. At the end of a full text, say abc with maximum 3, the byte is
// written at index 3, the length is cut back to 3, and the terminator then replaces it.
void CTextLayer::InsertOne(char byte)
{
    if (!m_pInput)
        return;
    if (m_bInsert && m_nLength < m_nMaxLength) {
        std::memmove(m_pInput + m_nCaret + 1, m_pInput + m_nCaret, static_cast<size_t>(m_nLength - m_nCaret));
        ++m_nLength;
    } else {
        // The byte replaces the one at the caret (a full text in insert mode too):
        // a double-byte character it starts leaves no lone second half.
        if (IsLeadByteAt(m_pInput, m_nCaret) && m_nCaret + 1 < m_nLength)
            m_pInput[m_nCaret + 1] = ' ';
        if (m_nCaret >= m_nLength)
            ++m_nLength;
    }
    m_pInput[m_nCaret] = byte;
    m_nCaret = std::min(m_nCaret + 1, m_nMaxLength);
    if (m_nLength > m_nMaxLength) {
        // A text beyond the maximum is cut there, before a character it would split.
        m_nLength = m_nMaxLength;
        if (IsLeadByteAt(m_pInput, m_nLength - 1))
            --m_nLength;
    }
    m_nCaret = std::min(m_nCaret, m_nLength);
    m_pInput[m_nLength] = 0;
}

void CTextLayer::InsertTabSpaces()
{
    if (!InGame() || (g_pfnFocusTakesTabs && !g_pfnFocusTakesTabs()))
        return;
    if (m_nCaret >= m_nMaxLength - 1)
        return;
    // At least one space goes in: caret 3 gets five to reach 8, and caret 8 gets eight to reach
    // 16, unless the maximum comes first.
    do
        InsertOne(' ');
    while (m_nCaret % kTabWidth != 0 && m_nCaret < m_nMaxLength - 1);
}

void CTextLayer::OnChar(UINT key, const char* text, int isImeText)
{
    switch (key) {
    case 8:
        // While a composition is open, Backspace leaves the finished text alone.
        if (!g_anImeFlags[1])
            DeleteBeforeCaret();
        return;
    case 9:
        InsertTabSpaces();
        return;
    case 13:
        m_nCaret = m_nLength = m_nCompX = 0;
        return;
    case 27:
        return;
    default:
        break;
    }
    // The high bit means the key is held: Alt and Ctrl combinations add no text here.
    if ((GetKeyState(VK_MENU) & 0x8000) || (GetKeyState(VK_CONTROL) & 0x8000))
        return;
    if (!m_pInput || !text || m_nLength >= m_nMaxLength || m_nCaret >= m_nMaxLength)
        return;
    // Whole characters while the text is below the maximum, so a long input
    // method result never runs past the owner's buffer; the last one may end
    // one byte beyond the maximum.
    const int available = static_cast<int>(strnlen(text, kClearBytes));
    int taken = 0, length = m_nLength;
    while (taken < available && length < m_nMaxLength) {
        int step = IsLeadByte(text[taken]) && taken + 1 < available ? 2 : 1;
        taken += step;
        length += step;
    }
    if (!taken)
        return;
    if (m_nCaret >= m_nLength) {
        std::memcpy(m_pInput + m_nLength, text, static_cast<size_t>(taken));
        m_nLength += taken;
        m_nCaret = m_nLength;
        m_pInput[m_nLength] = 0;
        return;
    }
    // In mid-text the input is inserted whatever m_bInsert says: abcd with caret 2 and XY becomes
    // abXYcd, length 6, caret 4.
    std::string rebuilt(m_pInput, static_cast<size_t>(m_nCaret));
    m_nCompX = MeasureGuiText(m_pInput, m_nCaret);
    rebuilt.append(text, static_cast<size_t>(taken));
    rebuilt.append(m_pInput + m_nCaret, static_cast<size_t>(m_nLength - m_nCaret));
    std::memcpy(m_pInput, rebuilt.data(), rebuilt.size());
    m_pInput[rebuilt.size()] = 0;
    m_nLength = static_cast<int>(rebuilt.size());
    m_nCaret += taken;
    (void)isImeText;
}

int CTextLayer::OnEditKey(UINT virtualKey)
{
    if (!m_pInput)
        return 0;
    switch (virtualKey) {
    case VK_END:
        m_nCaret = m_nLength;
        return 1;
    case VK_HOME:
        m_nCaret = 0;
        m_nCompX = 0;
        return 1;
    case VK_LEFT:
        MoveCaretLeft();
        return 1;
    case VK_RIGHT:
        if (m_nCaret < m_nMaxLength)
            MoveCaretRight();
        return 1;
    case VK_DELETE:
        DeleteAtCaret();
        return 1;
    default:
        return 0;
    }
}

int CTextLayer::PollTabKey()
{
    if (!IsLastKeyDown(kScanTab)) {
        m_nTabPress = 0;
        return 0;
    }
    // The flag makes a held key act once; releasing the key clears it.
    if (m_nTabPress)
        return 0;
    m_nTabPress = 1;
    InsertTabSpaces();
    return 1;
}

int CTextLayer::PollEditKeys()
{
    // Insert, Delete, Backspace, Left, Right, Home, End, Tab; then the keys that only report.
    static const int kActing[] = {0x52, 0x53, 0x0E, 0x4B, 0x4D, 0x47, 0x4F, 0x0F};
    static const int kReporting[] = {0x48, 0x50, 0x49, 0x51, 0x4C, 0x37, 0x4A, 0x4E};
    // Table order is priority: the first new press acts and ends the poll.
    for (int i = 0; i < 8; ++i) {
        int scan = kActing[i];
        if (!IsLastKeyDown(scan)) {
            m_anPolled[i] = 0;
            continue;
        }
        // A key still held also ends the poll, so the keys after it wait for its release.
        if (m_anPolled[i])
            return 0;
        m_anPolled[i] = 1;
        switch (scan) {
        case 0x52:
            m_bInsert = !m_bInsert;
            break;
        case 0x53:
            DeleteAtCaret();
            break;
        case 0x0E:
            DeleteBeforeCaret();
            break;
        case 0x4B:
            MoveCaretLeft();
            break;
        case 0x4D:
            MoveCaretRight();
            break;
        case 0x47:
            m_nCaret = 0;
            break;
        case 0x4F:
            m_nCaret = m_nLength;
            break;
        case 0x0F: {
            short ctrl = GetKeyState(VK_CONTROL);
            if (!(ctrl & 0x8000) && (ctrl & 1))
                InsertTabSpaces();
            break;
        }
        }
        return 1;
    }
    // Reached when no acting key is down. These have no press flag and answer 1 as long as they
    // are held.
    for (int scan : kReporting)
        if (IsLastKeyDown(scan))
            return 1;
    return 0;
}

// ---- Drawing the input ----------------------------------------------------------------------------

int CTextLayer::GetCaretPixel(const char* text)
{
    // Expects the back buffer locked and locks it again after measuring; a failure gives width 0.
    if (!m_pScreen || !text || !m_pScreen->UnlockBackBuffer())
        return 0;
    int width = 0;
    if (HDC dc = m_pScreen->GetDC()) {
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        width = TextWidth(dc, text, std::min(m_nCaret, static_cast<int>(std::strlen(text))));
        if (old)
            SelectObject(dc, old);
        m_pScreen->ReleaseDC(dc);
    }
    m_pScreen->LockBackBuffer();
    return width;
}

void CTextLayer::DrawInputWith(const char* shown, bool masked)
{
    if (!m_bActive || !m_pInput || !m_pScreen)
        return;
    // Measured first, because GetCaretPixel unlocks and relocks the back buffer, while the caret
    // below is written straight to memory before the unlock for the text.
    int caretX = m_nInputX + GetCaretPixel(shown);
    // Insert mode shows a 2-pixel line low in the row, overwrite mode a 16-pixel block.
    int caretY = m_bInsert ? m_nInputY + 14 : m_nInputY;
    int caretH = m_bInsert ? 2 : 16;
    int caretW = (m_nCaret >= m_nMaxLength || g_anImeFlags[0]) ? 4 : 13;
    // Twenty draws make one cycle, with the caret shown in ten of them.
    m_nBlink = (m_nBlink + 1) % 20;
    CDrawTarget* target = g_pDrawTarget;
    // nPitch is in bytes and a pixel takes two, so a pitch of 1600 allows 800 columns.
    if (m_nBlink < 10 && target && target->pPixels && target->nPitch > 0) {
        // The caret is cut at the picture's edges.
        int x0 = std::max(caretX, 0), x1 = std::min({caretX + caretW, kScreenWidth, target->nPitch / 2});
        int y0 = std::max(caretY, 0), y1 = std::min(caretY + caretH, kScreenHeight);
        auto* base = reinterpret_cast<BYTE*>(target->pPixels);
        for (int y = y0; y < y1; ++y) {
            auto* row = reinterpret_cast<WORD*>(base + static_cast<ptrdiff_t>(y) * target->nPitch);
            for (int x = x0; x < x1; ++x)
                row[x] = 0xFFFF;
        }
    }
    if (!m_pScreen->UnlockBackBuffer())
        return;
    if (HDC dc = m_pScreen->GetDC()) {
        bool passwordFocused = g_pfnPasswordFocused && g_pfnPasswordFocused();
        // Outside the game, plain text is held back while a password field has the focus; masked
        // text goes without the composition, which would show what is typed.
        if (masked || InGame() || !passwordFocused)
            DrawText(dc, m_nInputX, m_nInputY, shown, masked ? 0 : 1);
        m_pScreen->ReleaseDC(dc);
    }
    m_pScreen->LockBackBuffer();
}

void CTextLayer::DrawInput() { DrawInputWith(m_pInput, false); }

void CTextLayer::DrawPasswordInput()
{
    if (!m_pInput)
        return;
    // One star per byte, whatever the length: the text itself never shows.
    std::string stars(static_cast<size_t>(BufferLength(m_pInput)), '*');
    // Equal byte counts let m_nCaret measure the stars just as it does the text.
    DrawInputWith(stars.c_str(), true);
}
