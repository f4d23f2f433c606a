// The base of the effects that carry a display name and a virtual interface:
// damage numbers, trails, balloons, the lightning and the spell effects.
#pragma once

#include <cstdint>

class CEffectManager;

class CEffect {
public:
    static constexpr int kNameSize = 32;

    CEffect() = default;
    virtual ~CEffect() = default;
    CEffect(const CEffect&) = delete;
    CEffect& operator=(const CEffect&) = delete;

    // The spell effects that keep more state override it.
    virtual int Reset() { return 0; }
    virtual void Unused(int) {}
    virtual void GetPos(int* x, int* y) const
    {
        if (x)
            *x = m_nX;
        if (y)
            *y = m_nY;
    }
    virtual void SetPair(int a, int b)
    {
        m_nPairA = a;
        m_nPairB = b;
    }

    uint8_t IsActive() const { return m_byActive; }
    void Deactivate() { m_byActive = 0; }
    // Clears the name and copies at most 31 bytes of the text into it.
    void SetEffectName(const char* name);
    const char* GetEffectName() const { return m_szName; }
    CEffectManager* GetOwner() const { return m_pOwner; }
    int GetStep() const { return m_nStep; }

protected:
    uint8_t m_byActive = 0;
    CEffectManager* m_pOwner = nullptr;
    int32_t m_nX = 0;
    int32_t m_nY = 0;
    int32_t m_nPairA = 0;
    int32_t m_nPairB = 0;
    int32_t m_nStep = 0;
    int32_t m_nSubStep = 0;
    char m_szName[kNameSize] = {};
};
