/*
 * Reads and writes the id and value pairs packed in a character record, judges items against the
 * own character and sends shop, repair, skill and upgrade requests. The slot accessors find an
 * array with At and go through EntryField or SetEntryField, which do the bounds checks for them.
 * The questions about the own character fetch its record anew on each call, so an answer holds
 * only as long as g_pMyChar and its record stay as they are. The item rules combine that record
 * with g_ItemInfo. A request leaves through the object layer and changes no money or slot here.
 */
#include "client/world/CharData.h"

#include "client/ingame/GameUI.h"
#include "client/ingame/MessageLine.h"
#include "client/net/NetDispatch.h"
#include "client/net/Session.h"
#include "client/shell/DunmarkView.h"
#include "client/shell/FrameState.h"
#include "client/world/CharObj.h"
#include "client/world/Formulas.h"
#include "client/world/ItemInfo.h"
#include "client/world/LangText.h"
#include "client/world/ObjLayer.h"
#include "client/world/WorldMgr.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

CCharData g_CharData;
int g_nMyModelNo = 0;
int g_nMyClass = 0;

namespace {

// Rows by model number: warriors, espers, priests, two of each.
constexpr int32_t kStartValues[6][5] = {
    {17, 13, 5, 5, 5}, {17, 13, 5, 5, 5}, {5, 13, 5, 17, 5}, {5, 13, 5, 17, 5}, {5, 5, 17, 13, 5}, {5, 5, 17, 13, 5},
};

// One int16 of entry n of an array of count {int16, int16} entries; 0 off the array.
int EntryField(const BYTE* base, int count, int n, int field)
{
    // This one test covers both a missing record, which At passes on as null, and a bad index, so
    // the accessors above it need no checks of their own.
    if (base == nullptr || n < 0 || n >= count) return 0;
    const BYTE* p = base + 4 * n + 2 * field;
    // The low byte comes first and the result is signed: bytes FF FF read as -1, not 65535. For n
    // = 3 and field = 1 the two bytes are at offsets 14 and 15.
    return int16_t(p[0] | p[1] << 8);
}

// Counterpart of EntryField. Only the low 16 bits are kept, so a value beyond int16 comes back
// changed: 70000 is stored as 4464, and 40000 reads back as -25536.
void SetEntryField(BYTE* base, int count, int n, int field, int value)
{
    if (base == nullptr || n < 0 || n >= count) return;
    BYTE* p = base + 4 * n + 2 * field;
    p[0] = BYTE(value);
    p[1] = BYTE(unsigned(value) >> 8);
}

// The null test must come before the addition: null plus an offset would be a non-null pointer
// that passes the test in EntryField.
BYTE* At(CCharRecord* r, int off) { return r ? r->aby + off : nullptr; }
const BYTE* At(const CCharRecord* r, int off) { return r ? r->aby + off : nullptr; }

// Tests the table before the entry, so the item rules that start with it answer false while no
// definitions are loaded.
bool HasItemDef(int id) { return g_pObjDefs != nullptr && g_pObjDefs->GetItemDef(id) != nullptr; }

// The requests go out through the view's object layer; without one (no world) nothing is sent.
CObjLayer* Layer() { return g_pView ? g_pView->GetObjLayer() : nullptr; }

void ShowMessageLine(const char* text, int frames)
{
    if (g_pMessageLine) g_pMessageLine->ShowMessage(text, frames);
}
void SendBuyItem(int ownId, int itemId, int listValue, int count)
{
    if (CObjLayer* layer = Layer()) layer->SendBuyItem(ownId, itemId, listValue, count);
}
void SendSellItem(int ownId, int itemId, int count)
{
    if (CObjLayer* layer = Layer()) layer->SendSellItem(ownId, itemId, count);
}
void SendRepairItem(int place, int itemId, int durability, int slot)
{
    if (CObjLayer* layer = Layer()) layer->SendRepairItem(place, itemId, durability, slot);
}
void SendLearnSkill(int skillId, int itemSlot, int listPosition)
{
    if (CObjLayer* layer = Layer()) layer->SendLearnSkill(skillId, itemSlot, listPosition);
}
void SendUpgradeItem(int itemId, int count, int sourceSlot)
{
    if (CObjLayer* layer = Layer()) layer->SendUpgradeItem(itemId, count, sourceSlot);
}

void RefreshWindows()
{
    if (g_pGameUI) g_pGameUI->RefreshWindows();
}

}  // namespace

int GetCurMap() { return g_nCurMap; }

bool ClassCodeFitsUsableClass(int usable, int code)
{
    // Code 11 falls to the default and fits nobody here; CanClassUseItem accepts it before it
    // calls this function.
    switch (usable) {
    case 1: return true;
    case 2: return code == 0 || code == 1;
    case 3: return code == 0;
    case 4: return code == 1;
    case 5: return code == 4 || code == 5;
    case 6: return code == 4;
    case 7: return code == 5;
    case 8: return code == 2 || code == 3;
    case 9: return code == 2;
    case 10: return code == 3;
    default: return false;
    }
}

const char* GetClassRankTitle(int level)
{
    static const char* const kTitles[] = {"CLASS1", "CLASS2", "CLASS3", "CLASS4",  "CLASS5",  "CLASS6",
                                          "CLASS7", "CLASS8", "CLASS9", "CLASS10", "CLASS11"};
    if (level < 1) return "CLASS 0";
    if (level >= 78) return "MASTER";
    // The two tests above keep the index within the eleven titles: level 7 gives 0, level 8 gives
    // 1 and level 77 gives 10. Moving the limit of 78 upwards needs more titles in the table.
    return kTitles[(level - 1) / 7];
}

CCharData::CCharData() = default;

// ---- Slot arrays ----------------------------------------------------------------------------

BYTE* CCharData::GetInvenSlots(CCharRecord* r) { return At(r, kRecInven); }
BYTE* CCharData::GetEquipSlots(CCharRecord* r) { return At(r, kRecEquip); }
BYTE* CCharData::GetQuickSlots(CCharRecord* r) { return At(r, kRecQuick); }
BYTE* CCharData::GetSkillSlots(CCharRecord* r) { return At(r, kRecSkills); }

// In each of these pairs of getters field 0 is the id and field 1 the count, durability or value.
int CCharData::GetInvenId(const CCharRecord* r, int n) { return EntryField(At(r, kRecInven), kInvenSlots, n, 0); }
int CCharData::GetInvenCount(const CCharRecord* r, int n) { return EntryField(At(r, kRecInven), kInvenSlots, n, 1); }
int CCharData::GetEquipId(const CCharRecord* r, int n) { return EntryField(At(r, kRecEquip), kEquipSlots, n, 0); }
int CCharData::GetEquipValue(const CCharRecord* r, int n) { return EntryField(At(r, kRecEquip), kEquipSlots, n, 1); }
int CCharData::GetQuickId(const CCharRecord* r, int n) { return EntryField(At(r, kRecQuick), kQuickSlots, n, 0); }
int CCharData::GetQuickCount(const CCharRecord* r, int n) { return EntryField(At(r, kRecQuick), kQuickSlots, n, 1); }
int CCharData::GetSkillId(const CCharRecord* r, int n) { return EntryField(At(r, kRecSkills), kSkillSlots, n, 0); }
int CCharData::GetSkillValue(const CCharRecord* r, int n)
{
    return EntryField(At(r, kRecSkills), kSkillSlots, n, 1);
}

void CCharData::SetInvenSlot(CCharRecord* r, int n, int id, int count)
{
    // A negative id leaves the whole slot as it was, the count included. Id 0 is accepted and is
    // how a slot is emptied.
    if (id < 0) return;
    SetEntryField(At(r, kRecInven), kInvenSlots, n, 0, id);
    SetEntryField(At(r, kRecInven), kInvenSlots, n, 1, count);
}

void CCharData::SetEquipSlot(CCharRecord* r, int n, int id, int durability)
{
    if (id < 0) return;
    SetEntryField(At(r, kRecEquip), kEquipSlots, n, 0, id);
    SetEntryField(At(r, kRecEquip), kEquipSlots, n, 1, durability);
}

// Changes the second field alone and has no test for a negative value, unlike the setters that
// take an id.
void CCharData::SetEquipValue(CCharRecord* r, int n, int value) { SetEntryField(At(r, kRecEquip), kEquipSlots, n, 1, value); }

void CCharData::SetQuickId(CCharRecord* r, int n, int id)
{
    if (id >= 0) SetEntryField(At(r, kRecQuick), kQuickSlots, n, 0, id);
}

void CCharData::SetSkillId(CCharRecord* r, int n, int id)
{
    if (id >= 0) SetEntryField(At(r, kRecSkills), kSkillSlots, n, 0, id);
}

void CCharData::SetQuickCount(CCharRecord* r, int n, int value) { SetEntryField(At(r, kRecQuick), kQuickSlots, n, 1, value); }
void CCharData::SetSkillValue(CCharRecord* r, int n, int value)
{
    SetEntryField(At(r, kRecSkills), kSkillSlots, n, 1, value);
}

// Takes the extra block itself, not a record: the cabinet starts at the block's first byte, so no
// offset is added.
int CCharData::GetStorageId(const BYTE* block, int n) { return EntryField(block, kStorageSlots, n, 0); }
int CCharData::GetStorageCount(const BYTE* block, int n) { return EntryField(block, kStorageSlots, n, 1); }

void CCharData::SetStorageSlot(BYTE* block, int n, int id, int count)
{
    if (id < 0) return;
    SetEntryField(block, kStorageSlots, n, 0, id);
    SetEntryField(block, kStorageSlots, n, 1, count);
}

// ---- The own character ----------------------------------------------------------------------

// The own character is g_pMyChar, which the object layer sets and clears together with
// its own pointer.
CCharRecord* CCharData::GetMyRecord() const { return g_pMyChar ? g_pMyChar->GetRecord() : nullptr; }

int CCharData::GetMyLevel() const
{
    const CCharRecord* r = GetMyRecord();
    return r ? r->GetLevel() : 0;
}

int CCharData::GetMyClassCode() const
{
    const CCharRecord* r = GetMyRecord();
    return r ? r->GetClassCode() : 0;
}

int CCharData::GetMyMoney() const
{
    const CCharRecord* r = GetMyRecord();
    return r ? r->GetMoney() : 0;
}

int CCharData::GetMyAgeCounter() const
{
    const CCharRecord* r = GetMyRecord();
    return r ? r->GetAgeCounter() : 0;
}

int CCharData::GetMyField116() const
{
    const CCharRecord* r = GetMyRecord();
    return r ? r->I32(kRecField116) : 0;
}

int CCharData::GetMyCellX() const { return g_pMyChar ? g_pMyChar->GetCellX() : 0; }
int CCharData::GetMyCellY() const { return g_pMyChar ? g_pMyChar->GetCellY() : 0; }

// Narrows the global to its low 16 bits; BuyItem and SellItem send the number in this form.
uint16_t CCharData::GetMyObjId() const { return uint16_t(g_nMyObjId); }

void CCharData::GetMyName(char* buffer) const
{
    // Copies the whole array whatever the length of the name in it, so the buffer must be at least
    // as large as g_szMyCharName.
    if (buffer) std::memcpy(buffer, g_szMyCharName, sizeof g_szMyCharName);
}

namespace {
void CopyAccountText(char* buffer, int offset, size_t field)
{
    if (buffer == nullptr) return;
    const char* text = reinterpret_cast<const char*>(g_abyAccountRecord + offset);
    // Looking at one byte less than the field leaves room for the terminator: a 12-byte field
    // gives at most 11 characters and the 0. A field filled to its last byte without a NUL loses
    // that byte.
    const size_t n = strnlen(text, field - 1);
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
}
}  // namespace

// The two fields adjoin in the account record: the 17 bytes from offset 4 end just before offset
// 21.
void CCharData::GetLoginText1(char* buffer) const { CopyAccountText(buffer, 21, 12); }
void CCharData::GetLoginText2(char* buffer) const { CopyAccountText(buffer, 4, 17); }

// The three values belong together and are replaced in one go. Each is cut to 16 bits, the width
// of the record's own slot fields.
void CCharData::SetWorkItem(int id, int count, int sourceSlot)
{
    m_nWorkItemId = int16_t(id);
    m_nWorkItemCount = int16_t(count);
    m_nWorkItemSlot = int16_t(sourceSlot);
}

const int32_t* CCharData::GetMyStartValues() const
{
    // The row is chosen by model number, not by class code. The pointer leads into a constant
    // table, so it stays valid and must not be freed.
    return g_nMyModelNo >= 0 && g_nMyModelNo < 6 ? kStartValues[g_nMyModelNo] : nullptr;
}

// ---- Item rules -----------------------------------------------------------------------------

bool CCharData::IsInventoryFull() const
{
    const CCharRecord* r = GetMyRecord();
    // Without an own character there is no inventory to be full, so the answer is false.
    if (r == nullptr) return false;
    for (int n = 0; n < kInvenSlots; ++n)
        if (GetInvenId(r, n) == 0) return false;
    // Reached only when every slot holds an id other than 0; the counts play no part.
    return true;
}

bool CCharData::CanClassUseItem(int itemId) const
{
    if (!HasItemDef(itemId)) return false;
    // Operator items (usable class 11) are for everybody.
    const int usable = g_ItemInfo.GetUsableClass(itemId);
    return usable == 11 || ClassCodeFitsUsableClass(usable, GetMyClassCode());
}

bool CCharData::FitsEquipSlot(int itemId, int slot) const
{
    if (!HasItemDef(itemId)) return false;
    const int type = g_ItemInfo.GetType(itemId);
    // Item types share their numbers with the slots, except that 8 and 9 are interchangeable: an
    // item of type 8 goes into slot 8 or slot 9.
    return type == slot || (type == 8 && slot == 9) || (type == 9 && slot == 8);
}

bool CCharData::MeetsItemLevel(int itemId) const
{
    // A level equal to the required one is enough. Without an own character the level is 0, so an
    // item that requires level 1 fails.
    return HasItemDef(itemId) && g_ItemInfo.GetRequiredLevel(itemId) <= GetMyLevel();
}

namespace {

// Checks one requirement of an item. Kind 0 asks for nothing and an unknown kind is never met.
// Kinds 1 to 6 add the equipment bonus to the bare quality, while kinds 7 to 14 compare what the
// formulas return.
bool MeetsStat(const CCharRecord* r, int kind, int value)
{
    switch (kind) {
    case 0: return true;
    // The sum is made in 64 bits, so a large quality plus a large bonus cannot overflow and turn
    // negative.
    case 1: return int64_t(r ? r->GetStrength() : 0) + GetEquipStrengthBonus(r) >= value;
    case 2: return int64_t(r ? r->GetDexterity() : 0) + GetEquipDexterityBonus(r) >= value;
    case 3: return int64_t(r ? r->GetWisdom() : 0) + GetEquipWisdomBonus(r) >= value;
    // The kinds do not follow the order of the record: 4 is concentration and 6 is sinew, while
    // the record stores sinew first and concentration last of these three.
    case 4: return int64_t(r ? r->GetConcentration() : 0) + GetEquipConcentrationBonus(r) >= value;
    case 5: return int64_t(r ? r->GetBlessing() : 0) + GetEquipBlessingBonus(r) >= value;
    case 6: return int64_t(r ? r->GetSinew() : 0) + GetEquipSinewBonus(r) >= value;
    case 7: return GetPhysicalAttack(r) >= value;
    case 8: return GetMagicAttack(r) >= value;
    case 9: return GetPhysicalDefence(r) >= value;
    case 10: return GetMagicDefence(r) >= value;
    case 11: return GetStatKind11(r) >= value;
    case 12: return GetStatKind12(r) >= value;
    case 13: return GetMaxHpWithEquipment(r) >= value;
    case 14: return GetMaxEspWithEquipment(r) >= value;
    default: return false;
    }
}

}  // namespace

bool CCharData::MeetsItemStats(int itemId) const
{
    if (!HasItemDef(itemId)) return false;
    const CCharRecord* r = GetMyRecord();
    // Both requirements must hold. An item with a single one passes the other through kind 0.
    return MeetsStat(r, g_ItemInfo.GetReqStatKind1(itemId), g_ItemInfo.GetReqStatValue1(itemId)) &&
           MeetsStat(r, g_ItemInfo.GetReqStatKind2(itemId), g_ItemInfo.GetReqStatValue2(itemId));
}

int CCharData::GetCarriedWeight() const
{
    const CCharRecord* r = GetMyRecord();
    if (r == nullptr) return 0;
    int64_t weight = 0;
    // Inventory and equipment weigh once per slot whatever their second field says, since in
    // equipment that field is durability and not a number of pieces.
    for (int n = 0; n < kInvenSlots; ++n)
        if (int id = GetInvenId(r, n); id != 0) weight += g_ItemInfo.GetWeight(id);
    for (int n = 0; n < kEquipSlots; ++n)
        if (int id = GetEquipId(r, n); id != 0) weight += g_ItemInfo.GetWeight(id);
    // Only the first four of the ten quick slots weigh, and here the count multiplies. An item of
    // weight 3 with count 20 adds 60 here but 3 in an inventory slot.
    for (int n = 0; n < 4; ++n)
        if (int id = GetQuickId(r, n); id != 0) weight += int64_t(g_ItemInfo.GetWeight(id)) * GetQuickCount(r, n);
    // The sum is built in 64 bits and then limited, so a huge load stays at the largest int and
    // does not wrap to a negative weight.
    return int(std::clamp<int64_t>(weight, INT32_MIN, INT32_MAX));
}

int CCharData::CheckCarryWeight(int itemId, int count) const
{
    const int64_t w = g_ItemInfo.GetWeight(itemId);
    // Types below 11 are weighed once and the count is ignored, as GetCarriedWeight does for an
    // inventory slot; from type 11 on every piece counts.
    const int64_t added = g_ItemInfo.GetType(itemId) < 11 ? w : w * count;
    // Reaching the capacity exactly is still allowed: 90 carried plus 10 added against a capacity
    // of 100 gives 0, and one more gives 2.
    return GetCarriedWeight() + added > GetCarryCapacity(GetMyRecord()) ? 2 : 0;
}

// Multiplies by the count for every type, so ten pieces of a type below 11 weigh ten times as much
// here as in CheckCarryWeight. BuyItem relies on this form.
int CCharData::CheckCarryWeightN(int itemId, int count) const
{
    const int64_t added = int64_t(g_ItemInfo.GetWeight(itemId)) * count;
    return GetCarriedWeight() + added > GetCarryCapacity(GetMyRecord()) ? 2 : 0;
}

bool CCharData::CanCarry(int itemId) const
{
    // Stricter than the two checks above: 90 carried plus 10 against a capacity of 100 is refused
    // here. It weighs a single piece.
    return GetCarriedWeight() + int64_t(g_ItemInfo.GetWeight(itemId)) < GetCarryCapacity(GetMyRecord());
}

// ---- Requests ------------------------------------------------------------------------------

void CCharData::BuyItem(int itemId, int totalPrice, int count, int listValue)
{
    // An untradable item ends the call silently, with no message and no refresh.
    if (!g_ItemInfo.IsTradable(itemId)) return;
    // The total price serves this check alone; the request carries the list value and the count.
    // Money is tested before weight, so a purchase that fails both shows only the money message.
    if (GetMyMoney() < totalPrice) {
        // Built on the first failure and kept for later ones. The literal holds the Korean and the
        // English text, parted by a NUL.
        static const CLangText noMoney(LangLiteral("JUNO가 부족합니다.\0You have not enough money"));
        ShowMessageLine(noMoney.Get(), 200);
        return;
    }
    if (CheckCarryWeightN(itemId, count) != 0) {
        static const CLangText tooHeavy(LangLiteral("무거워서 더 이상 가질 수 없습니다.\0You cannot have any more"));
        ShowMessageLine(tooHeavy.Get(), 200);
        return;
    }
    SendBuyItem(GetMyObjId(), itemId, listValue, count);
    RefreshWindows();
}

void CCharData::SellItem(int itemId, int count, int /*price*/)
{
    if (g_ItemInfo.IsTradable(itemId)) SendSellItem(GetMyObjId(), itemId, count);
    // The windows are refreshed even when the item is untradable and nothing was sent.
    RefreshWindows();
}

void CCharData::RequestRepair(int place, int itemId, int durability, int slot)
{
    // Passes the values on as given, with no local test; learning a skill and upgrading work the
    // same way, so their conditions belong to the caller.
    SendRepairItem(place, itemId, durability, slot);
}

void CCharData::RequestLearnSkill(int skillId, int itemSlot, int listPosition)
{
    SendLearnSkill(skillId, itemSlot, listPosition);
}

void CCharData::RequestUpgrade(int itemId, int count, int sourceSlot) { SendUpgradeItem(itemId, count, sourceSlot); }
