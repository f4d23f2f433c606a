// What the effects change in the world beyond the character's own operations:
// the failed-use record of a refused ability, the under-ground flag and burrow
// timer of the own character, the warrior-effect mark. The default keeps the
// record itself and writes the object layer's burrow words; a world that keeps
// the record elsewhere installs its own with CEffectManager::SetWorld.
#pragma once

class CCharObj;
class CObjLayer;

class CEffectWorld {
public:
    virtual ~CEffectWorld() = default;

    // The record names this object id and ability.
    virtual bool IsFailedUse(int objId, int ability) const
    {
        return m_nFailedId == objId && m_nFailedAbility == ability && (objId != 0 || ability != 0);
    }
    virtual void SetFailedUse(int objId, int ability)
    {
        m_nFailedId = objId;
        m_nFailedAbility = ability;
    }
    virtual void ResetFailedUse() { SetFailedUse(0, 0); }
    // False when IsFailedUse holds for no one; a world that keeps the record
    // elsewhere overrides it together with IsFailedUse.
    virtual bool HoldsFailedUse() const { return m_nFailedId != 0 || m_nFailedAbility != 0; }
    int GetFailedId() const { return m_nFailedId; }
    int GetFailedAbility() const { return m_nFailedAbility; }

    // The own character has gone under ground (or come back up).
    virtual void SetUnderground(CObjLayer* layer, int on);
    // The burrow timer starts now (whole seconds of the clock, never 0).
    virtual void StartBurrowTimer(CObjLayer* layer);
    virtual void SetWarriorEffectFlag(CCharObj* character, int on);

private:
    int m_nFailedId = 0;
    int m_nFailedAbility = 0;
};
