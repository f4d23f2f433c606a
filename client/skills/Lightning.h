// The lightning bolt between two screen points. Nothing in the client starts it;
// the in-game interface steps or stops it every frame.
#pragma once

#include "client/skills/Effect.h"

#include <cstdint>

struct CDrawTarget;

class CLightningEffect : public CEffect {
public:
    static constexpr int kCurvePoints = 49;

    CLightningEffect() { SetEffectName("Lightning"); }
    // Nothing for a start outside the 800 x 600 screen.
    void Start(int x, int y, int endX, int endY);
    // Advances the bolt by 4 while it is active; it ends after 25 steps. It draws nothing.
    void Step(CDrawTarget* target);
    void Stop();

    struct Point {
        int32_t x = 0, y = 0;
    };
    const Point* GetCurve() const { return m_aCurve; }

private:
    void BuildCurve();

    Point m_start, m_end;
    Point m_aCurve[kCurvePoints];
};

extern CLightningEffect g_LightningEffect;

// Halves the cubic curve of the span [first, first + length] (control points at
// first, first + 1, first + 2 and first + length) into two such spans.
void SplitCurveSpan(CLightningEffect::Point* points, int first, int length);

// Writes 193 into the 800 x 600 byte buffer wherever the mask is non-zero, the
// mask's top-left corner at (x, y); only the part inside the buffer.
void StampMask(int x, int y, const uint8_t* mask, int width, int height, uint8_t* buffer);

// `count` points from (x0, y0) towards (x1, y1) (the end itself not produced); every
// point but the first moved by rand() % jitter - jitter / 2 in x, then in y.
void MakeJaggedLine(int x0, int y0, int x1, int y1, CLightningEffect::Point* points, int count, int jitter);
