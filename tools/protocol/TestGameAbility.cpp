// The test game's answers to the class abilities: the three request layouts
// decoded and logged, the start that others in view are told, the result after the
// ability's hit frame (every fourth one a miss), the answer forms of the self and
// targeted abilities, refusals, one ability 30 from each struck monster back at its
// striker, and the end messages (burrow drain, walking out of the ground).
#include "tools/protocol/TestGame.h"

#include "tools/protocol/CharRecord.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace gameproto {
using namespace rec;
namespace {

constexpr int kAbilityDamage = 8;       // what a striking ability takes off
constexpr int kRetaliationDamage = 3;   // what a monster's answer takes off the striker
constexpr int kHealHp = 20, kBigHealHp = 30;  // abilities 11 and 15
constexpr int kBurrowDrainHp = 5;
constexpr int kFrameMs = 41;
// Comes to 20 ticks: 2000 ms at 100 ms a tick.
constexpr long kRetaliationTicks = 2000 / TestGame::kTickMs;  // at most 2 s for the hit report
constexpr int kViewRange = 13;
constexpr int kSkillMax = 100;
// Bots hold negative client numbers, counted from -1, so -1 could name a real session; the
// smallest int stands for nobody instead.
constexpr int kNoOne = std::numeric_limits<int>::min();  // no client left out

// The larger of the two axis differences, so a diagonal step counts as one cell: (250, 250) to
// (253, 245) is 5. The casts come before the subtraction because unsigned values would wrap when
// the second cell is the larger.
int Distance(unsigned ax, unsigned ay, unsigned bx, unsigned by)
{
    return std::max(std::abs(static_cast<int>(ax) - static_cast<int>(bx)),
                    std::abs(static_cast<int>(ay) - static_cast<int>(by)));
}

// Ticks until the ability's hit frame: at least the next tick.
long TicksToHit(const AbilityDef& a)
{
    // Rounds up to whole ticks: hit frame 10 is 410 ms, (410 + 99) / 100 = 5 ticks. Frame 0 would
    // give 0, which the max lifts to 1.
    return std::max<long>(1, (a.hitFrame * kFrameMs + TestGame::kTickMs - 1) / TestGame::kTickMs);
}

std::vector<unsigned> FamilyAbilities(unsigned classCode)
{
    // Keeps the order of kAbilities, which therefore decides the order of the skill slots and the
    // default hot keys in GiveAbilityKit.
    std::vector<unsigned> ids;
    for (const AbilityDef& a : kAbilities)
        if (a.usableClass == FamilyOfClass(classCode))
            ids.push_back(static_cast<unsigned>(a.id));
    return ids;
}

// The entries whose time has come, taken out in their order.
template <class T, class Due>
std::vector<T> TakeDue(std::vector<T>& all, Due due)
{
    std::vector<T> taken;
    // The predicate copies each due entry before erase_if closes the gap. Handling the copies
    // afterwards leaves the caller free to change the original list, which would break a loop
    // running over it directly.
    std::erase_if(all, [&](const T& x) {
        if (!due(x))
            return false;
        taken.push_back(x);
        return true;
    });
    return taken;
}

int32_t Saturated(int64_t v)
{
    // The sum has to arrive as 64 bits, or it would overflow before the clamp sees it: 2147483640
    // + 10 becomes 2147483647, not a negative number.
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, std::numeric_limits<int32_t>::max()));
}

}  // namespace

// ---- Setting up -----------------------------------------------------------------------------------

void TestGame::SetAbilityKit(const std::vector<unsigned>& hotkeys, int esp)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Only stores the settings; no record changes until FitAbilityKit is called on it.
    m_bAbilityKit = true;
    m_Hotkeys = hotkeys;
    m_nKitEsp = esp;
}

void TestGame::SetMonsterHp(int hp)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The lower bound of 1 keeps a living monster from having 0 HP, the value that counts as
    // killed. Living monsters are set to the new figure at once, even wounded ones, while dead and
    // gone ones keep theirs.
    m_nMonsterHp = std::clamp(hp, 1, 32767);
    for (Monster& mo : m_Monsters)
        if (mo.state == MonsterState::Alive)
            mo.hp = m_nMonsterHp;
}

void TestGame::SetRefusedAbilities(const std::set<unsigned>& abilities)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_RefusedAbilities = abilities;
}

void TestGame::GiveAbilityKit(Bytes& record, unsigned classCode, const std::vector<unsigned>& hotkeys, int esp)
{
    // The slot and field offsets below suppose a full record, so one of another size, such as an
    // empty one, is left untouched.
    if (record.size() != kCharRecordSize)
        return;
    const std::vector<unsigned> family = FamilyAbilities(classCode);
    // Every skill slot is rewritten: the family's abilities at value 1, the rest emptied, so
    // skills learned before are lost. Abilities beyond kSkillSlots are dropped.
    for (int i = 0; i < kSkillSlots; ++i)
        SetSlot(record, kSkills, i,
                static_cast<size_t>(i) < family.size() ? Slot{static_cast<int>(family[static_cast<size_t>(i)]), 1}
                                                       : Slot{});
    for (int k = 0; k < 5; ++k) {
        const size_t n = static_cast<size_t>(k);
        // The fallback goes by position: with one hot key given, key 4 takes it and key 5 takes
        // the family's second ability, not its first. With neither list long enough the number is
        // 0.
        const unsigned id = n < hotkeys.size() ? hotkeys[n] : n < family.size() ? family[n] : 0;
        SetSlot(record, kQuick, 4 + k, {static_cast<int>(id), 1});
    }
    // Has to follow the loop, since it copies what key 4 has just been given.
    SetSlot(record, kQuick, 9, GetSlot(record, kQuick, 4));
    const int32_t most = MaxEsp(record);
    // A negative esp means full. Otherwise the smaller of the wish and the maximum is stored, so 0
    // gives an empty bar and too large a number gives a full one.
    Put32(record, kEsp, esp >= 0 ? std::min<int32_t>(esp, most) : most);
}

void TestGame::FitAbilityKit(Bytes& record, unsigned classCode) const
{
    if (m_bAbilityKit)
        GiveAbilityKit(record, classCode, m_Hotkeys, m_nKitEsp);
}

// ---- Helpers --------------------------------------------------------------------------------------

void TestGame::LogAbility(const std::string& line)
{
    // Calling an empty std::function throws, so without a log the line is dropped.
    if (m_Log)
        m_Log(line);
}

// Everyone who sees the character (but `except`); a character in a battle is seen by its own client alone.
void TestGame::TellAround(const Session& s, int except, const Bytes& message)
{
    for (const auto& [client, os] : m_Sessions) {
        if (client == except || os.objId == 0)
            continue;
        // The range includes its edge: a caster at x 250 is seen from 263 but not from 264. In a
        // battle only the caster's own session matches, so a call that also leaves out the
        // caster's client reaches nobody.
        const bool sees = s.battle != 0 ? os.objId == s.objId
                                        : os.onMap && os.battle == 0 && os.map == s.map &&
                                              Distance(os.x, os.y, s.x, s.y) <= kViewRange;
        if (sees)
            Send(client, message);
    }
}

// The caster's learned entry of the ability one higher (at most kSkillMax); -1 when not learned.
int TestGame::NextSkillValue(Session& s, unsigned ability)
{
    // This changes the record as well as reading it, so it must be called once per use that
    // counts. A refused use must not reach it, or the skill would rise anyway.
    Bytes* record = RecordOfSession(s);
    if (!record)
        return -1;
    for (int i = 0; i < kSkillSlots; ++i) {
        Slot v = GetSlot(*record, kSkills, i);
        if (v.id > 0 && static_cast<unsigned>(v.id) == ability) {
            // The new value stays within 1 to 100: 1 becomes 2, 99 becomes 100, and 100 stays.
            v.count = std::clamp(v.count + 1, 1, kSkillMax);
            SetSlot(*record, kSkills, i, v);
            return v.count;
        }
    }
    return -1;
}

// ---- Requests -------------------------------------------------------------------------------------

void TestGame::OnAbilityRequest(int client, Session& s, const Bytes& m)
{
    AbilityUse u;
    if (!DecodeAbilityUse(m, &u)) {
        LogAbility("ability " + std::to_string(m.size() >= 2 ? m[1] : 0) +
                   " undecoded len=" + std::to_string(m.size()));
        return;
    }
    // Logged before the checks below, so a use by a dead character, or one off the map, still
    // shows in the log although it is then ignored.
    LogAbility("ability " + std::to_string(u.ability) + " " + LayoutName(u.layout) + " len=" +
               std::to_string(u.length) + " own=" + std::to_string(u.own) + " other=" + std::to_string(u.other));
    Bytes* record = RecordOfSession(s);
    if (!record || s.dead || !s.onMap)
        return;
    const bool refused = m_RefusedAbilities.count(u.ability) != 0;

    switch (u.layout) {
    case AbilityLayout::HitBy: {
        // The striker's client saw the monster's ability land: its result goes now.
        for (size_t i = 0; i < m_Retaliations.size(); ++i)
            if (m_Retaliations[i].monster == u.other && m_Retaliations[i].striker == s.objId && u.ability == 30) {
                // Copied first because the erase destroys the entry. Erased before the blow so
                // that AbilityTick cannot deliver the same one again at its deadline.
                Retaliation r = m_Retaliations[i];
                m_Retaliations.erase(m_Retaliations.begin() + static_cast<long>(i));
                Retaliate(r);
                return;
            }
        return;
    }
    case AbilityLayout::OnTarget: {
        Monster* mo = FindMonster(u.other);
        Session* target = mo ? nullptr : SessionOf(u.other);
        // A monster has to belong to the caster's own battle, or to the map when both numbers are
        // 0. A player target has to be someone other than the caster.
        const bool alive = mo ? mo->state == MonsterState::Alive && mo->battle == s.battle
                              : target && target != &s && target->onMap && !target->dead;
        if (!alive)
            return;
        if (refused) {
            // A start and result pair has no refusal: the use simply comes to nothing.
            LogAbility("ability " + std::to_string(u.ability) + " refused");
            return;
        }
        TellAround(s, client, AbilityStart(u.ability, s.objId, u.other));
        // The strike keeps object ids rather than pointers, because caster or target may be gone
        // by the hit frame; StrikeWithAbility looks both up again. With hit frame 10, a use at
        // tick 40 lands at tick 45.
        m_Strikes.push_back(
            {m_nTick + TicksToHit(*FindAbility(static_cast<int>(u.ability))), client, u.ability, s.objId, u.other});
        return;
    }
    case AbilityLayout::NoTarget: {
        // A refused use skips NextSkillValue and so leaves the skill as it was. An ability that
        // was never learned ends in the same -1 answer.
        int value = refused ? -1 : NextSkillValue(s, u.ability);
        if (value < 0)
            value = -1;
        int hp = 0;
        if (value >= 0 && u.ability == 11) {
            // Capped at the maximum: 95 of 100 HP becomes 100, not 115. For other abilities the
            // answer carries hp 0 and the record's HP stays.
            hp = std::min(Get32(*record, kHp) + kHealHp, MaxHp(*record));
            Put32(*record, kHp, hp);
        }
        // OnAbilityEnd answers the end of ability 6 only while this is set.
        if (value >= 0 && u.ability == 5)
            s.burrowed = true;
        if (value < 0)
            LogAbility("ability " + std::to_string(u.ability) + " refused");
        TellAround(s, kNoOne, AbilitySelfAnswer(u.ability, s.objId, value, hp));
        return;
    }
    case AbilityLayout::AtPos: {
        // Target 0 is the caster itself.
        Monster* mo = u.other != 0 ? FindMonster(u.other) : nullptr;
        Session* target = u.other == 0 ? &s : mo ? nullptr : SessionOf(u.other);
        Bytes* targetRecord = target ? RecordOfSession(*target) : nullptr;
        // A monster must be alive, while a player only needs a record. That check also guards the
        // reads through targetRecord below.
        if (mo ? mo->state != MonsterState::Alive : !targetRecord)
            return;
        const int targetHp = mo ? mo->hp : Get32(*targetRecord, kHp);
        const int targetMax = mo ? m_nMonsterHp : MaxHp(*targetRecord);
        const bool heal = u.ability == 14 || u.ability == 15;
        // Only the heals 14 and 15 are turned down at full HP, and this is settled before
        // NextSkillValue so that a wasted heal does not raise the skill.
        const bool full = heal && targetHp >= targetMax;
        int value = refused || full ? -1 : NextSkillValue(s, u.ability);
        if (value < 0) {
            value = -1;
            LogAbility("ability " + std::to_string(u.ability) + (full ? " refused: full HP" : " refused"));
        }
        int hp = 0;
        if (value >= 0 && u.ability == 15) {
            hp = std::min(targetHp + kBigHealHp, targetMax);
            if (mo)
                mo->hp = hp;
            else
                Put32(*targetRecord, kHp, hp);
        }
        TellAround(s, kNoOne, AbilityTargetedAnswer(u.ability, s.objId, u.other, value, hp));
        return;
    }
    }
}

void TestGame::OnAbilityEnd(int client, Session& s, const Bytes& m)
{
    AbilityEnd e;
    // The id in the message must be the sender's own, so a client cannot end another character's
    // ability.
    if (!DecodeAbilityEnd(m, &e) || e.own != s.objId)
        return;
    LogAbility("ability-end " + std::to_string(e.ability) + " " + std::to_string(client) +
               " id=" + std::to_string(e.own));
    Bytes* record = RecordOfSession(s);
    if (e.ability == 5 && record) {
        Put32(*record, kHp, std::max(Get32(*record, kHp) - kBurrowDrainHp, 0));
    } else if (e.ability == 6 && s.burrowed) {
        // Cleared at once, so a repeated end message sends no second BurrowEnd.
        s.burrowed = false;
        CharInView v = ViewOf(s);
        TellAround(s, client, BurrowEnd(s.objId, s.x, s.y, v.definition, v.rankByte));
    }
}

// ---- The clock's work -----------------------------------------------------------------------------

void TestGame::AbilityTick()
{
    // Strikes go before retaliations, so a monster killed in this tick no longer hits back: its
    // waiting entry is erased first. An answer provoked in this tick is due 20 ticks later and is
    // not taken below.
    for (const PendingStrike& p : TakeDue(m_Strikes, [&](const PendingStrike& x) { return x.at <= m_nTick; }))
        StrikeWithAbility(p);
    for (const Retaliation& r : TakeDue(m_Retaliations, [&](const Retaliation& x) { return x.deadline <= m_nTick; }))
        Retaliate(r);
}

void TestGame::StrikeWithAbility(const PendingStrike& p)
{
    // Everything is looked up and checked again because ticks have passed since the request. A
    // strike whose caster or target has died or left is dropped without counting towards the
    // misses.
    Session* s = SessionOf(p.caster);
    Bytes* record = s ? RecordOfSession(*s) : nullptr;
    if (!s || !record || !s->onMap || s->dead)
        return;
    Monster* mo = FindMonster(p.target);
    int targetClient = 0;
    Session* target = mo ? nullptr : SessionOf(p.target, &targetClient);
    Bytes* targetRecord = target ? RecordOfSession(*target) : nullptr;
    if (mo ? mo->state != MonsterState::Alive || mo->battle != s->battle : !targetRecord || target->dead)
        return;
    // Every fourth strike misses.
    const int damage = ++m_nStrikeCount % 4 == 0 ? 0 : kAbilityDamage;
    int hp = 0;
    if (mo) {
        mo->hp = std::max(mo->hp - damage, 0);
        hp = mo->hp;
    } else {
        hp = std::max(Get32(*targetRecord, kHp) - damage, 0);
        Put32(*targetRecord, kHp, hp);
    }
    const bool killed = hp == 0;
    // Only monsters killed on the map give experience. It is stored before the result is built, so
    // the message below carries the new totals.
    if (killed && mo && s->battle == 0) {
        Put32(*record, kExp, Saturated(int64_t(Get32(*record, kExp)) + kMonsterExperience));
        Put32(*record, kBattleExp, Saturated(int64_t(Get32(*record, kBattleExp)) + kMonsterExperience));
    }
    AbilityResultBody r;
    r.ability = p.ability;
    r.target = p.target;
    r.caster = p.caster;
    r.hp = hp;
    r.damage = damage;
    r.experience = Get32(*record, kExp);
    r.next = Get32(*record, kBattleExp);
    r.killed = killed;
    // The skill rises on a miss too, since the damage plays no part here.
    r.skill = NextSkillValue(*s, p.ability);
    TellAround(*s, kNoOne, AbilityResult(r));
    if (killed && target) {
        target->dead = true;
        return;
    }
    if (!mo)
        return;
    if (killed) {
        mo->state = MonsterState::Dead;
        mo->target = 0;
        // Gone 3 seconds after the death and back after 10, at 100 ms a tick.
        mo->goneAt = m_nTick + 30;
        mo->respawnAt = m_nTick + 100;
        TellAround(*s, kNoOne, CharDies(mo->id, s->objId));
        // A dead monster cannot answer, so its waiting blow is dropped together with it.
        std::erase_if(m_Retaliations, [&](const Retaliation& x) { return x.monster == mo->id; });
        return;
    }
    // One answer per strike, and one at a time from each monster.
    for (const Retaliation& x : m_Retaliations)
        if (x.monster == mo->id)
            return;
    TellAround(*s, kNoOne, AbilityStart(30, mo->id, s->objId));
    // Whichever comes first delivers the blow: the striker's hit report in OnAbilityRequest or
    // this deadline. A missed strike provokes an answer as well.
    m_Retaliations.push_back({mo->id, s->objId, p.client, m_nTick + kRetaliationTicks});
}

void TestGame::Retaliate(const Retaliation& x)
{
    Session* s = SessionOf(x.striker);
    Bytes* record = s ? RecordOfSession(*s) : nullptr;
    Monster* mo = FindMonster(x.monster);
    // Up to 20 ticks may lie between the announcement and this call, so both sides are checked
    // again. The entry has already left the list, and a blow that fails here is not retried.
    if (!s || !record || !mo || mo->state != MonsterState::Alive || s->dead || !s->onMap)
        return;
    const int hp = std::max(Get32(*record, kHp) - kRetaliationDamage, 0);
    Put32(*record, kHp, hp);
    AbilityResultBody r;
    r.ability = 30;
    r.target = s->objId;
    r.caster = mo->id;
    r.hp = hp;
    r.damage = kRetaliationDamage;
    r.killed = hp == 0;
    TellAround(*s, kNoOne, AbilityResult(r));
    // From here on OnAbilityRequest ignores the character's uses, and its strikes still waiting
    // for their hit frame come to nothing.
    if (r.killed)
        s->dead = true;
}

}  // namespace gameproto
