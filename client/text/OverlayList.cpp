/*
 * Holds three fixed-size collections: labels, a ring of notices and seven-value bar entries. Text
 * enters through CopyCut, and the formatting variants first pass through FormatShared, whose
 * single static buffer the next call overwrites. Labels and bars are read by First and then Next
 * until null, and once full they ignore new entries. The notice ring instead drops its oldest
 * line, and its Draw also ages the lines and retires them.
 */
#include "client/text/OverlayList.h"

#include "platform/Gdi.h"
#include "client/text/TextLayer.h"
#include "client/text/TextLayerLeadByte.h"
#include "client/gfx/GameScreen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

CLabelList g_LabelList;
CNoticeList g_NoticeList(50, 400, 15, 300, 8);
CHpBarList g_HpBarList;

namespace {

char s_szShared[512];

// Copies the text into a field of size bytes, cut on a character boundary.
void CopyCut(char* out, size_t size, const char* text)
{
    if (!text)
        text = "";
    int length = static_cast<int>(strnlen(text, size * 2));
    int n = WholeCharPrefix(text, length, static_cast<int>(size) - 1);
    std::memcpy(out, text, static_cast<size_t>(n));
    out[n] = 0;
}

}  // namespace

// The result stays valid only until the next call, so callers copy it at once; a null format or a
// failed conversion gives an empty text.
const char* FormatShared(const char* format, va_list args)
{
    if (!format || std::vsnprintf(s_szShared, sizeof(s_szShared), format, args) < 0) {
        s_szShared[0] = 0;
        return s_szShared;
    }
    // A cut inside a double-byte character drops its lone first byte.
    size_t n = std::strlen(s_szShared);
    // Walks from the start, because the second byte of a character can itself look like a first
    // byte; the extra step at the end passes over it.
    for (size_t i = 0; i < n; ++i) {
        if (!IsLeadByte(s_szShared[i]))
            continue;
        if (i + 1 == n)
            s_szShared[i] = 0;
        ++i;
    }
    return s_szShared;
}

// ---- Labels ------------------------------------------------------------------------------------

void CLabelList::Add(int x, int y, const char* text)
{
    if (m_nCount >= kMaxLabels)
        return;
    Entry& e = m_aEntries[m_nCount++];
    e.x = x;
    e.y = y;
    CopyCut(e.text, sizeof(e.text), text);
}

void CLabelList::AddF(int x, int y, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const char* text = FormatShared(format, args);
    va_end(args);
    Add(x, y, text);
}

void CLabelList::AddCentered(int x, int y, const char* text)
{
    // A double-byte character counts as two bytes, 12 pixels; ten bytes move the start 10 * 6 / 2
    // = 30 pixels left.
    int length = text ? static_cast<int>(strnlen(text, kTextSize - 1)) : 0;
    Add(x - length * 6 / 2, y, text);
}

void CLabelList::AddCenteredF(int x, int y, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const char* text = FormatShared(format, args);
    va_end(args);
    AddCentered(x, y, text);
}

const CLabelList::Entry* CLabelList::First()
{
    m_nIter = 0;
    return Next();
}

const CLabelList::Entry* CLabelList::Next() { return m_nIter < m_nCount ? &m_aEntries[m_nIter++] : nullptr; }

// ---- Notices -----------------------------------------------------------------------------------

CNoticeList::CNoticeList(int x, int y, int lineValue, int lifetime, int capacity)
    : m_nX(x), m_nY(y), m_nDefaultValue(lineValue), m_nNextValue(lineValue), m_nLifetime(lifetime),
      m_nCapacity(std::clamp(capacity, 2, kMaxSlots))
{
    std::memset(m_aSlots, 0, sizeof(m_aSlots));
}

// One slot stays free so that a full ring differs from an empty one. With capacity 8, head 7 and
// tail 0, the new head 0 meets the tail, which moves to 1 and drops the oldest line.
void CNoticeList::AddNotice(const char* text)
{
    Slot& s = m_aSlots[m_nHead];
    s.value = m_nNextValue;
    s.age = 0;
    CopyCut(s.text, sizeof(s.text), text);
    // A value given to SetLineValue serves one notice, then the default returns.
    m_nNextValue = m_nDefaultValue;
    m_nHead = (m_nHead + 1) % m_nCapacity;
    if (m_nHead == m_nTail)
        m_nTail = (m_nTail + 1) % m_nCapacity;
}

void CNoticeList::AddNoticeF(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const char* text = FormatShared(format, args);
    va_end(args);
    AddNotice(text);
}

const CNoticeList::Slot* CNoticeList::GetLine(int n) const
{
    if (n < 0 || n >= GetLineCount())
        return nullptr;
    // Twice the capacity keeps the sum positive before the remainder: head 0, n 0 and capacity 8
    // give 15 % 8 = 7.
    return &m_aSlots[(m_nHead - 1 - n + m_nCapacity * 2) % m_nCapacity];
}

void CNoticeList::Draw()
{
    CGameScreen* screen = g_pTextLayer ? g_pTextLayer->GetScreen() : nullptr;
    int lines = GetLineCount();
    for (int n = 0; n < lines; ++n) {
        Slot& s = m_aSlots[(m_nHead - 1 - n + m_nCapacity * 2) % m_nCapacity];
        if (g_pTextLayer)
            g_pTextLayer->SetColor(240, 240, 240);
        if (screen) {
            if (!screen->UnlockBackBuffer()) {
                if (g_pTextLayer)
                    g_pTextLayer->SetColor(255, 255, 255);
                return;
            }
            if (HDC dc = screen->GetDC()) {
                if (g_pTextLayer)
                    g_pTextLayer->DrawText(dc, m_nX, m_nY - 16 * n, s.text, 0);
                screen->ReleaseDC(dc);
            }
            screen->LockBackBuffer();
        }
        if (g_pTextLayer)
            g_pTextLayer->SetColor(255, 255, 255);
    }
    // Age counts Draw calls, not time. With a lifetime of 300 a line goes in its 301st call, and
    // at most one line goes per call.
    for (int n = 0; n < lines; ++n)
        m_aSlots[(m_nTail + n) % m_nCapacity].age += 1;
    if (lines > 0 && m_aSlots[m_nTail].age > m_nLifetime)
        m_nTail = (m_nTail + 1) % m_nCapacity;
}

// ---- Health bars -------------------------------------------------------------------------------

int CHpBarList::Add(int x, int y, int v1, int v2, int v3, int v4, int v5)
{
    if (m_nCount >= kMaxEntries)
        return 0;
    int32_t* e = m_aEntries[m_nCount++];
    const int32_t values[7] = {x, y, v1, v2, v3, v4, v5};
    std::copy(values, values + 7, e);
    return 1;
}

const int32_t* CHpBarList::First()
{
    m_nIter = 0;
    return Next();
}

// Points at the seven values in the order of Add's parameters, x and y first.
const int32_t* CHpBarList::Next() { return m_nIter < m_nCount ? m_aEntries[m_nIter++] : nullptr; }
