/*
 * Default writes of the burrow flag, burrow timer and warrior mark straight into the object layer
 * or character, each skipped when that object is null.
 */
#include "client/skills/EffectWorld.h"

#include "client/world/CharObj.h"
#include "client/world/ObjLayer.h"
#include "platform/Windows.h"

void CEffectWorld::SetUnderground(CObjLayer* layer, int on)
{
    if (layer)
        layer->m_bBurrowRings = on ? 1 : 0;
}

void CEffectWorld::StartBurrowTimer(CObjLayer* layer)
{
    if (!layer)
        return;
    // 0 means "not running": a start in second 0 is stored as 1.
    const int seconds = static_cast<int>(timeGetTime() / 1000u);
    layer->m_nBurrowDrainStamp = seconds > 0 ? seconds : 1;
}

void CEffectWorld::SetWarriorEffectFlag(CCharObj* character, int on)
{
    if (!character)
        return;
    // Only this one bit changes; the character's other state bits are kept.
    if (on)
        character->m_nStateBits |= CCharObj::kBitWarriorEffect;
    else
        character->m_nStateBits &= ~CCharObj::kBitWarriorEffect;
}
