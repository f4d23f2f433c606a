#include "client/skills/EffectManager.h"

#include "client/world/ObjLayer.h"

CEffectManager::CEffectManager(CObjLayer* objLayer) : m_pObjLayer(objLayer)
{
    // The object layer's overlay reaches the effects through it.
    if (m_pObjLayer)
        m_pObjLayer->SetEffectManager(this);
}

CEffectManager::~CEffectManager()
{
    if (m_pObjLayer && m_pObjLayer->GetEffectManager() == this)
        m_pObjLayer->SetEffectManager(nullptr);
}

void CEffectManager::UpdateEffects() {}

void CEffectManager::DrawEffects(CDrawTarget* target) {}

void CEffectManager::DrawBurrowEffects(CDrawTarget* target) {}

void CEffectManager::LoadBurrowHole() {}

void CEffectManager::LoadEffectSprites() {}

void CEffectManager::ClearTextEffects() {}

void CEffectManager::ClearSkillEffects() {}

CEffect* CEffectManager::StartDamageEffect(int x, int y, int amount, int kind, CCharObj* character) { return nullptr; }

void CEffectManager::ShowBalloon(CCharObj*, const char*, int) {}
