// The action modes of a pooled character: ids per mode and the mode chosen.
// Nothing fills the ids yet, so the modes that need one stay refused.
#pragma once

#include <cstdint>

class CCharObj;

class CActionSlots {
public:
    explicit CActionSlots(CCharObj* owner);
    ~CActionSlots() = default;

    // 1 when mode n is taken, 0 when refused (the mode is then unchanged).
    int SelectMode(uint32_t mode);
    // 1 for the class codes 1-3, 2 for 4 and 5, else 0.
    int GetClassCategory() const;

    int32_t GetMode() const { return m_nMode; }
    CCharObj* GetOwner() const { return m_pOwner; }

    // First group: ids as constructed (0); second group: -1 means "no id".
    int32_t m_anFirst[3][3];
    int32_t m_anSecond[3][3];

private:
    int32_t m_nMode = 0;
    CCharObj* m_pOwner;
};
