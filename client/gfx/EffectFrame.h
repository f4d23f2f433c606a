// The frames of one ".eff" effect file, turned into textured quads that the
// effect classes draw.
#pragma once

#include "platform/Windows.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CTexQuad;

class CEffectData {
public:
    static constexpr int kTableCount = 25;
    static constexpr int kHandleCount = 30;
    // Quads each table holds, in table order (gihap, burrowmain, ... mouseimage2).
    static constexpr std::array<int, kTableCount> kTableCapacity = {20, 20, 10, 10, 10, 10, 20, 25, 14, 10, 10, 10, 1,
                                                                    10, 20, 20, 10, 10, 3,  20, 20, 6,  1,  20, 4};

    CEffectData();
    ~CEffectData();
    CEffectData(const CEffectData&) = delete;
    CEffectData& operator=(const CEffectData&) = delete;

    // Reads the colour frames (and the alpha frames) from the archive, replacing
    // what an earlier load read. 1, or -1 for a malformed file (no frames are
    // kept then). A missing member throws CRFileException*.
    int Load(const char* colourFile, const char* alphaFile);
    // Makes frame n into a quad in the slot and keeps its texture handle at n;
    // nothing for a frame the file does not hold or a null slot.
    void CreateQuad(std::unique_ptr<CTexQuad>* slot, int n);
    void FreeFrames();
    // Reads an ".slr" file from the file system into the frame block; 1, or 0
    // when it cannot be read or is malformed.
    int LoadSlrFile(const char* fileName);

    // Entry n of table t (0-24), or null outside the table.
    std::unique_ptr<CTexQuad>* GetSlot(int table, int n);
    CTexQuad* GetQuad(int table, int n) const;
    int GetTextureHandle(int n) const { return n >= 0 && n < kHandleCount ? m_anHandles[size_t(n)] : 0; }
    int GetFrameCount() const { return m_nFrameCount; }
    int GetWidth() const { return m_anHeader[2]; }
    int GetHeight() const { return m_anHeader[3]; }
    bool HasColourFrames() const { return !m_aColour.empty(); }
    bool HasAlphaFrames() const { return !m_aAlpha.empty(); }

    // Filled by LoadSlrFile only.
    std::vector<std::array<RECT, 4>> m_aSlrRects;
    std::vector<std::array<POINT, 4>> m_aSlrPoints;
    std::vector<int32_t> m_anSlrFirstWords;
    SIZE m_slrSize{};
    std::vector<int32_t> m_anSlrLengths;
    int m_nSlrCount = 0;

private:
    std::array<std::vector<std::unique_ptr<CTexQuad>>, kTableCount> m_aTables;
    std::array<int, kHandleCount> m_anHandles{};
    int m_nFrameCount = 0;
    int m_nCurrentLength = 0;
    std::vector<std::vector<BYTE>> m_aColour;
    std::vector<std::vector<BYTE>> m_aAlpha;
    int32_t m_anHeader[4] = {};
};

// Pitches of a W-pixel-wide effect frame.
inline int EffectColourPitch(int width) { return (width * 2 + 3) & ~3; }
inline int EffectAlphaPitch(int width) { return (width + 3) & ~3; }
