// The three trade list models: the market's shop rows (buying from the NPC shop
// the player talks to, or selling carried items), the blacksmith's damaged items
// and the skills a class master teaches. They know nothing of drawing: a window
// binds its list to the selection value, the model copies its rows into the list,
// and the dispatcher calls the builds and the requests.
#pragma once

#include <cstdint>

class CScrollList;
class CMarketItemList;

// What a model asks of the character data's request operations. Every request goes
// through here; a test may watch them (null in the game).
struct TradeRequest {
    enum Kind : int32_t { kBuy, kSell, kRepair, kUpgrade, kLearn };
    Kind kind;
    int32_t a, b, c, d;
};
extern void (*g_pfnTradeRequestObserver)(const TradeRequest& request);

class CShopListData {
public:
    static constexpr int kMaxEntries = 202;
    static constexpr int kNameSize = 32;
    static constexpr int kDescSize = 256;
    static constexpr int kLineSize = 500;
    // The quantity slider's value runs 0-100; a purchase takes 1-9 items.
    static constexpr int kMostPerBuy = 9;

    struct Entry {
        int32_t nRow;
        char szName[kNameSize];
        int32_t nCount;
        int32_t nPrice;
        int32_t nLevel;
        char szDesc[kDescSize];
        int32_t nItemId;
        char szLine[kLineSize];
        int32_t nMaxDurability;
    };

    void BuildSellList();
    void BuildBuyList();
    int32_t* GetSelectionPtr() { return &m_nSelection; }
    int32_t* GetQuantityPtr() { return &m_nQuantity; }
    void FillList(CScrollList* list) const;
    void FillList(CMarketItemList* list) const;
    // Fields of entry n; 0 off the entries.
    int GetCount(int n) const;
    int GetMaxDurability(int n) const;
    int GetPrice(int n) const;
    int GetItemId(int n) const;
    // The selected entry's item id (price to the out value), or -1.
    int GetSelectedItem(int* price) const;
    int GetSelectedMaxDurability() const;
    int GetSelectedCount() const;
    void BuySelected();
    void SellSelected();
    // The order stays as built; the comparison is taken and not used.
    void Sort(CMarketItemList* list, int (*compare)(const Entry&, const Entry&)) const {}
    static int CompareName(const Entry& a, const Entry& b);
    static int ComparePrice(const Entry& a, const Entry& b);
    static int CompareLevel(const Entry& a, const Entry& b);
    static int CompareDesc(const Entry& a, const Entry& b);

    // The quantity of one purchase for a slider value.
    static int QuantityFor(int sliderValue);

    int GetMode() const { return m_nMode; }
    int GetEntryCount() const { return m_nCount; }
    const Entry* GetEntry(int n) const { return n >= 0 && n < m_nCount ? &m_aEntries[n] : nullptr; }
    int GetSelection() const { return m_nSelection; }
    int GetQuantity() const { return m_nQuantity; }

private:
    const Entry* Selected() const;
    void Clear();
    Entry* Append(int itemId, int count, const char* format);

    int32_t m_nMode = 0;
    Entry m_aEntries[kMaxEntries] = {};
    int32_t m_nCount = 0;
    int32_t m_nSelection = 0;
    int32_t m_nQuantity = 0;
};

class CRepairListData {
public:
    static constexpr int kMaxEntries = 50;
    static constexpr int kNameSize = 32;
    static constexpr int kDescSize = 256;
    enum : int32_t { kPlaceEquipment = 1, kPlaceInventory = 2 };

    struct Entry {
        int32_t nRow;
        char szName[kNameSize];
        int32_t nDurability;
        int32_t nPrice;
        int32_t nLevel;
        char szDesc[kDescSize];
        int32_t nItemId;
        int32_t nMaxDurability;
        int32_t nPlace;
        int32_t nSlot;
    };

    void Build();
    int32_t* GetSelectionPtr() { return &m_nSelection; }
    void FillList(CScrollList* list) const;
    int GetDurability(int n) const;
    int GetMaxDurability(int n) const;
    int GetPrice(int n) const;
    int GetSelectedPlace() const;
    int GetSelectedSlot() const;
    int GetSelectedItem() const;
    int GetSelectedDurability() const;
    // Nothing is asked with nothing selected.
    void RepairSelected();
    // Nothing is asked while the smith work slot is empty.
    void UpgradeWorkItem();
    void Unused() {}

    int GetEntryCount() const { return m_nCount; }
    const Entry* GetEntry(int n) const { return n >= 0 && n < m_nCount ? &m_aEntries[n] : nullptr; }

private:
    const Entry* Selected() const;
    void Append(int place, int slot, int itemId, int durability);

    Entry m_aEntries[kMaxEntries] = {};
    int32_t m_nCount = 0;
    int32_t m_nSelection = 0;
};

class CSkillListData {
public:
    static constexpr int kMaxEntries = 44;
    static constexpr int kNameSize = 32;
    // Skill ids the lists look at.
    static constexpr int kFirstSkill = 1;
    static constexpr int kLastSkill = 43;
    // The learned-skill entries of a kind-2 skill start here; a list position at
    // or past it has no learned entry of its kind.
    static constexpr int kSecondHalf = 30;

    struct Entry {
        int32_t nRow;
        char szName[kNameSize];
        int32_t nKind;
        int32_t nUsableClass;
        uint8_t nLevel;
        int32_t nSkillId;
        int32_t nJunoCost;
        int32_t nExpCost;
        int32_t nRequiredSkill;
        int32_t nRequiredItem;
        char szText[256];
    };

    void BuildKind1() { Build(1); }
    void BuildKind2() { Build(2); }
    int32_t* GetSelectionPtr() { return &m_nSelection; }
    int GetSelection() const { return m_nSelection; }
    int GetSelectedSkill() const;
    void FillList(CScrollList* list) const;
    // Sends nothing with nothing selected, for a position without a learned entry,
    // or while the required item is not carried.
    void LearnSelected();

    int GetMode() const { return m_nMode; }
    int GetEntryCount() const { return m_nCount; }
    const Entry* GetEntry(int n) const { return n >= 0 && n < m_nCount ? &m_aEntries[n] : nullptr; }

private:
    void Build(int kind);
    const Entry* Selected() const;

    int32_t m_nMode = 0;
    Entry m_aEntries[kMaxEntries] = {};
    int32_t m_nCount = 0;
    int32_t m_nSelection = 0;
};

extern CShopListData g_ShopList;
extern CRepairListData g_RepairList;
extern CSkillListData g_SkillList;
