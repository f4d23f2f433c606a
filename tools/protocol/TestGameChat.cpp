// The test game's chat relay and chat commands. Every line goes out with the
// speaking session's own id and name, never those of the request; the commands
// that need an operator are refused for accounts below grade 70 whatever the
// client allowed.
#include "tools/protocol/TestGame.h"

#include <algorithm>

namespace gameproto {
namespace {
constexpr unsigned kOperatorGrade = 70;

// The recipient of a whisper: the text up to its first blank (or its end).
std::string FirstWord(const std::string& text)
{
    // The explicit length 2 keeps the zero byte in the set; a plain literal would end before it.
    // "bob hello" gives "bob", text without a blank is returned whole, and a leading blank gives
    // an empty name.
    size_t end = text.find_first_of(std::string(" \0", 2));
    return text.substr(0, end);
}
}  // namespace

bool TestGame::IsOperator(const Session& s) const
{
    // The grade is read from the account at each call, so a change by SetGrade counts from the
    // next command. An unknown account is no operator.
    auto it = m_Accounts.find(s.account);
    return it != m_Accounts.end() && it->second.grade >= kOperatorGrade;
}

void TestGame::OnChat(int client, Session& s, const Bytes& m)
{
    ChatRequest chat;
    if (!DecodeChat(m, &chat) || s.objId == 0)
        return;
    Bytes line = ChatLine(s.objId, s.character, chat.kind, chat.text);
    switch (chat.kind) {
    case 0:
        // Reaches the whole map whatever the distance, the speaker included.
        for (const auto& [other, os] : m_Sessions)
            if (os.objId != 0 && os.onMap && os.map == s.map)
                Send(other, line);
        return;
    case 1: {
        std::string name = FirstWord(chat.text);
        // 0 can mean "not found" because connected clients are positive and bots negative. An
        // empty name never matches.
        int recipient = 0;
        for (const auto& [other, os] : m_Sessions)
            if (os.objId != 0 && !name.empty() && os.character == name)
                recipient = other;
        if (recipient == 0) {
            // The speaker alone learns that nobody has that name: kind 101, object id 0 and the
            // name that was tried.
            Send(client, ChatLine(0, name, 101, {}));
            return;
        }
        Send(recipient, line);
        // The speaker gets a copy of the whisper, but only one when whispering to themselves.
        if (recipient != client)
            Send(client, line);
        return;
    }
    case 2:
        for (const auto& [other, os] : m_Sessions)
            if (os.objId != 0)
                Send(other, line);
        return;
    case 3:
        // Group 0 means alone. Without this branch the loop below would match every other
        // ungrouped player and send them the line.
        if (s.group == 0) {
            Send(client, line);
            return;
        }
        for (const auto& [other, os] : m_Sessions)
            if (os.objId != 0 && os.group == s.group)
                Send(other, line);
        return;
    default:
        return;
    }
}

void TestGame::OnCommand(int client, Session& s, const Bytes& m)
{
    CommandRequest q;
    if (!DecodeCommand(m, &q) || s.objId == 0)
        return;
    const bool op = IsOperator(s);
    std::vector<std::string> names = CommandNames(q.payload);
    // A connected player (bots cannot be removed or moved) by character name.
    auto player = [&](const std::string& name) {
        for (const auto& [other, os] : m_Sessions)
            if (other > 0 && os.objId != 0 && !name.empty() && os.character == name)
                return other;
        return 0;
    };
    switch (q.sub) {
    case 1:
        if (!op) {
            Send(client, CommandReply(1, 0));
            return;
        }
        for (const auto& [other, os] : m_Sessions)
            if (os.objId != 0)
                Send(other, CommandReply(1, 0, q.payload));
        return;
    case 2: {
        // Unlike the announcement above, a refusal here sends no reply at all.
        if (!op)
            return;
        if (names.empty()) {
            unsigned count = 0;
            // With no names the reply carries the number of characters in the game, bots included.
            // With names the number is 0 and one record per name follows, in the order asked.
            for (const auto& [other, os] : m_Sessions)
                count += os.objId != 0;
            Send(client, CommandReply(2, count));
            return;
        }
        Bytes records;
        for (const std::string& name : names) {
            bool in = false;
            for (const auto& [other, os] : m_Sessions)
                in = in || (os.objId != 0 && os.character == name);
            Bytes r = WhoRecord(name, in);
            records.insert(records.end(), r.begin(), r.end());
        }
        Send(client, CommandReply(2, 0, records));
        return;
    }
    case 3: {
        if (names.empty()) {
            // Maps go out one higher than they are held, so map 0 is sent as 1 and a 0 in a record
            // is left to mean that the name was not found.
            Send(client, CommandReply(3, s.map + 1));
            return;
        }
        Bytes records;
        for (const std::string& name : names) {
            const Session* found = nullptr;
            for (const auto& [other, os] : m_Sessions)
                if (os.objId != 0 && os.character == name)
                    found = &os;
            Bytes r = found ? WhereRecord(name, found->map + 1, found->x, found->y, 0) : WhereRecord(name, 0, 0, 0, 0);
            records.insert(records.end(), r.begin(), r.end());
        }
        Send(client, CommandReply(3, 0, records));
        return;
    }
    case 4: case 5: {
        int target = op && !names.empty() ? player(names.front()) : 0;
        // A missing right, an unknown name and the operator's own name all get the same reply 0.
        if (target == 0 || target == client) {
            Send(client, CommandReply(q.sub, 0));
            return;
        }
        // The target has to be told before its connection is closed. Setting the object id to 0
        // then makes the chat and command lookups pass over the session.
        Send(target, CommandReply(q.sub, 99));
        LeaveMap(target);
        m_Sessions[target].objId = 0;
        m_Server.CloseClient(target);
        Send(client, CommandReply(q.sub, 1));
        return;
    }
    case 7: {
        TeleportTarget t;
        // Naming oneself is allowed here, unlike in the removal above, and brings both replies, 99
        // and 1. The target is only told where to go; its session keeps its map and cell in this
        // step.
        int target = op && DecodeTeleportRecord(q.payload, &t) ? player(t.name) : 0;
        if (target == 0) {
            Send(client, CommandReply(7, 0));
            return;
        }
        Send(target, CommandReply(7, 99, TeleportRecord(t.name, t.map, t.x, t.y)));
        Send(client, CommandReply(7, 1));
        return;
    }
    default:
        return;
    }
}

bool TestGame::SendWantedDeath(const std::string& name)
{
    // std::mutex cannot be locked twice by one thread, so code that already holds it has to call
    // WantedDeath instead.
    std::lock_guard<std::mutex> lock(m_Mutex);
    return WantedDeath(name);
}

void TestGame::SetWantedDeath(const std::string& name, int ms)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Only one such death can wait: a second call replaces the first. The delay is rounded up to
    // ticks, so 250 ms becomes 3, and a negative one counts as 0.
    m_WantedName = name;
    m_nWantedTicks = (std::max(ms, 0) + kTickMs - 1) / kTickMs;
}

bool TestGame::WantedDeath(const std::string& name)
{
    int client = 0;
    Session* victim = nullptr;
    // The victim must be a connected client, as bots have no positive number.
    for (auto& [c, s] : m_Sessions)
        if (c > 0 && s.objId != 0 && s.onMap && s.character == name) {
            client = c;
            victim = &s;
        }
    if (!victim)
        return false;
    // The kind-255 branch needs a killer the client knows: another player or a bot on its map.
    for (const auto& [c, s] : m_Sessions)
        if (c != client && s.objId != 0 && s.onMap && s.map == victim->map) {
            Death d;
            d.victim = victim->objId;
            d.killer = s.objId;
            d.kind = 255;
            // Only the message goes out; the victim's HP and dead flag stay as they are. Sessions
            // are ordered by client number, so a bot on the map is named as killer before any
            // connected player.
            Send(client, DeathMessage(d));
            return true;
        }
    return false;
}

}  // namespace gameproto
