#include "tools/protocol/TestGame.h"

#include <algorithm>
#include <cstring>

namespace gameproto {
namespace {
constexpr unsigned kStartMap = 0;
constexpr unsigned kStartX = 250, kStartY = 250;
// Record places the test game fills for a new character.
constexpr size_t kRecordName = 0, kRecordClass = 56, kRecordLevel = 64, kRecordHp = 68, kRecordEsp = 72;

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
}  // namespace

TestGame::TestGame(LoopbackServer& server, unsigned version) : m_Server(server), m_nVersion(version) {}

void TestGame::AddAccount(const std::string& id, const std::string& password)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Accounts[id].password = password;
}

void TestGame::Attach()
{
    m_Server.SetHandler([this](int client, const Bytes& r) { OnRequest(client, r); },
                        [this](int client, bool connected) { OnClient(client, connected); });
}

Bytes TestGame::AccountRecord(const std::string& id, const Account& a) const
{
    Bytes r(kAccountRecordSize, 0);
    PutText(r, account::kId, id, account::kIdSize);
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
    v.definition = s.classCode + 1;
    v.rankByte = 1;
    return v;
}

void TestGame::Broadcast(int except, const Bytes& message, bool onMapOnly)
{
    for (const auto& [client, s] : m_Sessions)
        if (client != except && s.objId != 0 && (!onMapOnly || s.onMap))
            m_Server.Send(client, message);
}

void TestGame::LeaveMap(int client)
{
    auto it = m_Sessions.find(client);
    if (it == m_Sessions.end() || !it->second.onMap)
        return;
    it->second.onMap = false;
    Broadcast(client, CharGone(it->second.objId), true);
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
    Session& s = m_Sessions[client];
    Reader r(m);
    switch (m[0]) {
    case 120: {
        LoginRequest login;
        if (!DecodeLogin(m, &login))
            return;
        auto it = m_Accounts.find(login.id);
        if (it == m_Accounts.end()) {
            m_Server.Send(client, LoginAnswer(1));
        } else if (it->second.password != login.password) {
            m_Server.Send(client, LoginAnswer(2));
        } else {
            s.account = login.id;
            m_Server.Send(client, LoginAnswer(5, 0, AccountRecord(login.id, it->second)));
        }
        return;
    }
    case 121: {
        std::string id = r.Text(1 + account::kId, account::kIdSize);
        std::string password = r.Text(1 + account::kPassword, account::kPasswordSize);
        if (id.empty() || m_Accounts.count(id)) {
            m_Server.Send(client, Answer(121, 1));
            return;
        }
        m_Accounts[id].password = password;
        m_Server.Send(client, Answer(121, 0));
        return;
    }
    case 125: {
        std::string name = r.Text(1, 12);
        auto it = m_Accounts.find(s.account);
        if (it == m_Accounts.end() || name.empty()) {
            m_Server.Send(client, Answer(125, 4));
            return;
        }
        if (FindCharacter(name)) {
            m_Server.Send(client, Answer(125, 1));
            return;
        }
        for (auto& slot : it->second.slots)
            if (slot.level == 0) {
                slot = Character{};
                slot.name = name;
                slot.level = 1;
                m_Server.Send(client, Answer(125, 0));
                return;
            }
        m_Server.Send(client, Answer(125, 4));
        return;
    }
    case 1:
        m_Server.Send(client, Version(m_nVersion));
        return;
    case 2: {
        JoinRequest join;
        if (!DecodeJoin(m, &join))
            return;
        for (const auto& [other, os] : m_Sessions)
            if (other != client && os.objId != 0 && os.character == join.name) {
                m_Server.Send(client, JoinReply(0));
                return;
            }
        s.character = join.name;
        s.objId = m_nNextObjId++;
        if (m_nNextObjId >= 4000)
            m_nNextObjId = 1;
        m_Server.Send(client, JoinReply(s.objId));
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
            m_Server.Send(client, SessionAnswer(1, held ? 1 : 0));
        } else if (st.code == 3) {
            s.classCode = st.value;
            if (Character* c = FindCharacter(s.character)) {
                c->classCode = st.value;
                c->record.assign(kCharRecordSize, 0);
                c->block.assign(kCharBlockSize, 0);
                PutText(c->record, kRecordName, c->name, 12);
                Put16(c->record, kRecordClass, st.value);
                Put16(c->record, kRecordLevel, std::max(c->level, 1u));
                Put32(c->record, kRecordHp, 100);
                Put32(c->record, kRecordEsp, 100);
            }
        } else if (st.code == 2 || st.code == 4 || st.code == 5) {
            LeaveMap(client);
        }
        return;
    }
    case 51: {
        FieldRequest f;
        if (!DecodeFieldRequest(m, &f))
            return;
        const Session* target = nullptr;
        for (const auto& [other, os] : m_Sessions)
            if (os.objId == f.id && os.objId != 0)
                target = &os;
        if (!target)
            return;
        Character* c = FindCharacter(target->character);
        if (!c)
            return;
        if (f.code == 70 && !c->record.empty())
            m_Server.Send(client, CharField(f.id, 70, c->record));
        else if (f.code == 71 && !c->block.empty())
            m_Server.Send(client, CharField(f.id, 71, c->block));
        else if (f.code == 0 || f.code == 1) {
            Writer w;
            w.Text(c->name, 12);
            m_Server.Send(client, CharField(f.id, f.code, w.Get()));
        }
        return;
    }
    case 52: {
        OwnField f;
        if (!DecodeOwnField(m, &f))
            return;
        auto it = m_Accounts.find(s.account);
        if (f.code == 60 && it != m_Accounts.end()) {
            Reader d(f.data);
            for (int i = 0; i < 3; ++i) {
                Character& slot = it->second.slots[i];
                std::string name = d.Text(6 + 12 * i, 12);
                if (name.empty())
                    continue;
                slot.classCode = d.U16(2 * i);
                slot.name = name;
                slot.level = std::max(d.U16(42 + 2 * i), 1u);
            }
        } else if (f.code == 61) {
            bool ok = it != m_Accounts.end() && Reader(f.data).Text(15, 10) == it->second.password;
            if (ok)
                it->second.password = Reader(f.data).Text(25, 10);
            m_Server.Send(client, Answer(123, ok ? 1 : 0));
        } else if (f.code == 62) {
            bool ok = it != m_Accounts.end() && Reader(f.data).Text(15, 10) == it->second.password;
            if (ok) {
                std::string name = Reader(f.data).Text(25, 12);
                for (auto& slot : it->second.slots)
                    if (slot.name == name)
                        slot = Character{};
            }
            m_Server.Send(client, Answer(124, ok ? 1 : 0));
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
        s.x = e.x < 512 ? e.x : kStartX;
        s.y = e.y < 512 ? e.y : kStartY;
        m_Server.Send(client, EnterMapReply(s.x, s.y));
        std::vector<CharInView> around;
        for (const auto& [other, os] : m_Sessions)
            if (other != client && os.onMap && os.map == s.map)
                around.push_back(ViewOf(os));
        s.onMap = true;
        m_Server.Send(client, AreaRefresh(s.x, s.y, around));
        for (const auto& [other, os] : m_Sessions)
            if (other != client && os.onMap && os.map == s.map)
                m_Server.Send(other, CharAppear(ViewOf(s)));
        return;
    }
    case 5:
        LeaveMap(client);
        return;
    case 10: {
        Step st;
        if (!DecodeStep(m, &st) || !s.onMap)
            return;
        s.x = std::min(st.x, 511u);
        s.y = std::min(st.y, 511u);
        m_Server.Send(client, AreaRefresh(s.x, s.y, {}));
        for (const auto& [other, os] : m_Sessions)
            if (other != client && os.onMap && os.map == s.map)
                m_Server.Send(other, CharStep(ViewOf(s), st.gait));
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
        return;
    }
}

}  // namespace gameproto
