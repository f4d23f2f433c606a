// The unit the game screen runs each frame: something with a position that can
// draw itself. The game screen keeps its drawing target in the two spare words.
#pragma once

#include "client/gfx/Blit.h"

#include <utility>

class CLayer {
public:
    virtual void GetPos(int* px, int* py) const
    {
        *px = x;
        *py = y;
    }
    virtual std::pair<int, int> GetPos() const { return {x, y}; }
    // Derived layers run their frame here: update, take input, draw.
    virtual int Draw() { return 1; }
    virtual int SetPos(std::pair<int, int> pos)
    {
        x = pos.first;
        y = pos.second;
        return 1;
    }
    virtual int SetPos(int nx, int ny)
    {
        x = nx;
        y = ny;
        return 1;
    }
    virtual int GetX() const { return x; }
    virtual int GetY() const { return y; }
    // Owners delete layers through their own types, but a virtual destructor
    // costs nothing and keeps deletion through the base safe.
    virtual ~CLayer() = default;

    // The layer's position (the game screen keeps its size here). Zero rather
    // than undefined, so a layer that never sets it still reads a defined value.
    int x = 0;
    int y = 0;
    // The two spare words: the game screen's drawing target {pixels, pitch}.
    CDrawTarget m_Target;
};
