// Game objects: the common base of everything standing on the map, and the
// character (players, NPCs and monsters alike) with its record and its action
// machine. The pooled characters live in the object layer's pools.
#pragma once

#include "client/world/CharData.h"
#include "platform/Afx.h"
#include "platform/Windows.h"

#include <cstdint>
#include <memory>

class CObjLayer;
class CCharDef;
class CActionSlots;
class CEffect;
class CSpriteFrame;
class CAniSprite;
class CTextBalloon;

// Kind byte of a game object.
enum : BYTE {
    kObjKindPoolChar = 0,
    kObjKindPoolChar2 = 1,
    kObjKindChar = 2,
    kObjKindMark = 3,
    kObjKindMapObj = 4,
    kObjKindPlain = 7,
};

constexpr int kObjNameSize = 32;
// Object IDs from here up are NPCs and monsters; below are players.
constexpr int kFirstNpcId = 4000;
// The group's member list: one word that stays 0, then six member IDs.
constexpr int kMemberListSize = 14;
// Characters and numbered marks further than this many cells from the own
// character on either axis leave the map (online, outside battles).
constexpr int kKeepDistance = 13;
// Standing images are shown this many frames each.
constexpr int kStandImageFrames = 6;
// The action table of a character set: animation a in direction d at 8a + d.
constexpr int kActionStand = 8;
constexpr int kActionDie = 40;

// Action states of a character.
enum : int32_t {
    kCharStand = 0,
    kCharWalk = 1,
    kCharAttack = 2,
    kCharAct = 3,
    kCharGetItem = 4,
    kCharDamaged = 5,
    kCharDie = 6,
    kCharAbility = 7,
    kCharRun = 8,
    kCharLieDead = 9,
};

// Animations of a character (index into the action table, plus the direction).
enum : int32_t {
    kAniStand = 0,
    kAniWalk = 1,
    kAniAttack = 2,
    kAniAct = 3,
    kAniGetItem = 4,
    kAniDamaged = 5,
    kAniDie = 6,
    kAniAbility = 7,
    kAniRun = 8,
};

// The sounds of a class code: attack, hit and death ("" for none).
struct CharSounds {
    const char* attack;
    const char* hit;
    const char* death;
};
const CharSounds& GetCharSounds(int classCode);

// Frames per image of an animation: a delay of 0 counts as 1.
inline int FrameDelayOf(int delay) { return delay > 0 ? delay : 1; }

class CObj : public CObject {
public:
    CObj();
    ~CObj() override = default;

    // Clears the grid marks and the active and living flags.
    virtual void Remove();
    virtual void Tick() {}
    virtual void MarkGrid(int /*flag*/) {}

    // Takes a pool slot: active and living, named, on a cell, owned by the layer.
    void Activate(CObjLayer* layer, const char* name, int x, int y);
    // Stands on a cell: the pixel position is the centre of its diamond.
    void SetCell(int x, int y);

    int IsActive() const { return m_bActive; }
    int IsLiving() const { return m_bLiving; }
    BYTE GetKind() const { return m_byKind; }
    bool IsCharacter() const { return m_byKind <= kObjKindChar; }
    int GetCellX() const { return m_nCellX; }
    int GetCellY() const { return m_nCellY; }
    // World pixel of the foot point: the centre of the cell's diamond while standing.
    int GetPixelX() const { return m_nPixelX; }
    int GetPixelY() const { return m_nPixelY; }
    const char* GetName() const { return m_szName; }
    CObjLayer* GetLayer() const { return m_pLayer; }

    char m_szName[kObjNameSize] = {};
    int32_t m_nCellX = 0;
    int32_t m_nCellY = 0;
    int32_t m_nPixelX = 0;
    int32_t m_nPixelY = 0;
    // Characters: the animation's index in the sprite set, -1 when the set lacks it.
    int32_t m_nAniIndex = 0;
    int32_t m_bActive = 0;
    int32_t m_bLiving = 0;
    BYTE m_byKind = kObjKindPlain;
    // 0 when the last name label showed a player's name, 1 a monster's.
    int32_t m_nLabelKind = 0;
    CObjLayer* m_pLayer = nullptr;
};

class CCharObj : public CObj {
public:
    CCharObj();
    ~CCharObj() override = default;

    // mode 0 standing, 1 lying dead. The cell must lie on the 512 x 512 grid and the
    // definition must be set: the layer's spawn functions refuse anything else.
    void Spawn(CObjLayer* layer, int objId, int x, int y, CCharDef* def, const CCharRecord* record, int mode);
    void Remove() override;
    void Tick() override;
    void MarkGrid(int flag) override;

    // Queues one picture of the character at a world point; always 0.
    int PushDraw(int worldX, int worldY, int sortKey, CSpriteFrame* frame, int unused, int extra);
    // Puts the character on a cell at once; ability 45 keeps the facing.
    void PlaceAt(int x, int y, int ability);
    void SetIdle();
    void RestartStand();
    void SetLight(int on);
    void ToggleLight() { SetLight(!m_bLight); }
    void SetHomeCell(int x, int y)
    {
        m_nHomeX = x;
        m_nHomeY = y;
    }
    void DetachEffect();
    // The Bresenham walk between two cells (both excluded) on the layer's object grid:
    // 0 with the last free cell when one is occupied (off the grid counts), else 1
    // with the cell before the target.
    int FindLineBlock(int x1, int y1, int x2, int y2, int* outX, int* outY) const;
    // The ability state's reset hook: it keeps nothing to reset, so it changes nothing.
    void ResetAbilityState() {}
    // Clears state bits 2-4.
    void ClearEffectBits() { m_nStateBits &= ~kBitsEffect; }
    // Two answers of the ability state that no ability gives another value.
    int GetAbilityStateValue() const { return 0; }
    int GetAbilityStateLimit() const { return -1; }
    // Counts the set bits 0 and 1 up each tick and clears each at its limit.
    void UpdateStateTimers();

    // ---- Orders (nothing happens to a character that is not living; force replaces
    // even an order that may not be interrupted). Each takes effect at the next cell or
    // animation boundary.
    void StartWalk(int x, int y, int force);
    // Ignored for the own character while its action block is set.
    void StartRun(int x, int y, int force);
    void StartAttack(CCharObj* target, int force);
    // Nothing starts it; the jail flag is never set.
    void StartAct(CCharObj* target, int force);
    // The jail flag of the own character; nothing in the client sets it.
    bool IsImprisoned() const { return m_bImprisoned != 0; }
    void SetImprisoned(int on) { m_bImprisoned = on; }
    void StartGetItem(int x, int y, int force);
    // Hits before the order is taken up add up. The two middle values are not read.
    void StartDamaged(CCharObj* attacker, int unused1, int unused2, int damage, int unused3 = 0);
    // Returns the carried item to its source first, whoever dies.
    void StartDie(CCharObj* killer);
    // The ability order (state 7): the abilities fill these three.
    void StartAbility(int ability, CCharObj* target, int x, int y, int force);
    void CastPendingAbility();
    // 1 when the ability's animation has ended.
    int AnimateAbility();
    // The dash's landing cell: 1 with the cell before the target when the way is free,
    // 0 with the last free cell when a character or the terrain blocks it.
    int CheckSkillLine(int fromX, int fromY, int toX, int toY, int* outX, int* outY) const;
    // The landing cell two cells beyond the target on the same line (one when the farther
    // is off the map or taken): 1; 0 with the last free cell when the way is blocked, or
    // with the cell before the target when neither beyond cell is free.
    int CheckSkillLineBeyond(int fromX, int fromY, int toX, int toY, int* outX, int* outY) const;
    // -1 when a range is given and the distance reaches it; -2 when a free line is
    // needed and FindLineBlock finds the way blocked (out: its last free cell); else 0.
    int CheckSkillRange(int fromX, int fromY, int toX, int toY, int range, int needLine, int* outX,
                        int* outY) const;
    int GetPendingAbility() const { return m_nPendingAbility; }
    CCharObj* GetCastTarget() const { return m_pCastTarget; }
    // True while the character walks or runs between cells.
    bool IsStepUnderway() const { return m_bStepDone == 0; }

    // ---- Path stepping (one cell towards the target at each boundary).
    // 1 moved to a new cell, 0 stopped (arrived, margin, arena, refused), 2 blocked on both sides.
    int StepMove();
    // The next cell of the straight line from the line start to the target; the direction.
    int NextLineCell(int* outX, int* outY, int* errX, int* errY) const;
    // From cell (x, y) facing dir, one step along the marked obstacle; the new direction,
    // or -1 when no neighbour fits.
    int FollowClockwise(int x, int y, int dir, int* newX, int* newY, int* contactX, int* contactY) const;
    int FollowCounterClockwise(int x, int y, int dir, int* newX, int* newY, int* contactX, int* contactY) const;
    // 1 when no cell of the line to the target is marked as this character's obstacle.
    int HasClearView(int x, int y, int tx, int ty) const;
    // Marks the group of occupied cells joined to cell index y * 512 + x.
    void MarkObstacle(int cell);
    // The 26 x 26 search box around the centre: border -1, inside 0.
    void PrepareSearchBox(int cx, int cy);
    // Within 16 cells of the battle centre on both axes.
    int IsInArena(int x, int y) const;
    // Walk speed: record byte 109 (0-12); running goes 4 faster, at most 12.
    int GetWalkSpeed() const;
    int GetRunSpeed() const;

    bool HasWarriorEffectFlag() const { return (m_nStateBits & kBitWarriorEffect) != 0; }
    void SetWarriorEffectFlag(int on);
    void SetActionBlock(int on);
    bool HasHpBarHidden() const { return (m_nStateBits & kBitHpBarHidden) != 0; }
    void SetHpBarHidden(int on);

    bool IsNpcId() const { return m_nObjId >= kFirstNpcId; }
    // The distance of the two points is below the light radius.
    bool IsWithinLight(int x0, int y0, int x1, int y1) const;
    // The character's latest text balloon (it may since have ended).
    CTextBalloon* GetBalloon() const { return m_pBalloon; }
    void SetBalloon(CTextBalloon* balloon) { m_pBalloon = balloon; }
    int GetObjId() const { return m_nObjId; }
    CCharRecord* GetRecord() { return &m_Record; }
    const CCharRecord* GetRecord() const { return &m_Record; }
    BYTE* GetExtraBlock() { return m_abyBlock; }
    BYTE* GetGroupTable() { return m_abyGroup; }
    // The own character's copy of the layer's member list (command 63).
    BYTE* GetMemberList() { return m_abyMemberList; }
    CCharDef* GetDefinition() const { return m_pDef; }
    // The definition's sprite set, or null.
    CAniSprite* GetSpriteSet() const;
    CActionSlots* GetActionSlots() const { return m_pSlots; }
    int GetClassCode() const;
    int GetLevel() const;
    int GetHp() const;
    int GetEsp() const;
    int GetState() const { return m_nState; }
    int GetAnimation() const { return m_nAnimation; }
    CCharObj* GetOrderTarget() const { return m_pOrderTarget; }
    CCharObj* GetActionTarget() const { return m_pActionTarget; }
    int GetDirection() const { return m_nDirection; }
    void SetHoldPosition(int hold) { m_bHoldPosition = hold; }
    int IsHoldPosition() const { return m_bHoldPosition; }
    bool IsBurrowed() const { return (m_nStateBits & kBitBurrowed) != 0; }
    void SetBurrowed(int on);
    bool HasActionBlock() const { return (m_nStateBits & kBitActionBlock) != 0; }

    enum : int32_t {
        kBitActionBlock = 1,
        kBitHpBarHidden = 2,
        kBitsEffect = 4 | 8 | 16,
        kBitBurrowed = 32,
        kBitWarriorEffect = 64
    };

    int32_t m_nObjId = 0;
    int32_t m_nSpawnX = 0;
    int32_t m_nSpawnY = 0;
    CCharRecord m_Record{};
    BYTE m_abyBlock[kCharExtraBlockSize] = {};
    CEffect* m_pAttachedEffect = nullptr;
    CTextBalloon* m_pBalloon = nullptr;
    BYTE m_byNameRequested = 1;
    int32_t m_nDeathProgress = 0;
    float m_fStamina = 0.0f;
    int32_t m_bRunning = 0;
    int32_t m_bRunSwitch = 0;
    int32_t m_nDirection = 0;
    // Action machine.
    int32_t m_nState = kCharStand;
    int32_t m_bInterruptible = 1;
    int32_t m_bNewOrder = 0;
    int32_t m_nOrderX = 0;
    int32_t m_nOrderY = 0;
    int32_t m_nOrderDamage = 0;
    CCharObj* m_pOrderTarget = nullptr;
    int32_t m_nAnimation = kAniStand;
    int32_t m_bStepDone = 1;
    int32_t m_nPendingAbility = 0;
    // The cast record, filled when an ability is cast.
    int32_t m_nCastOriginX = 0;
    int32_t m_nCastOriginY = 0;
    int32_t m_nCastTargetX = 0;
    int32_t m_nCastTargetY = 0;
    CCharObj* m_pCastTarget = nullptr;
    int32_t m_nWorkValue = 0;
    int32_t m_nFrameCounter = 0;
    int32_t m_nImageCounter = 0;
    CCharObj* m_pActionTarget = nullptr;
    int32_t m_nDamageAmount = 0;
    // Path stepping.
    int32_t m_nPrevX = 0;
    int32_t m_nPrevY = 0;
    int32_t m_nLineStartX = 0;
    int32_t m_nLineStartY = 0;
    int32_t m_nTargetX = 0;
    int32_t m_nTargetY = 0;
    int32_t m_nContactX = 0;
    int32_t m_nContactY = 0;
    int32_t m_nLineErrX = 0;
    int32_t m_nLineErrY = 0;
    int32_t m_nFollowMode = 0;
    int32_t m_nImageCount = 0;
    int32_t m_bLight = 0;
    BYTE m_abyGroup[134] = {};
    BYTE m_abyMemberList[kMemberListSize] = {};
    CCharDef* m_pDef = nullptr;
    int32_t m_bBattleLeash = 0;
    int32_t m_nHomeX = 0;
    int32_t m_nHomeY = 0;
    int32_t m_bHoldPosition = 0;
    int32_t m_nRefreshStart = 0;
    int32_t m_nStateBits = 0;
    int32_t m_bImprisoned = 0;
    int32_t m_anStateBitCounters[2] = {};

protected:
    CActionSlots* m_pSlots = nullptr;

private:
    // Plays one frame of the current animation; 1 when it is done.
    int PlayStand();
    int PlayLastDeathImage();
    int PlayAnimation();
    int PlayWalk(int running);
    int PlayAttack();
    int PlayAct();
    int PlayGetItem();
    int PlayDamaged();
    int PlayDie();
    // The state handlers.
    void HandleStand();
    void HandleMove(int running);
    void HandleAttack(int act);
    void HandleGetItem();
    void HandleDamaged();
    void HandleDie();
    void HandleAbility();
    // The order's own animation from its first frame; it may not be interrupted.
    void BeginAnimation(int animation);
    // Image count of the current animation (0 when missing: the step ends) and its delay.
    int OnceImages(int* d);
    // Shows the image of the frame counter and advances; 1 when the last frame was shown.
    int ShowAndAdvance(int images, int d);
    // Starts walking or running towards the order cell (only at a boundary).
    void StartMoving(int running);
    // Steps along the path and sets the walk or run animation; false when it stopped.
    bool StepOrFinish(int running);
    void Finish();
    // Common shape of StartWalk and StartRun.
    void OrderMove(int state, int x, int y, int force);
    // 0 far, 1 in reach, 2 gone.
    int ReachTest(int reach) const;
    int AttackReach(int act) const;
    // Looks the animation of that action base up in the facing; -1 when the set lacks it.
    int LookUpAction(int base);
    // A burrowed character comes up (the own one reports it); the warrior flag clears.
    void ComeUp();
    // The path step itself (straight line or following an obstacle).
    int PathStep();
    void StopPath();
    void LeaveObstacle();
    bool OnOuterRing(int x, int y) const;
    bool LeashRefuses(int x, int y) const;
    // Queues step `step` of animation `aniIndex` at the pixel position.
    void ShowStep(int aniIndex, int step);
};

// Pooled characters own their action slots for the whole life of the pool.
class CPoolChar : public CCharObj {
public:
    CPoolChar();
    ~CPoolChar() override;

private:
    std::unique_ptr<CActionSlots> m_pOwnedSlots;
};

class CPoolChar2 : public CCharObj {
public:
    CPoolChar2();
    ~CPoolChar2() override;

private:
    std::unique_ptr<CActionSlots> m_pOwnedSlots;
};
