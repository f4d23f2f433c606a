/*
 * Keeps the chosen action mode of one character, refusing modes whose required id is still unset,
 * and sorts the owner's class code into a category.
 */
#include "client/world/ActionSlots.h"

#include "client/world/CharObj.h"

namespace {
constexpr int32_t kNoId = -1;
}

CActionSlots::CActionSlots(CCharObj* owner) : m_pOwner(owner)
{
    for (auto& triple : m_anSecond)
        for (auto& id : triple)
            id = kNoId;
    for (auto& triple : m_anFirst)
        for (auto& id : triple)
            id = 0;
}

int CActionSlots::SelectMode(uint32_t mode)
{
    const int32_t* needed = nullptr;
    switch (mode) {
    case 0:
    case 7:
        return 0;
    case 1:
    case 2:
    case 3:
        // Mode 2, for example, looks at m_anSecond[0][1] and is refused while that holds -1. Modes
        // 4 and 5 leave the pointer null and need no id.
        needed = &m_anSecond[0][mode - 1];
        break;
    case 6:
        needed = &m_anSecond[2][0];
        break;
    default:
        break;
    }
    if (needed && *needed == kNoId)
        return 0;
    m_nMode = static_cast<int32_t>(mode);
    return 1;
}

int CActionSlots::GetClassCategory() const
{
    if (!m_pOwner)
        return 0;
    switch (m_pOwner->GetClassCode()) {
    case 1:
    case 2:
    case 3:
        return 1;
    case 4:
    case 5:
        return 2;
    default:
        return 0;
    }
}
