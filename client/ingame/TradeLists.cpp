/*
 * Builds the row tables for the shop, the blacksmith and the skill master, copies them into list
 * controls and turns the selected row into a request. A build reads the own character's record,
 * the shop selectors or the skill table and numbers its rows from 1. The zero-based selection,
 * bound from outside through GetSelectionPtr, is matched to a row at the moment it is asked for,
 * so a build has to come before FillList and before a row can be bought, sold, repaired or
 * learned. Requests leave through one function, which tells the observer first and then calls
 * g_CharData.
 */
#include "client/ingame/TradeLists.h"

#include "client/ingame/GameUI.h"
#include "client/ingame/InventoryWin.h"
#include "client/ingame/MarketWin.h"
#include "client/ui/EditWnd.h"
#include "client/ui/ListBox.h"
#include "client/world/CharData.h"
#include "client/world/CharObj.h"
#include "client/world/ItemInfo.h"
#include "client/world/ObjLayer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

CShopListData g_ShopList;
CRepairListData g_RepairList;
CSkillListData g_SkillList;
void (*g_pfnTradeRequestObserver)(const TradeRequest& request) = nullptr;

namespace {
// The two shops' stock: "noel" sells the first list, "angela" the second in its place.
constexpr int kFirstShop[] = {1, 2, 3, 4, 5, 22, 23, 24, 25, 26, 35, 36, 37, 38, 39, 48, 49, 50, 51, 52, 61, 62, 73, 80};
constexpr int kSecondShop[] = {87, 89};
// Item types 0-10 are worn; only they wear out.
constexpr int kLastWearableType = 10;

// A text copied into a field of `size` bytes, cut on a character boundary, the rest zero.
void CopyField(char* out, int size, const char* text)
{
    // The whole field is zeroed first, so a shorter text leaves no bytes of an earlier one behind
    // it.
    std::memset(out, 0, size_t(size));
    PutText(out, size, text);
}

// Null while there is no own character; the builds that read the record then leave their list
// empty.
CCharRecord* OwnRecord() { return g_pMyChar ? g_pMyChar->GetRecord() : nullptr; }

// What a to d mean depends on the kind: a purchase passes item, total price, quantity and maximum
// durability, a sale item, count and price. Callers put 0 in the places a kind does not use.
void Request(TradeRequest::Kind kind, int a, int b, int c, int d)
{
    const TradeRequest request{kind, a, b, c, d};
    // The observer runs before the operation, so it sees the request with g_CharData still
    // unchanged.
    if (g_pfnTradeRequestObserver)
        g_pfnTradeRequestObserver(request);
    switch (kind) {
    case TradeRequest::kBuy: g_CharData.BuyItem(a, b, c, d); break;
    case TradeRequest::kSell: g_CharData.SellItem(a, b, c); break;
    case TradeRequest::kRepair: g_CharData.RequestRepair(a, b, c, d); break;
    case TradeRequest::kUpgrade: g_CharData.RequestUpgrade(a, b, c); break;
    case TradeRequest::kLearn: g_CharData.RequestLearnSkill(a, b, c); break;
    }
}

// The entry whose row number is selection + 1, or null.
template <class Entry>
const Entry* FindRow(const Entry* entries, int count, int selection)
{
    // Selection 0 finds row 1 and selection 4 finds row 5. Selection -1 looks for row 0, which no
    // filled entry has, so it gives null. The sum is done in 64 bits so that the largest int does
    // not overflow.
    for (int i = 0; i < count; ++i)
        if (int64_t(entries[i].nRow) == int64_t(selection) + 1)
            return &entries[i];
    return nullptr;
}

// Comparing instead of subtracting keeps far-apart values from overflowing. Equal values fall back
// to the name: 500 against 500 is decided by strcmp.
int CompareThenName(int64_t a, int64_t b, const char* nameA, const char* nameB)
{
    if (a != b)
        return a < b ? -1 : 1;
    return std::strcmp(nameA, nameB);
}
}  // namespace

// ---- Shop ----------------------------------------------------------------------------------------

void CShopListData::Clear()
{
    // Empties the rows alone; mode, selection and quantity keep their values.
    m_nCount = 0;
    std::memset(m_aEntries, 0, sizeof m_aEntries);
}

// The format has to take a string, two ints and a string, in the order name, price, level,
// description. A full table gives null and the item is left out.
CShopListData::Entry* CShopListData::Append(int itemId, int count, const char* format)
{
    if (m_nCount >= kMaxEntries)
        return nullptr;
    Entry& e = m_aEntries[m_nCount];
    // With three rows present the new entry sits at index 3 and gets row number 4, which is what
    // FindRow expects for selection 3.
    e.nRow = m_nCount + 1;
    e.nItemId = itemId;
    e.nCount = count;
    CopyField(e.szName, kNameSize, g_ItemInfo.GetName(itemId));
    CopyField(e.szDesc, kDescSize, g_ItemInfo.GetDesc(itemId));
    e.nLevel = g_ItemInfo.GetRequiredLevel(itemId);
    e.nPrice = g_ItemInfo.GetPrice(itemId);
    e.nMaxDurability = g_ItemInfo.GetMaxDurability(itemId);
    // snprintf cuts an overlong line to the field and still ends it with a zero. It reads the name
    // and description already copied into the entry, so those have to be filled before it.
    std::snprintf(e.szLine, sizeof e.szLine, format, e.szName, e.nPrice, e.nLevel, e.szDesc);
    ++m_nCount;
    return &e;
}

void CShopListData::BuildSellList()
{
    Clear();
    CCharRecord* record = OwnRecord();
    // Without a record the loop ends at once: the list is empty, yet the mode below still changes
    // to selling.
    for (int slot = 0; record && slot < kInvenSlots; ++slot) {
        const int id = CCharData::GetInvenId(record, slot);
        // Empty slots are skipped and the rows close up, so a row number is not an inventory slot:
        // items in slots 0 and 5 become rows 1 and 2.
        if (id <= 0)
            continue;
        Append(id, CCharData::GetInvenCount(record, slot), " %-20s  %12d %12d    %-30s");
    }
    // Mode 1 lets SellSelected through and stops BuySelected.
    m_nMode = 1;
}

void CShopListData::BuildBuyList()
{
    m_nCount = 0;
    const int* stock = nullptr;
    int stockSize = 0;
    CObjLayer* layer = g_pGameUI ? g_pGameUI->GetObjLayer() : nullptr;
    // The selectors on the object layer choose the stock. The second is looked at last, so it wins
    // if both are set; with neither set the stock size stays 0 and the list comes out empty.
    if (layer && layer->GetShopSelector(0)) {
        stock = kFirstShop;
        stockSize = int(std::size(kFirstShop));
    }
    if (layer && layer->GetShopSelector(1)) {
        stock = kSecondShop;
        stockSize = int(std::size(kSecondShop));
    }
    Clear();
    for (int i = 0; i < stockSize; ++i) {
        const int id = stock[i];
        if (id == 0 || !g_ItemInfo.IsTradable(id))
            continue;
        // Shop rows carry count 0; the quantity bought comes from the slider instead.
        Append(id, 0, " %-20s %12d  %12d    %-30s");
    }
    m_nMode = 0;
}

void CShopListData::FillList(CScrollList* list) const
{
    if (!list)
        return;
    list->Clear();
    for (int i = 0; i < m_nCount; ++i)
        list->AddItem(m_aEntries[i].szLine, m_aEntries[i].nItemId);
}

void CShopListData::FillList(CMarketItemList* list) const
{
    if (!list)
        return;
    list->Clear();
    for (int i = 0; i < m_nCount; ++i)
        list->AddRow(m_aEntries[i].szLine, m_aEntries[i].nItemId);
}

int CShopListData::GetCount(int n) const { return n >= 0 && n < m_nCount ? m_aEntries[n].nCount : 0; }
int CShopListData::GetMaxDurability(int n) const { return n >= 0 && n < m_nCount ? m_aEntries[n].nMaxDurability : 0; }
int CShopListData::GetPrice(int n) const { return n >= 0 && n < m_nCount ? m_aEntries[n].nPrice : 0; }
int CShopListData::GetItemId(int n) const { return n >= 0 && n < m_nCount ? m_aEntries[n].nItemId : 0; }

// m_nSelection starts at 0, so the first row counts as selected before any click. After a rebuild
// to fewer rows, an old selection past the end gives null.
const CShopListData::Entry* CShopListData::Selected() const { return FindRow(m_aEntries, m_nCount, m_nSelection); }

// The out value is left untouched when nothing is selected, so check for -1 before using the
// price.
int CShopListData::GetSelectedItem(int* price) const
{
    const Entry* e = Selected();
    if (!e)
        return -1;
    if (price)
        *price = e->nPrice;
    return e->nItemId;
}

int CShopListData::GetSelectedMaxDurability() const
{
    const Entry* e = Selected();
    return e ? e->nMaxDurability : -1;
}

int CShopListData::GetSelectedCount() const
{
    const Entry* e = Selected();
    return e ? e->nCount : -1;
}

int CShopListData::QuantityFor(int sliderValue)
{
    // A tenth of the slider value, kept within 1 to 9: 0 gives 1, 55 gives 5, and 100 would give
    // 10 but is held at 9.
    return std::clamp(int(int64_t(sliderValue) * 10 / 100), 1, kMostPerBuy);
}

void CShopListData::BuySelected()
{
    // Rows built for selling are carried items, so a buy command is ignored while they are in the
    // table.
    if (m_nMode != 0)
        return;
    const Entry* e = Selected();
    if (!e)
        return;
    const int quantity = QuantityFor(m_nQuantity);
    // A total past the int range is no price anyone can pay: it stays refused.
    const int64_t total = std::min<int64_t>(int64_t(e->nPrice) * quantity, INT32_MAX);
    // The total goes out, not the unit price: price 300 with slider 45 asks for 4 items at 1200.
    Request(TradeRequest::kBuy, e->nItemId, int(total), quantity, e->nMaxDurability);
}

void CShopListData::SellSelected()
{
    if (m_nMode != 1)
        return;
    const Entry* e = Selected();
    if (!e)
        return;
    // The row's full count is sold, with the item's single price beside it.
    Request(TradeRequest::kSell, e->nItemId, e->nCount, e->nPrice, 0);
}

int CShopListData::CompareName(const Entry& a, const Entry& b) { return std::strcmp(a.szName, b.szName); }
int CShopListData::ComparePrice(const Entry& a, const Entry& b)
{
    return CompareThenName(a.nPrice, b.nPrice, a.szName, b.szName);
}
int CShopListData::CompareLevel(const Entry& a, const Entry& b)
{
    return CompareThenName(a.nLevel, b.nLevel, a.szName, b.szName);
}
int CShopListData::CompareDesc(const Entry& a, const Entry& b)
{
    const int c = std::strcmp(a.szDesc, b.szDesc);
    return c != 0 ? c : std::strcmp(a.szName, b.szName);
}

// ---- Repair --------------------------------------------------------------------------------------

void CRepairListData::Append(int place, int slot, int itemId, int durability)
{
    // Damaged items past the 50th are dropped; worn equipment is added before the inventory and so
    // gets the places first.
    if (m_nCount >= kMaxEntries)
        return;
    Entry& e = m_aEntries[m_nCount];
    e.nRow = m_nCount + 1;
    // Place and slot are kept because the list mixes worn and carried items: slot 3 alone would
    // not say which of the two is meant.
    e.nPlace = place;
    e.nSlot = slot;
    e.nItemId = itemId;
    e.nDurability = durability;
    CopyField(e.szName, kNameSize, g_ItemInfo.GetName(itemId));
    CopyField(e.szDesc, kDescSize, g_ItemInfo.GetDesc(itemId));
    e.nLevel = g_ItemInfo.GetRequiredLevel(itemId);
    e.nPrice = g_ItemInfo.GetPrice(itemId);
    e.nMaxDurability = g_ItemInfo.GetMaxDurability(itemId);
    ++m_nCount;
}

void CRepairListData::Build()
{
    std::memset(m_aEntries, 0, sizeof m_aEntries);
    m_nCount = 0;
    // A fresh list has nothing selected: a repair before a click asks for nothing.
    m_nSelection = -1;
    CCharRecord* record = OwnRecord();
    if (!record)
        return;
    // The repair cost divides by the maximum: an item without one is never listed.
    for (int slot = 0; slot < kEquipSlots; ++slot) {
        // For worn items the value stored beside the id is the current durability.
        const int id = CCharData::GetEquipId(record, slot);
        const int durability = CCharData::GetEquipValue(record, slot);
        const int most = id > 0 ? g_ItemInfo.GetMaxDurability(id) : 0;
        if (id > 0 && most > 0 && durability < most)
            Append(kPlaceEquipment, slot, id, durability);
    }
    for (int slot = 0; slot < kInvenSlots; ++slot) {
        const int id = CCharData::GetInvenId(record, slot);
        // The type test comes before the count is read as durability: for other types that field
        // is not a measure of wear.
        if (id <= 0 || g_ItemInfo.GetType(id) > kLastWearableType)
            continue;
        const int durability = CCharData::GetInvenCount(record, slot);
        const int most = g_ItemInfo.GetMaxDurability(id);
        if (most > 0 && durability < most)
            Append(kPlaceInventory, slot, id, durability);
    }
}

void CRepairListData::FillList(CScrollList* list) const
{
    if (!list)
        return;
    list->Clear();
    for (int i = 0; i < m_nCount; ++i)
        list->AddItem(m_aEntries[i].szName, m_aEntries[i].nItemId);
}

// An index off the rows gives 0 here, while the GetSelected methods answer -1 when nothing is
// selected.
int CRepairListData::GetDurability(int n) const { return n >= 0 && n < m_nCount ? m_aEntries[n].nDurability : 0; }
int CRepairListData::GetMaxDurability(int n) const
{
    return n >= 0 && n < m_nCount ? m_aEntries[n].nMaxDurability : 0;
}
int CRepairListData::GetPrice(int n) const { return n >= 0 && n < m_nCount ? m_aEntries[n].nPrice : 0; }

const CRepairListData::Entry* CRepairListData::Selected() const
{
    return FindRow(m_aEntries, m_nCount, m_nSelection);
}

int CRepairListData::GetSelectedPlace() const
{
    const Entry* e = Selected();
    return e ? e->nPlace : -1;
}
int CRepairListData::GetSelectedSlot() const
{
    const Entry* e = Selected();
    return e ? e->nSlot : -1;
}
int CRepairListData::GetSelectedItem() const
{
    const Entry* e = Selected();
    return e ? e->nItemId : -1;
}
int CRepairListData::GetSelectedDurability() const
{
    const Entry* e = Selected();
    return e ? e->nDurability : -1;
}

void CRepairListData::RepairSelected()
{
    // With nothing selected the request goes out with -1 in every field.
    Request(TradeRequest::kRepair, GetSelectedPlace(), GetSelectedItem(), GetSelectedDurability(), GetSelectedSlot());
}

void CRepairListData::UpgradeWorkItem()
{
    // Works on the item in the work slot and not on the list, so neither Build nor a selection is
    // needed first.
    if (g_CharData.GetWorkItemId() <= 0)
        return;
    Request(TradeRequest::kUpgrade, g_CharData.GetWorkItemId(), g_CharData.GetWorkItemCount(),
            g_CharData.GetWorkItemSlot(), 0);
}

// ---- Skills --------------------------------------------------------------------------------------

void CSkillListData::Build(int kind)
{
    std::memset(m_aEntries, 0, sizeof m_aEntries);
    m_nCount = 0;
    for (int id = kFirstSkill; id <= kLastSkill && m_nCount < kMaxEntries; ++id) {
        // Skills of the other kind or for other classes are passed over, so a row number is not a
        // skill id. That is why the id is stored in the entry.
        if (g_SkillInfo.GetKind(id) != kind || !g_SkillInfo.CanClassUse(id))
            continue;
        Entry& e = m_aEntries[m_nCount];
        e.nRow = m_nCount + 1;
        e.nSkillId = id;
        CopyField(e.szName, kNameSize, g_SkillInfo.GetName(id));
        e.nKind = g_SkillInfo.GetKind(id);
        e.nUsableClass = g_SkillInfo.GetUsableClass(id);
        e.nLevel = uint8_t(g_SkillInfo.GetRequiredLevel(id));
        e.nJunoCost = g_SkillInfo.GetJunoCost(id);
        e.nExpCost = g_SkillInfo.GetExpCost(id);
        e.nRequiredSkill = g_SkillInfo.GetRequiredSkill(id);
        e.nRequiredItem = g_SkillInfo.GetRequiredItem(id);
        ++m_nCount;
    }
    // The mode remembers the kind for LearnSelected: 0 for kind 1, 1 for anything else.
    m_nMode = kind == 1 ? 0 : 1;
}

const CSkillListData::Entry* CSkillListData::Selected() const
{
    return FindRow(m_aEntries, m_nCount, m_nSelection);
}

int CSkillListData::GetSelectedSkill() const
{
    const Entry* e = Selected();
    return e ? e->nSkillId : -1;
}

void CSkillListData::FillList(CScrollList* list) const
{
    if (!list)
        return;
    list->Clear();
    for (int i = 0; i < m_nCount; ++i)
        list->AddItem(m_aEntries[i].szName, m_aEntries[i].nSkillId);
}

void CSkillListData::LearnSelected()
{
    const int skill = GetSelectedSkill();
    if (skill < 0)
        return;
    // Each half of the learned entries holds 30: a row past them has no entry to learn into.
    if (m_nSelection < 0 || m_nSelection >= kSecondHalf)
        return;
    // A slot at or past kInvenSlots means the required item was not found in the inventory.
    const int slot = g_SkillInfo.FindRequiredItemSlot(skill);
    if (slot >= kInvenSlots)
        return;
    // Kind-1 positions start at 0 and kind-2 positions at 30: selection 4 becomes position 4 in
    // mode 0 and 34 in mode 1.
    const int position = m_nSelection + (m_nMode == 1 ? kSecondHalf : 0);
    Request(TradeRequest::kLearn, skill, slot, position, 0);
}
