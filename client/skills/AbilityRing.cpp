/*
 * Keeps recent ability numbers in a ring and refuses one that repeats an entry or shares its
 * group. Equal read and write indexes mean empty, so one of the six places stays free and five
 * entries are held at most.
 */
#include "client/skills/AbilityRing.h"

#include "client/skills/EffectManager.h"

namespace {
// The exclusive group of an ability (0: none).
int GroupOf(int ability)
{
    switch (ability) {
    case 11:
    case 14:
    case 15: return 1;
    case 29:
    case 34: return 2;
    case 30:
    case 35: return 3;
    default: return 0;
    }
}
}  // namespace

int CAbilityRing::CanAdd(int ability) const
{
    const int group = GroupOf(ability);
    for (int32_t entry : m_anEntries) {
        if (entry == ability)
            return 0;
        if (group != 0 && GroupOf(entry) == group)
            return 0;
    }
    return 1;
}

int CAbilityRing::Add(int ability, CEffectManager* manager)
{
    if (!CanAdd(ability))
        return 0;
    // With read 0 and write 5, (5 + 1) % 6 is 0: full, so the oldest goes before the new one is
    // written.
    if ((m_nWrite + 1) % kSize == m_nRead) {
        const int oldest = PopOldest();
        if (manager)
            manager->RemoveAbilityEffect(oldest);
    }
    if (manager)
        manager->AddAbilityEffect(ability);
    m_anEntries[m_nWrite] = ability;
    m_nWrite = (m_nWrite + 1) % kSize;
    return ability;
}

// Makes no test for an empty ring; Add calls it just when the ring is full.
int CAbilityRing::PopOldest()
{
    const int entry = m_anEntries[m_nRead];
    m_nRead = (m_nRead + 1) % kSize;
    return entry;
}
