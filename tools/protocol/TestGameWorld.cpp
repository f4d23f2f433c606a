// The test game's world: monsters near the start that wander and fight back,
// one numbered battle mark with its battle, items and money on the ground, the
// server-owned record that the item, shop, bank and stat requests change, and
// the bots. Fixed rules; every cell, slot and count a request names is checked
// against the server's own copy before anything changes.
#include "tools/protocol/TestGame.h"

#include "tools/protocol/CharRecord.h"
#include "tools/protocol/NpcServices.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace gameproto {
using namespace rec;
namespace {

// Turns client requests and clock ticks into changes of sessions, monsters, ground cells and
// records, and sends out the results. OnWorldRequest picks a handler by the message's first byte.
// A step refreshes the view, shows the marks and may open a battle, whose monsters share
// m_Monsters with those of the map but carry the battle's number; battle 0 is the open map.
// Attacks and deaths set due times which MonsterTick later compares with m_nTick. Records are
// changed in place through the pointer that RecordOfSession returns.
constexpr unsigned kMapSize = 512;
constexpr unsigned kTownX = 250, kTownY = 250;
constexpr int kRange = 13;  // the 27 x 27 window around a character
constexpr int kWanderRadius = 2;
constexpr long kCorpseTicks = 30, kRespawnTicks = 100, kAttackTicks = 20, kChaseTicks = 5;
constexpr long kBotStepTicks = 10, kBotChatTicks = 200;
constexpr unsigned kFamilies[2] = {111, 191};  // "slug.obr", "scolin.obr"
// Monster homes, around the town's start cell, away from its axes and the mark.
constexpr int kHomes[][2] = {{-6, 2}, {5, -6}, {-7, -5}, {7, 6}, {-10, 8}, {-3, 9}, {-10, 0}, {0, -10}};
// A closed ring of eight cells around (3, -3), each next to the one before it and the last next to
// the first, so a bot can walk it endlessly in single steps.
constexpr int kBotLoop[][2] = {{2, -4}, {3, -4}, {4, -4}, {4, -3}, {4, -2}, {3, -2}, {2, -2}, {2, -3}};
constexpr int kStorageFee = 10;
constexpr int kMaxGroundMoney = 32767;  // ground money travels as a signed 16-bit amount

// Unique only for cells on the map: (0, 1) gives 512, and so would (512, 0). Cells named by a
// client must pass OnMap first.
unsigned Key(unsigned x, unsigned y) { return y * kMapSize + x; }
// The larger of the two axis differences, so a diagonal neighbour is at distance 1. The casts come
// first because an unsigned difference would wrap below zero.
int Distance(unsigned ax, unsigned ay, unsigned bx, unsigned by)
{
    return std::max(std::abs(static_cast<int>(ax) - static_cast<int>(bx)),
                    std::abs(static_cast<int>(ay) - static_cast<int>(by)));
}
bool OnMap(unsigned x, unsigned y) { return x < kMapSize && y < kMapSize; }
int Sign(int v) { return (v > 0) - (v < 0); }
// Gives -1 when the inventory is full, which callers must test before they write to the slot.
int FirstFreeSlot(const Bytes& r)
{
    for (int i = 0; i < kInventorySlots; ++i)
        if (GetSlot(r, kInventory, i).Empty())
            return i;
    return -1;
}
// Adds in 64 bits and holds the result between 0 and 2147483647, so a sum that is too large stops
// at the top instead of turning negative. Experience is added through it as well.
int32_t AddMoney(int64_t money, int64_t amount)
{
    return static_cast<int32_t>(std::clamp<int64_t>(money + amount, 0, std::numeric_limits<int32_t>::max()));
}

}  // namespace

// ---- Places ---------------------------------------------------------------------------------------

unsigned TestGame::NextMonsterId()
{
    // Ids run up to 65535 and then start again at 4000, above the range used for players. After
    // such a wrap an id may still belong to an NPC or to a listed monster, even a dead one, so
    // those are passed over.
    for (;;) {
        unsigned id = m_nNextMonsterId++;
        if (m_nNextMonsterId > 0xFFFF)
            m_nNextMonsterId = 4000;
        bool used = m_NpcNames.count(id) != 0;
        for (const Monster& mo : m_Monsters)
            used = used || mo.id == id;
        if (!used)
            return id;
    }
}

void TestGame::PlaceWorld()
{
    // A second run would put out the ground items again and double the mark and the monsters.
    if (m_bWorldPlaced)
        return;
    m_bWorldPlaced = true;
    // Two potions and two money piles a few cells from the start.
    const ItemOnCell items[] = {{kTownX - 3, kTownY - 1, kPotionId, 1},
                                {kTownX - 4, kTownY, kPotionId, 1},
                                {kTownX - 1, kTownY - 3, kMoneyId, 500},
                                {kTownX - 2, kTownY - 4, kMoneyId, 50}};
    for (const ItemOnCell& i : items)
        m_Ground[Key(i.x, i.y)] = i;
    m_Marks.push_back({kMarkNumber, kTownX + kMarkDx, kTownY + kMarkDy});
    SpawnMonsters();
}

void TestGame::SpawnMonsters()
{
    for (int i = 0; i < m_nMonsterCount; ++i) {
        Monster mo;
        mo.id = NextMonsterId();
        mo.definition = kFamilies[i % 2];
        // Each further round through the eight homes lies one multiple further out. Monster 8
        // takes home 0, (-6, 2), doubled to (-12, 4), and so lives at (238, 254). The clamp keeps
        // distant rings at least one cell inside the map's edge.
        int ring = i / static_cast<int>(std::size(kHomes));
        const int* home = kHomes[i % std::size(kHomes)];
        mo.homeX = static_cast<unsigned>(std::clamp<int>(kTownX + home[0] * (1 + ring), 1, kMapSize - 2));
        mo.homeY = static_cast<unsigned>(std::clamp<int>(kTownY + home[1] * (1 + ring), 1, kMapSize - 2));
        mo.x = mo.homeX;
        mo.y = mo.homeY;
        mo.hp = m_nMonsterHp;
        // The first move falls 10 to 30 ticks from now, so that the monsters do not all set off on
        // the same tick.
        mo.nextMove = m_nTick + 10 + static_cast<long>(m_Rand() % 21);
        m_Monsters.push_back(mo);
    }
}

// A bot is a character with a session like a player's, which is why range checks, area refreshes
// and cell tests see it without special cases. Only the entry in m_Bots makes the clock move it.
void TestGame::AddBot(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (name.empty() || m_BotCharacters.count(name))
        return;
    Character c;
    c.name = name.substr(0, 11);
    c.classCode = 2;
    c.record = NewCharacterRecord(c.name, c.classCode);
    c.level = Get16(c.record, kLevel);
    c.block.assign(kCharBlockSize, 0);
    m_BotCharacters[c.name] = c;
    Session s;
    s.character = c.name;
    s.classCode = c.classCode;
    // From the top of the players' ids down, so that the clients' ids stay as they were.
    s.objId = 3999 - static_cast<unsigned>(m_Bots.size());
    s.onMap = true;
    s.x = kTownX + kBotLoop[0][0];
    s.y = kTownY + kBotLoop[0][1];
    // Bots draw their client numbers from a counter of their own that runs downwards.
    int client = m_nNextBotClient--;
    m_Sessions[client] = s;
    // The bot keeps its client number, not a pointer to the session, and BotTick looks the session
    // up each time.
    m_Bots.push_back({c.name, client, 0, m_nTick + kBotStepTicks, m_nTick + kBotChatTicks});
}

// ---- Looking things up ----------------------------------------------------------------------------

TestGame::Session* TestGame::SessionOf(unsigned objId, int* client)
{
    // Sessions that have no object id yet carry 0, so a search for 0 would return one of them.
    if (objId == 0)
        return nullptr;
    for (auto& [c, s] : m_Sessions)
        if (s.objId == objId) {
            if (client)
                *client = c;
            return &s;
        }
    // On failure the caller's client variable is left as it was; callers give it a starting value
    // and test the pointer.
    return nullptr;
}

// The size test lets callers read and write at the fixed record offsets without a length check of
// their own. Null covers both an unknown character and a record of another size.
Bytes* TestGame::RecordOfSession(const Session& s)
{
    Character* c = FindCharacter(s.character);
    return c && c->record.size() == kCharRecordSize ? &c->record : nullptr;
}

// Tested apart from the record, since a character may have one of the two and not the other; item
// moves need both.
Bytes* TestGame::BlockOfSession(const Session& s)
{
    Character* c = FindCharacter(s.character);
    return c && c->block.size() == kCharBlockSize ? &c->block : nullptr;
}

// Dead and gone monsters are found too, because they stay in the list until they return. Callers
// that need a live one must test the state.
TestGame::Monster* TestGame::FindMonster(unsigned id)
{
    for (Monster& mo : m_Monsters)
        if (mo.id == id)
            return &mo;
    return nullptr;
}

// False for anyone in a battle, who does not see the map. The map number is not compared, so a
// caller has to do that itself, as SendInRange does. A distance of exactly 13 still counts.
bool TestGame::InRange(const Session& s, unsigned x, unsigned y) const
{
    return s.onMap && s.battle == 0 && Distance(s.x, s.y, x, y) <= kRange;
}

// The player who caused the message is not left out and receives it too when in range.
void TestGame::SendInRange(unsigned map, unsigned x, unsigned y, const Bytes& message)
{
    for (const auto& [client, s] : m_Sessions)
        if (s.objId != 0 && s.map == map && InRange(s, x, y))
            Send(client, message);
}

// A corpse still blocks its cell until it is gone. The exception id keeps a mover from being
// stopped by itself.
bool TestGame::CellTaken(unsigned x, unsigned y, unsigned exceptId) const
{
    for (const Monster& mo : m_Monsters)
        if (mo.id != exceptId && mo.state != MonsterState::Gone && mo.x == x && mo.y == y)
            return true;
    for (const auto& [client, s] : m_Sessions)
        if (s.objId != exceptId && s.onMap && s.x == x && s.y == y)
            return true;
    return false;
}

// ---- Area, marks, groups --------------------------------------------------------------------------

void TestGame::RefreshArea(int client, Session& s)
{
    std::vector<CharInView> chars;
    for (const auto& [other, os] : m_Sessions)
        if (other != client && os.objId != 0 && os.map == s.map && os.onMap && os.battle == 0 &&
            Distance(os.x, os.y, s.x, s.y) <= kRange) {
            CharInView v = ViewOf(os);
            v.state = os.dead ? 1 : 0;
            chars.push_back(v);
        }
    // Monsters live on map 0 only, and those of a battle are hidden from the map's view.
    for (const Monster& mo : m_Monsters)
        if (mo.battle == 0 && mo.state != MonsterState::Gone && s.map == 0 && Distance(mo.x, mo.y, s.x, s.y) <= kRange)
            chars.push_back({mo.id, mo.x, mo.y, mo.definition, 1, 0, mo.state == MonsterState::Dead ? 1u : 0u});
    Send(client, AreaRefresh(s.x, s.y, chars));
    if (s.map != 0)
        return;
    // The refresh made the client forget the items of the window's new cells: all of the window again.
    std::vector<ItemOnCell> items;
    for (const auto& [key, item] : m_Ground)
        if (Distance(item.x, item.y, s.x, s.y) <= kRange)
            items.push_back(item);
    // One message carries at most 255 items; 300 items go out as 255 and then 45. With none in
    // range nothing is sent.
    for (size_t at = 0; at < items.size(); at += 255)
        Send(client, GroundItems(std::vector<ItemOnCell>(items.begin() + static_cast<long>(at),
                                                         items.begin() + static_cast<long>(std::min(at + 255, items.size())))));
}

void TestGame::LookAtMarks(int client, Session& s)
{
    for (const MarkInView& mark : m_Marks) {
        // The set makes a mark go out once while it stays in view. Leaving its range forgets it,
        // so coming back sends it again.
        bool near = s.map == 0 && InRange(s, mark.x, mark.y);
        if (near && s.marksSeen.insert(mark.number).second)
            Send(client, BattleMark(mark));
        else if (!near)
            s.marksSeen.erase(mark.number);
    }
}

void TestGame::TellGroup(int client, Session& s)
{
    // The grouped flag lets this run once per session, and only for characters named in m_Group.
    if (s.grouped || std::find(m_Group.begin(), m_Group.end(), s.character) == m_Group.end())
        return;
    s.grouped = true;
    s.group = 1;
    auto entryOf = [this](const Session& m) { return GroupEntryOf(m); };
    std::vector<GroupEntry> others;
    unsigned leader = 0;
    // The names form the outer loop, so their order in m_Group decides the order of the entries
    // and the leader, not the order of arrival. With A, B and C named, C arriving last is told
    // that A leads.
    for (const std::string& name : m_Group)
        for (const auto& [c, os] : m_Sessions)
            if (c != client && os.group == 1 && os.objId != 0 && os.character == name) {
                others.push_back(entryOf(os));
                if (leader == 0)
                    leader = os.objId;
            }
    // A group of one is no group to tell: the next member's arrival tells both.
    if (others.empty())
        return;
    // Recorded here, so that GroupLeader now answers from the map of leaders and a later change of
    // leader has an entry to replace.
    m_GroupLeaders[s.group] = leader;
    Send(client, GroupJoined(1, leader, others));
    for (const auto& [c, os] : m_Sessions)
        if (c != client && os.group == 1 && os.objId != 0)
            Send(c, GroupJoined(2, leader, {entryOf(s)}));
}

// ---- Requests -------------------------------------------------------------------------------------

bool TestGame::OnWorldRequest(int client, Session& s, const Bytes& m)
{
    // A session without an object id is not in the game yet, so its messages are left to the
    // caller. Further down, a known code returns true even if the body cannot be decoded, and
    // false is kept for codes that are not handled here.
    if (m.empty() || s.objId == 0)
        return false;
    switch (m[0]) {
    case 10: {
        Step st;
        if (DecodeStep(m, &st))
            OnStep(client, s, st.x, st.y, st.gait);
        return true;
    }
    case 22: {
        BattleStepRequest st;
        // Steps in a battle only move the server's copy. Nobody else needs telling, since the
        // player is the only client in the battle.
        if (DecodeBattleStep(m, &st) && s.battle != 0 && OnMap(st.x, st.y)) {
            s.x = st.x;
            s.y = st.y;
        }
        return true;
    }
    case 30: {
        // Second bytes from 2 up belong to abilities; what remains is a plain attack report.
        if (m.size() >= 2 && m[1] >= 2) {
            OnAbilityRequest(client, s, m);
            return true;
        }
        AttackReport a;
        if (DecodeAttackReport(m, &a))
            OnAttack(client, s, a);
        return true;
    }
    case 31: {
        OwnDeath d;
        if (DecodeOwnDeath(m, &d))
            OnOwnDeath(client, s, d);
        return true;
    }
    case 25: {
        unsigned own = 0;
        if (DecodeLeaveBattle(m, &own) && s.battle != 0)
            EndBattle(client, s);
        return true;
    }
    case 60: case 61: case 62: case 81: case 82:
        return OnGroupRequest(client, s, m);
    // The code is shared: second bytes 1 and 2 are challenges, and anything else is read as the
    // client's position in its battle.
    case 20: {
        if (m.size() >= 2 && (m[1] == 1 || m[1] == 2))
            return OnGroupRequest(client, s, m);
        BattlePositionRequest p;
        // The battle number must be the session's own, so a late message from an earlier battle
        // moves nothing.
        if (!DecodeBattlePosition(m, &p) || s.battle == 0 || p.battle != s.battle || !OnMap(p.x, p.y))
            return true;
        s.x = p.x;
        s.y = p.y;
        // The arena's monsters start two cells west and two cells north of the player's
        // start cell (the open square of the sample town), so each stands next to it
        // after one step whatever cell the client drew.
        int n = 0;
        for (Monster& mo : m_Monsters)
            if (mo.battle == s.battle && mo.battleClient == client) {
                // The maximum comes before the subtraction because the values are unsigned: with x
                // = 1 the result is 0 instead of wrapping to a huge number. From (250, 250) the
                // two monsters get (248, 250) and (250, 248).
                mo.x = n == 0 ? std::max(p.x, 2u) - 2 : p.x;
                mo.y = n == 0 ? p.y : std::max(p.y, 2u) - 2;
                // With a target set MonsterTick starts the chase. The first step is due after 5
                // ticks and the first blow after 20, so each monster stands beside the player
                // before it may strike.
                mo.target = s.objId;
                mo.nextMove = m_nTick + kChaseTicks;
                mo.nextAttack = m_nTick + kAttackTicks;
                Send(client, BattlePosition(mo.id, s.battle, mo.x, mo.y));
                ++n;
            }
        return true;
    }
    case 32:
        OnAbilityEnd(client, s, m);
        return true;
    case 41: case 42: case 44: case 17:
        OnItemsAndMoney(client, s, m);
        return true;
    case 45: {
        ItemMoveRequest q;
        if (DecodeItemMove(m, &q))
            OnItemMove(client, s, q);
        return true;
    }
    case 49: {
        UseItemRequest q;
        if (DecodeUseItem(m, &q))
            OnUseItem(client, s, q);
        return true;
    }
    case 27:
        OnRanking(client, m);
        return true;
    case 14:
        OnQualityUp(client, s, m);
        return true;
    case 40:
        OnSmith(client, s, m);
        return true;
    case 13: case 15: case 16: case 18: case 46: case 47:
        OnShopAndBank(client, s, m);
        return true;
    default:
        return false;
    }
}

void TestGame::OnStep(int client, Session& s, unsigned x, unsigned y, unsigned gait)
{
    // In a battle the position belongs to the arena and moves by its own request, so a map step is
    // ignored.
    if (!s.onMap || s.battle != 0)
        return;
    s.x = std::min(x, kMapSize - 1);
    s.y = std::min(y, kMapSize - 1);
    RefreshArea(client, s);
    // Everyone on the same map hears of the step, whatever the distance; only the monsters' steps
    // are limited to the window.
    for (const auto& [other, os] : m_Sessions)
        if (other != client && os.onMap && os.map == s.map)
            Send(other, CharStep(ViewOf(s), gait));
    // Must come before StartBattle: once the session has a battle InRange is false, and the mark
    // would be forgotten instead of shown.
    LookAtMarks(client, s);
    if (s.map != 0 || s.dead)
        return;
    // A cell next to the mark is enough, diagonals included. The return after the first match
    // keeps one step from opening two battles.
    for (const MarkInView& mark : m_Marks)
        if (Distance(s.x, s.y, mark.x, mark.y) <= 1) {
            StartBattle(client, s);
            return;
        }
}

void TestGame::StartBattle(int client, Session& s)
{
    Battle b;
    b.number = m_nNextBattle++;
    // Numbers run from 1 to 32767 and start again at 1, because 0 means that there is no battle.
    if (m_nNextBattle > 0x7FFF)
        m_nNextBattle = 1;
    b.client = client;
    b.x = s.x;
    b.y = s.y;
    std::vector<Participant> participants = {{s.objId, s.classCode, 1, 0, s.objId}};
    for (unsigned family : kFamilies) {
        Monster mo;
        mo.id = NextMonsterId();
        mo.definition = family;
        mo.battle = b.number;
        mo.battleClient = client;
        // Both monsters begin on the player's map cell as a placeholder. Their real places are set
        // when the client reports its cell in the arena.
        mo.x = mo.homeX = s.x;
        mo.y = mo.homeY = s.y;
        m_Monsters.push_back(mo);
        participants.push_back({mo.id, family, 1, 0, mo.id});
    }
    m_Battles.push_back(b);
    // From here on the player is out of the map's view, and map steps are refused until EndBattle
    // sets this back to 0.
    s.battle = b.number;
    Send(client, BattleStart(b.number, b.x, b.y, participants));
}

void TestGame::EndBattle(int client, Session& s)
{
    unsigned number = s.battle;
    // Battle monsters are removed from the list altogether, living or dead, so none is left to
    // respawn. The number is held in a local because the session's copy is cleared below.
    std::erase_if(m_Monsters, [&](const Monster& mo) { return mo.battle == number && mo.battleClient == client; });
    std::erase_if(m_Battles, [&](const Battle& b) { return b.number == number; });
    s.battle = 0;
}

void TestGame::OnAttack(int client, Session& s, const AttackReport& a)
{
    if (a.kind != 1 || s.dead)
        return;
    Bytes* record = RecordOfSession(s);
    // A battle is seen by its one client only, while the same event on the map goes to everyone
    // whose window holds the cell.
    auto tell = [&](unsigned x, unsigned y, const Bytes& message) {
        if (s.battle != 0)
            Send(client, message);
        else
            SendInRange(s.map, x, y, message);
    };
    if (a.subKind == 1) {
        Monster* mo = FindMonster(a.other);
        // The battle numbers must agree, so a player on the map cannot hit a monster of a battle,
        // nor the reverse.
        if (!mo || mo->state != MonsterState::Alive || mo->battle != s.battle || !record)
            return;
        mo->hp = std::max(mo->hp - kPlayerDamage, 0);
        HitResult hit{mo->id, s.objId, static_cast<unsigned>(mo->hp), kPlayerDamage, 0, 0, mo->hp == 0};
        if (s.battle == 0) {
            // These are the totals before this hit's reward; a kill adds its experience further
            // down, after the messages.
            hit.experience = Get32(*record, kExp);
            hit.battleExperience = Get32(*record, kBattleExp);
        }
        tell(mo->x, mo->y, HitResultCommand(hit));
        // Only the hit that wakes the monster sets its first blow, 20 ticks on. If every hit did,
        // a steady attacker would put the blow off for good.
        if (mo->target == 0)
            mo->nextAttack = m_nTick + kAttackTicks;
        mo->target = s.objId;
        if (mo->hp > 0)
            return;
        mo->state = MonsterState::Dead;
        mo->target = 0;
        // Both times count from the death: killed at tick 1000, the corpse goes at 1030 and the
        // monster is back at 1100.
        mo->goneAt = m_nTick + kCorpseTicks;
        mo->respawnAt = m_nTick + kRespawnTicks;
        tell(mo->x, mo->y, CharDies(mo->id, s.objId));
        if (s.battle == 0) {
            Death d;
            d.victim = mo->id;
            d.killer = s.objId;
            d.experience = kMonsterExperience;
            Send(client, DeathMessage(d));
            Put32(*record, kExp, AddMoney(Get32(*record, kExp), kMonsterExperience));
            Put32(*record, kBattleExp, AddMoney(Get32(*record, kBattleExp), kMonsterExperience));
            return;
        }
        // The battle is won when no monster with its number is alive. Its state is kept after the
        // result, and the client's leave request is what clears it.
        bool left = false;
        for (const Monster& other : m_Monsters)
            left = left || (other.battle == s.battle && other.state == MonsterState::Alive);
        if (!left) {
            Put16(*record, kWins, static_cast<unsigned>(GetI16(*record, kWins) + 1));
            Put16(*record, kRating, static_cast<unsigned>(GetI16(*record, kRating) + 10));
            Send(client, BattleResult(1, GetI16(*record, kWins), GetI16(*record, kRating), Get32(*record, kMoney)));
        }
    } else if (a.subKind == 2) {
        Monster* mo = FindMonster(a.other);
        if (!mo || mo->state != MonsterState::Alive || mo->battle != s.battle || !record)
            return;
        int hp = std::max(Get32(*record, kHp) - m_nMonsterDamage, 0);
        Put32(*record, kHp, hp);
        // With monster damage set to 0 a hit is never fatal, not even for a player whose HP is
        // already 0.
        bool fatal = hp == 0 && m_nMonsterDamage > 0;
        tell(s.x, s.y, HitResultCommand({s.objId, mo->id, static_cast<unsigned>(hp), m_nMonsterDamage, 0, 0, fatal}));
        if (fatal) {
            s.dead = true;
            // Monsters that hunted the dead player let go at once and do not wait for their next
            // tick to notice.
            for (Monster& other : m_Monsters)
                if (other.target == s.objId)
                    other.target = 0;
        }
    }
}

void TestGame::OnOwnDeath(int client, Session& s, const OwnDeath& d)
{
    Bytes* record = RecordOfSession(s);
    // Set even without a record. OnAttack may have set it already for a fatal hit; this covers
    // deaths that only the client reports.
    s.dead = true;
    for (Monster& other : m_Monsters)
        if (other.target == s.objId)
            other.target = 0;
    if (s.battle != 0) {
        if (!record)
            return;
        Put16(*record, kLosses, static_cast<unsigned>(GetI16(*record, kLosses) + 1));
        // A loss takes 10 rating points but stops at 0: from 6 it falls to 0, not to -4.
        Put16(*record, kRating, static_cast<unsigned>(std::max(GetI16(*record, kRating) - 10, 0)));
        Send(client, BattleResult(2, GetI16(*record, kLosses), GetI16(*record, kRating), Get32(*record, kMoney)));
        return;
    }
    Death death;
    death.victim = s.objId;
    death.killer = d.killer;
    SendInRange(s.map, s.x, s.y, DeathMessage(death));
}

// ---- The clock's work -------------------------------------------------------------------------------

void TestGame::MonsterTick(Monster& mo)
{
    // The states follow each other as Dead, Gone and Alive, and one call can pass through several
    // if the ticks are due. A battle's monster fades without a message and does not return.
    if (mo.state == MonsterState::Dead && m_nTick >= mo.goneAt) {
        mo.state = MonsterState::Gone;
        if (mo.battle == 0)
            SendInRange(0, mo.x, mo.y, CharGone(mo.id));
    }
    if (mo.state == MonsterState::Gone && mo.battle == 0 && m_nTick >= mo.respawnAt) {
        mo.state = MonsterState::Alive;
        mo.hp = m_nMonsterHp;
        mo.x = mo.homeX;
        mo.y = mo.homeY;
        mo.target = 0;
        SendInRange(0, mo.x, mo.y, CharAppear({mo.id, mo.x, mo.y, mo.definition, 1, 0, 0}));
    }
    if (mo.state != MonsterState::Alive)
        return;
    int targetClient = 0;
    Session* target = SessionOf(mo.target, &targetClient);
    // A target is dropped when it dies, leaves the map or no longer shares the monster's battle
    // number, so a player who enters a battle shakes off the pursuers outside.
    if (target && (target->dead || target->battle != mo.battle || (mo.battle == 0 && !target->onMap)))
        target = nullptr;
    if (!target)
        mo.target = 0;
    // A refused step changes nothing and sends nothing. The caller still sets the next move time,
    // so a blocked monster waits a full interval before it tries again.
    auto stepTo = [&](unsigned x, unsigned y) {
        if (!OnMap(x, y) || CellTaken(x, y, mo.id))
            return;
        mo.x = x;
        mo.y = y;
        if (mo.battle != 0)
            Send(mo.battleClient, BattleStep(mo.id, x, y, 0));
        else
            SendInRange(0, x, y, CharStep({mo.id, x, y, mo.definition, 1, 0, 0}, 0));
    };
    if (target) {
        int d = Distance(mo.x, mo.y, target->x, target->y);
        // Still monsters keep their cell on the map; in a battle every monster comes for the player.
        if (d > 1 && (!m_bMonstersStill || mo.battle != 0) && m_nTick >= mo.nextMove) {
            // One cell along each axis towards the target, so a diagonal counts as a single step.
            // From (248, 250) towards (250, 250) it goes to (249, 250).
            stepTo(mo.x + Sign(static_cast<int>(target->x) - static_cast<int>(mo.x)),
                   mo.y + Sign(static_cast<int>(target->y) - static_cast<int>(mo.y)));
            mo.nextMove = m_nTick + kChaseTicks;
        } else if (d <= 1 && m_nTick >= mo.nextAttack) {
            // The command takes no HP. The damage is applied in OnAttack when the client reports
            // the hit.
            Bytes attack = AttackCommand(mo.id, target->objId);
            if (mo.battle != 0)
                Send(mo.battleClient, attack);
            else
                SendInRange(0, mo.x, mo.y, attack);
            mo.nextAttack = m_nTick + kAttackTicks;
        }
        return;
    }
    // Without a target a monster in a battle stands where it is; wandering is for the map only.
    if (m_bMonstersStill || mo.battle != 0 || m_nTick < mo.nextMove)
        return;
    mo.nextMove = m_nTick + 10 + static_cast<long>(m_Rand() % 21);
    int dx = static_cast<int>(m_Rand() % 3) - 1, dy = static_cast<int>(m_Rand() % 3) - 1;
    // Going below 0 wraps to a huge unsigned value. The distance test alone may let it through,
    // since Distance reads it as -1, but OnMap in stepTo refuses it.
    unsigned x = mo.x + dx, y = mo.y + dy;
    if ((dx || dy) && Distance(x, y, mo.homeX, mo.homeY) <= kWanderRadius)
        stepTo(x, y);
}

void TestGame::BotTick(Bot& bot)
{
    auto it = m_Sessions.find(bot.client);
    if (it == m_Sessions.end())
        return;
    Session& s = it->second;
    if (m_nTick >= bot.nextStep) {
        // Set whether or not the step succeeds. If the cell is taken, bot.step stays as it is, so
        // the bot tries the same cell 10 ticks later and does not cut across its ring.
        bot.nextStep = m_nTick + kBotStepTicks;
        size_t next = (bot.step + 1) % std::size(kBotLoop);
        unsigned x = kTownX + kBotLoop[next][0], y = kTownY + kBotLoop[next][1];
        if (!CellTaken(x, y, s.objId)) {
            bot.step = next;
            s.x = x;
            s.y = y;
            Broadcast(bot.client, CharStep(ViewOf(s), 0), true);
        }
    }
    if (m_nTick >= bot.nextChat) {
        bot.nextChat = m_nTick + kBotChatTicks;
        // The length is given so that the closing zero byte becomes part of the line: 20
        // characters and the zero make 21. Without it the string would end before the zero.
        static const std::string kLine("Hello from the road!\0", 21);
        for (const auto& [client, os] : m_Sessions)
            if (client != bot.client && os.onMap && os.map == s.map && os.objId != 0)
                Send(client, ChatLine(s.objId, s.character, 0, kLine));
    }
}

// ---- Items and money --------------------------------------------------------------------------------

void TestGame::OnItemsAndMoney(int client, Session& s, const Bytes& m)
{
    Bytes* record = RecordOfSession(s);
    // Ground items exist on map 0 only, and handing things over is refused in a battle as well.
    // These refusals get no answer.
    if (!record || !s.onMap || s.battle != 0 || s.map != 0)
        return;
    // Null for an empty cell and for one off the map. The pointer leads into m_Ground and is dead
    // once that cell is erased.
    auto ground = [&](unsigned x, unsigned y) -> ItemOnCell* {
        auto it = OnMap(x, y) ? m_Ground.find(Key(x, y)) : m_Ground.end();
        return it == m_Ground.end() ? nullptr : &it->second;
    };
    // A receiver must be another player on the same map with a usable record. Ids from 4000 up are
    // not players, so they fail without a search.
    auto receiverOf = [&](unsigned id, int* rc) -> Session* {
        Session* r = id < 4000 && id != s.objId ? SessionOf(id, rc) : nullptr;
        return r && r->onMap && r->map == s.map && RecordOfSession(*r) ? r : nullptr;
    };
    switch (m[0]) {
    case 41: {
        ItemOnGroundRequest q;
        ItemOnCell* on = DecodePickUp(m, &q) ? ground(q.x, q.y) : nullptr;
        int slot = FirstFreeSlot(*record);
        // Money is turned away here and picked up through the money request, which adds to the
        // purse and needs no free slot.
        if (!on || on->item != q.item || on->item == kMoneyId || slot < 0)
            return;
        // Copied before the erase, because the answers below still need the item and its count.
        ItemOnCell item = *on;
        m_Ground.erase(Key(q.x, q.y));
        SetSlot(*record, kInventory, slot, {static_cast<int>(item.item), static_cast<int>(item.count)});
        // The one who picks up is told the inventory slot; the others nearby only learn that the
        // item left its cell.
        Send(client, PickUpAnswer(s.objId, item.item, item.count, static_cast<unsigned>(slot), q.x, q.y));
        for (const auto& [other, os] : m_Sessions)
            if (other != client && os.map == s.map && InRange(os, q.x, q.y))
                Send(other, PickUpNotice(s.objId, item.item, item.count, q.x, q.y));
        return;
    }
    case 42: {
        ItemOnGroundRequest q;
        if (!DecodeDrop(m, &q))
            return;
        // A slot number out of range is read as an empty slot, so the tests below refuse it along
        // with the truly empty ones.
        Slot from = q.slot < kInventorySlots ? GetSlot(*record, kInventory, static_cast<int>(q.slot)) : Slot{};
        if (from.Empty() || static_cast<unsigned>(from.id) != q.item || q.count == 0 || !OnMap(q.x, q.y) ||
            ground(q.x, q.y)) {
            Send(client, DropAnswer(false));
            return;
        }
        unsigned count = std::min<unsigned>(q.count, static_cast<unsigned>(std::max(from.count, 1)));
        SetSlot(*record, kInventory, static_cast<int>(q.slot), {});
        m_Ground[Key(q.x, q.y)] = {q.x, q.y, q.item, count};
        Send(client, DropAnswer(true));
        SendInRange(s.map, q.x, q.y, GroundItem(q.item, count, q.x, q.y));
        return;
    }
    case 44: {
        GiveRequest q;
        if (!DecodeGive(m, &q))
            return;
        int rc = 0;
        Session* r = receiverOf(q.receiver, &rc);
        Bytes* rr = r ? RecordOfSession(*r) : nullptr;
        Slot from = q.slot < kInventorySlots ? GetSlot(*record, kInventory, static_cast<int>(q.slot)) : Slot{};
        // Stays -1 without a valid receiver as well as for a full inventory, and either way the
        // giver keeps the item.
        int to = rr ? FirstFreeSlot(*rr) : -1;
        if (!rr || from.Empty() || static_cast<unsigned>(from.id) != q.item || to < 0) {
            Send(client, GiveAnswer(false));
            return;
        }
        SetSlot(*record, kInventory, static_cast<int>(q.slot), {});
        SetSlot(*rr, kInventory, to, from);
        Send(client, GiveAnswer(true));
        Send(rc, ItemReceived(s.objId, static_cast<unsigned>(from.id), static_cast<unsigned>(from.count),
                              static_cast<unsigned>(to)));
        return;
    }
    case 17: {
        MoneyRequest q;
        if (!DecodeMoney(m, &q))
            return;
        int32_t money = Get32(*record, kMoney);
        if (q.sub == 1) {
            int rc = 0;
            Session* r = receiverOf(q.receiver, &rc);
            // The maximum treats a negative purse as empty; cast directly, it would become a huge
            // amount and let the transfer pass.
            if (!r || q.amount == 0 || q.amount > static_cast<uint32_t>(std::max(money, 0))) {
                Send(client, MoneyRefused(12));
                return;
            }
            // Needs no null test, since receiverOf returns only sessions whose record is usable.
            Bytes& rr = *RecordOfSession(*r);
            Put32(*record, kMoney, money - static_cast<int32_t>(q.amount));
            Put32(rr, kMoney, AddMoney(Get32(rr, kMoney), q.amount));
            Send(client, MoneyHandedOver(s.objId, r->objId, Get32(*record, kMoney)));
            Send(rc, MoneyHandedOver(s.objId, r->objId, Get32(rr, kMoney)));
        } else if (q.sub == 2) {
            // The amount has to fit the signed 16-bit value that ground money travels in, be
            // covered by the purse and land on a free cell, as a cell holds one entry.
            if (q.item != kMoneyId || q.amount == 0 || q.amount > kMaxGroundMoney || static_cast<int64_t>(q.amount) > money ||
                !OnMap(q.x, q.y) || ground(q.x, q.y)) {
                Send(client, MoneyRefused(12));
                return;
            }
            Put32(*record, kMoney, money - static_cast<int32_t>(q.amount));
            m_Ground[Key(q.x, q.y)] = {q.x, q.y, kMoneyId, q.amount};
            SendInRange(s.map, q.x, q.y, MoneyDropped(s.objId, kMoneyId, q.amount, q.x, q.y));
        } else {
            ItemOnCell* on = ground(q.x, q.y);
            if (!on || on->item != kMoneyId)
                return;
            // Read before the erase, which ends the life of the entry that the pointer leads to.
            unsigned amount = on->count;
            m_Ground.erase(Key(q.x, q.y));
            Put32(*record, kMoney, AddMoney(money, amount));
            SendInRange(s.map, q.x, q.y, MoneyPickedUp(s.objId, amount, q.x, q.y));
        }
        return;
    }
    default:
        return;
    }
}

// Item moves as the client applies them, on the server's copy; a request its copy
// does not bear out (empty source, taken target, too little money) is refused.
void TestGame::OnItemMove(int client, Session& s, const ItemMoveRequest& q)
{
    Bytes* record = RecordOfSession(s);
    Bytes* block = BlockOfSession(s);
    if (!record || !block || s.battle != 0)
        return;
    // One view for the four slot tables, of which three lie in the record and the storage in the
    // block. The helpers below can then move items between them without knowing where each is
    // kept.
    struct Table {
        Bytes* bytes;
        size_t at;
        int slots;
    };
    const Table inventory{record, kInventory, kInventorySlots}, equipment{record, kEquipment, kEquipmentSlots},
        storage{block, kStorage, kStorageSlots}, quick{record, kQuick, 4};
    const int item = static_cast<int>(q.item);
    // A slot number past the table's end reads as id -1. That is neither free nor an empty target,
    // so moves to it are refused before anything is written.
    auto slot = [](const Table& t, unsigned n) { return n < static_cast<unsigned>(t.slots) ? GetSlot(*t.bytes, t.at, static_cast<int>(n)) : Slot{-1, 0}; };
    auto set = [](const Table& t, unsigned n, Slot v) { SetSlot(*t.bytes, t.at, static_cast<int>(n), v); };
    auto holds = [&](const Table& t, unsigned n) { Slot v = slot(t, n); return !v.Empty() && v.id == item; };
    auto free = [&](const Table& t, unsigned n) { Slot v = slot(t, n); return v.id == 0; };
    // One more of the item in a quick slot: an empty one takes one, the same item counts up.
    auto addQuick = [&](unsigned n) {
        Slot v = slot(quick, n);
        if (v.id == 0)
            set(quick, n, {item, 1});
        else if (v.id == item)
            set(quick, n, {item, v.count + 1});
    };
    auto takeQuick = [&](unsigned n) {
        int c = static_cast<int>(q.count);
        set(quick, n, c < 2 ? Slot{} : Slot{item, c - 1});
    };
    bool ok = false;
    switch (q.code) {
    case 1:
        ok = holds(inventory, q.source) && free(equipment, q.target);
        if (ok) {
            set(equipment, q.target, {item, static_cast<int>(q.count)});
            set(inventory, q.source, {});
            // Wearing item 88 lifts the class rank one above the base rank (2 for players), as the client does.
            if (item == 88 && (*record)[kRank] < 12)
                (*record)[kRank] = 3;
        }
        break;
    case 3:
        // Moves into the inventory accept targets 0 to 27 only, here and in the other cases that
        // end there.
        ok = holds(equipment, q.source) && q.target < 28 && free(inventory, q.target);
        if (ok) {
            set(inventory, q.target, slot(equipment, q.source));
            set(equipment, q.source, {});
        }
        break;
    case 5:
        // Putting an item into storage costs 10, and the purse must hold it beforehand; taking the
        // item out again is free.
        ok = holds(inventory, q.source) && free(storage, q.target) && Get32(*record, kMoney) >= kStorageFee;
        if (ok) {
            set(storage, q.target, {item, static_cast<int>(q.count)});
            set(inventory, q.source, {});
            Put32(*record, kMoney, Get32(*record, kMoney) - kStorageFee);
        }
        break;
    case 7:
        ok = holds(storage, q.source) && q.target < 28 && free(inventory, q.target);
        if (ok) {
            set(inventory, q.target, slot(storage, q.source));
            set(storage, q.source, {});
        }
        break;
    case 9: {
        Slot to = slot(quick, q.target);
        // A quick slot stops at nine: a count of 8 may still grow to 9, but 9 is refused. A
        // different item in the slot is refused too.
        ok = holds(inventory, q.source) && to.id >= 0 && (to.id == 0 || (to.id == item && to.count <= 8));
        if (ok) {
            set(inventory, q.source, {});
            addQuick(q.target);
        }
        break;
    }
    case 11:
        ok = holds(quick, q.source) && q.target < 28 && free(inventory, q.target);
        if (ok) {
            takeQuick(q.source);
            set(inventory, q.target, {item, 1});
        }
        break;
    case 13:
        // The target may be filled or empty, since this is a swap; only a slot outside the
        // storage, read as -1, is refused.
        ok = holds(storage, q.source) && slot(storage, q.target).id >= 0 && q.source != q.target;
        if (ok) {
            // Kept aside because the next write overwrites the target.
            Slot was = slot(storage, q.target);
            set(storage, q.target, slot(storage, q.source));
            set(storage, q.source, was);
        }
        break;
    case 15: {
        Slot to = slot(quick, q.target);
        ok = holds(quick, q.source) && to.id >= 0 && q.source != q.target && (to.id == 0 || (to.id == item && to.count <= 8));
        if (ok) {
            // One piece moves per request, so a stack of three needs three of them to change slots
            // completely.
            addQuick(q.target);
            takeQuick(q.source);
        }
        break;
    }
    case 17:
        ok = holds(inventory, q.source) && q.target < 28 && q.source != q.target;
        if (ok) {
            Slot was = slot(inventory, q.target);
            set(inventory, q.target, slot(inventory, q.source));
            set(inventory, q.source, was);
        }
        break;
    case 21: {
        // The smith's work slot is the client's own: the item still sits in an inventory slot here.
        int from = -1;
        for (int i = 0; i < kInventorySlots && from < 0; ++i)
            if (GetSlot(*record, kInventory, i).id == item)
                from = i;
        // The target may be the very slot the item was found in, which would otherwise count as
        // taken.
        ok = from >= 0 && q.target < 28 && (free(inventory, q.target) || from == static_cast<int>(q.target));
        if (ok) {
            // Read before the source is cleared, so that a move onto the same slot puts the item
            // back instead of losing it.
            Slot v = GetSlot(*record, kInventory, from);
            set(inventory, static_cast<unsigned>(from), {});
            set(inventory, q.target, v);
        }
        break;
    }
    default:
        return;
    }
    // Request codes are odd, and the even number after each one is its refusal: a storage request
    // 5 is answered with 5 when done and with 6 when refused. Unknown codes got no answer above.
    Send(client, ItemMoveAnswer(ok ? q.code : q.code + 1));
}

void TestGame::OnUseItem(int client, Session& s, const UseItemRequest& q)
{
    Bytes* record = RecordOfSession(s);
    if (!record)
        return;
    size_t table = q.place == 1 ? kInventory : kQuick;
    unsigned slots = q.place == 1 ? kInventorySlots : 4;
    // Checked before the slot is read, because a number past the end would reach other fields of
    // the record.
    if ((q.place != 1 && q.place != 2) || q.slot >= slots)
        return;
    Slot v = GetSlot(*record, table, static_cast<int>(q.slot));
    if (v.Empty() || static_cast<unsigned>(v.id) != q.item)
        return;
    // The value -1 goes out for a stat that the item did not change.
    int hp = -1, esp = -1;
    if (q.item == kPotionId) {
        // Healing stops at the maximum: 80 HP with a maximum of 100 becomes 100, not 130.
        hp = std::min(Get32(*record, kHp) + 50, MaxHp(*record));
        Put32(*record, kHp, hp);
    } else if (q.item == 22) {
        esp = std::min(Get32(*record, kEsp) + 50, MaxEsp(*record));
        Put32(*record, kEsp, esp);
    }
    // In the inventory the whole slot is used up, whatever its count. A quick slot loses one, so 3
    // becomes 2, and the last one empties it. This also holds for items that heal nothing.
    int remaining = q.place == 1 ? 0 : std::max(v.count - 1, 0);
    SetSlot(*record, table, static_cast<int>(q.slot), remaining > 0 ? Slot{v.id, remaining} : Slot{});
    Send(client, ItemUsed(q.place, remaining, q.slot, hp, esp));
}

void TestGame::OnShopAndBank(int client, Session& s, const Bytes& m)
{
    Bytes* record = RecordOfSession(s);
    if (!record)
        return;
    Bytes& r = *record;
    // A working copy: a branch that changes it must write it back to the record itself.
    int32_t money = Get32(r, kMoney);
    switch (m[0]) {
    case 13: {
        if (m.size() != 1 || s.dead)
            return;
        int hp = std::min(Get32(r, kHp) + 20, MaxHp(r)), esp = std::min(Get32(r, kEsp) + 10, MaxEsp(r));
        // The second maximum keeps a value that already lies above the cap. HP 130 with a maximum
        // of 120 would otherwise drop to 120 by resting.
        Put32(r, kHp, std::max(hp, Get32(r, kHp)));
        Put32(r, kEsp, std::max(esp, Get32(r, kEsp)));
        Send(client, Stats(1, s.objId, Get32(r, kHp), Get32(r, kEsp)));
        return;
    }
    case 15: {
        BankRequest q;
        if (!DecodeBank(m, &q))
            return;
        int32_t bank = Get32(r, kBank);
        if (q.sub == 1 && q.amount > 0 && q.amount <= money) {
            money -= q.amount;
            bank = AddMoney(bank, q.amount);
        } else if (q.sub == 2 && q.amount > 0 && q.amount <= bank) {
            bank -= q.amount;
            money = AddMoney(money, q.amount);
        }
        // A refused request arrives here with both values unchanged, so the client gets the true
        // balances either way.
        Put32(r, kMoney, money);
        Put32(r, kBank, bank);
        Send(client, BankAnswer(money, bank));
        return;
    }
    case 16: {
        unsigned id = 0;
        Session* target = DecodeProfileRequest(m, &id) && id < 4000 ? SessionOf(id) : nullptr;
        Bytes* tr = target ? RecordOfSession(*target) : nullptr;
        // The rank is sent as at least 1, even if the record holds 0. An unknown id or one outside
        // the players' range gets no answer.
        if (tr)
            Send(client, Profile(id, std::max(1u, static_cast<unsigned>((*tr)[kRank])), GetI16(*tr, kLevel),
                                 target->character, "Travelling the road."));
        return;
    }
    case 18:
        OnLearnSkill(client, s, m);
        return;
    case 46: {
        BuyRequest q;
        if (!DecodeBuy(m, &q))
            return;
        std::array<uint8_t, 9> slots{};
        unsigned k = 0;
        // Collects free slots from the lowest up and stops at the wanted count or at nine, the
        // size of the array. Nothing is written yet, so a refusal leaves the inventory as it is.
        for (int i = 0; i < kInventorySlots && k < q.count && k < 9; ++i)
            if (GetSlot(r, kInventory, i).Empty())
                slots[k++] = static_cast<uint8_t>(i);
        // The price is the server's: whatever total the client worked out.
        const int price = ShopPrice(q.item);
        // Multiplied in 64 bits so that a high price times the count cannot overflow. A negative
        // price counts as 0 here and is refused by its own test below.
        const int64_t total = int64_t(std::max(price, 0)) * q.count;
        unsigned code = q.count < 1 || q.count > 9 || price < 0 || q.item == 0 || q.item == kMoneyId ? 13
                        : money < total                                                               ? 11
                        : k < q.count                                                                 ? 12
                                                                                                      : q.count;
        if (code == q.count) {
            for (unsigned i = 0; i < k; ++i)
                SetSlot(r, kInventory, slots[i], {static_cast<int>(q.item), 1});
            money -= static_cast<int>(total);
            Put32(r, kMoney, money);
        }
        Send(client, Bought(code, q.item, 1, slots, money));
        return;
    }
    case 47: {
        SellRequest q;
        if (!DecodeSell(m, &q))
            return;
        for (int i = 0; i < kInventorySlots; ++i)
            if (GetSlot(r, kInventory, i).id == static_cast<int>(q.item) && q.item != 0) {
                // The slot the server's copy holds is sold, whatever count the request names.
                const int64_t value = SaleValue(q.item, GetSlot(r, kInventory, i).count);
                // Cleared after the value was worked out from its count. The return below ends the
                // search, so one request sells only the first matching slot.
                SetSlot(r, kInventory, i, {});
                money = AddMoney(money, value);
                Put32(r, kMoney, money);
                Send(client, Sold(1, static_cast<unsigned>(i), money));
                return;
            }
        // Reached when no slot holds the item, or when the request names item 0; the money goes
        // out unchanged.
        Send(client, Sold(2, 0, money));
        return;
    }
    default:
        return;
    }
}

}  // namespace gameproto
