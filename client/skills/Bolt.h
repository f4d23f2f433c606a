// The forked bolt: a jagged main line of up to 16 segments, each a jagged line
// of its own that lights the ground under its end. The client makes none.
#pragma once

#include "client/skills/Lightning.h"

class CBoltEffect : public CEffect {
public:
    static constexpr int kMaxSegments = 16;
    static constexpr int kSegmentPoints = 8;
    static constexpr int kAges = 20;

    CBoltEffect() { SetEffectName("Bolt"); }
    // 1 when started; 0 for a bolt that would need more than 16 segments.
    int Start(CEffectManager* manager, int x0, int y0, int x1, int y1, int brushSize, int colourRow);
    void Draw(const CDrawTarget* target);
    // Bresenham from one point to the next, stamping every pixel after the first.
    void DrawLine(int x0, int y0, int x1, int y1, int pass, int age, const CDrawTarget* target);
    void Stamp(int x, int y, int pass, int age, const CDrawTarget* target);

    int GetSegmentCount() const { return m_nSegments; }
    const CLightningEffect::Point* GetMainPoints() const { return m_aMain; }
    const CLightningEffect::Point* GetSegmentPoints(int i) const
    {
        return i >= 0 && i < m_nSegments ? m_aSegments[i].points : nullptr;
    }
    int GetSegmentDelay(int i) const { return i >= 0 && i < m_nSegments ? m_aSegments[i].delay : 0; }
    // Pixels stamped since the start (the stamp itself changes nothing on the target).
    long GetStampCount() const { return m_nStamps; }

private:
    struct Segment {
        uint8_t delay = 0;
        CLightningEffect::Point points[kSegmentPoints];
    };
    CLightningEffect::Point SegmentEnd(int i) const { return i + 1 < m_nSegments ? m_aMain[i + 1] : m_end; }

    CLightningEffect::Point m_start, m_end;
    int m_nColourRow = 0;
    int m_nBrush = 0;
    Segment m_aSegments[kMaxSegments];
    CLightningEffect::Point m_aMain[kMaxSegments];
    int m_nSegments = 0;
    long m_nStamps = 0;
};
