/*
 * Feeds a long text through a ring of five line buffers: SetText stores it, and Draw prints the
 * lines and lets ScrollLine take the next piece. SetText leaves the lines on screen alone, so old
 * ones scroll out as the new text enters.
 */
#include "client/ingame/NoticeTicker.h"

#include <cstring>

CNoticeTicker* g_pNoticeTicker = nullptr;

namespace {
constexpr int kTextX = 50;
constexpr int kTextY = 30;
constexpr int kLineStep = 20;

// Bytes of the character starting at text[pos]: two for a lead byte with a byte behind it.
int CharBytes(const char* text, int pos)
{
    return static_cast<unsigned char>(text[pos]) >= 0x80 && text[pos + 1] != '\0' ? 2 : 1;
}
}  // namespace

CNoticeTicker::CNoticeTicker() : CWndBase(0, nullptr, 0, 0, 0, 0)
{
    for (int i = 0; i < kLines; ++i)
        m_apLines[i] = m_aszLines[i];
}

void CNoticeTicker::SetText(const char* text)
{
    std::memset(m_szText, 0, sizeof m_szText);
    m_nReadPos = 0;
    if (!text)
        return;
    int n = 0;
    while (text[n] != '\0') {
        const int step = CharBytes(text, n);
        if (n + step > kTextSize - 1)
            break;
        n += step;
    }
    std::memcpy(m_szText, text, size_t(n));
}

void CNoticeTicker::ScrollLine()
{
    // The pointers move, not the text: the top line's buffer is cleared and reused at the bottom.
    // Past the text's end it stays empty, so the display runs blank.
    char* top = m_apLines[0];
    for (int i = 0; i + 1 < kLines; ++i)
        m_apLines[i] = m_apLines[i + 1];
    m_apLines[kLines - 1] = top;
    std::memset(top, 0, kLineSize);
    if (IsAtEnd())
        return;
    int taken = 0;
    // At 66 bytes a pair may still follow, making 68, which with the terminator fits the 70-byte
    // line.
    while (m_szText[m_nReadPos + taken] != '\0' && taken < kLineBytes)
        taken += CharBytes(m_szText, m_nReadPos + taken);
    std::memcpy(top, m_szText + m_nReadPos, size_t(taken));
    m_nReadPos += taken;
}

void CNoticeTicker::Draw(const CDrawTarget*)
{
    for (int i = 0; i < kLines; ++i)
        PrintText(kTextX, kTextY + kLineStep * i, m_apLines[i]);
    const time_t now = std::time(nullptr);
    // The last scroll starts at 0, so the first Draw scrolls at once.
    if (now - m_tLastScroll > 1) {
        ScrollLine();
        m_tLastScroll = now;
    }
}
