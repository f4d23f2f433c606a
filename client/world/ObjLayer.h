// The object layer: everything standing on the map, with the handlers of the
// server's world messages and the senders of the world requests. The pools, the
// grids and most handlers are not built yet; until they are, those operations are
// seams that do nothing. The session flags, the group table's own entry and the
// session senders are built.
#pragma once

#include "platform/Windows.h"
#include "client/gfx/Layer.h"

#include <cstdint>

class CGameScreen;
class CBgLayer;
class CEffectManager;
class CGameUI;

// Group table: the leader's ID, then six 22-byte entries (entry 0 the own character).
constexpr int kGroupBlockSize = 134;
constexpr int kGroupEntrySize = 22;
constexpr int kGroupEntries = 6;

// Money taken onto the cursor for a transfer, while the request is out.
extern int g_bMoneyOnCursor;

class CObjLayer : public CLayer {
public:
    CObjLayer(CGameScreen* screen, CBgLayer* bgLayer);
    virtual ~CObjLayer();

    int Draw() override;

    // ---- Life and flags ----------------------------------------------------------------------
    // Return to the title: clears the session state of the layer.
    void ResetSession();
    void RemoveAllChars();
    int IsOnMap() const { return m_bOnMap; }
    int IsInGame() const { return m_bInGame; }
    void SetInGame(int inGame) { m_bInGame = inGame; }
    int IsBattleMode() const { return m_bBattleMode; }
    int IsChatMode() const { return m_bChatMode; }
    void SetChatMode(int chatMode) { m_bChatMode = chatMode; }
    // True while the player's character is in the world (the own-character pointer is set).
    bool HasMyChar() const { return m_bHasMyChar != 0; }
    void SetHasMyChar(int has) { m_bHasMyChar = has; }
    // Stored by the effect manager's constructor; the cursor drawing takes its textures from it.
    void SetEffectManager(CEffectManager* manager) { m_pEffectMgr = manager; }
    CEffectManager* GetEffectManager() const { return m_pEffectMgr; }
    CGameScreen* GetScreen() const { return m_pScreen; }
    CBgLayer* GetBgLayer() const { return m_pBgLayer; }
    void DrawMouseCursor();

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
    // Own record field `field` (command 52); `arg` is the quick-bar slot of field
    // 36 and the character slot of field 62; the third argument is not read.
    void SendCharField(int field, int arg = 0, int unused = 0);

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

private:
    CGameScreen* m_pScreen;
    CBgLayer* m_pBgLayer;
    CEffectManager* m_pEffectMgr = nullptr;
    CGameUI* m_pGameUI = nullptr;
    int m_bOnMap = 0;
    int m_bInGame = 0;
    int m_bBattleMode = 0;
    int m_bChatMode = 0;
    int m_bHasMyChar = 0;
    int m_nWarpMap = 0;
    int m_nWarpX = -1;
    int m_nWarpY = -1;
    BYTE m_abyGroupBlock[kGroupBlockSize] = {};
    BYTE m_abyMyRecord[696] = {};
    BYTE m_abyMyBlock[204] = {};
};
