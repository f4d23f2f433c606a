// The ranking pages, the quality trainer and the blacksmith of the test game. Every
// request is checked against the server's own copy of the record and the sample
// item definitions: money, experience, ownership and material; a refused raise or
// upgrade is not answered, a refused repair answers "failed".
#include "tools/protocol/NpcServices.h"

#include "tools/protocol/CharRecord.h"
#include "tools/protocol/TestGame.h"
#include "tools/writers/ObrWriters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace gameproto {
using namespace rec;

namespace {
constexpr unsigned kNitrobone = 95, kCrystal = 201;
constexpr unsigned kUpgraded = 1, kRepaired = 1, kRepairFailed = 2;
constexpr unsigned kEmptyRank = 255;

const std::vector<writers::ItemSpec>& Items()
{
    static const std::vector<writers::ItemSpec> items = writers::SampleItems();
    return items;
}
// Ids index the sample list directly. Null comes back for id 0 and for ids past the end, so
// callers must test it.
const writers::ItemSpec* Item(unsigned id)
{
    return id > 0 && id < Items().size() ? &Items()[id] : nullptr;
}
// Gives the lowest inventory slot holding the id, or -1 when there is none.
int FindItem(const Bytes& r, unsigned id)
{
    for (int i = 0; i < kInventorySlots; ++i)
        if (GetSlot(r, kInventory, i).id == static_cast<int>(id))
            return i;
    return -1;
}
}  // namespace

// Built once on first use. Scores fall by 550 a rank, from 60000 for ranker001 to 60000 - 550 * 99
// = 5550 for ranker100.
const std::vector<RankingEntry>& RankingTable()
{
    static const std::vector<RankingEntry> table = [] {
        std::vector<RankingEntry> t;
        for (int i = 0; i < kRankingEntries; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "ranker%03d", i + 1);
            t.push_back({name, static_cast<unsigned>(i + 1), static_cast<unsigned>(60000 - 550 * i)});
        }
        return t;
    }();
    return table;
}

// The size must match the sub command exactly: 2 bytes for sub 0, 3 for subs 2 and 3, and 2 + 12 =
// 14 for a name. On false, out is left untouched.
bool DecodeRanking(const Bytes& m, RankingRequest* out)
{
    if (m.size() < 2 || m[0] != 27)
        return false;
    Reader r(m);
    const unsigned sub = m[1];
    if ((sub == 0 && m.size() == 2) || ((sub == 2 || sub == 3) && m.size() == 3)) {
        *out = {sub, sub == 0 ? 0 : r.U8(2), {}};
        return true;
    }
    if (sub == 1 && m.size() == 14) {
        *out = {sub, 0, r.Text(2, 12)};
        return true;
    }
    return false;
}

// The start is not limited here: 98 gives entries 98 and 99 and then three filler records, so the
// page keeps its fixed length.
Bytes RankingPage(unsigned start)
{
    Writer w;
    w.U8(27).U8(start);
    const auto& table = RankingTable();
    for (unsigned k = 0; k < kRankingPage; ++k) {
        const unsigned i = start + k;
        if (i < table.size())
            w.Text(table[i].name, 12).U8(table[i].rank).U16(table[i].score);
        else
            w.Zeros(12).U8(kEmptyRank).U16(0);
    }
    return w.Take();
}

Bytes RankingAnswer(const RankingRequest& q)
{
    const auto& table = RankingTable();
    const unsigned lastStart = kRankingEntries - kRankingPage;
    switch (q.sub) {
    case 0: return RankingPage(0);
    // A start past 95 is pulled back so that the page stays full: 98 shows entries 95 to 99.
    case 2: return RankingPage(std::min(q.value, lastStart));
    case 3:
        // Ranks count from 1 and entries from 0. Rank 7 gives (7 - 1) / 5 * 5 = 5, the page with
        // ranks 6 to 10; integer division does the rounding down.
        if (q.value >= 1 && q.value <= kRankingEntries)
            return RankingPage((q.value - 1) / kRankingPage * kRankingPage);
        break;
    case 1:
        for (size_t i = 0; i < table.size(); ++i)
            if (table[i].name == q.name)
                return RankingPage(static_cast<unsigned>(i) / kRankingPage * kRankingPage);
        break;
    default: break;
    }
    // 101 stands where a page has its start. The starts returned above end at 95, so the two
    // cannot be confused.
    return Writer().U8(27).U8(kNotRanked).Take();
}

// The first point in column 1 costs 100 + 20 * 1 = 120, and the last, from value 99, costs 100 +
// 20 * 10000 = 200100. Callers must test for -1 before subtracting the cost.
int QualityCost(int value, unsigned column)
{
    if (value < 0 || value >= 100 || column < 1 || column > 3)
        return -1;
    // Row value + 1 of the sample table: 100 + 20 r², 120 + 25 r², 150 + 30 r².
    const int r = value + 1;
    static const int kBase[4] = {0, 100, 120, 150}, kStep[4] = {0, 20, 25, 30};
    return kBase[column] + kStep[column] * r * r;
}

// Quality 2 with class code 3 reads row 1, pair 3 / 2 = 1, which is column 2. Class codes above 5
// use the first pair.
unsigned QualityColumnFor(unsigned quality, unsigned classCode)
{
    // By record quality 1-6 (strength, dexterity, wisdom, sinew, blessing, concentration)
    // and class pair (codes 0-1, 2-3, 4-5).
    static const unsigned kColumns[6][3] = {{1, 3, 2}, {1, 2, 3}, {3, 1, 2}, {2, 3, 1}, {3, 2, 1}, {2, 1, 3}};
    if (quality < 1 || quality > 6)
        return 0;
    return kColumns[quality - 1][classCode <= 5 ? classCode / 2 : 0];
}

// A negative price becomes 0, which leaves -1 to mean an unknown id.
int ShopPrice(unsigned id)
{
    const writers::ItemSpec* item = Item(id);
    return item ? std::max(item->price, 0) : -1;
}

// The listed ids are matched before the definition is looked up. For others an odd price rounds
// down, so 25 pays 12, and an unknown id pays 0.
int SellPrice(unsigned id)
{
    for (unsigned cheap : {1u, 2u, 3u, 60u, 73u, 96u, 97u})
        if (id == cheap)
            return 5;
    return std::max(ShopPrice(id), 0) / 2;
}

// Three of a stackable item that sells for 12 pay 36, while a wearable with 40 durability left
// pays 12. A count below 1 is taken as one piece, and the product is 64-bit so that a large stack
// does not overflow.
int64_t SaleValue(unsigned id, int held)
{
    const writers::ItemSpec* item = Item(id);
    const bool wearable = item && item->type <= 10 && item->maxDurability > 0;
    return int64_t(SellPrice(id)) * (wearable ? 1 : std::max(held, 1));
}

// Each missing point costs nine tenths of price / maximum, with that quotient rounded down but at
// least 1. Price 1000, maximum 300 and durability 95 give 3 * 0.9 * 205 = 553.5, cut to 553.
// Negative durability counts as 0, and an undamaged item costs nothing.
int RepairCost(int price, int maximum, int durability)
{
    if (maximum <= 0 || durability >= maximum)
        return 0;
    const long long k = price < maximum ? 1 : price / maximum;
    return static_cast<int>(std::trunc(double(k) * 0.9 * double(maximum - std::max(durability, 0))));
}

// The bound is tested by subtraction, after at is known to lie within the record, because at +
// size could wrap around. The record never changes length here.
bool TestGame::PatchRecord(const std::string& name, size_t at, const Bytes& bytes)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    Character* c = FindCharacter(name);
    if (!c || at > c->record.size() || bytes.size() > c->record.size() - at)
        return false;
    std::copy(bytes.begin(), bytes.end(), c->record.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
}

void TestGame::OnRanking(int client, const Bytes& m)
{
    RankingRequest q;
    if (DecodeRanking(m, &q))
        Send(client, RankingAnswer(q));
}

// Every check comes before the first write, so a refused request leaves the record as it was. The
// answer carries the new value, not the increase.
void TestGame::OnQualityUp(int client, Session& s, const Bytes& m)
{
    Bytes* record = RecordOfSession(s);
    QualityUpRequest q;
    if (!record || s.dead || !DecodeQualityUp(m, &q))
        return;
    Bytes& r = *record;
    // Byte 1 is the price column the client's window showed: it must be the class's own.
    if (q.quality < 1 || q.quality > 6 || q.group != QualityColumnFor(q.quality, GetI16(r, kClass)))
        return;
    // Qualities are numbered from 1 and take four bytes each, so quality 3 lies 8 bytes after
    // kQualities.
    const size_t at = kQualities + 4 * (q.quality - 1);
    const int value = Get32(r, at);
    const int cost = QualityCost(value, q.group);
    // A cost of -1 means the value has no further price, as at 100.
    if (cost < 0 || Get32(r, kExp) < cost)
        return;
    Put32(r, kExp, Get32(r, kExp) - cost);
    Put32(r, at, value + 1);
    Send(client, QualityRaised(q.group, q.quality, value + 1, Get16(r, kLevel)));
}

// Puts one piece into the first empty slot of each character in each account. A full inventory or
// a short record is passed over, and the result is still true: it only says that the id is known.
bool TestGame::GiveItem(unsigned id)
{
    if (!Item(id))
        return false;
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (auto& [account, a] : m_Accounts)
        for (Character& c : a.slots) {
            if (c.record.size() < kCharRecordSize)
                continue;
            for (int i = 0; i < kInventorySlots; ++i)
                if (GetSlot(c.record, kInventory, i).Empty()) {
                    SetSlot(c.record, kInventory, i, {static_cast<int>(id), 1});
                    break;
                }
        }
    return true;
}

void TestGame::OnSmith(int client, Session& s, const Bytes& m)
{
    Bytes* record = RecordOfSession(s);
    SmithRequest q;
    if (!record || s.dead || !DecodeSmith(m, &q))
        return;
    Bytes& r = *record;
    const int32_t money = Get32(r, kMoney);
    if (q.sub == 1) {
        const writers::ItemSpec* item = Item(q.item);
        // The slot is checked first, so GetSlot is not called with an index past the inventory.
        const bool owned = q.slot < kInventorySlots && GetSlot(r, kInventory, static_cast<int>(q.slot)).id ==
                                                            static_cast<int>(q.item);
        // True only with a known item and a known upgraded id; the comparisons and the dereference
        // below depend on that. Material 3 needs kCrystal as well as kNitrobone, other nonzero
        // materials just kNitrobone.
        const bool material = item && item->upgradeMaterial != 0 && Item(item->upgradedId) &&
                              FindItem(r, kNitrobone) >= 0 &&
                              (item->upgradeMaterial != 3 || FindItem(r, kCrystal) >= 0);
        // Refused without an answer: the client keeps the item on its work slot and
        // puts it back when the blacksmith closes (an answer would empty the slot).
        if (!owned || !material || money < item->upgradeJuno || Get32(r, kExp) < item->upgradeExp)
            return;
        const writers::ItemSpec& upgraded = *Item(item->upgradedId);
        // The upgraded item takes the same slot and starts at its own full durability, whatever
        // the old one had left.
        SetSlot(r, kInventory, static_cast<int>(q.slot), {item->upgradedId, upgraded.maxDurability});
        SetSlot(r, kInventory, FindItem(r, kNitrobone), {});
        if (item->upgradeMaterial == 3)
            SetSlot(r, kInventory, FindItem(r, kCrystal), {});
        Put32(r, kMoney, money - item->upgradeJuno);
        Put32(r, kExp, Get32(r, kExp) - item->upgradeExp);
        Send(client, UpgradeResult(q.item, q.count, q.slot, kUpgraded));
        return;
    }
    // Requests with a sub other than 1 are treated as repairs. Place 1 selects the equipment and 2
    // the inventory; other places fall back to the inventory here but are turned away before a
    // slot is read.
    const size_t table = q.place == 1 ? kEquipment : kInventory;
    const unsigned slots = q.place == 1 ? kEquipmentSlots : kInventorySlots;
    if ((q.place != 1 && q.place != 2) || q.slot >= slots)
        return;
    const Slot held = GetSlot(r, table, static_cast<int>(q.slot));
    const writers::ItemSpec* item = Item(q.item);
    // For a repairable item the slot's count is its durability. The cost is worked out before the
    // slot is matched to the item, and a mismatch then leads to the failed answer.
    const int cost = item ? RepairCost(item->price, item->maxDurability, held.count) : 0;
    if (held.id != static_cast<int>(q.item) || !item || item->maxDurability <= 0 ||
        held.count >= item->maxDurability || money < cost) {
        // The failed answer repeats the durability and money as they stand, with a negative count
        // sent as 0.
        Send(client, RepairResult(q.place, q.item, static_cast<unsigned>(std::max(held.count, 0)), q.slot, money,
                                  kRepairFailed));
        return;
    }
    SetSlot(r, table, static_cast<int>(q.slot), {held.id, item->maxDurability});
    Put32(r, kMoney, money - cost);
    Send(client, RepairResult(q.place, q.item, static_cast<unsigned>(item->maxDurability), q.slot, money - cost,
                              kRepaired));
}

}  // namespace gameproto
