// The object layer: everything standing on the map (characters, battle marks and
// map objects) in fixed pools, the 512 x 512 grids of what stands on each cell,
// the definition tables, the frame's render list, and the handlers of the
// server's world messages with the senders of the world requests.
#pragma once

#include "platform/Windows.h"
#include "client/gfx/Layer.h"
#include "client/skills/AbilityRing.h"
#include "client/world/BgLayer.h"
#include "client/world/CarriedItem.h"
#include "client/world/CharObj.h"
#include "client/world/MapObj.h"
#include "client/world/MapTransition.h"

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>

class CGameScreen;
class CBgLayer;
class CEffectManager;
class CGameUI;
class CResFile;
class CSpriteStream;
class CSpriteFrame;
class CAniSprite;
class CBuildingSprite;
class CShadowSprite;
class CCharDef;
class CBuildingDef;
class CItemDef;
class CSkillDef;
class CObjDefTables;

// Group table: the leader's ID, then six 22-byte entries (entry 0 the own character).
constexpr int kGroupBlockSize = 134;
constexpr int kGroupEntrySize = 22;
constexpr int kGroupEntries = 6;

constexpr int kCharPoolSize = 1024;
constexpr int kMarkPoolSize = 1024;
constexpr int kMapObjPoolSize = 4096;
// Words of a row of the occupancy bits.
constexpr int kOccupancyWords = kMapCells / 64;
// Render list: at most kDrawListSize - 1 entries a frame.
constexpr int kDrawListSize = 512;

// Draw modes of a render entry.
enum : BYTE {
    kDrawShadowKey = 0,    // key colour darkens what lies below
    kDrawTranslucent = 2,  // see-through building
    kDrawWithShadow = 6,   // shadow at 50 %, then the picture
    kDrawSinking = 8,      // burrowed character
    kDrawPlain = 9,
};

// One picture of the frame. The picture's top-left corner is
// (x - hot spot x, y - height - hot spot y).
struct CDrawItem {
    int16_t nFirstX, nFirstY, nFirstHeight;  // as the caller gave them; nothing reads them
    int16_t nX, nY, nHeight;
    CSpriteFrame* pFrame;
    BYTE byMode;
    int32_t nValue;
    CObj* pObj;
    // The frame's shadow set and shadow frame as they were when the entry was made.
    int32_t nShadowSet;
    int32_t nShadowFrame;
};

struct CDrawKey {
    uint32_t key;
    int32_t index;  // the entry's insertion position
};

// (y << 19) + (x << 6) + height of the sign-extended 16-bit values, in unsigned
// 32-bit arithmetic: larger y draws later, a negative y last of all.
uint32_t MakeDrawKey(int x, int y, int height);
// Ascending key; entries with equal keys in the reverse order of their insertion
// (the later one is drawn first, behind). Indexes must be 0 .. count - 1.
void SortDrawKeys(CDrawKey* keys, int count);

// 1-100 give 1, 101-200 2, ... 401-500 5, 501 and above 6, anything else 0.
int RankFromPoints(int value);

// Money taken onto the cursor for a transfer, while the request is out.
extern int g_bMoneyOnCursor;
// The own character (pool slot 0 while it exists), or null.
extern CCharObj* g_pMyChar;
// Frames run by the object layer (the play clock).
extern int g_nPlayFrame;
// The operator flag of the login result: labels and the frame rate show more.
extern int g_bOperator;
// Repeats the left click while set (and while the left button is held).
extern int g_bAutoMouse;
// The mouse-pointer kind over the world: 0 normal, 1 holding position, 2-4 others.
extern int g_nCursorKind;
// The options window's edit (1-6 for fields 126-131) or the chat main window's name
// field (1) that holds the keyboard focus, else 0. While one does, typing is not
// world input.
int FocusedWorldEdit();
// The text layer's tab question: those edits take no tab spaces.
bool WorldEditTakesTabs();
// The options window (125) and its slide bars of the music and sound volumes.
constexpr int kOptionsWindowId = 125;
constexpr int kOptionMusicSlider = 132;
constexpr int kOptionSoundSlider = 133;
// Moves one of the two slide bars to a volume (per cent); the volumes stay.
void SetOptionSlider(int slider, int volume);
// Told the bytes of each request the object layer sends, as it hands them to the
// socket. Tests watch it; null in the game.
extern void (*g_pfnRequestObserver)(const BYTE* data, int length);

class CObjLayer : public CLayer {
public:
    CObjLayer(CGameScreen* screen, CBgLayer* bgLayer);
    virtual ~CObjLayer();

    int Draw() override;

    // ---- Life and flags ----------------------------------------------------------------------
    // Return to the title: clears the session state of the layer (and the world).
    void ResetSession();
    // Leaves battle mode; empties the grids and every pool but the character pool.
    void ClearWorld();
    void LeaveBattle();
    int IsOnMap() const { return m_bOnMap; }
    void SetOnMap(int onMap) { m_bOnMap = onMap; }
    int IsInGame() const { return m_bInGame; }
    void SetInGame(int inGame) { m_bInGame = inGame; }
    int IsBattleMode() const { return m_bBattleMode; }
    int IsChatMode() const { return m_bChatMode; }
    void SetChatMode(int chatMode) { m_bChatMode = chatMode; }
    int IsBattleOver() const { return m_nBattleResult != 0; }
    void SetBattleOver(int result) { m_nBattleResult = result; }
    void SetEscQuits(int quits) { m_bEscQuits = quits; }
    void SetBattleViewFlag(int flag) { m_bBattleView = flag; }
    // The own character's dead flag (a fatal hit sets it, leaving a battle clears it).
    int IsDead() const { return m_bDead; }
    void SetDead(int dead) { m_bDead = dead; }
    // 1 once Draw has run since the constructor, the reset or the last map unload.
    int IsWorldDrawn() const { return m_bWorldDrawn; }
    void SetWorldDrawn(int drawn) { m_bWorldDrawn = drawn; }
    // The own character: pool slot 0 while it exists, else null.
    CCharObj* GetMyChar() const { return m_pMyChar; }
    bool HasMyChar() const { return m_pMyChar != nullptr; }
    // Makes a character the own one (g_pMyChar too) and publishes its model number
    // and class code; null clears both.
    void SetMyChar(CCharObj* character);
    // Kept for callers that only mark presence: 1 makes pool slot 0 the own character
    // (whatever it holds), 0 clears it.
    void SetHasMyChar(int has) { SetMyChar(has ? &m_pChars[0] : nullptr); }
    // Stored by the effect manager's constructor; the cursor drawing takes its textures from it.
    void SetEffectManager(CEffectManager* manager) { m_pEffectMgr = manager; }
    CEffectManager* GetEffectManager() const { return m_pEffectMgr; }
    CGameScreen* GetScreen() const { return m_pScreen; }
    CMapTransition& GetMapTransition() { return m_Transition; }
    CBgLayer* GetBgLayer() const { return m_pBgLayer; }
    // The two shop selectors ("noel" and "angela").
    int GetShopSelector(int which) const { return m_anShopSelector[which & 1]; }
    void SetShopSelector(int which, int value) { m_anShopSelector[which & 1] = value; }

    // ---- Pools --------------------------------------------------------------------------------
    // Slot 0 .. size - 1, null outside.
    CPoolChar* GetPoolChar(int slot) const;
    CPoolChar2* GetSecondPoolChar(int slot) const;
    CMarkObj* GetMark(int slot) const;
    CMapObj* GetMapObject(int slot) const;
    // The main-pool slot of a character, -1 for any other object.
    int GetCharSlot(const CObj* obj) const;
    // Called by every object as it becomes active: the frame ticks each pool only up to
    // its highest slot ever taken, not through all its thousands of empty ones.
    void NoteActivated(const CObj* obj);
    // On the 512 x 512 grid and, once a map is read, within its width and height.
    bool IsCellOnMap(int x, int y) const;

    // Characters. A cell off the 512 x 512 grid, an unknown definition, a full pool or
    // (online) an ID already present give null and change nothing.
    CCharObj* FindChar(int objId) const;
    CCharObj* AddChar(int objId, int x, int y, int typeId, int recordByte108, int field112, int mode);
    CCharObj* SpawnMyChar(int x, int y);
    // Saves the own record first, then removes every active character.
    void RemoveAllChars();
    CCharObj* FindCharByName(const char* name) const;
    void RemoveAllCharsExcept(const CCharObj* keep);
    void RemoveCharsNotListed(const uint16_t* ids, int count);
    CCharObj* FindFreeSecondPoolChar(const char* name) const;
    void RemoveAllSecondPoolChars();
    int FindPlayerStateByName(const char* name) const;

    // Marks (type 51 is the battle mark's definition).
    CMarkObj* AddMark(int x, int y, int number);
    CMarkObj* AddNamedMark(const char* name, int x, int y, int unused, int typeId);
    CMarkObj* FindMark(int number) const;
    CMarkObj* FindMarkByName(const char* name) const;
    void RemoveAllMarks();
    void RemoveAllMarksExcept(const CMarkObj* keep);

    // Map objects. A cell off the grid, an unknown definition, a building set whose
    // footprint exceeds 16 x 16 cells or more than 256 footprint bytes give null.
    CMapObj* AddMapObject(const char* name, int x, int y, const char* defName, const BYTE* data, int length);
    CMapObj* FindMapObjectByName(const char* name) const;
    void RemoveAllMapObjects();
    // Removes (unmarking their cells) the active map objects drawn with this
    // definition, before the definition is deleted.
    void RemoveMapObjectsOf(const CBuildingDef* def);
    // The map file's object section, read from the open file after the terrain.
    // 0, or -1 for a damaged section (the objects read before it stay).
    int LoadMapObjects(CResFile& file, int clear);
    const char* GetMapObjectSectionName() const { return m_szSectionName; }

    // ---- Grids (cells off the 512 x 512 grid read as free / blocked as each says, and
    // are never written) ----------------------------------------------------------------------
    // The object standing on or covering the cell; null when free, blocked or off the grid.
    CObj* GetGridObj(int x, int y) const;
    // Only a character (map objects and marks share the grid); else null.
    CCharObj* GetGridChar(int x, int y) const;
    // Blocked by the terrain.
    bool IsCellBlocked(int x, int y) const;
    // An object, the terrain, or off the grid.
    bool IsCellOccupied(int x, int y) const;
    void SetGridObj(int x, int y, CObj* obj);
    // Clears the cell when it holds obj.
    void ClearGridObjIf(int x, int y, const CObj* obj);
    void SetGridBlocked(int x, int y);
    void SetGridFree(int x, int y);
    // Path search scratch: -1 border, 0 free, else a character's mark (its slot + 1).
    int32_t GetPathMark(int x, int y) const;
    void SetPathMark(int x, int y, int32_t mark);
    int32_t PathMarkOf(const CCharObj* character) const;
    CCharObj* CharOfPathMark(int32_t mark) const;
    // The path grid whole, row after row (kMapCells x kMapCells), for the inner loops
    // of path stepping.
    int32_t* PathGridData();
    // The object grid as one bit a cell (set: something stands there), rows of
    // kOccupancyWords words, cell x in bit x % 64 of word x / 64.
    const uint64_t* OccupancyData() const;
    // The bits and the object grid agree on every cell (the tests check it after runs).
    bool OccupancyMatchesGrid() const;
    // The item lying on a cell: id 0 none, id 100 money with the amount as count.
    int GetGroundItemId(int x, int y) const;
    int GetGroundItemCount(int x, int y) const;
    void SetGroundItem(int x, int y, int id, int count);
    // No item on any cell (the battle's entry forgets the map's).
    void ClearAllGroundItems();
    // Object IDs the characters write where they spawn; 0 off the grid.
    int32_t GetIdGridValue(int x, int y) const;
    void SetIdGridValue(int x, int y, int32_t id);
    // Each map object at the anchor cell of its footprint.
    CMapObj* GetAnchor(int x, int y) const;
    void SetAnchor(int x, int y, CMapObj* obj);

    // ---- Definition tables (CObjDefTables; the layer owns one set) -------------------------------
    CObjDefTables* GetDefs() const { return m_pDefs.get(); }
    int LoadObr(const char* fileName);
    int LoadBuildingObr(const char* fileName);
    CCharDef* FindCharDef(int typeId) const;
    CBuildingDef* FindBuildingDef(const char* name) const;
    // Null off the table or for an empty slot.
    CItemDef* GetItemDef(int id) const;
    CSkillDef* GetSkillDef(int id) const;
    // Slot 0..999 of the shadow table; null outside or when empty.
    CShadowSprite* GetShadowSet(int slot) const;
    // The character sprite sets: their count, and the set at an index (null outside the
    // table or for an empty slot).
    int GetCharSetCount() const;
    CAniSprite* GetCharSet(int index) const;
    // Frees every table, removing first what draws with the definitions: map objects,
    // marks and characters (the own record is saved).
    void FreeAllDefs();
    void FreeBuildingDefs();
    // A CHR file into the first empty slots: the slot of the last set placed, or -1.
    int LoadCharObr(const char* fileName);
    void FreeItemDefs();
    void FreeSkillDefs();
    // Removes first what draws with the character definitions: marks and characters.
    void FreeCharDefs();
    void FreeShadowSets();
    void RemoveShadowSet(const char* setName);
    // Removes the map objects drawn with the definition, then the definition and its set.
    void RemoveBuildingDef(const char* spriteSetName);

    // ---- Frame -------------------------------------------------------------------------------
    void ClearDrawList();
    // 0, or -1 when the list already holds kDrawListSize - 1 entries (or the frame is null).
    int AddDrawItem(CObj* obj, int x, int y, int height, CSpriteFrame* frame, int mode, int value);
    int AddDrawItemEx(CObj* obj, int firstX, int firstY, int firstHeight, int x, int y, int height,
                      CSpriteFrame* frame, int mode, int value);
    int AddDrawItemClipped(CObj* obj, int worldX, int worldY, int height, CSpriteFrame* frame, int mode, int value);
    void SortDrawList();
    // Draws the sorted entries into the target (step 17 of the frame).
    void DrawEntries(const CDrawTarget* target);
    int GetDrawCount() const { return m_nDrawCount; }
    // The i-th entry in drawing order (after the sort); null outside.
    const CDrawItem* GetSortedDrawItem(int i) const;
    const CDrawKey* GetDrawKeys() const { return m_aDrawKeys; }
    void DrawGroundItems(const CDrawTarget* target);
    void DrawBurrowRings(const CDrawTarget* target);
    // The pointer at the mouse, from the effect manager's cursor textures: the swinging
    // pointer, its still picture, or the texture of cursor kinds 1-4.
    void DrawMouseCursor();
    void UpdateClock();
    void UpdateRunStamina();
    void CheckAbilityTimers();
    int GetFocusedEdit();
    int CycleEditFocus();

    // View rectangle (screen), set through the world manager; Draw sets its right edge.
    void SetViewRect(int left, int top, int right, int bottom);
    const RECT& GetViewRect() const { return m_rcView; }
    // A screen rectangle meets the view rectangle (in 64 bits: sizes and hot spots
    // come from the files).
    bool MeetsView(int64_t left, int64_t top, int64_t width, int64_t height) const
    {
        return left < m_rcView.right && left + width > m_rcView.left && top < m_rcView.bottom &&
               top + height > m_rcView.top;
    }
    // The frame placed with its hot spot at the screen point meets the view.
    bool FrameMeetsView(const CSpriteFrame* frame, int x, int y) const;
    void SetViewCentre(int x, int y)
    {
        m_nViewCentreX = x;
        m_nViewCentreY = y;
    }
    int GetViewCentreX() const { return m_nViewCentreX; }
    int GetViewCentreY() const { return m_nViewCentreY; }
    void SetLightOn(int on) { m_bLightOn = on; }
    int IsLightOn() const { return m_bLightOn; }
    void SetLightSource(int radius, int x, int y);
    const int* GetLightSource() const { return m_anLight; }
    // The target circle: the given (size, x, y) becomes the current one, the current the
    // previous, and its step starts again.
    void SetTargetCircle(int size, int x, int y);
    const int* GetTargetCircle() const { return m_anTargetCircle; }
    // While the light is on, steps the light source a quarter of the way from its
    // previous to its current place and rings it with circles; the circles draw nothing.
    void DrawLightRing(const CDrawTarget* target);
    static void DrawCircle(const CDrawTarget* target, int x, int y, int size, int colour) {}
    CAbilityRing& GetAbilityRing() { return m_AbilityRing; }
    // The see-through map object, or null.
    CMapObj* GetSeeThroughObj() const { return m_pSeeThrough; }
    // What the mouse points at this frame (the world click sets them).
    CCharObj* m_pPointedChar = nullptr;
    CMapObj* m_pPointedMapObj = nullptr;
    CMarkObj* m_pPointedMark = nullptr;
    CObj* m_pPointedObj = nullptr;
    // Frames counted in the current second, the value shown and the stamp (ms).
    int32_t m_nFpsCount = 0;
    int32_t m_nFpsShown = 0;
    DWORD m_dwFpsStamp = 0;
    // Ability words (start seconds of the timed abilities 2, 16, 17, 31 and 36; 0 = off).
    int32_t m_anAbilityStamps[5] = {};
    int32_t m_nBurrowDrainStamp = 0;
    int32_t m_bBurrowRings = 0;
    int32_t m_anAbilityState[2] = {};
    int32_t m_bShiftHold = 0;
    int32_t m_bPickUpFlag = 0;
    // Mouse cursor animation: frame, falling, still, last x, last y, reset, moving,
    // idle-drawn, base, wrap.
    int32_t m_anCursor[10] = {};

    // The join reply's own ID: the group's leader and the ID of entry 0 (a group of one).
    void SetOwnGroupId(int id);
    const BYTE* GetGroupBlock() const { return m_abyGroupBlock; }

    // Warp target: the map and cell the next map-entry request asks for; x and y
    // are -1 while none is set. The area refresh keeps its centre in the cell.
    void SetWarpTarget(int map, int x, int y);
    int GetWarpMap() const { return m_nWarpMap; }
    int GetWarpX() const { return m_nWarpX; }
    int GetWarpY() const { return m_nWarpY; }

    // ---- Session senders -----------------------------------------------------------------------
    void RequestVersion();
    // slot 1-3: the character of that account slot.
    void SendJoinGame(int slot);
    void SendDropOldSession(const char* text);
    void SendSessionState(int code);
    void RequestEnterMap();
    void SendLeaveMap();
    void RequestCharField(int objId, int field);
    // Command 13: asks for the own HP and ESP again.
    void RequestStatRefresh();
    // Command 32: a timed ability (or the burrow state) has ended.
    void SendAbilityEnd(int ability);
    // Own record field `field` (command 52); `arg` is the quick-bar slot of field
    // 36 and the character slot of field 62; the third argument is not read.
    void SendCharField(int field, int arg = 0, int unused = 0);

    // ---- World click and hit testing (WorldClick.cpp) ------------------------------------------
    // The frame's world input: pointing, cursor kind, keys and clicks.
    void OnWorldClick();
    // The front-most object whose picture holds the screen point, or null.
    CObj* HitTest(int x, int y) const;
    // Quick-bar item entry 0-3: asks to use it.
    void UseQuickItem(int entry);
    // Quick-bar skill entry 4-8: puts it on the skill key (entry 9) and reports it.
    void SelectQuickSkill(int entry);
    // 1 allowed; 0 refused (reason 7 for the timed states).
    int CheckAbilityState(int skill);
    int CheckAbilityRange(int skill, int targetKind);
    void ShowAbilityRefusal();
    // What a left click orders: the cell under the mouse, Ctrl held, the world's zone.
    void OnWorldLeftClick(int mx, int my, bool ctrl, int zone);
    // A click on a building by name; false when the click should walk instead.
    bool OnBuildingClick(const char* name, int classCode);
    int GetRefusalReason() const { return m_nRefusalReason; }
    void SetRefusalReason(int reason) { m_nRefusalReason = reason; }

    // The saved own record (696 bytes) and block (204 bytes), kept across map changes.
    void SetMyRecord(const BYTE* record);
    void SetMyExtraBlock(const BYTE* block);
    BYTE* GetMyRecord() { return m_abyMyRecord; }
    BYTE* GetMyExtraBlock() { return m_abyMyBlock; }

    // ---- Handlers of received messages (body = the bytes after the command byte) ------------------
    void OnEnterMap(const BYTE* body);        // 3
    void OnCharAppear(const BYTE* body);      // 4
    void OnCharGone(const BYTE* body);        // 6
    void OnChatLine();                        // 7, reads the message itself
    void OnAreaRefresh(const BYTE* body);     // 10, reads its records itself
    void OnCharStep(const BYTE* body);        // 12
    void OnStats(const BYTE* body);           // 13
    void OnQualityRaised(const BYTE* body);   // 14
    void OnBankAnswer(const BYTE* body);      // 15
    void OnProfile(const BYTE* body);         // 16
    void OnMoneyHandedOver(const BYTE* body); // 17/1
    void OnMoneyDropped(const BYTE* body);    // 17/2
    void OnMoneyPickedUp(const BYTE* body);   // 17/3
    void OnMoneyRefused(int sub);             // 17/11, 17/12
    // An answer to an own item move that the dispatcher dropped, the own character being
    // off the layer: the move it answered is out no more, and nothing of it is applied.
    void OnItemAnswerDropped(int command, int sub);
    void OnSkillLearned(const BYTE* body);    // 18
    void OnWantedCount(const BYTE* body);     // 19
    void OnDeathmatchChallenge(const BYTE* body);  // 20/1
    void OnBattleMark(const BYTE* body);      // 20/3
    void OnBattlePosition(const BYTE* body);  // 20/4
    void OnBattleStart(const BYTE* body);     // 21
    void OnBattleStep(const BYTE* body);      // 22
    void OnBattleMarks(const BYTE* body);     // 23, reads its records itself
    void OnBattleMarkGone(const BYTE* body);  // 24
    void OnBattleLeft(const BYTE* body);      // 25
    void OnCharDies(const BYTE* body);        // 26/1
    void OnBattleResult(const BYTE* body);    // 26/2
    void OnBattleCommand(const BYTE* body);   // 30, reads its rest itself
    void OnDeath(const BYTE* body);           // 31
    void OnBurrowEnd(const BYTE* body);       // 32
    void OnCharPlaced(const BYTE* body);      // 36
    void OnUpgradeResult(const BYTE* body);   // 40/1
    void OnRepairResult(const BYTE* body);    // 40/2
    void OnPickUpAnswer(int code, const BYTE* body);  // 41/2
    void OnPickUpNotice(const BYTE* body);    // 41/3
    void OnDropAnswer(int sub);               // 42/1, 42/2
    void OnGroundItem(const BYTE* body);      // 42/3
    void OnGroundItems();                     // 43, reads the message itself
    void OnGiveAnswer(int sub);               // 44/1, 44/2
    void OnItemReceived(const BYTE* body);    // 44/3
    void OnItemMoveAnswer(int code);          // 45
    void OnBought(const BYTE* body);          // 46
    void OnSold(const BYTE* body);            // 47
    void OnWear(const BYTE* body);            // 48/1
    void OnRingWear(const BYTE* body);        // 48/2
    void OnItemUsed(const BYTE* body);        // 49
    void OnCharField(const BYTE* body);       // 51, reads the field itself
    void OnGroupInvitation(const BYTE* body); // 60
    void OnGroupJoined(const BYTE* body);     // 61, reads its entries itself
    void OnGroupDisbanded(const BYTE* body);  // 62/1
    void OnGroupLeft(const BYTE* body);       // 62/2
    void OnGroupExpelled(const BYTE* body);   // 62/3
    void OnGroupLeader(const BYTE* body);     // 62/4
    void OnGroupWatch(const BYTE* body);      // 63
    void OnGroupStatus(const BYTE* body);     // 81
    void OnGroupNames(const BYTE* body);      // 82
    void OnChallengeNotice(const BYTE* body); // 83

    // ---- Movement (the own character's steps; the battle step in battle mode) ---------------------
    void SendMove(int x, int y, int gait);
    void SendBattleMove(int x, int y, int gait);

    // ---- Battle ------------------------------------------------------------------------------------
    // The battle record: number, cell, participant count and 12 entries of 9 bytes.
    static constexpr int kBattleParticipants = 12;
    static constexpr int kParticipantSize = 9;
    const BYTE* GetBattleBlock() const { return m_abyBattleBlock; }
    int GetBattleNumber() const;
    int GetBattleCentreX() const { return m_nBattleCentreX; }
    int GetBattleCentreY() const { return m_nBattleCentreY; }
    int GetBattleResult() const { return m_nBattleResult; }
    int GetLastKillerId() const { return m_nLastKillerId; }
    int GetLastVictimId() const { return m_nLastVictimId; }
    // The own cell as it was when leaving the battle removed every character (-1 before).
    int GetLastOwnCellX() const { return m_nLastOwnX; }
    int GetLastOwnCellY() const { return m_nLastOwnY; }
    // Called by the map transition: entering with the battle record, leaving, and the
    // return to the town map outside battles.
    void EnterBattle(const BYTE* record);
    void ResetForMapChange();
    // A random walk of 2 + rand() % steps tries from the cell; the last free cell reached.
    void FindFreeCellNear(int steps, int x0, int y0, int* outX, int* outY) const;
    void CheckBattleWon();
    void SendAttackHit(int targetId);
    void SendHitBy(int attackerId);
    void SendAbilityHitBy(int casterId, int ability);
    void SendDeath(int killerId);
    void SendLeaveBattle();
    void SendBattlePosition(int x, int y, int battleNumber);
    void OnAttack(const BYTE* rest);     // 30 kind 1 sub 1
    void OnHitResult(const BYTE* rest);  // 30 kind 1 sub 2

    // ---- Ground items, hand-overs and money ----------------------------------------------------------
    // The carried item released over the map at a screen point.
    void DropCarriedItem(int screenX, int screenY);
    // The own pick-up action reached the cell.
    void PickUpGroundItem(int x, int y);
    void SendPickUp(int itemId, int count, int x, int y);
    // The drops, gifts and item moves answer whether the request went out; one that did
    // waits for its answer beside the others out.
    bool SendDrop(int itemId, int count, int slot, int x, int y);
    bool SendGive(int receiverId, int itemId, int count, int slot);
    bool SendGiveMoney(int receiverId, int amount);
    bool SendDropMoney(int itemId, int amount, int x, int y);
    void SendPickUpMoney(int itemId, int amount, int x, int y);
    // The command (42, 44, 45 or 17) and request code of the latest move still waiting
    // for its answer, which the pending move holds; 0 when none waits.
    int GetPendingCommand() const { return m_MovesOut.empty() ? 0 : m_MovesOut.back().command; }
    int GetPendingCode() const { return m_MovesOut.empty() ? 0 : m_MovesOut.back().code; }
    // How many moves wait for their answers.
    int GetMovesOut() const { return static_cast<int>(m_MovesOut.size()); }

    // ---- Item moves, use, wear and the blacksmith -------------------------------------------------
    bool SendItemMove(int code, int itemId, int count, int sourceSlot, int targetSlot);
    // Place 1 inventory, 2 quick slots. Nothing is sent for an item that restores
    // HP (or ESP) while it is full.
    void SendUseItem(int place, int itemId, int count, int slot);
    void SendUpgradeItem(int itemId, int count, int sourceSlot);
    void SendRepairItem(int place, int itemId, int durability, int slot);

    // ---- Shop, bank, stats, skills and profile ----------------------------------------------------
    void SendQualityUp(int classGroup, int quality);
    void SendBankTransfer(int kind, int amount, int unused = 0);
    void RequestProfile(int objId);
    void SendLearnSkill(int skillId, int itemSlot, int skillSlot);
    void SendBuyItem(int ownId, int itemId, int listValue, int count);
    void SendSellItem(int ownId, int itemId, int count);

    // ---- Groups -------------------------------------------------------------------------------------
    static bool IsGroupLeader(const BYTE* table);
    static bool IsGroupMember(const BYTE* table);
    static bool CanInvite(const BYTE* table);
    static bool IsUngrouped(const BYTE* table);
    void SendGroupInvite(int playerId);
    void SendJoinGroup();
    void SendDisbandGroup();
    void SendLeaveGroup();
    void SendExpelMember(int memberId);
    void SendChangeLeader(int memberId);
    void RequestGroupStatus();
    void RequestGroupNames();
    // The status slot's record of a member, or null.
    const BYTE* FindGroupStatus(int objId) const;
    const BYTE* GetMemberList() const { return m_abyMemberList; }
    int GetInviterId() const { return m_nDeathmatch[3]; }

    // ---- Death match and wanted notice -------------------------------------------------------------
    void SendWantedNoticeOk();
    void SendDeathmatchChallenge(int playerId, const char* playerName);
    void SendDeathmatchAccept(int challengerId);
    int GetChallengerId() const { return m_nDeathmatch[0]; }
    int GetChallengeStake() const { return m_nDeathmatch[1]; }
    // The stake typed into the death-match entry window.
    int GetTypedStake() const { return m_nDeathmatch[2]; }
    void SetTypedStake(int stake) { m_nDeathmatch[2] = stake; }
    int m_nSelectedMember = 0;

    // ---- Abilities (their bodies belong to the skills) -----------------------------------------------
    void UseAbility(int skillId, CCharObj* target, int x, int y);
    void OnAbility2(const BYTE* rest);
    void OnAbility5(const BYTE* rest);
    void OnAbility11(const BYTE* rest);
    void OnAbility14(const BYTE* rest);
    void OnAbility15(const BYTE* rest);
    void OnAbility16(const BYTE* rest);
    void OnAbility17(const BYTE* rest);
    void OnAbility31(const BYTE* rest);
    void OnAbility36(const BYTE* rest);
    void OnAbilityStart3(const BYTE* rest);
    void OnAbilityStart4(const BYTE* rest);
    void OnAbilityStart6(const BYTE* rest);
    void OnAbilityStart7(const BYTE* rest);
    void OnAbilityStart12(const BYTE* rest);
    void OnAbilityStart13(const BYTE* rest);
    void OnAbilityStart29(const BYTE* rest);
    void OnAbilityStart30(const BYTE* rest);
    void OnAbilityStart32(const BYTE* rest);
    void OnAbilityStart34(const BYTE* rest);
    void OnAbilityStart35(const BYTE* rest);
    void OnAbilityResult3(const BYTE* rest);
    void OnAbilityResult4(const BYTE* rest);
    void OnAbilityResult6(const BYTE* rest);
    void OnAbilityResult7(const BYTE* rest);
    void OnAbilityResult12(const BYTE* rest);
    void OnAbilityResult13(const BYTE* rest);
    void OnAbilityResult29(const BYTE* rest);
    void OnAbilityResult30(const BYTE* rest);
    void OnAbilityResult32(const BYTE* rest);
    void OnAbilityResult34(const BYTE* rest);
    void OnAbilityResult35(const BYTE* rest);

    // ---- Requests and handlers nothing in the client uses --------------------------------------------
    void SendCommand36(int a, int b);
    void SendCommand36Zone(int a, int b);
    void SendCommand64(int a);
    void SendCommand65(int a);
    void SendCommand66(const BYTE* fourteenBytes);
    void SendCommand83(int playerId, const char* text);
    void SendCommand91(int a, int b, int c);
    void SendCommand151(int a, int b);
    void SendRecord150Kind1(int a);
    void SendRecord150Kind2(int a, int b, int c, int d);
    void SendRecord150Kind9(int a, int b, int c, int d, int e);
    void SendRecord150Kind7(int a, int b, int c, int d);
    void OnRecord150A(const BYTE* body);
    void OnRecord150B(const BYTE* body);
    void OnRecord150Stats(const BYTE* body);
    void OnPickUpNoticeOther(const BYTE* body);
    void OnMoneyPickedUpOther(const BYTE* body);
    void ShowLocalProfile(int objId);
    // From 140 bytes: the profile window's data block takes its 88.
    void SetProfileData(const BYTE* data);
    void ClearGroundItems(int x0, int y0, int x1, int y1);
    // Five operations without a body.
    void UnusedHook0() {}
    void UnusedHook1(int) {}
    void UnusedHook2(int) {}
    void UnusedHook3(int, int, int, int, int) {}
    void UnusedHook4(int, int, int, int, int) {}
    int GetZoneNumber() const;

private:
    // The second character pool, the marks and the map objects all inactive, without
    // their removal steps, and none counted in use.
    void ForgetPlacedObjects();
    // The steps LeaveBattle and ResetForMapChange share.
    void EndBattleView(bool leaving);
    // A move asked of the server and not yet answered: its command, its request code
    // (45) or sub-code (42, 44 and 17: 1 a gift, 2 a drop), and the pending move as it
    // went out.
    struct MoveOut {
        int command, code;
        CCursorItem move;
    };
    using MovesOut = std::deque<MoveOut>;
    // A request the pending move was filled for: one that went out waits, with the
    // pending move as it stands, for its answer; for one that did not, the pending move
    // holds the latest move out again. Answers whether it went out.
    bool NoteRequest(int command, int code, bool sent);
    // The oldest move out of the command whose code is one of the given (none given:
    // any code); end() when none is out.
    MovesOut::iterator OldestMoveOut(int command, std::initializer_list<int> codes = {});
    // The answer is this move's: it leaves the list and the pending move holds it, for
    // the answer's steps to apply or undo.
    void BeginAnswer(MovesOut::iterator move);
    // After an answer or a request that did not go out: the pending move holds the
    // latest move still out again, and is clear when none is.
    void ShowLatestMoveOut();
    // The move out that an own answer of command 42, 44, 45 or 17 (with its sub-code or
    // answer code) ends, when it ends one; end() otherwise. Codes 19 to 22, and an
    // equipment answer to a move from elsewhere than the inventory, leave their move out.
    MovesOut::iterator MoveAnsweredBy(int command, int sub);
    // The own record: the own character's, or while it is off the layer (a map change,
    // a battle's end) the saved copy it comes back with.
    CCharRecord* OwnOrSavedRecord();
    // The group table changed: the own character takes a copy.
    void CopyGroupToMyChar();
    void ResetGroupToSelf();
    // A battle command kind's rest once m covers it.
    void DispatchBattleKind(int kind, int m);

    // The grids and pools are one heap block each, sized at construction.
    struct Grids;
    static bool OnGrid(int x, int y) { return x >= 0 && y >= 0 && x < kMapCells && y < kMapCells; }
    // A record of the map-object section; false when it is damaged.
    bool ReadMapObjectRecord(CSpriteStream& in);
    void UpdateSeeThrough();
    void TickObjects();

    CGameScreen* m_pScreen;
    CBgLayer* m_pBgLayer;
    CEffectManager* m_pEffectMgr = nullptr;
    CGameUI* m_pGameUI = nullptr;
    std::unique_ptr<Grids> m_pGrids;
    std::unique_ptr<CObjDefTables> m_pDefs;
    CMapTransition m_Transition{this};
    std::unique_ptr<CPoolChar[]> m_pChars;
    std::unique_ptr<CPoolChar2[]> m_pChars2;
    std::unique_ptr<CMarkObj[]> m_pMarks;
    std::unique_ptr<CMapObj[]> m_pMapObjs;
    // One past the highest slot of each pool activated since it was last cleared.
    int m_nCharsInUse = 0;
    int m_nMarksInUse = 0;
    int m_nMapObjsInUse = 0;
    CCharObj* m_pMyChar = nullptr;
    CMapObj* m_pSeeThrough = nullptr;
    int m_bOnMap = 0;
    int m_bInGame = 0;
    int m_bBattleMode = 0;
    int m_bChatMode = 0;
    int m_bBattleView = 0;
    int m_bDead = 0;
    int m_bWorldDrawn = 0;
    int m_bEscQuits = 0;
    int m_nBattleResult = 0;
    int m_nRefusalReason = 0;
    int m_anShopSelector[2] = {1, 0};
    int m_nRunStamp = 0;
    int m_nClockStamp = 0;
    DWORD m_dwAutoMouseTime = 0;
    int m_nWarpMap = 0;
    int m_nWarpX = -1;
    int m_nWarpY = -1;
    int m_nDeathmatch[4] = {};
    RECT m_rcView{0, 0, 800, 502};
    int m_nViewCentreX = 0;
    int m_nViewCentreY = 0;
    int m_bLightOn = 0;
    // Current (radius, x, y), previous (radius, x, y), step.
    int m_anLight[7] = {};
    // Current (size, x, y), previous (size, x, y), step.
    int m_anTargetCircle[7] = {};
    CAbilityRing m_AbilityRing;
    char m_szSectionName[33] = {};
    BYTE m_abyMapBlock[500] = {};
    BYTE m_abyBattleBlock[124] = {};
    CDrawKey m_aDrawKeys[kDrawListSize] = {};
    CDrawItem m_aDrawItems[kDrawListSize] = {};
    int m_nDrawCount = 0;
    BYTE m_abyGroupBlock[kGroupBlockSize] = {};
    // One word that stays 0, then six member IDs (command 63).
    BYTE m_abyMemberList[kMemberListSize] = {};
    // Eight status slots: the member's ID, then a record with its name and status fields.
    static constexpr int kStatusSlots = 8;
    static constexpr int kStatusSlotSize = 4 + kCharRecordSize;
    BYTE m_abyGroupStatus[kStatusSlots * kStatusSlotSize] = {};
    int m_nBattleCentreX = 0;
    int m_nBattleCentreY = 0;
    int m_nLastKillerId = 0;
    int m_nLastVictimId = 0;
    // Oldest first: the server answers the moves in the order they were sent. Grows
    // with the moves the player sends and empties with their answers and the session:
    // a move forgotten while out would put every later answer of its kind one off.
    MovesOut m_MovesOut;
    // The own cell when the character leaves the map for a battle's end.
    int m_nLastOwnX = -1;
    int m_nLastOwnY = -1;
    // The two tables the command-150 records fill: {value, value, own ID}.
    int32_t m_anRecord150A[20][3] = {};
    int32_t m_anRecord150B[20][3] = {};
    BYTE m_abyMyRecord[kCharRecordSize] = {};
    BYTE m_abyMyBlock[kCharExtraBlockSize] = {};
};
