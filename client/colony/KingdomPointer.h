// The mouse pointer over the kingdom screen. The colony mode has no pointer
// picture of its own, so it shows the game's: the frames of "data\mouseimage.eff"
// from the resource archive, with the world's swing after a move.
#pragma once

#include "client/gfx/MousePointer.h"

#include <array>
#include <cstdint>
#include <memory>

class CDisplay;
class CEffectData;

class CKingdomPointer {
public:
    static constexpr const char* kPictures = "data\\mouseimage.eff";

    CKingdomPointer();
    ~CKingdomPointer();
    CKingdomPointer(const CKingdomPointer&) = delete;
    CKingdomPointer& operator=(const CKingdomPointer&) = delete;

    enum class LoadResult { loaded, absent, damaged };
    // Reads the pictures from the open resource archive into quads on the game's
    // display; absent when no archive is open or it holds none, damaged when the
    // member cannot be read as pictures (the pointer draws nothing then).
    LoadResult Load();
    bool IsLoaded() const;
    // The pointer with its tip at the mouse over everything drawn before it, in a
    // scene of its own: texel for pixel and undithered, as the game draws it.
    void Draw(CDisplay* display, int x, int y);

private:
    std::unique_ptr<CEffectData> m_pPictures;
    std::array<int, kPointerFrameListSize> m_anFrames{};
    int32_t m_anState[kPointerStateSize] = {};
};
