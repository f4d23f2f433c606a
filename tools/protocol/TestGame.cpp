/*
 * Plays the server side of the game protocol for a client under test, holding accounts, sessions,
 * characters and map state in memory. Connection events and messages come in through OnClient and
 * OnRequest, which change that state and answer through Send, to the sink if one is set and
 * otherwise to the loopback server. Time runs in ticks, driven by an own thread or by Advance, and
 * Tick carries out delayed entries, departures, monsters, bots and abilities. One non-recursive
 * mutex guards the state: the setters, Advance, RunTicks and the two event handlers lock it, while
 * helpers such as Send, EnterMap, LeaveMap and Tick expect it to be held already. A client logs
 * in, joins to get an object id, and only then can enter a map.
 */
#include "tools/protocol/TestGame.h"

#include "tools/protocol/CharRecord.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace gameproto {
using namespace rec;
namespace {
// Fallbacks for a map entry: the map when the request's map byte is 0, and the cell for a
// coordinate outside the map.
constexpr unsigned kStartMap = 0;
constexpr unsigned kStartX = 250, kStartY = 250;
// Exclusive bound, so valid coordinates are 0-511.
constexpr unsigned kMapSize = 512;
// Exclusive bound as well: class codes run 0-5.
constexpr unsigned kClassCodes = 6;
// A new character's six qualities.
constexpr uint32_t kNewQuality = 6;

// Commands whose byte after the command is a sub-code, in each direction.
bool HasSubCode(bool sent, unsigned command)
{
    // The lists differ because one command number can have another layout in each direction: 61
    // carries a sub-code only when sent, 52 only when received.
    static const unsigned kServer[] = {8, 13, 17, 20, 26, 27, 30, 40, 41, 42, 44, 45, 48, 49, 50, 61, 62, 120};
    static const unsigned kClient[] = {8, 15, 17, 20, 27, 30, 40, 41, 42, 44, 45, 49, 50, 52, 62};
    if (sent)
        return std::find(std::begin(kServer), std::end(kServer), command) != std::end(kServer);
    return std::find(std::begin(kClient), std::end(kClient), command) != std::end(kClient);
}

std::string Cell(unsigned x, unsigned y) { return " cell=" + std::to_string(x) + "," + std::to_string(y); }
// The signed overload serves command 36, whose coordinates are read as signed numbers and may
// print below zero.
std::string Cell(int x, int y) { return " cell=" + std::to_string(x) + "," + std::to_string(y); }
}  // namespace

// Without ticking no thread is started and time stands still until Advance is called, which lets a
// test decide exactly when things happen.
TestGame::TestGame(LoopbackServer& server, unsigned version, bool ticking) : m_Server(server), m_nVersion(version)
{
    if (ticking)
        m_TickThread = std::thread([this] { RunTicks(); });
}

// The lock is released before the join because the tick thread must take the mutex again to wake
// up and see the flag. Setting the flag under the lock keeps the thread from missing the
// notification between its check and its wait.
TestGame::~TestGame()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_bStop = true;
    }
    m_StopChanged.notify_all();
    if (m_TickThread.joinable())
        m_TickThread.join();
}

// Creates the account or updates an existing one, whose characters, grade and refusal stay. An
// empty resident number keeps the one already stored, and a new account gets the default.
void TestGame::AddAccount(const std::string& id, const std::string& password, const std::string& resident)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    Account& a = m_Accounts[id];
    a.password = password;
    if (!resident.empty())
        a.resident = resident;
    else if (a.resident.empty())
        a.resident = kDefaultResident;
}

bool TestGame::SetGrade(const std::string& id, unsigned grade)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Accounts.find(id);
    if (it == m_Accounts.end())
        return false;
    // AccountRecord copies the grade when it is built, so a client sees a change with a later
    // login answer, not at once.
    it->second.grade = grade;
    return true;
}

bool TestGame::SetRefusal(const std::string& id, unsigned code)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Accounts.find(id);
    if (it == m_Accounts.end())
        return false;
    // Any code but 0 is sent as the login answer once id and password have matched; 0 lets the
    // account in again.
    it->second.refusal = code;
    return true;
}

namespace {

// The characters are taken as unsigned because isalnum is undefined for negative values. An empty
// string fails.
bool LettersAndDigits(const std::string& s)
{
    for (unsigned char c : s)
        if (!std::isalnum(c))
            return false;
    return !s.empty();
}

// "123456-1234567": six digits, a hyphen, seven digits.
bool ResidentForm(const std::string& s)
{
    // The length check comes first so that s[6] is in range: 6 digits + 1 hyphen + 7 digits = 14.
    if (s.size() != 14 || s[6] != '-')
        return false;
    for (size_t i = 0; i < s.size(); ++i)
        if (i != 6 && !std::isdigit(static_cast<unsigned char>(s[i])))
            return false;
    return true;
}

// Character names: letters, digits and double-byte (Korean) characters.
bool PlainName(const std::string& s)
{
    // Only bytes below 0x80 are tested. The second byte of a CP949 character can fall in that
    // range too, but is then a letter and passes. An empty name passes here, so the caller has to
    // catch it.
    for (unsigned char c : s)
        if (c < 0x80 && !std::isalnum(c))
            return false;
    return true;
}

// Compares the whole name without regard to case: "GM" is reserved, "gm1" is not.
bool ReservedWord(const std::string& s)
{
    std::string lower;
    for (unsigned char c : s)
        lower += static_cast<char>(std::tolower(c));
    return lower == "gm" || lower == "admin" || lower == "operator";
}

}  // namespace

// Looks through the slots of all accounts, as names are unique across them and not just within
// one. The comparison is exact, so case counts.
bool TestGame::NameInUse(const std::string& name) const
{
    for (const auto& [id, a] : m_Accounts) {
        for (const auto& c : a.slots)
            if (!c.name.empty() && c.name == name)
                return true;
    }
    return false;
}

// Field 60: the client's slot data. Only the account's own names are placed, by
// the client's slots; levels stay the server's.
void TestGame::PlaceSlots(Account& a, const Bytes& data)
{
    // The data holds three 16-bit class codes at 0, 2 and 4, then three 12-byte names at 6, 18 and
    // 30. The slots are copied to "before", moved one by one to "after", and written back at the
    // end, so that swapping two characters does not overwrite either.
    Reader d(data);
    Character before[3];
    for (int i = 0; i < 3; ++i)
        before[i] = a.slots[i];
    Character after[3];
    for (int i = 0; i < 3; ++i) {
        std::string name = d.Text(6 + 12 * i, 12);
        if (name.empty())
            continue;
        for (auto& old : before)
            if (!old.name.empty() && old.name == name) {
                after[i] = old;
                // A name without a record yet takes the class the client chose for it.
                unsigned classCode = d.U16(2 * i);
                // Once a character has a record its class is fixed, and the client's code is
                // ignored.
                if (old.record.empty() && classCode < kClassCodes)
                    after[i].classCode = classCode;
                // Emptying the source entry keeps a name listed twice from duplicating the
                // character, and marks it as placed for the loop below.
                old = Character{};
                break;
            }
    }
    // Characters the client did not list keep their own slots where those are free.
    for (int i = 0; i < 3; ++i)
        if (!before[i].name.empty()) {
            // With at most three characters for three slots a free one is always found. Example:
            // slots A, B, empty and a client that lists only A, in the second slot: A goes there,
            // B finds its own slot taken and moves to the first.
            if (after[i].name.empty())
                after[i] = before[i];
            else
                for (auto& free : after)
                    if (free.name.empty()) {
                        free = before[i];
                        break;
                    }
        }
    for (int i = 0; i < 3; ++i)
        a.slots[i] = after[i];
}

// Builds the record by writing fields at their offsets into a zeroed buffer, so whatever is not
// set here is 0. Callers run FitAbilityKit on the result and copy the level from it into the
// Character.
Bytes TestGame::NewCharacterRecord(const std::string& name, unsigned classCode)
{
    Bytes r(kCharRecordSize, 0);
    PutText(r, kName, name, 12);
    // The player models' definitions are named after their class code.
    PutText(r, kDefName, std::to_string(classCode), 32);
    Put16(r, kClass, classCode);
    Put32(r, kAge, 230);
    Put32(r, k116, 100);
    Put16(r, kRating, 1000);
    Put16(r, kLevel, 12);
    Put32(r, kExp, 1234);
    Put32(r, kBattleExp, 1234);
    r[kRank] = 1;
    r[kByte109] = 7;
    // These go in before the HP, since MaxHp reads the record being built. With all six at 6 it
    // gives 203, so the character starts with 203 - 53 = 150.
    for (int q = 0; q < 6; ++q)
        Put32(r, kQualities + 4 * q, kNewQuality);
    // Below the maxima (203 and 103 for these qualities), so the bars show a cut.
    Put32(r, kHp, MaxHp(r) - 53);
    Put32(r, kEsp, 20);
    Put32(r, kMoney, 1000);
    r[kSound] = 100;
    r[kMusic] = 10;
    // An item that depends on the class: 61 for codes 0-1, 80 for 2-3, 73 for 4-5. It is used
    // twice, in bag slot 2 and as the worn weapon in slot 8.
    unsigned third = classCode <= 1 ? 61 : classCode >= 4 ? 73 : 80;
    // Pairs of item id and a second number, which is a count for potions and the condition left
    // for a weapon.
    const int items[3][2] = {{1, 50}, {22, 50}, {static_cast<int>(third), 100}};
    for (int i = 0; i < 3; ++i)
        SetSlot(r, kInventory, i, {items[i][0], items[i][1]});
    // Work for the blacksmith, far down the bag: a worn weapon and a worn earring
    // (both of 100 at most).
    SetSlot(r, kInventory, 8, {static_cast<int>(third), 60});
    SetSlot(r, kInventory, 9, {2, 35});
    // The blessing stone and a nitrobone, for the return slot and the upgrade.
    SetSlot(r, kInventory, 10, {94, 1});
    SetSlot(r, kInventory, 11, {95, 1});
    // A two-handed blade in the left hand (the right hand's mark shows it).
    SetSlot(r, kEquipment, 7, {98, 1});
    Put32(r, kBank, 5000);
    // Quick slots 0-1: the red and the blue potion.
    SetSlot(r, kQuick, 0, {static_cast<int>(kPotionId), 5});
    SetSlot(r, kQuick, 1, {22, 1});
    // Hot keys 4-6 and the right button's 9: skills the class may use (usable
    // class 2 warriors, 8 espers, 5 priests in the sample's skill table).
    const int first = classCode <= 1 ? 1 : classCode <= 3 ? 7 : 4;
    const int keys[4] = {4, 5, 6, 9};
    // Steps of 11 stay within one usable class, because the skill table assigns 1 + id % 11. From
    // 1 the ids are 1, 12, 23 and 34, all of class 2; from 7 they end at 40, still inside the
    // table's 0-45. Each id goes both on a key and in the skill list, so no key names an unlearned
    // skill.
    for (int k = 0; k < 4; ++k) {
        SetSlot(r, kQuick, keys[k], {first + 11 * k, 1});
        SetSlot(r, kSkills, k, {first + 11 * k, 1});
    }
    return r;
}

// Slots count from 1 here but from 0 in the account. Whatever the slot held is replaced. Without
// "held" the character has a name, a class and level 1 but no record; session state 1 is then
// answered with 0, and state 3 creates the record.
bool TestGame::AddCharacter(const std::string& account, int slot, const std::string& name, unsigned classCode,
                            bool held)
{
    if (slot < 1 || slot > 3 || classCode >= kClassCodes || name.empty())
        return false;
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Accounts.find(account);
    if (it == m_Accounts.end())
        return false;
    Character& c = it->second.slots[slot - 1];
    c = Character{};
    // One byte less than the 12-byte name fields of the messages and records.
    c.name = name.substr(0, 11);
    c.classCode = classCode;
    c.level = 1;
    if (held) {
        c.record = NewCharacterRecord(c.name, classCode);
        FitAbilityKit(c.record, classCode);
        // The level is kept twice, in the record and in the Character, from which AccountRecord
        // reads it. Copying it back keeps the two equal.
        c.level = Get16(c.record, kLevel);
        c.block.assign(kCharBlockSize, 0);
        // Two stored entries: ten red potions and a practice sword.
        SetSlot(c.block, kStorage, 0, {static_cast<int>(kPotionId), 10});
        SetSlot(c.block, kStorage, 1, {61, 100});
    }
    return true;
}

// AddNpc takes the lock for each entry, so this must not be called with the mutex held.
void TestGame::AddMarketNpcs()
{
    for (const Npc& npc : kMarketNpcs)
        AddNpc(npc);
}

// Changes only characters that have a record at this moment; ones created later start with the
// usual sum. Negative amounts become 0, and connected clients are not told.
void TestGame::SetMoney(int32_t money)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (auto& [id, a] : m_Accounts)
        for (Character& c : a.slots)
            if (c.record.size() >= kCharRecordSize)
                Put32(c.record, kMoney, std::max<int32_t>(money, 0));
}

void TestGame::SetLevel(int level)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (auto& [id, a] : m_Accounts)
        for (Character& c : a.slots)
            if (c.record.size() >= kCharRecordSize) {
                // The level is held to 1-501, then read back so that the account's slot list shows
                // the same value as the record.
                Put16(c.record, kLevel, static_cast<unsigned>(std::clamp(level, 1, 501)));
                c.level = Get16(c.record, kLevel);
            }
}

// Gives the default account one character with a record and one without, so both ways into the
// game can be played. The account must exist by then, since the result of AddCharacter is not
// looked at.
void TestGame::AddDefaultCharacters()
{
    AddCharacter(kDefaultId, 1, "Aldric", 0, true);
    AddCharacter(kDefaultId, 2, "Seren", 5, false);
}

// The name is made from the id, so 12 becomes "npc12", and is what a name request for that id
// gets. Clients already on a map see the NPC only when they next enter one.
void TestGame::AddNpc(const Npc& npc)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Npcs.push_back(npc);
    m_NpcNames[npc.id] = "npc" + std::to_string(npc.id);
}

// From now on this cell replaces the one in each map entry request, without a range check.
void TestGame::SetStart(unsigned x, unsigned y)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_bStart = true;
    m_nStartX = x;
    m_nStartY = y;
}

// The function is called with the mutex held, so it must not call back into methods that lock it.
void TestGame::SetLog(std::function<void(const std::string&)> log)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Log = std::move(log);
}

// Both handlers capture this object, so it has to live as long as the server may still call them.
void TestGame::Attach()
{
    m_Server.SetHandler([this](int client, const Bytes& r) { OnRequest(client, r); },
                        [this](int client, bool connected) { OnClient(client, connected); });
}

// Writes direction, command, sub-code if there is one, client, and then the details picked for
// that command. A sent command 10 to client 2 with 250 and 250 in its cell gives "send 10 2
// cell=250,250". An empty message gives an empty line.
std::string TestGame::FormatLogLine(bool sent, int client, const Bytes& m)
{
    if (m.empty())
        return {};
    Reader r(m);
    unsigned command = m[0];
    std::string line = sent ? "send " : "recv ";
    line += std::to_string(command);
    unsigned sub = r.U8(1);
    // Login, sign-up, password change and character deletion carry passwords or resident numbers,
    // so their lines end after the command and sub-code, without even the client number.
    bool account = command == 120 || command == 121 || (!sent && command == 52 && (sub == 61 || sub == 62));
    if (HasSubCode(sent, command) && m.size() >= 2 && !(sent && command == 120))
        line += "/" + std::to_string(sub);
    if (account)
        return line;
    line += " " + std::to_string(client);
    auto id = [&](size_t at) { line += " id=" + std::to_string(r.U16(at)); };
    auto cell = [&](size_t at) { line += Cell(r.U16(at), r.U16(at + 2)); };
    auto slot = [&](size_t at) { line += " slot=" + std::to_string(r.U8(at)); };
    if (sent) {
        // The offsets are counted from the command byte and belong to one direction only: command
        // 3 has its cell at 4 when sent and at 2 when received.
        switch (command) {
        case 2: case 6: case 19: case 25: case 63: id(1); break;
        case 3: cell(4); break;
        case 4: id(1), cell(4); break;
        case 7: id(1), line += " kind=" + std::to_string(r.U8(15)); break;
        case 10: cell(1); break;
        case 12: id(1), cell(3); break;
        case 16: id(1); break;
        case 18: slot(5); break;
        case 20: if (sub == 1) id(2); else if (sub == 3) id(2), cell(4); else if (sub == 4) id(2), cell(6); break;
        case 21: id(1), cell(3); break;
        case 22: id(1), cell(3); break;
        case 24: id(1); break;
        case 26: if (sub == 1) id(2); break;
        case 30: line += " id=" + std::to_string(r.U16(6)); break;  // the attacker, or the victim of a hit
        case 31: id(1); break;
        case 36: line += " id=" + std::to_string(r.I16(1)) + Cell(r.I16(7), r.I16(9)); break;
        case 41: if (sub == 2) id(2), slot(8), cell(9); else if (sub == 3) id(2), cell(8); break;
        case 42: if (sub == 3) cell(6); break;
        case 44: if (sub == 3) id(2), slot(10); break;
        case 17: if (sub == 1) id(2); else if (sub == 2 || sub == 3) id(2), cell(8); break;
        case 46: id(2), slot(6); break;  // the item and its first slot
        case 47: slot(6); break;
        case 49: slot(6); break;
        case 51: id(1), line += " field=" + std::to_string(r.U8(3)); break;
        case 60: case 83: id(1); break;
        case 62: if (sub >= 2 && sub <= 4) id(2); break;
        default: break;
        }
    } else {
        switch (command) {
        case 3:
            // The map byte is the map number plus one, so an entry to map 4 prints "map=5".
            cell(2);
            // Map 0 (byte 1), the usual one, goes unsaid.
            if (r.U8(1) != 1)
                line += " map=" + std::to_string(r.U8(1));
            break;
        case 5: case 7: case 16: case 25: id(1); break;
        case 10: cell(1), line += " gait=" + std::to_string(r.U8(5)); break;
        case 18: slot(5); break;
        case 20: if (sub == 4) cell(6); else if (sub == 1 || sub == 2) id(4); break;
        case 22: cell(3), line += " gait=" + std::to_string(r.U8(7)); break;
        case 30:
            id(8);
            // Sub-kind 1 (the own hit) goes unsaid; 2 is a hit taken.
            if (r.U8(5) != 1)
                line += " sub=" + std::to_string(r.U8(5));
            break;
        case 31: id(3); break;  // the killer
        case 41: cell(9); break;
        case 42: slot(8), cell(9); break;
        case 44: id(4), slot(10); break;
        case 17: if (sub == 1) id(4); else cell(8); break;
        case 45: slot(8); break;
        case 49: slot(6); break;
        case 51: id(1), line += " field=" + std::to_string(r.U8(3)); break;
        case 52:
            if (sub == 36)
                slot(2);
            break;
        case 60: case 61: id(3); break;
        case 62: if (sub == 3 || sub == 4) id(4); break;
        default: break;
        }
        if (command == 7)
            line += " kind=" + std::to_string(r.U8(15));
    }
    return line;
}

// The account data for a successful login answer. The three slots are spread over parallel arrays:
// classes and levels 2 bytes apart, names 12 bytes apart. Password and resident number are not
// copied, so their places stay zero.
Bytes TestGame::AccountRecord(const std::string& id, const Account& a) const
{
    Bytes r(kAccountRecordSize, 0);
    PutText(r, account::kId, id, account::kIdSize);
    PutText(r, account::kHolder, a.holder, account::kHolderSize);
    Put16(r, account::kGrade, a.grade);
    for (int i = 0; i < 3; ++i) {
        Put16(r, account::kSlotClasses + 2 * i, a.slots[i].classCode);
        PutText(r, account::kSlotNames + 12 * i, a.slots[i].name, 12);
        Put16(r, account::kSlotLevels + 2 * i, a.slots[i].level);
    }
    return r;
}

// Bot characters are looked up before those of the accounts. accountId is written only for an
// account's character and left as it was for a bot or a miss. The pointer leads into the stored
// data, so use it only while the mutex is held.
TestGame::Character* TestGame::FindCharacter(const std::string& name, std::string* accountId)
{
    if (auto bot = m_BotCharacters.find(name); bot != m_BotCharacters.end() && !name.empty())
        return &bot->second;
    for (auto& [id, a] : m_Accounts)
        for (auto& c : a.slots)
            if (!c.name.empty() && c.name == name) {
                if (accountId)
                    *accountId = id;
                return &c;
            }
    return nullptr;
}

CharInView TestGame::ViewOf(const Session& s) const
{
    CharInView v;
    v.id = s.objId;
    v.x = s.x;
    v.y = s.y;
    // The player models' definitions carry the class code as their type.
    v.definition = s.classCode;
    v.rankByte = 1;
    return v;
}

void TestGame::Send(int client, const Bytes& message)
{
    // Bots have no connection: what they are told goes nowhere.
    if (client < 0)
        return;
    // Logging comes after the bot check, so the log shows only messages that really leave for a
    // client.
    if (m_Log)
        m_Log(FormatLogLine(true, client, message));
    if (m_Sink)
        m_Sink(client, message);
    else
        m_Server.Send(client, message);
}

// Sessions without an object id have not joined and are skipped. onMapOnly asks only whether a
// session is on some map; map numbers are not compared here.
void TestGame::Broadcast(int except, const Bytes& message, bool onMapOnly)
{
    for (const auto& [client, s] : m_Sessions)
        if (client != except && s.objId != 0 && (!onMapOnly || s.onMap))
            Send(client, message);
}

// Does nothing for a client that is unknown or not on a map, so callers need not check first. The
// leaving client itself gets no message about its own character.
void TestGame::LeaveMap(int client)
{
    auto it = m_Sessions.find(client);
    if (it == m_Sessions.end() || !it->second.onMap)
        return;
    it->second.onMap = false;
    Broadcast(client, CharGone(it->second.objId), true);
    // Who left the map is told nothing more about the characters on it.
    std::erase_if(m_Departures, [client](const Departure& d) { return d.client == client; });
}

// Null means that the id is not an NPC's, which lets the field request go on to monsters and
// players. The pointer is valid only under the lock.
const std::string* TestGame::AnnouncedName(unsigned id) const
{
    auto npc = m_NpcNames.find(id);
    return npc != m_NpcNames.end() ? &npc->second : nullptr;
}

// Puts the session on the map in a fixed order: own position and state, the reply that opens the
// map, then the others' characters and the NPCs for the newcomer, and last the newcomer for the
// others. Position is set first because ViewOf reads it. Players in a battle are neither shown nor
// told.
void TestGame::EnterMap(int client, Session& s, unsigned x, unsigned y)
{
    PlaceWorld();
    s.x = x;
    s.y = y;
    s.battle = 0;
    Bytes* record = RecordOfSession(s);
    if (s.dead && record) {
        // Back from a death with full HP: the saved record the character is spawned from takes it first.
        Put32(*record, kHp, MaxHp(*record));
        Send(client, CharField(s.objId, 7, Writer().U32(static_cast<uint32_t>(MaxHp(*record))).Take()));
    }
    s.dead = false;
    s.enteredAt = m_nTick;
    Send(client, EnterMapReply(s.x, s.y));
    s.onMap = true;
    s.marksSeen.clear();
    RefreshArea(client, s);
    for (const auto& [other, os] : m_Sessions)
        if (other != client && os.onMap && os.map == s.map && os.battle == 0)
            Send(client, CharAppear(ViewOf(os)));
    // NPCs are sent whatever map the session is on. One with a time limit gets a departure for
    // this client alone, counted from its own entry: at 100 ms a tick, 3 seconds would be 3 *
    // (1000 / 100) = 30 ticks.
    for (const Npc& npc : m_Npcs) {
        CharInView v;
        v.id = npc.id;
        v.x = npc.x;
        v.y = npc.y;
        v.definition = npc.definition;
        v.rankByte = 1;
        Send(client, CharAppear(v));
        if (npc.seconds > 0)
            m_Departures.push_back({m_nTick + npc.seconds * (1000 / kTickMs), client, npc.id});
    }
    for (const auto& [other, os] : m_Sessions)
        if (other != client && os.onMap && os.map == s.map && os.battle == 0)
            Send(other, CharAppear(ViewOf(s)));
    LookAtMarks(client, s);
    TellGroup(client, s);
}

// Holds the mutex except while waiting, so requests are handled between ticks. "next" grows by
// fixed steps instead of being taken from the clock again, so delays do not add up and late ticks
// are caught up.
void TestGame::RunTicks()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    auto next = std::chrono::steady_clock::now();
    while (!m_bStop) {
        next += std::chrono::milliseconds(kTickMs);
        m_StopChanged.wait_until(lock, next, [this] { return m_bStop; });
        if (m_bStop)
            break;
        Tick();
    }
}

// Runs the whole batch under one lock, so no request can slip in between its ticks.
void TestGame::Advance(int ticks)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (int i = 0; i < ticks; ++i)
        Tick();
}

// Moves the world on by one step, with the mutex held. Departures and entries come first, so
// monsters, bots and abilities act on the sessions as they stand after them.
void TestGame::Tick()
{
    ++m_nTick;
    for (auto it = m_Departures.begin(); it != m_Departures.end();) {
        if (it->at <= m_nTick) {
            Send(it->client, CharGone(it->id));
            it = m_Departures.erase(it);
        } else {
            ++it;
        }
    }
    for (size_t i = 0; i < m_PendingEntries.size();) {
        // A copy, because the erase below destroys the element before its values are used.
        PendingEntry e = m_PendingEntries[i];
        if (e.at > m_nTick) {
            ++i;
            continue;
        }
        // Erasing moves the next entry to index i, so i is not advanced in this branch.
        m_PendingEntries.erase(m_PendingEntries.begin() + static_cast<long>(i));
        auto it = m_Sessions.find(e.client);
        // The client may have disconnected or lost its object id since it asked; its entry is then
        // dropped.
        if (it != m_Sessions.end() && it->second.objId != 0)
            EnterMap(e.client, it->second, e.x, e.y);
    }
    // The named character has to be on the map for m_nWantedTicks first. The name is cleared only
    // when WantedDeath returns true, so it happens once and is otherwise tried again next tick.
    // Clients of 0 or below are passed over.
    if (!m_WantedName.empty())
        for (const auto& [client, s] : m_Sessions)
            if (client > 0 && s.onMap && s.character == m_WantedName && m_nTick - s.enteredAt >= m_nWantedTicks &&
                WantedDeath(m_WantedName)) {
                m_WantedName.clear();
                break;
            }
    for (Monster& mo : m_Monsters)
        MonsterTick(mo);
    for (Bot& bot : m_Bots)
        BotTick(bot);
    AbilityTick();
}

void TestGame::SetSeed(unsigned seed)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Rand.seed(seed);
}

void TestGame::SetMonsters(int count, bool still)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_nMonsterCount = std::max(count, 0);
    m_bMonstersStill = still;
}

void TestGame::SetMonsterDamage(int damage)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_nMonsterDamage = std::max(damage, 0);
}

void TestGame::SetEnterDelay(int ms)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Rounds up to whole ticks, so that a small delay does not vanish: at 100 ms a tick, 250 ms
    // would be (250 + 99) / 100 = 3. With 0 or less the entry is carried out within the request.
    m_nEnterDelayTicks = (std::max(ms, 0) + kTickMs - 1) / kTickMs;
}

void TestGame::SetGroup(const std::vector<std::string>& names)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Group = names;
}

// The sink takes the place of the server for outgoing messages; an empty function switches back.
// Like the log it is called with the mutex held.
void TestGame::SetSink(std::function<void(int, const Bytes&)> sink)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Sink = std::move(sink);
}

// Returns a copy, which stays valid after the lock is released. It is empty both for an unknown
// name and for a character without a record.
Bytes TestGame::RecordOf(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    Character* c = FindCharacter(name);
    return c ? c->record : Bytes{};
}

void TestGame::OnClient(int client, bool connected)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (connected) {
        m_Sessions[client] = Session{};
        return;
    }
    // Leaving the map and ending the battle both need the session, so it is erased last. Waiting
    // entries go too, or a later connection with the same number could be put on the map by them.
    LeaveMap(client);
    auto it = m_Sessions.find(client);
    if (it != m_Sessions.end() && it->second.battle != 0)
        EndBattle(client, it->second);
    std::erase_if(m_PendingEntries, [client](const PendingEntry& e) { return e.client == client; });
    m_Sessions.erase(client);
}

void TestGame::OnRequest(int client, const Bytes& m)
{
    if (m.empty())
        return;
    // Kingdom commands are passed on before the lock is taken and leave no log line. Without a
    // kingdom object they are dropped.
    if (IsKingdomCommand(m[0])) {
        if (m_pKingdom)
            m_pKingdom->OnMessage(m);
        return;
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Log)
        m_Log(FormatLogLine(false, client, m));
    // Creates an empty session if the client has none yet.
    Session& s = m_Sessions[client];
    Reader r(m);
    switch (m[0]) {
    case 120: {
        LoginRequest login;
        if (!DecodeLogin(m, &login))
            return;
        // Checked in this order: unknown id 1, wrong password 2, the account's refusal code, and 5
        // for success with the account record. Only success ties the session to the account, which
        // later requests rely on.
        auto it = m_Accounts.find(login.id);
        if (it == m_Accounts.end()) {
            Send(client, LoginAnswer(1));
        } else if (it->second.password != login.password) {
            Send(client, LoginAnswer(2));
        } else if (it->second.refusal != 0) {
            Send(client, LoginAnswer(it->second.refusal));
        } else {
            s.account = login.id;
            Send(client, LoginAnswer(5, 0, AccountRecord(login.id, it->second)));
        }
        return;
    }
    case 121: {
        std::string id = r.Text(1 + account::kId, account::kIdSize);
        std::string password = r.Text(1 + account::kPassword, account::kPasswordSize);
        std::string resident = r.Text(1 + account::kResident, account::kResidentSize);
        // 0 means created. The first failed check decides: 5 for a malformed id, 1 for one in use,
        // 3 for a malformed resident number, 2 for one that another account has.
        unsigned code = 0;
        if (!LettersAndDigits(id))
            code = 5;
        else if (m_Accounts.count(id))
            code = 1;
        else if (!ResidentForm(resident))
            code = 3;
        else
            for (const auto& [other, a] : m_Accounts)
                if (a.resident == resident)
                    code = 2;
        if (code == 0) {
            Account& a = m_Accounts[id];
            a.password = password;
            a.resident = resident;
            a.holder = r.Text(1 + account::kHolder, account::kHolderSize);
        }
        Send(client, Answer(121, code));
        return;
    }
    case 125: {
        std::string name = r.Text(1, 12);
        auto it = m_Accounts.find(s.account);
        // 0 means reserved, 1 in use, 2 characters not allowed, 3 a reserved word. 4 covers the
        // rest: no login, an empty name, or no free slot.
        unsigned code = 0;
        if (it == m_Accounts.end() || name.empty())
            code = 4;
        else if (NameInUse(name))
            code = 1;
        else if (!PlainName(name))
            code = 2;
        else if (ReservedWord(name))
            code = 3;
        else {
            // Reserved in a free slot; field 60 moves it to the client's slot.
            code = 4;
            for (auto& slot : it->second.slots)
                if (slot.name.empty()) {
                    slot = Character{};
                    slot.name = name;
                    slot.level = 1;
                    code = 0;
                    break;
                }
        }
        Send(client, Answer(125, code));
        return;
    }
    case 1:
        Send(client, Version(m_nVersion));
        return;
    case 2: {
        JoinRequest join;
        if (!DecodeJoin(m, &join))
            return;
        // One playing connection per account.
        for (const auto& [other, os] : m_Sessions)
            if (other != client && os.objId != 0 && !s.account.empty() && os.account == s.account) {
                // Object id 0 tells the client that it was refused. Sessions without a login are
                // not held to this limit.
                Send(client, JoinReply(0));
                return;
            }
        s.character = join.name;
        if (Character* c = FindCharacter(s.character))
            s.classCode = c->classCode;
        // 0 stands for "not joined", so it must not be handed out: after 3999 the counter goes
        // back to 1.
        s.objId = m_nNextObjId++;
        if (m_nNextObjId >= 4000)
            m_nNextObjId = 1;
        Send(client, JoinReply(s.objId));
        return;
    }
    case 99: {
        std::string name = r.Text(1, 12);
        for (auto& [other, os] : m_Sessions)
            if (other != client && (os.character == name || os.account == name)) {
                // The other session leaves the map while it still has its object id, which the
                // message to the remaining players needs. Setting the id to 0 then frees the
                // account for a new join before the connection has ended.
                LeaveMap(other);
                os.objId = 0;
                m_Server.CloseClient(other);
            }
        return;
    }
    case 50: {
        SessionState st;
        if (!DecodeSessionState(m, &st))
            return;
        // State 1 asks whether the character has a record. State 3 makes a new one with the chosen
        // class, replacing any there was, and takes 0 for a code above 5. States 2, 4 and 5 take
        // the character off the map. Only state 1 is answered.
        if (st.code == 1) {
            Character* c = FindCharacter(s.character);
            bool held = c && !c->record.empty();
            Send(client, SessionAnswer(1, held ? 1 : 0));
        } else if (st.code == 3) {
            s.classCode = st.value < kClassCodes ? st.value : 0;
            if (Character* c = FindCharacter(s.character)) {
                c->classCode = s.classCode;
                c->record = NewCharacterRecord(c->name, s.classCode);
                FitAbilityKit(c->record, s.classCode);
                c->level = Get16(c->record, kLevel);
                c->block.assign(kCharBlockSize, 0);
            }
        } else if (st.code == 2 || st.code == 4 || st.code == 5) {
            LeaveMap(client);
        }
        return;
    }
    case 51: {
        FieldRequest f;
        // Id 0 is turned away because sessions that have not joined carry it and would match in
        // the search below.
        if (!DecodeFieldRequest(m, &f) || f.id == 0)
            return;
        if (const std::string* npcName = AnnouncedName(f.id)) {
            if (f.code == 1)
                Send(client, CharField(f.id, 1, Writer().Text(*npcName, 12).Take()));
            return;
        }
        if (const Monster* mo = FindMonster(f.id)) {
            if (f.code == 1)
                Send(client, CharField(f.id, 1, Writer().Text(mo->definition == 111 ? "slug" : "scolin", 12).Take()));
            return;
        }
        const Session* target = nullptr;
        for (const auto& [other, os] : m_Sessions)
            if (os.objId == f.id)
                target = &os;
        if (!target)
            return;
        Character* c = FindCharacter(target->character);
        if (!c)
            return;
        // The full record (70) and the block (71) go only to their owner. Others can ask for the
        // name, and only while the character is on a map.
        bool own = target == &s;
        if (own && f.code == 70 && !c->record.empty())
            Send(client, CharField(f.id, 70, c->record));
        else if (own && f.code == 71 && !c->block.empty())
            Send(client, CharField(f.id, 71, c->block));
        else if (f.code == 1 && (own || target->onMap))
            Send(client, CharField(f.id, 1, Writer().Text(c->name, 12).Take()));
        return;
    }
    case 52: {
        OwnField f;
        if (!DecodeOwnField(m, &f))
            return;
        // May be the end iterator when the session has not logged in, so each branch that uses it
        // checks first.
        auto it = m_Accounts.find(s.account);
        if (f.code == 60 && it != m_Accounts.end()) {
            PlaceSlots(it->second, f.data);
        } else if (f.code == 61) {
            // Typed resident number, current password, new password.
            Reader d(f.data);
            // The resident number takes 15 bytes, then come the two passwords of 10 bytes each, at
            // 15 and 25. Both the number and the current password must match before anything
            // changes.
            bool ok = it != m_Accounts.end() && d.Text(0, 15) == it->second.resident &&
                      d.Text(15, 10) == it->second.password;
            if (ok)
                it->second.password = d.Text(25, 10);
            Send(client, Answer(123, ok ? 1 : 0));
        } else if (f.code == 62) {
            // Typed resident number and password, the character's name.
            Reader d(f.data);
            bool ok = it != m_Accounts.end() && d.Text(0, 15) == it->second.resident &&
                      d.Text(15, 10) == it->second.password;
            // Tracked apart from "ok" so that right credentials with an unknown name still get 0.
            // Deleting resets the slot with its record and block; the other characters keep their
            // slots.
            bool found = false;
            if (ok) {
                std::string name = d.Text(25, 12);
                for (auto& slot : it->second.slots)
                    if (!name.empty() && slot.name == name) {
                        slot = Character{};
                        found = true;
                    }
            }
            Send(client, Answer(124, ok && found ? 1 : 0));
        } else if (KeepOptionField(s, f.code, f.data)) {
        } else if (Character* c = FindCharacter(s.character); c && !c->record.empty() && f.code >= 1 && f.code <= 37) {
            // The own record's fields, at their record places, are kept as sent.
            static const size_t kAt[] = {0, 0, 12, 24, 56, 60, 64, 68, 72, 76, 80, 84, 88, 92, 96, 100, 104, 108, 112,
                                         116, 120, 128, 130, 132, 134, 136, 138, 170, 202, 203, 204, 205, 244, 248, 252,
                                         372, 416, 456};
            // The table is indexed by field code, with an unused entry for 0: code 2 writes at
            // byte 12. The length comes from the message, so data reaching past the end of the
            // record is dropped, as is a quick-bar change for a slot that does not exist.
            size_t at = kAt[f.code];
            Reader d(f.data);
            // A quick-bar change names its slot first.
            if (f.code == 36 && d.U8(0) < kQuickSlots)
                SetSlot(c->record, kQuick, static_cast<int>(d.U8(0)), {d.I16(1), d.I16(3)});
            else if (f.code != 36 && at + f.data.size() <= c->record.size())
                std::copy(f.data.begin(), f.data.end(), c->record.begin() + static_cast<long>(at));
        }
        return;
    }
    case 3: {
        MapEntry e;
        if (!DecodeMapEntry(m, &e) || s.objId == 0)
            return;
        // The request carries the map number plus one; 0 selects the start map.
        s.map = e.mapByte > 0 ? e.mapByte - 1 : kStartMap;
        // Each coordinate falls back on its own: 600, 40 becomes 250, 40.
        unsigned x = e.x < kMapSize ? e.x : kStartX;
        unsigned y = e.y < kMapSize ? e.y : kStartY;
        if (m_bStart) {
            x = m_nStartX;
            y = m_nStartY;
        }
        // Has to come before EnterMap, which sets the battle to 0 and would leave nothing to end.
        if (s.battle != 0)
            EndBattle(client, s);
        // A delayed entry is only noted here; Tick carries it out when its time has come.
        if (m_nEnterDelayTicks > 0)
            m_PendingEntries.push_back({m_nTick + m_nEnterDelayTicks, client, x, y});
        else
            EnterMap(client, s, x, y);
        return;
    }
    case 5:
        LeaveMap(client);
        return;
    case 7:
        OnChat(client, s, m);
        return;
    case 8:
        OnCommand(client, s, m);
        return;
    default:
        // What the world does not take (ability ends, the unused requests) gets no answer.
        OnWorldRequest(client, s, m);
        return;
    }
}

}  // namespace gameproto
