// What the pooled class-skill effects share: the active flag, the frame index
// and last index, the 10 ms step clock, screen points of characters, the
// refusal check, and drawing one frame of a list through a set's first quad.
#pragma once

#include "platform/Windows.h"

#include <cstdint>

class CEffectManager;
class CCharObj;
class CTexQuad;

// A set's frame list: 30 texture handles, ending at the first 0.
constexpr int kFrameListSize = 30;

// Handle i of a list; 0 outside the table or for a null list.
inline int FrameHandle(const int* list, int i) { return list && i >= 0 && i < kFrameListSize ? list[i] : 0; }
// The entries before the first 0 (at most the table's 30).
int CountFrames(const int* list);

struct ScreenPt {
    int x = 0;
    int y = 0;
};

// The screen distance of two points (square root of the sum of squares), truncated.
int ScreenDistance(ScreenPt a, ScreenPt b);

class CSkillEffect {
public:
    int32_t IsActive() const { return m_bActive; }
    void Deactivate() { m_bActive = 0; }
    int GetIndex() const { return m_nIndex; }
    int GetLastIndex() const { return m_nLast; }

protected:
    // Frame index 0 (or `first`), active, and the last index given.
    void Begin(CEffectManager* manager, int lastIndex, int first = 0);
    // After a step the last-step time becomes the time of that step's reading.
    void ClockBegin();
    // One more frame once `ms` have passed since the last step, and on the first call
    // (differences of the 32-bit clock, so a wrap changes nothing).
    void ClockAdvance(DWORD ms);
    // Past the last index: back to 0 and inactive; true when it ended.
    bool EndIfPast();
    void End();
    // The character's pixel position moved by (dx, dy), on the screen.
    ScreenPt CharPoint(const CCharObj* character, int dx, int dy) const;
    ScreenPt WorldPoint(int x, int y) const;
    // The refused use of this character's ability: the record is reset when asked.
    bool Refused(const CCharObj* character, int ability, bool reset) const;
    // The quad showing frame i of the list, or null when there is none to draw.
    static CTexQuad* Frame(CTexQuad* quad, const int* list, int i);

    int32_t m_bActive = 0;
    CEffectManager* m_pMgr = nullptr;
    int32_t m_nIndex = 0;
    int32_t m_nLast = -1;
    // The step clock: milliseconds of the last step and of the last reading; the
    // running flag stands for "no step yet", so no clock value is reserved for it.
    DWORD m_dwLastStep = 0;
    DWORD m_dwNow = 0;
    int32_t m_bClockRunning = 0;
    int32_t m_bStepNow = 0;
    int32_t m_bStepped = 0;
};

// The last index of a list drawn through its quad: none without a quad.
inline int LastIndexOf(const CTexQuad* quad, const int* list) { return quad ? CountFrames(list) - 1 : -1; }
