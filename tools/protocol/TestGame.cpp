#include "tools/protocol/TestGame.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace gameproto {
namespace {
constexpr unsigned kStartMap = 0;
constexpr unsigned kStartX = 250, kStartY = 250;
constexpr unsigned kMapSize = 512;
constexpr unsigned kClassCodes = 6;
// Record places the test game fills for a new character.
constexpr size_t kRecordName = 0, kRecordDefName = 24, kRecordClass = 56, kRecordAge = 60, kRecordLevel = 64,
                 kRecordHp = 68, kRecordEsp = 72, kRecordQualities = 76, kRecordExp = 100, kRecordRank = 108,
                 kRecordByte109 = 109, kRecord116 = 116, kRecord130 = 130, kRecordSound = 202, kRecordMusic = 203,
                 kRecordInventory = 252;
// A new character's six qualities, and the full HP and ESP they give at level 1.
constexpr uint32_t kNewQuality = 6;
// trunc(sinew x 0.25 + 200 + blessing x 0.25) and trunc(wisdom x 0.25 + 100 + blessing x 0.25).
constexpr uint32_t kFullHp = 203;
constexpr uint32_t kFullEsp = 103;

void Put16(Bytes& b, size_t at, unsigned v)
{
    if (at + 2 <= b.size()) {
        b[at] = static_cast<uint8_t>(v);
        b[at + 1] = static_cast<uint8_t>(v >> 8);
    }
}
void Put32(Bytes& b, size_t at, uint32_t v)
{
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}
void PutText(Bytes& b, size_t at, const std::string& s, size_t size)
{
    if (at + size > b.size() || size == 0)
        return;
    std::fill(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + size), 0);
    std::copy_n(s.begin(), std::min(s.size(), size - 1), b.begin() + static_cast<long>(at));
}

// Commands whose byte after the command is a sub-code, in each direction.
bool HasSubCode(bool sent, unsigned command)
{
    static const unsigned kServer[] = {17, 20, 26, 27, 40, 41, 42, 44, 45, 48, 50, 62, 120};
    static const unsigned kClient[] = {17, 20, 27, 30, 40, 50, 52, 62};
    if (sent)
        return std::find(std::begin(kServer), std::end(kServer), command) != std::end(kServer);
    return std::find(std::begin(kClient), std::end(kClient), command) != std::end(kClient);
}

std::string Cell(unsigned x, unsigned y) { return " cell=" + std::to_string(x) + "," + std::to_string(y); }
std::string Cell(int x, int y) { return " cell=" + std::to_string(x) + "," + std::to_string(y); }
}  // namespace

TestGame::TestGame(LoopbackServer& server, unsigned version) : m_Server(server), m_nVersion(version)
{
    m_DepartureThread = std::thread([this] { RunDepartures(); });
}

TestGame::~TestGame()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_bStop = true;
    }
    m_DepartureChanged.notify_all();
    m_DepartureThread.join();
}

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
    it->second.grade = grade;
    return true;
}

bool TestGame::SetRefusal(const std::string& id, unsigned code)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Accounts.find(id);
    if (it == m_Accounts.end())
        return false;
    it->second.refusal = code;
    return true;
}

namespace {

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
    for (unsigned char c : s)
        if (c < 0x80 && !std::isalnum(c))
            return false;
    return true;
}

bool ReservedWord(const std::string& s)
{
    std::string lower;
    for (unsigned char c : s)
        lower += static_cast<char>(std::tolower(c));
    return lower == "gm" || lower == "admin" || lower == "operator";
}

}  // namespace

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
                if (old.record.empty() && classCode < kClassCodes)
                    after[i].classCode = classCode;
                old = Character{};
                break;
            }
    }
    // Characters the client did not list keep their own slots where those are free.
    for (int i = 0; i < 3; ++i)
        if (!before[i].name.empty()) {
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

Bytes TestGame::NewCharacterRecord(const std::string& name, unsigned classCode)
{
    Bytes r(kCharRecordSize, 0);
    PutText(r, kRecordName, name, 12);
    // The player models' definitions are named after their class code.
    PutText(r, kRecordDefName, std::to_string(classCode), 32);
    Put16(r, kRecordClass, classCode);
    Put32(r, kRecordHp, kFullHp);
    Put32(r, kRecordEsp, kFullEsp);
    Put32(r, kRecordAge, 230);
    Put32(r, kRecord116, 100);
    Put16(r, kRecord130, 1000);
    Put32(r, kRecordExp, 0);
    Put16(r, kRecordLevel, 1);
    r[kRecordRank] = 1;
    r[kRecordByte109] = 7;
    for (int q = 0; q < 6; ++q)
        Put32(r, kRecordQualities + 4 * q, kNewQuality);
    r[kRecordSound] = 100;
    r[kRecordMusic] = 10;
    unsigned third = classCode <= 1 ? 61 : classCode >= 4 ? 73 : 80;
    const unsigned items[3][2] = {{1, 50}, {22, 50}, {third, 100}};
    for (int i = 0; i < 3; ++i) {
        Put16(r, kRecordInventory + 4 * i, items[i][0]);
        Put16(r, kRecordInventory + 4 * i + 2, items[i][1]);
    }
    return r;
}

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
    c.name = name.substr(0, 11);
    c.classCode = classCode;
    c.level = 1;
    if (held) {
        c.record = NewCharacterRecord(c.name, classCode);
        c.block.assign(kCharBlockSize, 0);
    }
    return true;
}

void TestGame::AddDefaultCharacters()
{
    AddCharacter(kDefaultId, 1, "Aldric", 0, true);
    AddCharacter(kDefaultId, 2, "Seren", 5, false);
}

void TestGame::AddNpc(const Npc& npc)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Npcs.push_back(npc);
    m_NpcNames[npc.id] = "npc" + std::to_string(npc.id);
}

void TestGame::SetStart(unsigned x, unsigned y)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_bStart = true;
    m_nStartX = x;
    m_nStartY = y;
}

void TestGame::SetLog(std::function<void(const std::string&)> log)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Log = std::move(log);
}

void TestGame::Attach()
{
    m_Server.SetHandler([this](int client, const Bytes& r) { OnRequest(client, r); },
                        [this](int client, bool connected) { OnClient(client, connected); });
}

std::string TestGame::FormatLogLine(bool sent, int client, const Bytes& m)
{
    if (m.empty())
        return {};
    Reader r(m);
    unsigned command = m[0];
    std::string line = sent ? "send " : "recv ";
    line += std::to_string(command);
    unsigned sub = r.U8(1);
    bool account = command == 120 || command == 121 || (!sent && command == 52 && (sub == 61 || sub == 62));
    if (HasSubCode(sent, command) && m.size() >= 2 && !(sent && command == 120))
        line += "/" + std::to_string(sub);
    if (account)
        return line;
    line += " " + std::to_string(client);
    if (sent) {
        switch (command) {
        case 2: line += " id=" + std::to_string(r.U16(1)); break;
        case 3: line += Cell(r.U16(4), r.U16(6)); break;
        case 4: line += " id=" + std::to_string(r.U16(1)) + Cell(r.U16(4), r.U16(6)); break;
        case 6: line += " id=" + std::to_string(r.U16(1)); break;
        case 10: line += Cell(r.U16(1), r.U16(3)); break;
        case 12: line += " id=" + std::to_string(r.U16(1)) + Cell(r.U16(3), r.U16(5)); break;
        case 36: line += " id=" + std::to_string(r.I16(1)) + Cell(r.I16(7), r.I16(9)); break;
        case 51: line += " id=" + std::to_string(r.U16(1)) + " field=" + std::to_string(r.U8(3)); break;
        default: break;
        }
    } else {
        switch (command) {
        case 3: line += Cell(r.U16(2), r.U16(4)); break;
        case 5: line += " id=" + std::to_string(r.U16(1)); break;
        case 7: line += " id=" + std::to_string(r.U16(1)); break;
        case 10: line += Cell(r.U16(1), r.U16(3)); break;
        case 51: line += " id=" + std::to_string(r.U16(1)) + " field=" + std::to_string(r.U8(3)); break;
        case 52:
            if (sub == 36)
                line += " slot=" + std::to_string(r.U8(2));
            break;
        default: break;
        }
    }
    return line;
}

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

TestGame::Character* TestGame::FindCharacter(const std::string& name, std::string* accountId)
{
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
    if (m_Log)
        m_Log(FormatLogLine(true, client, message));
    m_Server.Send(client, message);
}

void TestGame::Broadcast(int except, const Bytes& message, bool onMapOnly)
{
    for (const auto& [client, s] : m_Sessions)
        if (client != except && s.objId != 0 && (!onMapOnly || s.onMap))
            Send(client, message);
}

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

const std::string* TestGame::AnnouncedName(unsigned id) const
{
    auto npc = m_NpcNames.find(id);
    return npc != m_NpcNames.end() ? &npc->second : nullptr;
}

void TestGame::EnterMap(int client, Session& s, unsigned x, unsigned y)
{
    s.x = x;
    s.y = y;
    Send(client, EnterMapReply(s.x, s.y));
    Send(client, AreaRefresh(s.x, s.y, {}));
    for (const auto& [other, os] : m_Sessions)
        if (other != client && os.onMap && os.map == s.map)
            Send(client, CharAppear(ViewOf(os)));
    auto now = std::chrono::steady_clock::now();
    for (const Npc& npc : m_Npcs) {
        CharInView v;
        v.id = npc.id;
        v.x = npc.x;
        v.y = npc.y;
        v.definition = npc.definition;
        v.rankByte = 1;
        Send(client, CharAppear(v));
        if (npc.seconds > 0)
            m_Departures.push_back({now + std::chrono::seconds(npc.seconds), client, npc.id});
    }
    m_DepartureChanged.notify_all();
    s.onMap = true;
    for (const auto& [other, os] : m_Sessions)
        if (other != client && os.onMap && os.map == s.map)
            Send(other, CharAppear(ViewOf(s)));
}

void TestGame::RunDepartures()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    while (!m_bStop) {
        auto now = std::chrono::steady_clock::now();
        auto next = now + std::chrono::seconds(1);
        for (auto it = m_Departures.begin(); it != m_Departures.end();) {
            if (it->at <= now) {
                Send(it->client, CharGone(it->id));
                it = m_Departures.erase(it);
            } else {
                next = std::min(next, it->at);
                ++it;
            }
        }
        m_DepartureChanged.wait_until(lock, next);
    }
}

void TestGame::OnClient(int client, bool connected)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (connected) {
        m_Sessions[client] = Session{};
        return;
    }
    LeaveMap(client);
    m_Sessions.erase(client);
}

void TestGame::OnRequest(int client, const Bytes& m)
{
    if (!m.empty() && IsKingdomCommand(m[0])) {
        if (m_pKingdom)
            m_pKingdom->OnMessage(m);
        return;
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Log)
        m_Log(FormatLogLine(false, client, m));
    Session& s = m_Sessions[client];
    Reader r(m);
    switch (m[0]) {
    case 120: {
        LoginRequest login;
        if (!DecodeLogin(m, &login))
            return;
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
                Send(client, JoinReply(0));
                return;
            }
        s.character = join.name;
        if (Character* c = FindCharacter(s.character))
            s.classCode = c->classCode;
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
        if (st.code == 1) {
            Character* c = FindCharacter(s.character);
            bool held = c && !c->record.empty();
            Send(client, SessionAnswer(1, held ? 1 : 0));
        } else if (st.code == 3) {
            s.classCode = st.value < kClassCodes ? st.value : 0;
            if (Character* c = FindCharacter(s.character)) {
                c->classCode = s.classCode;
                c->record = NewCharacterRecord(c->name, s.classCode);
                Put16(c->record, kRecordLevel, std::max(c->level, 1u));
                c->block.assign(kCharBlockSize, 0);
            }
        } else if (st.code == 2 || st.code == 4 || st.code == 5) {
            LeaveMap(client);
        }
        return;
    }
    case 51: {
        FieldRequest f;
        if (!DecodeFieldRequest(m, &f) || f.id == 0)
            return;
        if (const std::string* npcName = AnnouncedName(f.id)) {
            if (f.code == 1)
                Send(client, CharField(f.id, 1, Writer().Text(*npcName, 12).Take()));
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
        auto it = m_Accounts.find(s.account);
        if (f.code == 60 && it != m_Accounts.end()) {
            PlaceSlots(it->second, f.data);
        } else if (f.code == 61) {
            // Typed resident number, current password, new password.
            Reader d(f.data);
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
        } else if (Character* c = FindCharacter(s.character); c && !c->record.empty() && f.code >= 1 && f.code <= 37) {
            // The own record's fields, at their record places, are kept as sent.
            static const size_t kAt[] = {0, 0, 12, 24, 56, 60, 64, 68, 72, 76, 80, 84, 88, 92, 96, 100, 104, 108, 112,
                                         116, 120, 128, 130, 132, 134, 136, 138, 170, 202, 203, 204, 205, 244, 248, 252,
                                         372, 416, 456};
            size_t at = kAt[f.code];
            if (f.code != 36 && at + f.data.size() <= c->record.size())
                std::copy(f.data.begin(), f.data.end(), c->record.begin() + static_cast<long>(at));
        }
        return;
    }
    case 3: {
        MapEntry e;
        if (!DecodeMapEntry(m, &e) || s.objId == 0)
            return;
        s.map = e.mapByte > 0 ? e.mapByte - 1 : kStartMap;
        unsigned x = e.x < kMapSize ? e.x : kStartX;
        unsigned y = e.y < kMapSize ? e.y : kStartY;
        if (m_bStart) {
            x = m_nStartX;
            y = m_nStartY;
        }
        EnterMap(client, s, x, y);
        return;
    }
    case 5:
        LeaveMap(client);
        return;
    case 10: {
        Step st;
        if (!DecodeStep(m, &st) || !s.onMap)
            return;
        s.x = std::min(st.x, kMapSize - 1);
        s.y = std::min(st.y, kMapSize - 1);
        Send(client, AreaRefresh(s.x, s.y, {}));
        for (const auto& [other, os] : m_Sessions)
            if (other != client && os.onMap && os.map == s.map)
                Send(other, CharStep(ViewOf(s), st.gait));
        return;
    }
    case 7: {
        ChatRequest chat;
        if (!DecodeChat(m, &chat) || s.objId == 0)
            return;
        // The relayed packet is the request itself: the same head and text.
        Broadcast(-1, m, true);
        return;
    }
    default:
        // Stat refresh (13) and the rest are taken without an answer.
        return;
    }
}

}  // namespace gameproto
