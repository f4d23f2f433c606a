/*
 * Draws three kinds of passing text and sprite effects over the game picture: rolling damage
 * numbers, sprite trails and two-line speech balloons. Start fills in the state and sets the
 * active flag, then repeated Draw calls both paint and advance the effect until Draw clears that
 * flag. Numbers and trails therefore age per Draw call, while a balloon ages by the global frame
 * counter. With g_bSkipDraw set the painting is left out but the ageing goes on. Text passes
 * through a scoped helper that unlocks the back buffer and takes its colour from the shared text
 * layer, so the number code puts white back after itself.
 */
#include "client/skills/TextEffects.h"

#include "client/gfx/GameScreen.h"
#include "client/gfx/SpriteFrame.h"
#include "client/shell/FrameState.h"
#include "client/shell/Geometry.h"
#include "client/skills/EffectManager.h"
#include "client/text/TextLayer.h"
#include "client/world/CharObj.h"
#include "client/world/ObjLayer.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// GDI text over the locked picture: unlock, draw through the device context, lock again.
class ScreenText {
public:
    explicit ScreenText(CGameScreen* screen) : m_pScreen(screen)
    {
        // A null screen leaves this false without counting as a failure, so effects without a
        // screen still run their course.
        m_bUnlocked = m_pScreen && m_pScreen->UnlockBackBuffer();
    }
    ~ScreenText()
    {
        // Relocks only what this object unlocked; the scope must end before anything needs the
        // locked picture again.
        if (m_bUnlocked)
            m_pScreen->LockBackBuffer();
    }
    // A copy would lock the back buffer a second time on destruction.
    ScreenText(const ScreenText&) = delete;
    ScreenText& operator=(const ScreenText&) = delete;
    // The screen exists but could not be unlocked.
    bool Failed() const { return m_pScreen && !m_bUnlocked; }
    void Draw(int x, int y, const char* text) const
    {
        if (!m_bUnlocked || !g_pTextLayer)
            return;
        if (HDC dc = m_pScreen->GetDC()) {
            g_pTextLayer->DrawText(dc, x, y, text, 0);
            m_pScreen->ReleaseDC(dc);
        }
    }
    bool CanDraw() const { return m_bUnlocked && g_pTextLayer; }

private:
    CGameScreen* m_pScreen;
    bool m_bUnlocked = false;
};

// Null at any link of the chain gives a null screen, which ScreenText accepts.
CGameScreen* ScreenOf(const CEffectManager* manager)
{
    CObjLayer* layer = manager ? manager->GetObjLayer() : nullptr;
    return layer ? layer->GetScreen() : nullptr;
}

void SetTextColour(int r, int g, int b)
{
    if (g_pTextLayer)
        g_pTextLayer->SetColor(r, g, b);
}

}  // namespace

// ---- Damage numbers ----------------------------------------------------------------------------

int DamageWidth(int64_t m)
{
    // Starts at 36 and adds 8 each time m exceeds the next power of ten, up to 92. The test is
    // strict: 10 gives 36, 11 and 100 give 44, 250 gives 52. The cap also stops limit at
    // 100000000, far from overflow.
    int64_t limit = 10;
    int width = 36;
    while (width < 92 && m > limit) {
        limit *= 10;
        width += 8;
    }
    return width;
}

void CDamageEffect::Start(CEffectManager* manager, int x, int y, int amount, int, CCharObj* character)
{
    m_byActive = 1;
    m_pOwner = manager;
    m_nSubStep = 0;
    m_nWorldX = x;
    m_nWorldY = y - 90;
    m_nX = m_nWorldX;
    m_nY = m_nWorldY;
    m_nAmount = amount;
    // In 64 bits: the magnitude of the most negative amount does not fit an int.
    m_nMagnitude = std::llabs(static_cast<long long>(amount));
    m_pChar = character;
    m_bRestart = 1;
    m_bRolling = 1;
    m_nSlide = m_nSinceRoll = m_nRollSteps = m_bShown = m_nDrop = m_nDrawCount = 0;
    m_szText[0] = m_szShown[0] = 0;
    m_nWidth = DamageWidth(m_nMagnitude);
    // A miss has to complete 12 rolls before it starts to expire, a number only one.
    m_nRollLimit = amount == 0 ? 12 : 1;
    m_nRise = kRise;
}

void CDamageEffect::Draw(const CDrawTarget*)
{
    if (!m_byActive)
        return;
    int sx = m_nWorldX, sy = m_nWorldY;
    if (m_pOwner)
        m_pOwner->WorldToScreen(m_nWorldX, m_nWorldY, &sx, &sy);
    m_szText[0] = 0;
    // Each completed roll sets the flag again, so the next one starts from the full magnitude.
    if (m_bRestart) {
        m_nValue = m_nMagnitude;
        m_bRestart = 0;
    }
    if (m_nAmount < 0)
        std::snprintf(m_szText, sizeof m_szText, "-%" PRId64, m_nValue);
    else if (m_nAmount > 0)
        std::snprintf(m_szText, sizeof m_szText, "+%" PRId64, m_nValue);
    else
        std::snprintf(m_szText, sizeof m_szText, "miss");
    const bool own = m_pChar != nullptr && m_pChar == g_pMyChar;
    if (m_nAmount < 0)
        own ? SetTextColour(255, 30, 30) : SetTextColour(255, 120, 120);
    else if (m_nAmount > 0)
        SetTextColour(0, 255, 255);
    else
        own ? SetTextColour(255, 255, 255) : SetTextColour(240, 240, 240);
    {
        ScreenText text(ScreenOf(m_pOwner));
        // A failed unlock makes no progress this frame.
        if (text.Failed()) {
            // The colour is shared, so this early exit must restore white too.
            SetTextColour(255, 255, 255);
            return;
        }
        const int length = static_cast<int>(std::strlen(m_szText));
        if (m_bRolling) {
            // sx cancels out: the roll lasts while the slide is below the width less 6 for each
            // character past the second. For -250 the width is 52 and the text has 4 characters,
            // so five calls move the slide from 0 to 40 and the sixth completes the roll.
            if (sx - m_nWidth + m_nSlide < sx - (length - 2) * 6) {
                m_nSlide += 8;
            } else {
                // Nothing is painted until the first roll fills m_szShown. The copy reads the size
                // of m_szShown, so m_szText must be at least as large.
                if (m_szText[0])
                    std::memcpy(m_szShown, m_szText, sizeof m_szShown);
                if (m_nRollSteps < m_nRollLimit)
                    ++m_nRollSteps;
                m_bRestart = 1;
                m_nSlide = 0;
            }
        }
        if (m_nRollSteps >= m_nRollLimit) {
            m_bRolling = 0;
            ++m_nSinceRoll;
        }
        if (!g_bSkipDraw && m_szShown[0]) {
            const int x = sx - (static_cast<int>(std::strlen(m_szShown)) - 2) * 6;
            if (std::strcmp(m_szShown, "miss") == 0) {
                text.Draw(x, sy, m_szShown);
            } else if (g_pTextLayer) {
                // A number starts m_nRise above its point and, from the fifth painted frame, falls
                // 10 further each time; a miss stays still.
                text.Draw(x, sy - m_nRise + m_nDrop, m_szShown);
                m_bShown = 1;
                ++m_nDrawCount;
                if (m_bShown && m_nDrawCount >= 5)
                    m_nDrop += 10;
            }
        }
        SetTextColour(255, 255, 255);
    }
    // Having fallen past its point, the number is set up to expire on the next call: 13 satisfies
    // either roll limit, so the counter goes from 20 to 21 and the check below ends it.
    if (m_nDrop > m_nRise) {
        m_nDrop = 0;
        m_nSinceRoll = 20;
        m_bRolling = 0;
        m_nRollSteps = 13;
    }
    if (!m_bRolling && m_nSinceRoll > 20) {
        m_byActive = 0;
        m_nSlide = m_nSinceRoll = m_nDrawCount = m_bShown = m_nDrop = 0;
        m_bRestart = m_bRolling = 1;
    }
}

// ---- Trails ------------------------------------------------------------------------------------

void CTrailEffect::Start(CEffectManager* manager, int fromX, int fromY, int toX, int toY, CSpriteFrame* frame)
{
    m_byActive = 1;
    m_nKind = kKindTrail;
    m_nStep = m_nSubStep = 0;
    m_pOwner = manager;
    m_nFromX = m_nX = fromX;
    m_nFromY = m_nY = fromY;
    m_nHeadX = fromX;
    m_nHeadY = fromY;
    m_nToX = toX;
    m_nToY = toY;
    m_pFrame = frame;
    m_nImages = kImages;
}

void CTrailEffect::Step(const CDrawTarget* target)
{
    if (m_nKind == kKindTrail)
        Draw(target);
}

void CTrailEffect::Draw(const CDrawTarget* target)
{
    if (!m_byActive)
        return;
    // The longer axis counts as the distance: 30 across and 80 up gives 80.
    const int distance = std::max(std::abs(m_nToX - m_nFromX), std::abs(m_nToY - m_nFromY));
    bool placed = false;
    for (int i = 0; i < m_nImages; ++i) {
        // Image i lags i steps behind the head; a negative step means it has not set out yet.
        const int k = m_nStep - i;
        int px = 0, py = 0;
        if (k < 0 || EaseTowards(m_nFromX, m_nFromY, m_nToX, m_nToY, distance, kImages, k, &px, &py) == -1)
            continue;
        // The head keeps world coordinates, while m_nX and m_nY below take the converted ones.
        if (i == 0) {
            m_nHeadX = px;
            m_nHeadY = py;
        }
        if (m_pOwner)
            m_pOwner->WorldToScreen(px, py, &px, &py);
        if (i == 0) {
            m_nX = px;
            m_nY = py;
        }
        if (!g_bSkipDraw && m_pFrame && target)
            m_pFrame->DrawTranslucent(px - m_pFrame->m_ptHotspot.x, py - m_pFrame->m_ptHotspot.y, target, 3);
        placed = true;
    }
    // Three calls make one step, counted even when nothing is painted.
    if (++m_nSubStep >= 3) {
        m_nSubStep = 0;
        ++m_nStep;
    }
    // The trail ends only once no image has a place, so the lagging ones finish after the head.
    if (!placed)
        m_byActive = 0;
}

// ---- Balloons ----------------------------------------------------------------------------------

namespace {
// Copies from `pos` while the position is below `stop`, keeping two-byte characters
// whole and never reading past the end; a lead byte without its pair is dropped.
int CopyWhole(const char* text, int length, int pos, int stop, char* out, int* outLength, int size)
{
    while (pos < stop && pos < length) {
        // A set high bit marks the first of two bytes. A pair starting just below stop is copied
        // whole, so the result can be stop + 1.
        const bool lead = (static_cast<unsigned char>(text[pos]) & 0x80) != 0;
        const int n = lead ? 2 : 1;
        if (pos + n > length) {
            ++pos;
            break;
        }
        // Keeps one byte free for the terminator.
        if (*outLength + n >= size)
            break;
        std::memcpy(out + *outLength, text + pos, size_t(n));
        *outLength += n;
        pos += n;
    }
    out[*outLength] = 0;
    return pos;
}
}  // namespace

// Both buffers must hold size bytes; null text leaves both lines empty.
void BreakBalloonLines(const char* text, char* line1, char* line2, int size)
{
    line1[0] = line2[0] = 0;
    if (!text)
        return;
    const int length = static_cast<int>(std::strlen(text));
    int n1 = 0, n2 = 0;
    if (length < 34) {
        CopyWhole(text, length, 0, length, line1, &n1, size);
        return;
    }
    // The second line resumes where the first really ended: 35 rather than 34 if a pair straddled
    // the limit.
    int pos = CopyWhole(text, length, 0, 34, line1, &n1, size);
    CopyWhole(text, length, pos, 60, line2, &n2, size);
    if (length > 62 && n2 + 3 < size)
        std::strcat(line2, "...");
}

void CTextBalloon::Start(CEffectManager* manager, CCharObj* character, const char* text, int style)
{
    m_pOwner = manager;
    m_pChar = character;
    m_nDrawCount = 0;
    m_nStartFrame = g_nFrameCount;
    BreakBalloonLines(text, m_szLine1, m_szLine2, kLineSize);
    m_nStyle = style;
    m_byActive = 1;
    if (character)
        character->SetBalloon(this);
}

void CTextBalloon::Draw(const CDrawTarget*)
{
    if (!m_byActive)
        return;
    // The balloon reads its position from the character on each call, so it closes once that is
    // inactive or has no sprite set.
    if (!m_pChar || !m_pChar->IsActive() || !m_pChar->GetSpriteSet()) {
        m_byActive = 0;
        return;
    }
    int x = m_pChar->GetPixelX(), y = m_pChar->GetPixelY();
    if (m_pOwner)
        m_pOwner->WorldToScreen(x, y, &x, &y);
    y -= 100;
    const int length1 = static_cast<int>(std::strlen(m_szLine1));
    // Half the width at 6 pixels a byte: 10 bytes shift by 30, and 34 or more by the fixed 102.
    x -= length1 < 34 ? length1 * 6 / 2 : 102;
    m_nTextX = x;
    m_nTextY = y;
    if (!g_bSkipDraw && g_pTextLayer) {
        ScreenText text(ScreenOf(m_pOwner));
        text.Draw(x, y, m_szLine1);
        text.Draw(x, y + 14, m_szLine2);
    }
    ++m_nDrawCount;
    if (g_nFrameCount - m_nStartFrame > kLife)
        m_byActive = 0;
}
