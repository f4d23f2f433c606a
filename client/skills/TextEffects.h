// The effects the object layer's draw shows over the world: floating damage
// numbers, the sprite trails of the dashes and the speech balloons. They count
// game frames, so they advance also on frames that are not drawn.
#pragma once

#include "client/skills/Effect.h"

#include <cstdint>

class CCharObj;
class CSpriteFrame;
struct CDrawTarget;

// The width of a damage number by its magnitude: 36 up to 10, 8 more per decade, 92 beyond 10,000,000.
int DamageWidth(int64_t magnitude);

class CDamageEffect : public CEffect {
public:
    static constexpr int kTextSize = 20;
    static constexpr int kRise = 52;

    CDamageEffect() { SetEffectName("Damage Effect"); }
    void Start(CEffectManager* manager, int x, int y, int amount, int kind, CCharObj* character);
    void Draw(const CDrawTarget* target);

    int GetWidth() const { return m_nWidth; }
    int64_t GetMagnitude() const { return m_nMagnitude; }
    const char* GetShownText() const { return m_szShown; }
    int GetDropOffset() const { return m_nDrop; }
    int GetRollLimit() const { return m_nRollLimit; }
    // The world point it rises from (90 above where it was started); the draw turns it
    // into a screen point.
    int GetWorldX() const { return m_nWorldX; }
    int GetWorldY() const { return m_nWorldY; }

private:
    int m_nSlide = 0;
    int m_nWorldX = 0, m_nWorldY = 0;
    int64_t m_nMagnitude = 0;
    int m_nAmount = 0;
    int m_bRestart = 1;
    int m_nSinceRoll = 0;
    int64_t m_nValue = 0;
    int m_nRollLimit = 1;
    int m_nWidth = 36;
    int m_nRollSteps = 0;
    char m_szText[kTextSize] = {};
    char m_szShown[kTextSize] = {};
    int m_bRolling = 1;
    int m_nRise = kRise;
    int m_bShown = 0;
    int m_nDrop = 0;
    int m_nDrawCount = 0;
    CCharObj* m_pChar = nullptr;
};

class CTrailEffect : public CEffect {
public:
    static constexpr int kImages = 8;
    static constexpr int kKindTrail = 8;

    CTrailEffect() { SetEffectName("Trail Effect"); }
    void Start(CEffectManager* manager, int fromX, int fromY, int toX, int toY, CSpriteFrame* frame);
    // Steps and draws the trail while its kind is 8.
    void Step(const CDrawTarget* target);
    void Draw(const CDrawTarget* target);
    // The world point of the newest image (the start point before the first draw):
    // what a view following the trail centres on.
    int GetHeadX() const { return m_nHeadX; }
    int GetHeadY() const { return m_nHeadY; }

private:
    int m_nKind = 0;
    int m_nHeadX = 0, m_nHeadY = 0;
    int m_nFromX = 0, m_nFromY = 0, m_nToX = 0, m_nToY = 0;
    int m_nImages = kImages;
    CSpriteFrame* m_pFrame = nullptr;
};

class CTextBalloon : public CEffect {
public:
    static constexpr int kLineSize = 256;
    static constexpr int kLife = 400;

    CTextBalloon() { SetEffectName("Text Balloon"); }
    void Start(CEffectManager* manager, CCharObj* character, const char* text, int style);
    void Draw(const CDrawTarget* target);
    int GetDepth() const { return m_nTextY; }
    CCharObj* GetCharacter() const { return m_pChar; }
    const char* GetLine1() const { return m_szLine1; }
    const char* GetLine2() const { return m_szLine2; }
    int GetStyle() const { return m_nStyle; }
    int GetTextX() const { return m_nTextX; }
    // For tests and the benchmark: the depth key as a draw would leave it.
    void SetDepth(int y) { m_nTextY = y; }

private:
    CCharObj* m_pChar = nullptr;
    int m_nStartFrame = 0;
    int m_nDrawCount = 0;
    char m_szLine1[kLineSize] = {};
    char m_szLine2[kLineSize] = {};
    int m_nTextX = 0;
    int m_nTextY = 0;
    int m_nStyle = 0;
};

// Breaks a chat line into the balloon's two lines: whole below 34 bytes, else up to
// 34 (35 with a two-byte character) and on to 60, "..." after a text above 62 bytes.
// Two-byte characters stay whole; a lead byte at the end of the text is dropped.
void BreakBalloonLines(const char* text, char* line1, char* line2, int size);
