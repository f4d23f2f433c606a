// The character record (696 bytes, the same bytes on the wire, in every character
// object and in every character definition) and its accessor g_CharData, which the
// rest of the client uses for the own character and for the slot arrays of any record.
#pragma once

#include "platform/Windows.h"

#include <cstdint>
#include <cstring>

constexpr int kCharRecordSize = 696;
// The block that follows a record everywhere: storage cabinet and option texts.
constexpr int kCharExtraBlockSize = 204;

// Byte offsets of the record's fields.
enum : int {
    kRecName = 0,           // 12 bytes, players' name labels
    kRecText2 = 12,         // 12 bytes
    kRecDefName = 24,       // 32 bytes, monsters' name labels
    kRecClassCode = 56,     // int16: 0-5 players, 7-100 NPCs, 101 and above monsters
    kRecAgeCounter = 60,    // int32, one more per minute of play
    kRecLevel = 64,         // int16
    kRecHp = 68,            // int32
    kRecEsp = 72,           // int32
    kRecStrength = 76,      // the six qualities, int32 each, in this order
    kRecDexterity = 80,
    kRecWisdom = 84,
    kRecSinew = 88,
    kRecBlessing = 92,
    kRecConcentration = 96,
    kRecExperience = 100,   // int32
    kRecBattleExp = 104,    // int32
    kRecClassRank = 108,    // byte
    kRecByte109 = 109,      // byte
    kRecColour = 112,       // int32, low 6 bits the drawing variant
    kRecField116 = 116,     // int32
    kRecMoney = 120,        // int32
    kRecBank = 124,         // int32
    kRecByte128 = 128,
    kRecRating = 130,       // int16
    kRecWins = 132,         // int16
    kRecLosses = 134,       // int16
    kRecField136 = 136,     // int16
    kRecText138 = 138,      // 32 bytes
    kRecText170 = 170,      // 32 bytes
    kRecSoundVolume = 202,  // byte, per cent
    kRecMusicVolume = 203,  // byte, per cent
    kRecByte204 = 204,
    kRecInven = 252,        // 30 x {int16 item id, int16 count}
    kRecEquip = 372,        // 11 x {int16 item id, int16 durability}
    kRecQuick = 416,        // 10 x {int16 id, int16 count or value}
    kRecSkills = 456,       // 60 x {int16 skill id, int16 value}
};

constexpr int kInvenSlots = 30;
constexpr int kEquipSlots = 11;
constexpr int kQuickSlots = 10;
constexpr int kSkillSlots = 60;
constexpr int kStorageSlots = 20;

// Extra block: the storage cabinet's 20 slots at its start, the six 12-byte option
// texts at byte 94.
enum : int {
    kBlockStorage = 0,
    kBlockOptionTexts = 94,
};

// The record as plain bytes; fields are read and written little-endian through the
// accessors, so any byte array of the right size can be viewed as one.
struct CCharRecord {
    BYTE aby[kCharRecordSize];

    BYTE U8(int off) const { return aby[off]; }
    int16_t I16(int off) const { return int16_t(aby[off] | aby[off + 1] << 8); }
    int32_t I32(int off) const
    {
        return int32_t(uint32_t(aby[off]) | uint32_t(aby[off + 1]) << 8 | uint32_t(aby[off + 2]) << 16 |
                       uint32_t(aby[off + 3]) << 24);
    }
    void SetU8(int off, int v) { aby[off] = BYTE(v); }
    void SetI16(int off, int v)
    {
        aby[off] = BYTE(v);
        aby[off + 1] = BYTE(unsigned(v) >> 8);
    }
    void SetI32(int off, int32_t v)
    {
        for (int i = 0; i < 4; ++i) aby[off + i] = BYTE(uint32_t(v) >> (8 * i));
    }
    void Clear() { std::memset(aby, 0, sizeof aby); }

    int GetClassCode() const { return I16(kRecClassCode); }
    int GetLevel() const { return I16(kRecLevel); }
    int GetAgeCounter() const { return I32(kRecAgeCounter); }
    int GetHp() const { return I32(kRecHp); }
    int GetEsp() const { return I32(kRecEsp); }
    int GetStrength() const { return I32(kRecStrength); }
    int GetDexterity() const { return I32(kRecDexterity); }
    int GetWisdom() const { return I32(kRecWisdom); }
    int GetSinew() const { return I32(kRecSinew); }
    int GetBlessing() const { return I32(kRecBlessing); }
    int GetConcentration() const { return I32(kRecConcentration); }
    int GetExperience() const { return I32(kRecExperience); }
    int GetMoney() const { return I32(kRecMoney); }
    int GetRating() const { return I16(kRecRating); }
    int GetClassRank() const { return aby[kRecClassRank]; }
    // The NUL-terminated name within its 12 bytes, copied into 13.
    void GetName(char out[13]) const
    {
        std::memcpy(out, aby + kRecName, 12);
        out[12] = 0;
    }
};
static_assert(sizeof(CCharRecord) == kCharRecordSize);
static_assert(alignof(CCharRecord) == 1);

// A record held as a byte array (a message body, a saved copy) seen as a record.
inline CCharRecord* AsCharRecord(BYTE* bytes) { return reinterpret_cast<CCharRecord*>(bytes); }
inline const CCharRecord* AsCharRecord(const BYTE* bytes) { return reinterpret_cast<const CCharRecord*>(bytes); }

// Globals of the own character kept outside the record.
extern int g_nMyModelNo;  // the number that the own definition's name spells
extern int g_nMyClass;    // the own class code
// g_nMyObjId (client/net/Session.h), g_szMyCharName (client/shell/FrameState.h) and
// g_nCurMap (client/world/WorldMgr.h) live with their writers.

// The current map number, from 0.
int GetCurMap();

// Whether a class code (0-5) belongs to a usable-class code of items and skills: 1 all,
// 2 warriors, 3 male warrior, 4 female warrior, 5 priests, 6 male priest, 7 female
// priest, 8 espers, 9 male esper, 10 female esper; any other code none.
bool ClassCodeFitsUsableClass(int usable, int classCode);

// "CLASS1" .. "CLASS11" in bands of seven levels from 1, "MASTER" from 78, "CLASS 0" below 1.
const char* GetClassRankTitle(int level);

class CCharData {
public:
    CCharData();

    // ---- Slot arrays of any record (null record: nothing). Indexes outside the array
    // read 0 and write nothing; so do negative ids where the setters say so.
    static BYTE* GetInvenSlots(CCharRecord* record);
    static BYTE* GetEquipSlots(CCharRecord* record);
    static BYTE* GetQuickSlots(CCharRecord* record);
    static BYTE* GetSkillSlots(CCharRecord* record);
    static int GetInvenId(const CCharRecord* record, int n);
    static int GetInvenCount(const CCharRecord* record, int n);
    static int GetEquipId(const CCharRecord* record, int n);
    static int GetEquipValue(const CCharRecord* record, int n);
    static int GetQuickId(const CCharRecord* record, int n);
    static int GetQuickCount(const CCharRecord* record, int n);
    static int GetSkillId(const CCharRecord* record, int n);
    static int GetSkillValue(const CCharRecord* record, int n);
    // Nothing when id is negative.
    static void SetInvenSlot(CCharRecord* record, int n, int id, int count);
    static void SetEquipSlot(CCharRecord* record, int n, int id, int durability);
    static void SetEquipValue(CCharRecord* record, int n, int value);
    static void SetQuickId(CCharRecord* record, int n, int id);
    static void SetSkillId(CCharRecord* record, int n, int id);
    // Nothing when n is negative (or past the array).
    static void SetQuickCount(CCharRecord* record, int n, int value);
    static void SetSkillValue(CCharRecord* record, int n, int value);
    // The storage cabinet at the start of an extra block (204 bytes).
    static BYTE* GetStorageSlots(BYTE* block) { return block; }
    static int GetStorageId(const BYTE* block, int n);
    static int GetStorageCount(const BYTE* block, int n);
    static void SetStorageSlot(BYTE* block, int n, int id, int count);

    // ---- The own character (g_pMyChar); 0 without one.
    int GetMyLevel() const;
    int GetOwnLevel() const { return GetMyLevel(); }
    int GetMyClassCode() const;
    int GetMyMoney() const;
    int GetMyCellX() const;
    int GetMyCellY() const;
    int GetMyAgeCounter() const;
    int GetMyField116() const;
    // The own record, or null without an own character.
    CCharRecord* GetMyRecord() const;
    uint16_t GetMyObjId() const;
    // Copies the 12-byte name chosen at login.
    void GetMyName(char* buffer) const;
    int GetMyClass() const { return g_nMyClass; }
    void SetMyClass(int classCode) { g_nMyClass = classCode; }
    int GetMyModelNo() const { return g_nMyModelNo; }
    void SetMyModelNo(int model) { g_nMyModelNo = model; }
    int GetBattleTeam() const { return m_nBattleTeam; }
    void SetBattleTeam(int team) { m_nBattleTeam = team; }
    int GetLastRepairCost() const { return m_nRepairCost; }
    void SetLastRepairCost(int cost) { m_nRepairCost = cost; }
    // The smith work slot (id 0 = empty).
    void SetWorkItem(int id, int count, int sourceSlot);
    int GetWorkItemId() const { return m_nWorkItemId; }
    int GetWorkItemCount() const { return m_nWorkItemCount; }
    int GetWorkItemSlot() const { return m_nWorkItemSlot; }
    // The start-values row (five values) of the own model, or null for a model outside 0..5.
    const int32_t* GetMyStartValues() const;
    // Leaves the buffer unchanged.
    int GetMyExtraName(char* buffer) const { return 0; }
    int ReturnsZero() const { return 0; }
    // The account holder's name (12-byte field) and the ID (17-byte field) of the account
    // record, each cut within its field and terminated: the buffer holds the field's size.
    void GetLoginText1(char* buffer) const;
    void GetLoginText2(char* buffer) const;

    // ---- Item rules, on the own character (an item without definition is usable by nobody
    // and weighs nothing).
    bool IsInventoryFull() const;
    bool CanClassUseItem(int itemId) const;
    bool FitsEquipSlot(int itemId, int slot) const;
    bool MeetsItemLevel(int itemId) const;
    bool MeetsItemStats(int itemId) const;
    // 2 when too heavy with the new item, else 0.
    int CheckCarryWeight(int itemId, int count) const;
    int CheckCarryWeightN(int itemId, int count) const;
    bool CanCarry(int itemId) const;
    // Carried weight of the own character (without a new item).
    int GetCarriedWeight() const;

    // ---- Requests, after their local checks.
    void BuyItem(int itemId, int totalPrice, int count, int listValue);
    // The price is not used.
    void SellItem(int itemId, int count, int price);
    void RequestRepair(int place, int itemId, int durability, int slot);
    void RequestLearnSkill(int skillId, int itemSlot, int listPosition);
    void RequestUpgrade(int itemId, int count, int sourceSlot);

private:
    int32_t m_nRepairCost = 0;
    int32_t m_nBattleTeam = 0;
    int16_t m_nWorkItemId = 0;
    int16_t m_nWorkItemCount = 0;
    int16_t m_nWorkItemSlot = 0;
};

extern CCharData g_CharData;
