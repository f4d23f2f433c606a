// The owner of every effect the world shows: the effect sprite sets, one fixed
// pool per class-skill effect, the damage numbers, trails and speech balloons.
// The object layer reaches it for its two draw passes, the game screen for the
// per-frame update inside the 3-D overlay.
#pragma once

#include "client/skills/EffectWorld.h"
#include "client/skills/EsperEffect.h"
#include "client/skills/PointEffect.h"
#include "client/skills/PriestEffect.h"
#include "client/skills/TextEffects.h"
#include "client/skills/WarriorEffect.h"

#include <array>
#include <memory>

class CObjLayer;
class CBgLayer;
class CCharObj;
class CEffect;
class CEffectData;
class CE2fSprite;
class CSpriteFrame;
class CTexQuad;
struct CDrawTarget;

class CEffectManager {
public:
    static constexpr int kSlotCount = 30;
    // The one ".e2f" slot: the burrow hole.
    static constexpr int kBurrowHoleSlot = 24;
    static constexpr int kMouseImageSlot = 27;
    static constexpr int kMouseImage2Slot = 28;
    static constexpr int kNightSlot = 29;
    static constexpr int kPoolSize = int(kSkillPoolSize);
    static constexpr int kTrailCount = 12;
    static constexpr int kDamageCount = 12;
    static constexpr int kBalloonCount = 1024;

    template <class T>
    using Pool = SkillPool<T>;
    // The 24 class-skill pools in member order (the order of ClearSkillEffects).
    struct Pools {
        Pool<CElectHand> electHand;
        Pool<CGumgang> gumgang;
        Pool<CBurrowMain> burrowMain;
        Pool<CBurrow> burrow;
        Pool<CBurrowMain2> burrowMain2;
        Pool<CWarriorEffect1> warrior1;
        Pool<CWarriorEffect2> warrior2;
        Pool<CPriestEffect1> priest1;
        Pool<CPriestEffect2> priest2;
        Pool<CEsperEffect1> esper1;
        Pool<CPriestEffect3> priest3;
        Pool<CEsperEffect2> esper2;
        Pool<CPriestEffect4> priest4;
        Pool<CPriestEffect5> priest5;
        Pool<CPriestEffect6> priest6;
        Pool<CEsperEffect3> esper3;
        Pool<CEsperEffect4> esper4;
        Pool<CEsperEffect5> esper5;
        Pool<CPriestEffect7> priest7;
        Pool<CPriestEffect8> priest8;
        Pool<CEsperEffect7> esper7;
        Pool<CEsperEffect6> esper6;
        Pool<CEsperEffect8> esper8;
        Pool<CWarriorEffect3> warrior3;
    };

    // Builds the empty sprite slots and all pools and registers with the object layer.
    explicit CEffectManager(CObjLayer* objLayer);
    virtual ~CEffectManager();
    CEffectManager(const CEffectManager&) = delete;
    CEffectManager& operator=(const CEffectManager&) = delete;

    // Per-frame step of the skill effects, the battle darkening and the cursor,
    // inside the Direct3D scene; nothing before the object layer has drawn the world.
    void UpdateEffects();
    // Text balloons in depth order, then damage numbers and trails.
    void DrawEffects(CDrawTarget* target);
    // The active burrow effects (ground holes).
    void DrawBurrowEffects(CDrawTarget* target);
    void LoadBurrowHole();
    // Every ".eff" set of the slot table; a member that is missing or damaged is
    // reported and leaves its set empty (its effects draw nothing).
    void LoadEffectSprites();
    void ClearTextEffects();
    // Every skill effect ends; the failed-use record is reset with them.
    void ClearSkillEffects();
    // A floating damage number (amount 0 shows "miss"); null when all are busy.
    CEffect* StartDamageEffect(int x, int y, int amount, int kind, CCharObj* character);
    // A chat line in a balloon over the speaker, in the style of its colour code (100-103):
    // the balloon taken from the pool, or null when the speaker's running balloon was
    // restarted or the pool is full.
    CTextBalloon* ShowBalloon(CCharObj* character, const char* text, int style);
    // Fills the balloon draw order (greater depth first, ties in pool order); the active count.
    int SortBalloons();
    CTrailEffect* StartTrail(int fromX, int fromY, int toX, int toY, CSpriteFrame* frame);

    // The skill starters: 1 when an element was started, 0 when the pool is full.
    int StartElectHand(CCharObj* caster, CCharObj* target);
    int StartGumgang(CCharObj* caster);
    int StartBurrowMain(int x, int y, CCharObj* caster);
    int StartBurrow(int x, int y, CCharObj* caster);
    int StartBurrowMain2(int x, int y, int valueA, int valueB);
    int StartWarriorEffect1(CCharObj* caster, CCharObj* target);
    int StartWarriorEffect3(CCharObj* caster);
    int StartPriestEffect1(CCharObj* caster, CCharObj* target);
    int StartPriestEffect2(CCharObj* caster, CCharObj* target);
    int StartPriestEffect3(CCharObj* caster);
    int StartPriestEffect4(CCharObj* target);
    int StartPriestEffect5(CCharObj* target);
    int StartPriestEffect6(CCharObj* target);
    int StartPriestEffect7(CCharObj* caster);
    int StartPriestEffect8(CCharObj* caster);
    int StartEsperEffect1(CCharObj* caster, CCharObj* target);
    int StartEsperEffect2(CCharObj* caster, CCharObj* target);
    int StartEsperEffect3(CCharObj* target);
    int StartEsperEffect4(CCharObj* caster, CCharObj* target);
    int StartEsperEffect5(CCharObj* caster);
    int StartEsperEffect6(CCharObj* caster, CCharObj* target);
    int StartEsperEffect7(CCharObj* caster, CCharObj* target);
    int StartEsperEffect8(CCharObj* caster, CCharObj* target);

    // Hooks of the ability ring; both do nothing.
    void AddAbilityEffect(int) {}
    void RemoveAbilityEffect(int) {}

    CObjLayer* GetObjLayer() const { return m_pObjLayer; }
    CBgLayer* GetBgLayer() const;
    // World pixels to screen pixels through the background layer (unchanged without one).
    void WorldToScreen(int wx, int wy, int* sx, int* sy) const;
    CEffectWorld* GetWorld() const { return m_pWorld; }
    // The clock, the view origin and whether the failed-use record names anyone, now.
    EffectFrame ReadFrame() const;
    // Null puts the manager's own record back.
    void SetWorld(CEffectWorld* world) { m_pWorld = world ? world : &m_OwnWorld; }

    // Sprite slots: the set (null for the burrow-hole slot), its first quad (null when
    // nothing was loaded) and its frame list of 30 handles.
    CEffectData* GetSlotSet(int slot) const;
    CTexQuad* GetSlotQuad(int slot) const;
    const int* GetSlotFrames(int slot) const;
    CE2fSprite* GetBurrowHole() const { return m_pBurrowHole.get(); }
    // The pointer quads the cursor drawing switches through (frames 0-20; kinds 1-4).
    CTexQuad* GetMouseQuad() const { return GetSlotQuad(kMouseImageSlot); }
    const int* GetMouseFrames() const { return GetSlotFrames(kMouseImageSlot); }
    CTexQuad* GetCursorKindQuad() const { return GetSlotQuad(kMouseImage2Slot); }
    const int* GetCursorKindFrames() const { return GetSlotFrames(kMouseImage2Slot); }

    Pools& GetPools() { return *m_pPools; }
    CTextBalloon& GetBalloon(int i) { return m_aBalloons[size_t(i) % kBalloonCount]; }
    CDamageEffect& GetDamageEffect(int i) { return m_aDamage[size_t(i) % kDamageCount]; }
    CTrailEffect& GetTrail(int i) { return m_aTrails[size_t(i) % kTrailCount]; }
    const int* GetBalloonOrder() const { return m_anBalloonOrder.data(); }

private:
    CObjLayer* m_pObjLayer;
    CEffectWorld m_OwnWorld;
    CEffectWorld* m_pWorld = &m_OwnWorld;
    std::array<int, kBalloonCount> m_anBalloonOrder{};
    std::array<int, kBalloonCount> m_anSortScratch{};
    std::array<std::unique_ptr<CEffectData>, kSlotCount> m_apSets;
    std::array<std::array<int, kFrameListSize>, kSlotCount> m_aanFrames{};
    std::unique_ptr<CE2fSprite> m_pBurrowHole;
    std::unique_ptr<Pools> m_pPools;
    std::array<CTrailEffect, kTrailCount> m_aTrails;
    std::array<CDamageEffect, kDamageCount> m_aDamage;
    std::array<CTextBalloon, kBalloonCount> m_aBalloons;
};
