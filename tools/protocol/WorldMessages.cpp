#include "tools/protocol/WorldMessages.h"

#include <algorithm>

namespace gameproto {
namespace {

// Signed values travel as their two's complement.
unsigned S16(int v) { return static_cast<unsigned>(v) & 0xFFFF; }
uint32_t S32(int32_t v) { return static_cast<uint32_t>(v); }
int32_t I32(const Reader& r, size_t at) { return static_cast<int32_t>(r.U32(at)); }

constexpr size_t kRecord = 21;
constexpr size_t kMaxReplyPayload = 675;

// A request of exactly `size` bytes with that command (and sub-code, unless -1).
bool Is(const Bytes& m, unsigned command, size_t size, int sub = -1)
{
    return m.size() == size && m[0] == command && (sub < 0 || m[1] == static_cast<unsigned>(sub));
}

}  // namespace

// ---- Server to client ---------------------------------------------------------------------------

Bytes Ignored11() { return Writer().U8(11).Zeros(6).Take(); }

Bytes BattleStep(unsigned id, unsigned x, unsigned y, unsigned gait)
{
    return Writer().U8(22).U16(id).U16(x).U16(y).U8(gait).Take();
}

Bytes BattleStart(unsigned number, unsigned x, unsigned y, const std::vector<Participant>& participants)
{
    size_t n = std::min<size_t>(participants.size(), 255);
    Writer w;
    w.U8(21).U16(number).U16(x).U16(y).U8(static_cast<unsigned>(n));
    for (size_t i = 0; i < n; ++i) {
        const Participant& p = participants[i];
        w.U16(p.id).U16(p.definition).U8(p.rankByte).U16(p.colour).U16(p.side);
    }
    return w.Take();
}

Bytes BattleMarks(const std::vector<MarkInView>& marks)
{
    size_t n = std::min<size_t>(marks.size(), 0xFFFF);
    Writer w;
    w.U8(23).U16(static_cast<unsigned>(n));
    for (size_t i = 0; i < n; ++i)
        w.U16(marks[i].number).U16(marks[i].x).U16(marks[i].y);
    return w.Take();
}

Bytes BattleMarkGone(unsigned number) { return Writer().U8(24).U16(number).Zeros(4).Take(); }
Bytes BattleMark(const MarkInView& mark) { return Writer().U8(20).U8(3).U16(mark.number).U16(mark.x).U16(mark.y).Take(); }
Bytes BattlePosition(unsigned id, unsigned number, unsigned x, unsigned y)
{
    return Writer().U8(20).U8(4).U16(id).U16(number).U16(x).U16(y).Take();
}
Bytes BattleLeft(unsigned id) { return Writer().U8(25).U16(id).Take(); }
Bytes CharDies(unsigned victim, unsigned killer) { return Writer().U8(26).U8(1).U16(victim).U16(killer).Take(); }
Bytes BattleResult(unsigned result, int count, int rating, int32_t money)
{
    return Writer().U8(26).U8(2).U8(result).U16(S16(count)).U16(S16(rating)).U32(S32(money)).Take();
}

Bytes BattleCommand(unsigned kind, const Bytes& rest)
{
    size_t m = std::min<size_t>(rest.size(), 255);
    return Writer().U8(30).U8(kind).Zeros(2).U8(static_cast<unsigned>(m)).Raw(rest.data(), m).Take();
}

// The rest of kind 1 starts with its sub-code; m counts it.
Bytes AttackCommand(unsigned attacker, unsigned target)
{
    return BattleCommand(1, Writer().U8(1).U16(attacker).U16(target).Take());
}

Bytes HitResultCommand(const HitResult& h)
{
    Writer rest;
    rest.U8(2).U16(h.victim).U16(h.attacker).Zeros(4).U16(h.hp).U16(S16(h.damage));
    rest.U32(S32(h.experience)).U32(S32(h.battleExperience)).U8(h.fatal ? 1 : 0);
    return BattleCommand(1, rest.Take());
}

Bytes DeathMessage(const Death& d)
{
    return Writer()
        .U8(31).U16(d.victim).U16(d.killer)
        .U8(d.equipmentLost).U8(d.inventoryLost).U8(d.secondInventoryLost)
        .U16(S16(d.experience)).U8(d.kind).U16(S16(d.moneyLost))
        .U8(d.points).U8(d.block82).U8(d.quality)
        .Take();
}

Bytes PickUpAnswer(unsigned picker, unsigned item, unsigned count, unsigned slot, unsigned x, unsigned y)
{
    return Writer().U8(41).U8(2).U16(picker).U16(item).U16(count).U8(slot).U16(x).U16(y).Take();
}
Bytes PickUpNotice(unsigned picker, unsigned item, unsigned count, unsigned x, unsigned y)
{
    return Writer().U8(41).U8(3).U16(picker).U16(item).U16(count).U16(x).U16(y).Take();
}
Bytes DropAnswer(bool accepted) { return Writer().U8(42).U8(accepted ? 1 : 2).Take(); }
Bytes GroundItem(unsigned item, unsigned count, unsigned x, unsigned y)
{
    return Writer().U8(42).U8(3).U16(item).U16(count).U16(x).U16(y).Take();
}
Bytes GroundItems(const std::vector<ItemOnCell>& items)
{
    size_t n = std::min<size_t>(items.size(), 255);
    Writer w;
    w.U8(43).U8(static_cast<unsigned>(n));
    for (size_t i = 0; i < n; ++i)
        w.U16(items[i].x).U16(items[i].y).U16(items[i].item).U16(items[i].count);
    return w.Take();
}
Bytes GiveAnswer(bool accepted) { return Writer().U8(44).U8(accepted ? 1 : 2).Take(); }
Bytes ItemReceived(unsigned giver, unsigned item, unsigned count, unsigned slot)
{
    return Writer().U8(44).U8(3).U16(giver).Zeros(2).U16(item).U16(count).U8(slot).Take();
}
Bytes MoneyHandedOver(unsigned giver, unsigned receiver, int32_t money)
{
    return Writer().U8(17).U8(1).U16(giver).U16(receiver).U32(S32(money)).Take();
}
Bytes MoneyDropped(unsigned dropper, unsigned item, unsigned amount, unsigned x, unsigned y)
{
    return Writer().U8(17).U8(2).U16(dropper).U16(item).U16(amount).U16(x).U16(y).Take();
}
Bytes MoneyPickedUp(unsigned picker, unsigned amount, unsigned x, unsigned y)
{
    return Writer().U8(17).U8(3).U16(picker).U16(100).U16(amount).U16(x).U16(y).Take();
}
Bytes MoneyRefused(unsigned code) { return Writer().U8(17).U8(code).Take(); }

Bytes ItemMoveAnswer(unsigned code) { return Writer().U8(45).U8(code).Take(); }
Bytes ItemUsed(unsigned place, int remaining, unsigned slot, int hp, int esp)
{
    return Writer().U8(49).U8(place).Zeros(2).U16(S16(remaining)).U8(slot).U16(S16(hp)).U16(S16(esp)).Take();
}
Bytes Wear(int breast, int waist, int leg, int foot)
{
    return Writer().U8(48).U8(1).U16(S16(breast)).U16(S16(waist)).U16(S16(leg)).U16(S16(foot)).Take();
}
Bytes RingWear(int rightHand) { return Writer().U8(48).U8(2).U16(S16(rightHand)).Take(); }
Bytes UpgradeResult(unsigned item, unsigned count, unsigned slot, unsigned result)
{
    return Writer().U8(40).U8(1).U16(item).U16(count).U8(slot).U8(result).Take();
}
Bytes RepairResult(unsigned place, unsigned item, unsigned durability, unsigned slot, int32_t money, unsigned result)
{
    return Writer().U8(40).U8(2).U8(place).U16(item).U16(durability).U16(slot).U32(S32(money)).U8(result).Take();
}

Bytes Stats(unsigned sub, unsigned id, int hp, int esp)
{
    return Writer().U8(13).U8(sub).U16(id).U16(S16(hp)).U16(S16(esp)).Take();
}
Bytes QualityRaised(unsigned column, unsigned quality, int value, unsigned level)
{
    return Writer().U8(14).U8(column).U8(quality).U16(S16(value)).U16(level).Take();
}
Bytes BankAnswer(int32_t purse, int32_t bank) { return Writer().U8(15).U8(0).U32(S32(purse)).U32(S32(bank)).Take(); }
Bytes Profile(unsigned id, unsigned rank, int number, const std::string& name, const std::string& text)
{
    size_t n = std::min<size_t>(text.size(), 255);
    return Writer()
        .U8(16).U16(id).U8(rank).U16(S16(number)).Text(name, 12).U8(static_cast<unsigned>(n)).Raw(text.data(), n)
        .Take();
}
Bytes SkillLearned(unsigned skill, unsigned itemSlot, unsigned skillSlot)
{
    return Writer().U8(18).Zeros(2).U8(skill).U8(itemSlot).U8(skillSlot).Take();
}
Bytes Bought(unsigned k, unsigned item, unsigned count, const std::array<uint8_t, 9>& slots, int32_t money)
{
    return Writer().U8(46).U8(k).U16(item).U16(count).Raw(slots.data(), slots.size()).U32(S32(money)).Take();
}
Bytes Sold(unsigned result, unsigned slot, int32_t money)
{
    return Writer().U8(47).U8(result).Zeros(4).U8(slot).U32(S32(money)).Take();
}

Bytes GroupInvitation(unsigned inviter, const std::string& name) { return Writer().U8(60).U16(inviter).Text(name, 12).Take(); }
Bytes GroupJoined(unsigned sub, unsigned leader, const std::vector<GroupEntry>& entries)
{
    size_t n = std::min<size_t>(entries.size(), 255);
    Writer w;
    w.U8(61).U8(sub).U16(leader).U8(static_cast<unsigned>(n));
    for (size_t i = 0; i < n; ++i)
        w.U16(entries[i].id).U16(entries[i].classCode).U16(S16(entries[i].hp)).U16(S16(entries[i].esp))
            .U16(entries[i].level).Text(entries[i].name, 12);
    return w.Take();
}
Bytes GroupChange(unsigned sub, unsigned id)
{
    Writer w;
    w.U8(62).U8(sub);
    if (sub >= 2 && sub <= 4)
        w.U16(id);
    return w.Take();
}
Bytes GroupWatch(unsigned id) { return Writer().U8(63).U16(id).Take(); }
Bytes GroupStatus(const std::vector<StatusRecord>& records)
{
    Writer w;
    w.U8(81);
    for (size_t i = 0; i < 5; ++i) {
        StatusRecord r = i < records.size() ? records[i] : StatusRecord{};
        w.U16(r.id);
        for (unsigned v : r.values)
            w.U16(v);
        w.Zeros(2);
    }
    return w.Take();
}
Bytes GroupNames(const std::vector<NameRecord>& records)
{
    Writer w;
    w.U8(82);
    for (size_t i = 0; i < 5; ++i) {
        NameRecord r = i < records.size() ? records[i] : NameRecord{};
        w.U16(r.id).Zeros(2).Text(r.name, 12);
    }
    return w.Take();
}

Bytes WantedCount(unsigned id) { return Writer().U8(19).U16(id).Take(); }
Bytes DeathmatchChallenge(unsigned challenger, unsigned challenged, int32_t stake, const std::string& text)
{
    return Writer().U8(20).U8(1).U16(challenger).U16(challenged).U32(S32(stake)).Text(text, 12).Take();
}
Bytes ChallengeNotice(unsigned id, const std::string& name) { return Writer().U8(83).U16(id).Text(name, 12).Take(); }

Bytes CommandReply(unsigned sub, unsigned value, const Bytes& payload)
{
    size_t n = std::min(payload.size(), kMaxReplyPayload);
    return Writer().U8(8).U8(sub).U16(value).U16(static_cast<unsigned>(n)).Raw(payload.data(), n).Take();
}
Bytes WhoRecord(const std::string& name, bool inWorld)
{
    return Writer().Text(name, 12).U8(inWorld ? 1 : 0).Zeros(8).Take();
}
Bytes WhereRecord(const std::string& name, unsigned map, unsigned x, unsigned y, int32_t room)
{
    return Writer().Text(name, 12).U8(map).U16(x).U16(y).U32(S32(room)).Take();
}
Bytes TeleportRecord(const std::string& name, unsigned map, unsigned x, unsigned y)
{
    return Writer().Text(name, 12).U8(map).U16(x).U16(y).Zeros(4).Take();
}

// ---- Client to server ---------------------------------------------------------------------------

bool DecodeBattleStep(const Bytes& m, BattleStepRequest* out)
{
    if (!Is(m, 22, 8))
        return false;
    Reader r(m);
    *out = {r.U16(1), r.U16(3), r.U16(5), r.U8(7)};
    return true;
}

bool DecodeAttackReport(const Bytes& m, AttackReport* out)
{
    if (!Is(m, 30, 10))
        return false;
    Reader r(m);
    *out = {r.U8(1), r.U16(2), r.U8(5), r.U16(6), r.U16(8)};
    return true;
}

bool DecodeOwnDeath(const Bytes& m, OwnDeath* out)
{
    if (!Is(m, 31, 5))
        return false;
    Reader r(m);
    *out = {r.U16(1), r.U16(3)};
    return true;
}

bool DecodeLeaveBattle(const Bytes& m, unsigned* own)
{
    if (!Is(m, 25, 3))
        return false;
    *own = Reader(m).U16(1);
    return true;
}

bool DecodeBattlePosition(const Bytes& m, BattlePositionRequest* out)
{
    if (!Is(m, 20, 10, 4))
        return false;
    Reader r(m);
    *out = {r.U16(2), r.U16(4), r.U16(6), r.U16(8)};
    return true;
}

namespace {
bool DecodeItemOnGround(const Bytes& m, unsigned command, ItemOnGroundRequest* out)
{
    if (!Is(m, command, 13, 1))
        return false;
    Reader r(m);
    *out = {r.U16(2), r.U16(4), r.U16(6), r.U8(8), r.U16(9), r.U16(11)};
    return true;
}
}  // namespace

bool DecodePickUp(const Bytes& m, ItemOnGroundRequest* out) { return DecodeItemOnGround(m, 41, out); }
bool DecodeDrop(const Bytes& m, ItemOnGroundRequest* out) { return DecodeItemOnGround(m, 42, out); }

bool DecodeGive(const Bytes& m, GiveRequest* out)
{
    if (!Is(m, 44, 11, 1))
        return false;
    Reader r(m);
    *out = {r.U16(2), r.U16(4), r.U16(6), r.U16(8), r.U8(10)};
    return true;
}

bool DecodeMoney(const Bytes& m, MoneyRequest* out)
{
    if (m.size() < 2 || m[0] != 17)
        return false;
    Reader r(m);
    MoneyRequest q;
    q.sub = m[1];
    q.own = r.U16(2);
    if (q.sub == 1 && m.size() == 10) {
        q.receiver = r.U16(4);
        q.amount = r.U32(6);
    } else if ((q.sub == 2 || q.sub == 3) && m.size() == 12) {
        q.item = r.U16(4);
        q.amount = r.U16(6);
        q.x = r.U16(8);
        q.y = r.U16(10);
    } else {
        return false;
    }
    *out = q;
    return true;
}

bool DecodeItemMove(const Bytes& m, ItemMoveRequest* out)
{
    if (!Is(m, 45, 10))
        return false;
    Reader r(m);
    *out = {r.U8(1), r.U16(2), r.U16(4), r.U16(6), r.U8(8), r.U8(9)};
    return true;
}

bool DecodeUseItem(const Bytes& m, UseItemRequest* out)
{
    if (!Is(m, 49, 11))
        return false;
    Reader r(m);
    *out = {r.U8(1), r.U16(2), r.U16(4), r.U8(6)};
    return true;
}

bool DecodeSmith(const Bytes& m, SmithRequest* out)
{
    Reader r(m);
    if (Is(m, 40, 8, 1)) {
        *out = {1, 0, r.U16(2), r.U16(4), r.U8(6)};
        return true;
    }
    if (Is(m, 40, 14, 2)) {
        *out = {2, r.U8(2), r.U16(3), r.U16(5), r.U16(7)};
        return true;
    }
    return false;
}

bool DecodeQualityUp(const Bytes& m, QualityUpRequest* out)
{
    if (!Is(m, 14, 3))
        return false;
    *out = {m[1], m[2]};
    return true;
}

bool DecodeBank(const Bytes& m, BankRequest* out)
{
    if (!Is(m, 15, 10))
        return false;
    Reader r(m);
    *out = {r.U8(1), I32(r, 2)};
    return true;
}

bool DecodeProfileRequest(const Bytes& m, unsigned* id)
{
    if (!Is(m, 16, 3))
        return false;
    *id = Reader(m).U16(1);
    return true;
}

bool DecodeLearnSkill(const Bytes& m, LearnSkillRequest* out)
{
    if (!Is(m, 18, 6))
        return false;
    Reader r(m);
    *out = {r.U16(1), r.U8(3), r.U8(4), r.U8(5)};
    return true;
}

bool DecodeBuy(const Bytes& m, BuyRequest* out)
{
    if (!Is(m, 46, 8))
        return false;
    Reader r(m);
    *out = {r.U8(1), r.U16(2), r.U16(4), r.U16(6)};
    return true;
}

bool DecodeSell(const Bytes& m, SellRequest* out)
{
    if (!Is(m, 47, 7))
        return false;
    Reader r(m);
    *out = {r.U16(1), r.U16(3), r.U16(5)};
    return true;
}

namespace {
bool DecodePair(const Bytes& m, unsigned command, PairRequest* out)
{
    if (!Is(m, command, 5))
        return false;
    Reader r(m);
    *out = {r.U16(1), r.U16(3)};
    return true;
}
}  // namespace

bool DecodeGroupInvite(const Bytes& m, PairRequest* out) { return DecodePair(m, 60, out); }
bool DecodeGroupAccept(const Bytes& m, PairRequest* out) { return DecodePair(m, 61, out); }

bool DecodeGroupRequest(const Bytes& m, GroupRequest* out)
{
    if (m.size() < 2 || m[0] != 62)
        return false;
    Reader r(m);
    static const size_t kSize[] = {0, 2, 4, 6, 6};
    unsigned sub = m[1];
    if (sub < 1 || sub > 4 || m.size() != kSize[sub])
        return false;
    *out = {sub, r.U16(2), r.U16(4)};
    return true;
}

bool DecodeGroupIds(const Bytes& m, std::array<unsigned, 5>* ids)
{
    if (m.size() != 11 || (m[0] != 81 && m[0] != 82))
        return false;
    Reader r(m);
    for (size_t i = 0; i < 5; ++i)
        (*ids)[i] = r.U16(1 + 2 * i);
    return true;
}

bool DecodeWantedSeen(const Bytes& m) { return Is(m, 19, 1); }

bool DecodeChallenge(const Bytes& m, ChallengeRequest* out)
{
    Reader r(m);
    if (Is(m, 20, 22, 1)) {
        *out = {1, r.U16(2), r.U16(4), I32(r, 6), r.Text(10, 12)};
        return true;
    }
    if (Is(m, 20, 10, 2)) {
        *out = {2, r.U16(2), r.U16(4), I32(r, 6), {}};
        return true;
    }
    return false;
}

bool DecodeCommand(const Bytes& m, CommandRequest* out)
{
    if (m.size() < 6 || m[0] != 8)
        return false;
    Reader r(m);
    if (m.size() != 6 + static_cast<size_t>(r.U16(4)))
        return false;
    out->sub = m[1];
    out->payload.assign(m.begin() + 6, m.end());
    return true;
}

std::vector<std::string> CommandNames(const Bytes& payload)
{
    std::vector<std::string> names;
    Reader r(payload);
    for (size_t at = 0; at + kRecord <= payload.size(); at += kRecord)
        names.push_back(r.Text(at, 12));
    return names;
}

bool DecodeTeleportRecord(const Bytes& payload, TeleportTarget* out)
{
    if (payload.size() < kRecord)
        return false;
    Reader r(payload);
    *out = {r.Text(0, 12), r.U8(12), r.U16(13), r.U16(15)};
    return true;
}

bool DecodeUnused(const Bytes& m, UnusedRequest* out)
{
    if (m.empty())
        return false;
    Reader r(m);
    UnusedRequest u;
    u.command = m[0];
    auto u16 = [&](size_t at) { u.values.push_back(r.U16(at)); };
    switch (m[0]) {
    case 36:
        if (m.size() == 7) {
            u16(1), u16(3), u16(5);
        } else if (m.size() == 9) {
            u16(1), u16(3);
            u.values.push_back(I32(r, 5));
        } else {
            return false;
        }
        break;
    case 64: case 65:
        if (m.size() != 3)
            return false;
        u16(1);
        break;
    case 66:
        if (m.size() != 15)
            return false;
        for (size_t i = 1; i < 15; ++i)
            u.values.push_back(m[i]);
        break;
    case 83:
        if (m.size() != 3)
            return false;
        u16(1);
        break;
    case 91:
        if (m.size() != 8)
            return false;
        u16(1), u16(3), u16(5);
        u.values.push_back(m[7]);
        break;
    case 150: {
        // Head: flag, zone, record kind, body length; then the body's 16-bit values (kind 9 ends in a byte).
        if (m.size() < 7 || m.size() != 7 + static_cast<size_t>(r.U16(5)))
            return false;
        u.values.push_back(m[1]);
        u16(2);
        u.values.push_back(m[4]);
        size_t end = m.size();
        if (m[4] == 9 && end > 7)
            --end;
        for (size_t at = 7; at + 2 <= end; at += 2)
            u16(at);
        if (end < m.size())
            u.values.push_back(m[end]);
        break;
    }
    case 151:
        if (m.size() != 7)
            return false;
        u16(1), u16(3), u16(5);
        break;
    default:
        return false;
    }
    *out = std::move(u);
    return true;
}

}  // namespace gameproto
