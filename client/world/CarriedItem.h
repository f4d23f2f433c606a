// The item on the mouse cursor: the carried item, the move last asked of the server,
// the dragged skill, the drop rules with their request codes, the operations that
// apply or undo an answered move on the own record, and the cursor objects that the
// in-game interface moves with the mouse.
#pragma once

#include "client/gfx/SlrSprite.h"

#include <cstdint>

struct CDrawTarget;
class CObjLayer;
class CWndBase;
class CItemFly;

// Place kinds of a carried item.
enum : int32_t {
    kPlaceInventory = 0,
    kPlaceEquipment = 1,
    kPlaceStorage = 2,
    kPlaceQuick = 4,
    kPlaceWorkSlot = 5,
    kPlaceMoney = 6,
    kPlaceSkill = 7,
};

// Request codes of the item moves (the answer repeats the code to accept, adds 1 to refuse).
enum : int32_t {
    kMoveToEquipment = 1,
    kMoveEquipmentToInventory = 3,
    kMoveToStorage = 5,
    kMoveStorageToInventory = 7,
    kMoveToQuick = 9,
    kMoveQuickToInventory = 11,
    kMoveStorageToStorage = 13,
    kMoveQuickToQuick = 15,
    kMoveInInventory = 17,
    kMoveWorkSlotToInventory = 21,
};

// Inventory slots 28 and 29 hold items but take no drops.
constexpr int kInventoryDropSlots = 28;
constexpr int kItemQuickSlots = 4;
// A quick slot holds at most this many of one item.
constexpr int kQuickStackMax = 9;
// The storage fee taken when an item goes into the cabinet.
constexpr int kStorageFee = 10;
// The item whose wearing raises the class-rank byte.
constexpr int kRankItem = 88;

class CCursorItem {
public:
    // Takes onto the cursor; the window clears the slot it took it from.
    void Pick(int id, int place, int slot, int count);
    // Id, place, slot and count 0.
    void Clear();
    // Clear, and the drop cell too.
    void Reset();
    int GetItemId() const { return m_nItemId; }
    int GetPlace() const { return m_nPlace; }
    int GetSlot() const { return m_nSlot; }
    int GetCount() const { return m_nCount; }
    void SetDropCell(int x, int y)
    {
        m_nDropX = x;
        m_nDropY = y;
    }
    // x > 0 while a drop on the ground waits for the server.
    void GetDropCell(int* x, int* y) const
    {
        *x = m_nDropX;
        *y = m_nDropY;
    }
    bool IsDropPending() const { return m_nDropX > 0; }

    // ---- Pending move (on g_PendingMove).
    void SetMove(int id, int place, int source, int target, int count);
    // The request code the move went out with (0 none): only its answer belongs to it.
    void SetMoveCode(int code) { m_nCode = code; }
    int GetMoveCode() const { return m_nCode; }
    int GetFromSlot() const { return m_nFromSlot; }
    int GetToSlot() const { return m_nToSlot; }
    // Id, source, target, count and request code 0.
    void ClearMove();

    // ---- Drops (on g_CursorItem, with the slot under the mouse). A refused drop
    // changes nothing: the item goes back to its source on the release.
    void DropToEquipment(int slot);
    void DropToInventory(int slot);
    void DropToStorage(int slot);
    void DropToQuickSlot(int slot);
    void PutOnWorkSlot();
    // Back to where the item came from, unless it waits for a drop on the ground;
    // money stays on the cursor.
    void ReturnToSource();
    // Its inventory icon centred on (x, y), unless the frame is skipped.
    void Draw(int x, int y, const CDrawTarget* target) const;

    // ---- Answer side, on the own record.
    void PutInInventory(int slot, int id, int count);
    void MoveInInventory(int source, int target, int id, int count);
    void MoveInStorage(int source, int target, int id, int count);
    void AddToQuickSlot(int slot, int id, int count);
    void TakeFromQuickSlot(int slot);
    // A refused answer: the pending item goes back to its source slot.
    void UndoPendingMove();
    // On g_LastCursorItem after an accepted drop or give.
    void ResetRankItem();
    // Shifts the inventory up from the slot (the last slot becomes empty).
    static void RemoveFromInventory(int slot);

    // ---- Present, not called.
    void CancelPick();
    void CancelMove();
    static void InsertInInventory(int last, int position, int id, int count);
    static void DecQuickSlot(int entry, int keepRest);

    int32_t m_nItemId = 0;
    int32_t m_nPlace = 0;
    int32_t m_nSlot = 0;
    int32_t m_nFromSlot = 0;
    int32_t m_nToSlot = 0;
    int32_t m_nCount = 0;
    int32_t m_nDropX = 0;
    int32_t m_nDropY = 0;
    int32_t m_nCode = 0;

private:
    // The common send of a drop: pending move, request, the cursor emptied.
    void SendMove(int code, int target);
};

class CCursorSkill {
public:
    void Pick(int id, int place, int slot, int count);
    void Clear();
    void Reset() { Clear(); }
    int GetSkillId() const { return m_nSkillId; }
    int GetCount() const { return m_nCount; }
    // Ids above 1: the skill's icon centred on (x, y), unless the frame is skipped.
    void Draw(int x, int y, const CDrawTarget* target) const;
    // Quick-bar entry {id, value} when id >= 2.
    static void SetHotKey(int entry, int id, int value);
    // Always.
    static void StoreHotKey(int entry, int id, int value);
    // A dragged skill onto hot key 4-9; the same skill leaves its other keys first.
    void DropToHotKey(int entry);

    int32_t m_nSkillId = 0;
    int32_t m_nPlace = 0;
    int32_t m_nSlot = 0;
    int32_t m_nCount = 0;
};

extern CCursorItem g_CursorItem;
extern CCursorItem g_PendingMove;
extern CCursorItem g_LastCursorItem;
extern CCursorSkill g_CursorSkill;

// The object the in-game interface moves with the mouse.
class CCursorObject {
public:
    virtual ~CCursorObject() = default;
    virtual void MoveTo(int x, int y)
    {
        m_nX = x;
        m_nY = y;
    }
    virtual void OnPress() {}
    virtual void OnRelease() {}
    virtual int GetItemId() const { return -1; }
    virtual void Forget() {}
    virtual int QuerySource() const { return 0; }
    int GetX() const { return m_nX; }
    int GetY() const { return m_nY; }

protected:
    int32_t m_nX = 0;
    int32_t m_nY = 0;
};

class CCursorObjectEx : public CCursorObject {};

// An item's icon on the cursor between a source and a target window. When it goes, the
// flying icon carries the item to the target and the source hears its argument back.
class CCursorItemObject : public CCursorObjectEx {
public:
    // Bits of the value that are not part of the item id.
    static constexpr int kValueFlags = 0x3000;

    CCursorItemObject(int value, CItemFly* fly, CWndBase* source, int sourceArg, CWndBase* target, int targetArg);
    ~CCursorItemObject() override;
    CCursorItemObject(const CCursorItemObject&) = delete;
    CCursorItemObject& operator=(const CCursorItemObject&) = delete;

    // Gives the cursor back to a default object, which deletes this one.
    void OnRelease() override;
    int GetItemId() const override { return m_nItemId; }
    void Forget() override
    {
        m_pSource = nullptr;
        m_pTarget = nullptr;
    }
    // What the source window holds (its first-row answer); 0 without a source.
    int QuerySource() const override;
    const CSlrSprite& GetSprite() const { return m_Sprite; }
    int GetTargetArg() const { return m_nTargetArg; }

private:
    CSlrSprite m_Sprite;
    int32_t m_nValue;
    int32_t m_nItemId;
    CItemFly* m_pFly;
    CWndBase* m_pSource;
    int32_t m_nSourceArg;
    CWndBase* m_pTarget;
    int32_t m_nTargetArg;
};

class CCursorObjectHolder {
public:
    CCursorObjectHolder();
    ~CCursorObjectHolder();
    CCursorObjectHolder(const CCursorObjectHolder&) = delete;
    CCursorObjectHolder& operator=(const CCursorObjectHolder&) = delete;
    // Deletes the held object and holds this one (null holds a new default object).
    void Replace(CCursorObject* object);
    void ResetToDefault() { Replace(nullptr); }
    CCursorObject* Get() const { return m_pObject; }

private:
    CCursorObject* m_pObject;
};

extern CCursorObjectHolder g_CursorObjectHolder;

// ---- The carried item's part of the in-game interface's frame -------------------------------------
// Every frame: the held cursor object follows the mouse; the carried item and the
// dragged skill are drawn at it.
void CarriedItemFrame(int mouseX, int mouseY, const CDrawTarget* target);
// On a left press (after the windows had it).
void CarriedItemPress();
// On every left release, after the windows had it: when no window took it, the drop on
// the world (layer's DropCarriedItem at the mouse); then the held object's release, the
// carried item back to its source and the dragged skill cleared.
void CarriedItemRelease(CObjLayer* layer, int mouseX, int mouseY, int windowTookIt);
