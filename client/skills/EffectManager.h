// The owner of all effect pools and effect sprite sets, as the rest of the client
// calls it. The effects are not built yet; until they are, the operations are seams.
#pragma once

class CObjLayer;
class CCharObj;
class CEffect;
struct CDrawTarget;

class CEffectManager {
public:
    // Loads the effect sprite sets, builds the pools and registers with the object layer.
    explicit CEffectManager(CObjLayer* objLayer);
    virtual ~CEffectManager();

    // Per-frame step of all effects, inside the Direct3D scene.
    void UpdateEffects();
    // Text balloons in depth order, then damage numbers and trails.
    void DrawEffects(CDrawTarget* target);
    // The active burrow effects (ground holes).
    void DrawBurrowEffects(CDrawTarget* target);
    void LoadBurrowHole();
    void LoadEffectSprites();
    void ClearTextEffects();
    void ClearSkillEffects();
    // A floating damage number (amount 0 shows "miss"); null when all are busy.
    CEffect* StartDamageEffect(int x, int y, int amount, int kind, CCharObj* character);
    // A chat line in a balloon over the speaker, in the style of its colour code (100-103).
    void ShowBalloon(CCharObj* character, const char* text, int style);

    CObjLayer* GetObjLayer() const { return m_pObjLayer; }

private:
    CObjLayer* m_pObjLayer;
};
