// What the pooled class-skill effects share: the active flag, the frame index
// and last index, the 10 ms step clock, screen points of characters, the
// refusal check, and drawing one frame of a list through a set's first quad.
#pragma once

#include "client/gfx/TexQuad.h"
#include "client/world/CharObj.h"
#include "platform/Windows.h"

#include <array>
#include <cstddef>
#include <cstdint>

class CBgLayer;
class CEffectManager;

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

// What every effect stepped in one pass of the manager reads alike: the clock, the
// view origin, the background layer and whether the failed-use record may name anyone.
// The manager reads them once for the pass; an effect stepped on its own reads them itself.
struct EffectFrame {
    DWORD now = 0;
    int32_t originX = 0;
    int32_t originY = 0;
    int32_t refusals = 1;
    CBgLayer* bg = nullptr;
    // The quad whose texture was last looked up in this pass: while it still holds that
    // handle, the next element drawing the same frame through it needs no second lookup
    // (nothing in a pass changes the display's textures).
    mutable CTexQuad* texturedQuad = nullptr;
};

class CSkillEffect {
public:
    int32_t IsActive() const { return m_bActive; }
    void Deactivate() { m_bActive = 0; }
    int GetIndex() const { return m_nIndex; }
    int GetLastIndex() const { return m_nLast; }

protected:
    // Frame index 0 (or `first`), active, and the last index given.
    void Begin(CEffectManager* manager, int lastIndex, int first = 0);
    // A new run steps on its first frame, as if its last step lay long ago.
    void ClockBegin()
    {
        if (!m_bClockRunning) {
            m_bClockRunning = 1;
            m_bStepNow = 1;
        }
    }
    // One more frame once `ms` have passed since the last step, and on the first call
    // (differences of the 32-bit clock, so a wrap changes nothing). A step's reading is
    // the time the next one counts from; a frame that does not step writes nothing.
    void ClockAdvance(const EffectFrame& pass, DWORD ms)
    {
        if (m_bStepNow || static_cast<DWORD>(pass.now - m_dwLastStep) >= ms) {
            ++m_nIndex;
            m_dwLastStep = pass.now;
            m_bStepNow = 0;
        }
    }
    // Past the last index: back to 0 and inactive; true when it ended.
    bool EndIfPast()
    {
        if (m_nIndex <= m_nLast)
            return false;
        End();
        return true;
    }
    void End()
    {
        m_nIndex = 0;
        m_bActive = 0;
    }
    // The character's pixel position moved by (dx, dy), on the screen.
    ScreenPt CharPoint(const EffectFrame& pass, const CCharObj* character, int dx, int dy) const
    {
        if (!character)
            return WorldPoint(pass, dx, dy);
        return WorldPoint(pass, character->GetPixelX() + dx, character->GetPixelY() + dy);
    }
    static ScreenPt WorldPoint(const EffectFrame& pass, int x, int y)
    {
        return ScreenPt{x - pass.originX, y - pass.originY};
    }
    // The refused use of this character's ability: the record is reset when asked.
    bool Refused(const EffectFrame& pass, const CCharObj* character, int ability, bool reset) const
    {
        // Nothing a pass steps sets the record: empty at its start, it names no one.
        if (!pass.refusals)
            return false;
        return LiveRefused(character, ability, reset);
    }
    // The clock, view origin and record as they are now, for an effect stepped on its own.
    EffectFrame LiveFrame() const;
    // The quad showing frame i of the list, or null when there is none to draw.
    static CTexQuad* Frame(const EffectFrame& pass, CTexQuad* quad, const int* list, int i)
    {
        const int handle = FrameHandle(list, i);
        if (!quad || handle == 0)
            return nullptr;
        if (pass.texturedQuad != quad || quad->GetTextureHandle() != handle) {
            quad->SetTexture(handle);
            pass.texturedQuad = quad;
        }
        return quad;
    }

private:
    bool LiveRefused(const CCharObj* character, int ability, bool reset) const;

protected:
    int32_t m_bActive = 0;
    CEffectManager* m_pMgr = nullptr;
    int32_t m_nIndex = 0;
    int32_t m_nLast = -1;
    // The step clock: milliseconds of the last step; the running flag stands for
    // "no step yet", so no clock value is reserved for it.
    DWORD m_dwLastStep = 0;
    int32_t m_bClockRunning = 0;
    int32_t m_bStepNow = 0;
};

// The characters an effect follows and the sets it draws: N sets, each a quad and a frame list.
template <int N>
class CSetsEffect : public CSkillEffect {
protected:
    void KeepSets(const std::array<CTexQuad*, N>& quads, const std::array<const int*, N>& lists)
    {
        for (size_t k = 0; k < size_t(N); ++k) {
            m_pQuad[k] = quads[k];
            m_pList[k] = lists[k];
        }
    }

    CTexQuad* m_pQuad[N] = {};
    const int* m_pList[N] = {};
};

// An effect drawn between a caster and a target.
template <int N>
class CPairEffect : public CSetsEffect<N> {
public:
    CCharObj* GetCaster() const { return m_pCaster; }
    CCharObj* GetTarget() const { return m_pTarget; }

protected:
    void Keep(CCharObj* caster, CCharObj* target, const std::array<CTexQuad*, N>& quads,
              const std::array<const int*, N>& lists)
    {
        m_pCaster = caster;
        m_pTarget = target;
        this->KeepSets(quads, lists);
    }

    CCharObj* m_pCaster = nullptr;
    CCharObj* m_pTarget = nullptr;
};

// An effect drawn over one character.
template <int N>
class CCharEffect : public CSetsEffect<N> {
public:
    CCharObj* GetCharacter() const { return m_pChar; }

protected:
    void Keep(CCharObj* character, const std::array<CTexQuad*, N>& quads, const std::array<const int*, N>& lists)
    {
        m_pChar = character;
        this->KeepSets(quads, lists);
    }

    CCharObj* m_pChar = nullptr;
};

// A function of two points, worked out again only when one of them moves.
class PointPairMemo {
public:
    template <class F>
    int Get(int x1, int y1, int x2, int y2, F&& f)
    {
        if (!m_bValid || x1 != m_anKey[0] || y1 != m_anKey[1] || x2 != m_anKey[2] || y2 != m_anKey[3]) {
            m_nValue = f(x1, y1, x2, y2);
            m_anKey[0] = x1;
            m_anKey[1] = y1;
            m_anKey[2] = x2;
            m_anKey[3] = y2;
            m_bValid = 1;
        }
        return m_nValue;
    }

private:
    int32_t m_anKey[4] = {};
    int32_t m_nValue = 0;
    int32_t m_bValid = 0;
};

// The last index of a list drawn through its quad: none without a quad.
inline int LastIndexOf(const CTexQuad* quad, const int* list) { return quad ? CountFrames(list) - 1 : -1; }

// The elements of one class-skill pool.
constexpr size_t kSkillPoolSize = 100;
template <class T>
using SkillPool = std::array<T, kSkillPoolSize>;

// Steps the running elements of a pool. Each class's file instantiates it beside its
// Process, so that the step is inlined into the loop over 100 elements.
template <class T>
void StepPool(SkillPool<T>& pool, const EffectFrame& pass)
{
    for (T& e : pool)
        if (e.IsActive())
            e.Process(pass);
}
#define DECLARE_STEP_POOL(T) extern template void StepPool<T>(SkillPool<T>&, const EffectFrame&)
#define DEFINE_STEP_POOL(T) template void StepPool<T>(SkillPool<T>&, const EffectFrame&)
