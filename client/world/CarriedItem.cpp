/*
 * Moves items and skills that the player drags with the mouse. What is held sits in g_CursorItem
 * or g_CursorSkill; a drop checks the source place against the target and mostly goes through
 * SendMove, which notes the move in g_PendingMove and asks for it through the object layer. The
 * cursor is emptied once a request went out, so the release, which ends with ReturnToSource, puts
 * back only what was refused. The functions that apply results edit the own record or the storage
 * block, and SaveOwnRecord copies the record to the layer.
 */
#include "client/world/CarriedItem.h"

#include "client/gfx/SlrSprite.h"
#include "client/ingame/GameUI.h"
#include "client/ingame/ItemFly.h"
#include "client/ingame/MessageLine.h"
#include "client/shell/DunmarkView.h"
#include "client/shell/FrameState.h"
#include "client/world/CharData.h"
#include "client/world/CharObj.h"
#include "client/world/Formulas.h"
#include "client/world/ItemInfo.h"
#include "client/world/LangText.h"
#include "client/world/ObjLayer.h"

CCursorItem g_CursorItem;
// Filled by SendMove with the request in progress; TakeFromQuickSlot takes its count from here.
CCursorItem g_PendingMove;
// What CancelPick last took off the cursor, without the count.
CCursorItem g_LastCursorItem;
CCursorSkill g_CursorSkill;
CCursorObjectHolder g_CursorObjectHolder;

namespace {
constexpr int kEquipSlotCount = 11;
constexpr int kInventorySlotCount = 30;
constexpr int kStorageSlotCount = 20;
constexpr int kQuickEntries = 10;
// A dragged skill can go on quick entries 4 to 9; items use the same array, limited by
// kItemQuickSlots.
constexpr int kFirstHotKey = 4;
constexpr int kLastHotKey = 9;
constexpr int kMaxClassRank = 12;
// Item types up to this one are refused by the quick bar, type 11 goes there by request, and
// higher types are placed at once.
constexpr int kLastTypeWearable = 10;
constexpr int kTypeUsable = 11;
constexpr int kStorageMessageFrames = 60;
constexpr int kQuickSkillField = 36;
constexpr int kMinSkillId = 2;

// The own character's layer: the record and the requests belong to it.
CObjLayer* ObjLayer()
{
    // The character's own layer wins over the view's. Both can be missing, so callers test the
    // result for null.
    if (g_pMyChar && g_pMyChar->GetLayer())
        return g_pMyChar->GetLayer();
    return g_pView ? g_pView->GetObjLayer() : nullptr;
}
CCharRecord* OwnRecord() { return g_CharData.GetMyRecord(); }
BYTE* OwnBlock() { return g_pMyChar ? g_pMyChar->GetExtraBlock() : nullptr; }

// The own record into the object layer's saved copy.
void SaveOwnRecord()
{
    // Code that needs the old saved values, such as the base class rank, must read them before
    // this runs.
    CObjLayer* layer = ObjLayer();
    CCharRecord* record = OwnRecord();
    if (layer && record)
        layer->SetMyRecord(record->aby);
}

bool InventoryTarget(int slot) { return slot >= 0 && slot < kInventoryDropSlots; }

bool InventoryEmpty(int slot) { return CCharData::GetInvenId(OwnRecord(), slot) == 0; }

// A quick slot takes one more of the item: empty, or the same item below the stack limit.
bool QuickSlotTakes(int slot, int id)
{
    // The count must be below the limit, so a slot already holding kQuickStackMax refuses another
    // piece.
    const CCharRecord* record = OwnRecord();
    const int there = CCharData::GetQuickId(record, slot);
    return there == 0 || (there == id && CCharData::GetQuickCount(record, slot) < kQuickStackMax);
}

// Quick-bar entry {id, count or value} on the record.
void SetQuickEntry(CCharRecord* record, int entry, int id, int count)
{
    CCharData::SetQuickId(record, entry, id);
    CCharData::SetQuickCount(record, entry, count);
}

// {id, count} into the slot of a place on the own record (or the work slot).
void PutBack(int place, int slot, int id, int count)
{
    CCharRecord* record = OwnRecord();
    // The slot is overwritten without a look at what it holds. Each place has its own range, and a
    // slot outside it is ignored; money and unknown places write nothing.
    switch (place) {
    case kPlaceStorage:
        // Storage lives in the character's extra block, not in the record, so it needs its own
        // null test.
        if (BYTE* block = OwnBlock(); block && slot >= 0 && slot < kStorageSlotCount)
            CCharData::SetStorageSlot(block, slot, id, count);
        break;
    case kPlaceQuick:
        if (record && slot >= 0 && slot < kQuickEntries)
            SetQuickEntry(record, slot, id, count);
        break;
    case kPlaceInventory:
        if (record && slot >= 0 && slot < kInventorySlotCount)
            CCharData::SetInvenSlot(record, slot, id, count);
        break;
    case kPlaceEquipment:
        if (record && slot >= 0 && slot < kEquipSlotCount)
            CCharData::SetEquipSlot(record, slot, id, count);
        break;
    case kPlaceWorkSlot:
        g_CharData.SetWorkItem(id, count, slot);
        break;
    default:
        break;
    }
}

void DrawIcon(const BYTE* data, DWORD size, int x, int y, const CDrawTarget* target)
{
    if (!data || size == 0 || !target || g_bSkipDraw)
        return;
    CSlrSprite sprite;
    sprite.WrapImage(data, size);
    // (x, y) is the middle of the icon: a 32 x 32 icon at (100, 80) is drawn from (84, 64).
    sprite.DrawFrame(0, x - sprite.GetWidth() / 2, y - sprite.GetHeight() / 2, target, 0, 0, 0);
}

// The picked item's inventory slot is emptied (the rest shifts up), unless an item
// arrived meanwhile; the arrival flag is used up either way.
void LeaveInventorySlot(int slot)
{
    // The flag is tested before it is cleared below. Without an interface there is no flag and the
    // slot is emptied.
    if (!g_pGameUI || !g_pGameUI->m_bItemArrived)
        CCursorItem::RemoveFromInventory(slot);
    if (g_pGameUI)
        g_pGameUI->m_bItemArrived = 0;
}
}  // namespace

// ---- Carried item --------------------------------------------------------------------------------

void CCursorItem::Pick(int id, int place, int slot, int count)
{
    // Sets only the source side. The from and to slots, the move code and the drop point keep
    // their values.
    m_nItemId = id;
    m_nPlace = place;
    m_nSlot = slot;
    m_nCount = count;
}

void CCursorItem::Clear() { Pick(0, 0, 0, 0); }

void CCursorItem::Reset()
{
    Clear();
    m_nDropX = m_nDropY = 0;
}

// The source goes into both m_nSlot and m_nFromSlot; UndoPendingMove and CancelMove go by the
// latter, which Pick does not set.
void CCursorItem::SetMove(int id, int place, int source, int target, int count)
{
    m_nItemId = id;
    m_nPlace = place;
    m_nSlot = source;
    m_nFromSlot = source;
    m_nToSlot = target;
    m_nCount = count;
}

// Leaves the place and m_nSlot as they are; the zero id is enough to make UndoPendingMove do
// nothing.
void CCursorItem::ClearMove()
{
    m_nItemId = 0;
    m_nFromSlot = 0;
    m_nToSlot = 0;
    m_nCount = 0;
    m_nCode = 0;
}

void CCursorItem::SendMove(int code, int target)
{
    // A move from the work slot is sent with source 0, while the pending move below keeps the real
    // m_nSlot for putting the item back.
    const int source = code == kMoveWorkSlotToInventory ? 0 : m_nSlot;
    CObjLayer* layer = ObjLayer();
    if (!layer)
        return;
    g_PendingMove.SetMove(m_nItemId, m_nPlace, m_nSlot, target, m_nCount);
    g_PendingMove.SetMoveCode(code);
    // A request that did not go out waits for no answer: the item stays on the cursor
    // and goes back to its source on the release.
    if (!layer->SendItemMove(code, m_nItemId, m_nCount, source, target))
        return;
    // The zero id marks the cursor as empty, so ReturnToSource on the same release does not write
    // the item back while the request is under way.
    m_nItemId = 0;
    m_nCount = 0;
}

void CCursorItem::DropToEquipment(int slot)
{
    if (m_nItemId <= 0 || m_nPlace == kPlaceStorage || m_nPlace == kPlaceWorkSlot || m_nPlace == kPlaceMoney)
        return;
    if (slot < 0 || slot >= kEquipSlotCount)
        return;
    // The slot, the class, the stats and the level must all fit. A refusal only returns: the item
    // stays on the cursor until the release puts it back.
    if (!g_CharData.FitsEquipSlot(m_nItemId, slot) || !g_CharData.CanClassUseItem(m_nItemId) ||
        !g_CharData.MeetsItemStats(m_nItemId) || !g_CharData.MeetsItemLevel(m_nItemId))
        return;
    if (m_nPlace == kPlaceInventory)
        SendMove(kMoveToEquipment, slot);
}

void CCursorItem::DropToInventory(int slot)
{
    if (m_nItemId <= 0 || m_nPlace == kPlaceMoney)
        return;
    const bool target = InventoryTarget(slot);
    // An accepted move returns from inside the switch, so the code after it runs for refusals
    // only. From equipment, work slot and quick bar the target has to be empty; inside the
    // inventory it may be filled, since MoveInInventory swaps the two.
    switch (m_nPlace) {
    case kPlaceEquipment:
        if (target && InventoryEmpty(slot))
            return SendMove(kMoveEquipmentToInventory, slot);
        break;
    case kPlaceWorkSlot:
        if (target && InventoryEmpty(slot))
            return SendMove(kMoveWorkSlotToInventory, slot);
        break;
    case kPlaceQuick:
        if (target && InventoryEmpty(slot))
            return SendMove(kMoveQuickToInventory, slot);
        break;
    case kPlaceInventory:
        if (target && slot != m_nSlot)
            return SendMove(kMoveInInventory, slot);
        break;
    case kPlaceStorage:
        if (target && slot != m_nSlot)
            return SendMove(kMoveStorageToInventory, slot);
        break;
    default:
        break;
    }
    // Refused: the rank item gives back its rank; nothing is asked.
    if (m_nItemId == kRankItem) {
        CObjLayer* layer = ObjLayer();
        // The rank is worked out from the layer's saved copy, so this must come before
        // SaveOwnRecord, which overwrites that copy.
        if (CCharRecord* record = OwnRecord(); record && layer)
            record->SetU8(kRecClassRank, GetBaseClassRank(AsCharRecord(layer->GetMyRecord())));
    }
    SaveOwnRecord();
}

void CCursorItem::DropToStorage(int slot)
{
    if (m_nItemId <= 0 || m_nPlace == kPlaceEquipment || m_nPlace == kPlaceWorkSlot || m_nPlace == kPlaceMoney ||
        m_nPlace == kPlaceQuick)
        return;
    if (slot < 0 || slot >= kStorageSlotCount)
        return;
    // Handled before the fee test, so rearranging the storage needs no money. A filled target is
    // accepted here, as MoveInStorage swaps.
    if (m_nPlace == kPlaceStorage) {
        if (slot != m_nSlot)
            SendMove(kMoveStorageToStorage, slot);
        return;
    }
    if (m_nPlace != kPlaceInventory)
        return;
    // The money is only compared with the fee here, not reduced.
    if (g_CharData.GetMyMoney() < kStorageFee) {
        // This message has no English text.
        static const CLangText text(LangLiteral("돈이 부족해서 아이템을 보관할수가 없습니다.\0"));
        if (g_pMessageLine)
            g_pMessageLine->ShowMessage(text.Get(), kStorageMessageFrames);
        return;
    }
    // Coming from the inventory, a filled storage slot is refused, unlike a move within the
    // storage.
    if (CCharData::GetStorageId(OwnBlock(), slot) != 0)
        return;
    SendMove(kMoveToStorage, slot);
}

void CCursorItem::DropToQuickSlot(int slot)
{
    if (m_nItemId <= 0 || m_nPlace == kPlaceEquipment || m_nPlace == kPlaceStorage || m_nPlace == kPlaceWorkSlot ||
        m_nPlace == kPlaceMoney)
        return;
    if (slot < 0 || slot >= kItemQuickSlots)
        return;
    if (m_nPlace == kPlaceInventory) {
        // The type decides the way: 10 and below is refused, 11 is asked for, 12 and above is
        // placed locally.
        const int type = g_ItemInfo.GetType(m_nItemId);
        if (type <= kLastTypeWearable || !QuickSlotTakes(slot, m_nItemId))
            return;
        if (type == kTypeUsable)
            return SendMove(kMoveToQuick, slot);
        // Other items go onto the bar at once, without a request.
        LeaveInventorySlot(m_nSlot);
        AddToQuickSlot(slot, m_nItemId, m_nCount);
        // Must come last, because the two calls above still read the slot, the id and the count.
        Clear();
        return;
    }
    if (m_nPlace == kPlaceQuick && slot != m_nSlot && QuickSlotTakes(slot, m_nItemId))
        SendMove(kMoveQuickToQuick, slot);
}

void CCursorItem::PutOnWorkSlot()
{
    // Only an inventory item goes here, and only while the work slot is free.
    if (m_nItemId <= 0 || m_nPlace != kPlaceInventory || g_CharData.GetWorkItemId() != 0)
        return;
    // No request is sent. The inventory slot is stored with the item as its origin.
    g_CharData.SetWorkItem(m_nItemId, m_nCount, m_nSlot);
    Clear();
}

void CCursorItem::ReturnToSource()
{
    // Every release calls this, so an empty cursor is normal. While a drop is pending the item is
    // neither written back nor cleared.
    if (m_nItemId <= 0 || IsDropPending())
        return;
    // Money stays on the cursor.
    if (m_nPlace == kPlaceMoney)
        return;
    PutBack(m_nPlace, m_nSlot, m_nItemId, m_nCount);
    m_nItemId = 0;
    m_nCount = 0;
}

void CCursorItem::Draw(int x, int y, const CDrawTarget* target) const
{
    if (m_nItemId <= 0)
        return;
    DrawIcon(g_ItemInfo.GetIconData(m_nItemId), g_ItemInfo.GetIconSize(m_nItemId), x, y, target);
}

// ---- Answers --------------------------------------------------------------------------------------

void CCursorItem::PutInInventory(int slot, int id, int count)
{
    // An id of 0 passes and empties the slot; only negative ids are refused.
    if (id < 0)
        return;
    CCharData::SetInvenSlot(OwnRecord(), slot, id, count);
    SaveOwnRecord();
}

void CCursorItem::MoveInInventory(int source, int target, int id, int count)
{
    CCharRecord* record = OwnRecord();
    if (!record || id < 0 || source < 0 || source >= kInventorySlotCount || target < 0 ||
        target >= kInventorySlotCount)
        return;
    // The target's contents are read before they are overwritten, then go to the source. Moving
    // slot 2 to slot 5, which holds three of item 70, leaves those three in slot 2; an empty
    // target leaves slot 2 empty. The layer's saved copy is not updated here.
    const int heldId = CCharData::GetInvenId(record, target);
    const int heldCount = CCharData::GetInvenCount(record, target);
    CCharData::SetInvenSlot(record, target, id, count);
    CCharData::SetInvenSlot(record, source, heldId, heldCount);
}

void CCursorItem::MoveInStorage(int source, int target, int id, int count)
{
    BYTE* block = OwnBlock();
    if (!block || id < 0 || source < 0 || source >= kStorageSlotCount || target < 0 || target >= kStorageSlotCount)
        return;
    // The same swap as in the inventory, on the 20 slots of the extra block.
    const int heldId = CCharData::GetStorageId(block, target);
    const int heldCount = CCharData::GetStorageCount(block, target);
    CCharData::SetStorageSlot(block, target, id, count);
    CCharData::SetStorageSlot(block, source, heldId, heldCount);
}

void CCursorItem::AddToQuickSlot(int slot, int id, int)
{
    CCharRecord* record = OwnRecord();
    if (!record || id < 0 || slot < 0 || slot >= kQuickEntries)
        return;
    // Adds one piece per call; the count argument is unused. A slot with another item is left
    // alone. The stack limit is not tested here: DropToQuickSlot asks QuickSlotTakes first.
    const int there = CCharData::GetQuickId(record, slot);
    if (there == 0)
        SetQuickEntry(record, slot, id, 1);
    else if (there == id)
        CCharData::SetQuickCount(record, slot, CCharData::GetQuickCount(record, slot) + 1);
}

void CCursorItem::TakeFromQuickSlot(int slot)
{
    CCharRecord* record = OwnRecord();
    if (!record || slot < 0 || slot >= kQuickEntries)
        return;
    // The count is that of the pending move, not of the record, so this must run before ClearMove
    // sets it to 0. A count of 5 leaves 4 in the slot; 1 or less empties it.
    const int c = g_PendingMove.m_nCount;
    if (c < 2)
        SetQuickEntry(record, slot, 0, 0);
    else
        CCharData::SetQuickCount(record, slot, c - 1);
}

void CCursorItem::UndoPendingMove()
{
    if (m_nItemId <= 0)
        return;
    // Works on a move filled by SetMove. The fields are kept, so a second call writes the item
    // again until ClearMove is called.
    PutBack(m_nPlace, m_nFromSlot, m_nItemId, m_nCount);
}

void CCursorItem::ResetRankItem()
{
    CObjLayer* layer = ObjLayer();
    CCharRecord* record = OwnRecord();
    if (m_nItemId != kRankItem || m_nPlace != kPlaceEquipment || !record || !layer)
        return;
    // A rank of 12 or more is left as it is.
    if (record->GetClassRank() >= kMaxClassRank)
        return;
    // Reads the saved copy, so it has to precede the save on the next line.
    record->SetU8(kRecClassRank, GetBaseClassRank(AsCharRecord(layer->GetMyRecord())));
    SaveOwnRecord();
}

void CCursorItem::RemoveFromInventory(int slot)
{
    CCharRecord* record = OwnRecord();
    if (!record || slot < 0 || slot >= kInventorySlotCount)
        return;
    const int last = kInventorySlotCount - 1;
    int n = slot;
    // Each slot takes over its right neighbour until two empty slots in a row end the shift. With
    // A, B, empty, empty from slot 3, removing slot 3 gives B, empty, empty, empty. A single gap
    // does not stop it, but items beyond a double gap stay where they are.
    for (; n < last; ++n) {
        if (CCharData::GetInvenId(record, n) == 0 && CCharData::GetInvenId(record, n + 1) == 0)
            break;
        CCharData::SetInvenSlot(record, n, CCharData::GetInvenId(record, n + 1), CCharData::GetInvenCount(record, n + 1));
    }
    // Reached only when the shift ran to the end, or began there: the last slot has no neighbour
    // to copy, so it is emptied. After an early break it keeps its contents.
    if (n == last)
        CCharData::SetInvenSlot(record, last, 0, 0);
    SaveOwnRecord();
}

void CCursorItem::CancelPick()
{
    if (m_nItemId <= 0 || m_nPlace == kPlaceQuick)
        return;
    // While this window is open the pick stays as it is.
    if (g_pGameUI && g_pGameUI->IsWindowOpen(347))
        return;
    // From the inventory the item really leaves its slot and the rest closes up; from other places
    // only the record is saved.
    if (m_nPlace == kPlaceInventory) {
        LeaveInventorySlot(m_nSlot);
    } else {
        SaveOwnRecord();
    }
    // Must be copied before Reset, which also clears the drop point.
    g_LastCursorItem.m_nItemId = m_nItemId;
    g_LastCursorItem.m_nPlace = m_nPlace;
    g_LastCursorItem.m_nSlot = m_nSlot;
    g_LastCursorItem.m_nDropX = m_nDropX;
    g_LastCursorItem.m_nDropY = m_nDropY;
    Reset();
}

void CCursorItem::CancelMove()
{
    if (m_nItemId <= 0 || m_nPlace == kPlaceQuick)
        return;
    if (g_pGameUI && g_pGameUI->IsWindowOpen(347))
        return;
    // The source slot is emptied in place, without the shift that CancelPick causes, so the other
    // slot numbers stay valid.
    if (m_nPlace == kPlaceInventory)
        CCharData::SetInvenSlot(OwnRecord(), m_nFromSlot, 0, 0);
    else
        m_nDropX = m_nDropY = 0;
    m_nItemId = 0;
    m_nCount = 0;
}

void CCursorItem::InsertInInventory(int last, int position, int id, int count)
{
    CCharRecord* record = OwnRecord();
    if (!record || id < 0 || position < 0 || last >= kInventorySlotCount || position > last)
        return;
    // Runs from the end down so that each slot is copied before it is overwritten. With position 4
    // and last 6, slot 5 goes to 6 and 4 to 5, then the new item takes 4. What stood in the last
    // slot is lost, so it should be free.
    for (int n = last; n > position; --n)
        CCharData::SetInvenSlot(record, n, CCharData::GetInvenId(record, n - 1), CCharData::GetInvenCount(record, n - 1));
    CCharData::SetInvenSlot(record, position, id, count);
}

void CCursorItem::DecQuickSlot(int entry, int keepRest)
{
    CCharRecord* record = OwnRecord();
    if (!record || entry < 0 || entry >= kQuickEntries)
        return;
    // The count is not tested for reaching zero; the caller passes 0 for keepRest to clear the
    // entry.
    if (keepRest)
        CCharData::SetQuickCount(record, entry, CCharData::GetQuickCount(record, entry) - 1);
    else
        SetQuickEntry(record, entry, 0, 0);
}

// ---- Dragged skill ---------------------------------------------------------------------------------

void CCursorSkill::Pick(int id, int place, int slot, int count)
{
    m_nSkillId = id;
    m_nPlace = place;
    m_nSlot = slot;
    m_nCount = count;
}

void CCursorSkill::Clear() { Pick(0, 0, 0, 0); }

void CCursorSkill::Draw(int x, int y, const CDrawTarget* target) const
{
    if (m_nSkillId < kMinSkillId)
        return;
    DrawIcon(g_SkillInfo.GetIconData(m_nSkillId), g_SkillInfo.GetIconSize(m_nSkillId), x, y, target);
}

void CCursorSkill::SetHotKey(int entry, int id, int value)
{
    // Ids below 2 are dropped here without a word; StoreHotKey takes any id, so it can also clear
    // an entry with 0.
    if (id >= kMinSkillId)
        StoreHotKey(entry, id, value);
}

void CCursorSkill::StoreHotKey(int entry, int id, int value)
{
    CCharRecord* record = OwnRecord();
    if (!record || entry < 0 || entry >= kQuickEntries)
        return;
    SetQuickEntry(record, entry, id, value);
}

void CCursorSkill::DropToHotKey(int entry)
{
    if (m_nPlace != kPlaceSkill || m_nSkillId <= 0 || entry < kFirstHotKey || entry > kLastHotKey)
        return;
    CCharRecord* record = OwnRecord();
    CObjLayer* layer = ObjLayer();
    // A skill sits on one key only, so its old keys are cleared first; after SetHotKey this loop
    // would wipe the new one too. Dropping skill 7 on key 8 while it is on key 5 clears 5, saves
    // and reports it, then fills 8. There is no break, so duplicates go as well.
    for (int key = kFirstHotKey; key <= kLastHotKey && record; ++key) {
        if (CCharData::GetQuickId(record, key) != m_nSkillId)
            continue;
        SetQuickEntry(record, key, 0, 0);
        SaveOwnRecord();
        if (layer)
            layer->SendCharField(kQuickSkillField, key);
    }
    SetHotKey(entry, m_nSkillId, m_nCount);
    Clear();
}

// ---- Cursor objects ---------------------------------------------------------------------------------

CCursorObjectHolder::CCursorObjectHolder() : m_pObject(new CCursorObject) {}

// The holder owns its object, and deleting it can trigger the actions in the object's destructor.
CCursorObjectHolder::~CCursorObjectHolder() { delete m_pObject; }

void CCursorObjectHolder::Replace(CCursorObject* object)
{
    // Without this test the object would be deleted and then kept as the current one.
    if (object == m_pObject)
        return;
    // m_pObject still points to the dying object while its destructor runs, so what that
    // destructor calls must not come back to the holder.
    delete m_pObject;
    // Null brings a plain object, so the holder is not left empty.
    m_pObject = object ? object : new CCursorObject;
}

// The value carries flag bits beside the item id. They are masked off for the icon lookup, but
// m_nValue keeps them for the fly started at the end.
CCursorItemObject::CCursorItemObject(int value, CItemFly* fly, CWndBase* source, int sourceArg, CWndBase* target,
                                     int targetArg)
    : m_nValue(value),
      m_nItemId(value & ~kValueFlags),
      m_pFly(fly),
      m_pSource(source),
      m_nSourceArg(sourceArg),
      m_pTarget(target),
      m_nTargetArg(targetArg)
{
    if (const BYTE* icon = g_ItemInfo.GetIconData(m_nItemId))
        m_Sprite.WrapImage(icon, g_ItemInfo.GetIconSize(m_nItemId));
}

// The end of the object's life is what completes the drag: the item flies from the object's
// position to the target window, if there is one, and the source window is then given its
// argument.
CCursorItemObject::~CCursorItemObject()
{
    if (m_pTarget && m_pFly)
        m_pFly->Start(m_nX, m_nY, m_pTarget, m_nValue);
    if (m_pSource)
        m_pSource->PassValue(m_nSourceArg);
}

// The holder may delete this object here, so no member may be used after the call.
void CCursorItemObject::OnRelease() { g_CursorObjectHolder.ResetToDefault(); }

int CCursorItemObject::QuerySource() const { return m_pSource ? m_pSource->GetFirstRow() : 0; }

// ---- The interface frame's duties ---------------------------------------------------------------------

void CarriedItemFrame(int mouseX, int mouseY, const CDrawTarget* target)
{
    if (CCursorObject* object = g_CursorObjectHolder.Get())
        object->MoveTo(mouseX, mouseY);
    // Both can be called each frame, because an empty cursor item or skill draws nothing.
    g_CursorItem.Draw(mouseX, mouseY, target);
    g_CursorSkill.Draw(mouseX, mouseY, target);
}

void CarriedItemPress()
{
    if (CCursorObject* object = g_CursorObjectHolder.Get())
        object->OnPress();
}

void CarriedItemRelease(CObjLayer* layer, int mouseX, int mouseY, int windowTookIt)
{
    // The ground gets the item only if no window took the release. This comes before
    // ReturnToSource, which would empty the cursor.
    if (!windowTookIt && layer && g_CursorItem.GetItemId() > 0)
        layer->DropCarriedItem(mouseX, mouseY);
    if (CCursorObject* object = g_CursorObjectHolder.Get())
        object->OnRelease();
    // Last chance for an item that nobody accepted; after a sent request the id is 0 and nothing
    // happens.
    g_CursorItem.ReturnToSource();
    // A skill is simply forgotten, with nothing written back to where it was picked.
    g_CursorSkill.Clear();
}
