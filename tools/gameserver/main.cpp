// gameserver: a local game server for trying the client and for scripted tests.
//
//   gameserver [--port N] [--account ID:PASSWORD[:RESIDENT-NUMBER]]... [--version N]
//              [--script FILE|-] [--log FILE] [--character ID:SLOT:NAME:CLASS[:held]]...
//              [--npc ID:DEF:X:Y[:SECONDS]]... [--start X,Y] [--grade ID:N]... [--refuse ID:CODE]...
//              [--kingdom FILE] [--seed N] [--monsters N|still|off] [--monster-damage N] [--bot NAME]...
//              [--enter-delay MS] [--operator ID]... [--group NAME,NAME...] [--death255 NAME:MS]
//              [--hotkeys A,B,C,D,E] [--esp N] [--monster-hp N] [--refuse-ability A,B...] [--money N]
//              [--level N] [--market-npcs] [--give ITEM]...
//
// It listens on 127.0.0.1 only (port 0, the default, takes any free port) and
// writes the port it got as the first line of standard output.
//
// Without --script it is a small test game: it answers log-in (the account
// "tester" with password "test1234"; these are test values, not secrets;
// and the dummy resident number "000000-0000000"; --account replaces the password
// or adds an account), sign-up, new character, password change, character reset,
// version (149 unless --version says otherwise), join, session state, the own
// record fields, map entry and steps with the area around them, monsters and
// one battle, items and money on the ground, item moves and use, the shop, bank
// and stats with fixed results, chat by kind and the chat commands (an operator's
// only from accounts of grade 70 or more). The world runs on a 100 ms tick.
// Everything stays in memory; it runs until it is killed. To try the client with it:
//   gameserver --port 7787 &    (or any port, with ZARN_SERVER=127.0.0.1:PORT for zarn)
//
//   --log FILE       one line per message, each way, in the order they pass:
//                    "recv 50/1 1" (command/sub-code, connection), then id=,
//                    cell=X,Y, gait=, slot=, field= and kind= where the message has them.
//                    Never a body; the account messages give their command alone.
//   --character      puts a character into an account's slot 1-3 (UTF-8 name,
//                    class code 0-5); "held" gives it a record on the server.
//                    Without any, "tester" has a held class-0 character in slot 1
//                    and a class-5 character without a record in slot 2.
//   --npc            announces character ID of definition DEF at cell X,Y to each
//                    client that enters the map, and takes it away SECONDS later.
//   --start X,Y      answers every map entry at that cell.
//   --grade ID:N     the account's grade (70 or more: an operator).
//   --refuse ID:CODE refuses the account's log-ins with CODE (3 no right, 4 suspended).
//   --seed N         the seed of the monsters' wandering (1 unless given).
//   --monsters N|still|off
//                    N monsters (4 unless given) near the start cell (250, 250);
//                    "still" ones do not wander (they still fight back); "off" none.
//   --monster-damage N  what a monster's hit takes off (5 unless given).
//   --bot NAME       a player without a connection walking a loop near the start
//                    (UTF-8 name); it chats every 20 s and takes gifts.
//   --enter-delay MS holds every map-entry answer MS milliseconds.
//   --operator ID    the account's grade becomes 70 (an operator).
//   --group NAME,NAME  those characters are grouped when they enter the map.
//   --death255 NAME:MS  MS milliseconds after NAME (UTF-8) entered the map, its client
//                    is told it died as a wanted player (once; another player must
//                    stand on its map).
//   --hotkeys A,B,C,D,E  the abilities on skill keys 4-8 (key 9 takes the first) of
//                    every character; without it each gets its family's first five.
//                    Every character has all its family's abilities learned and full ESP.
//   --esp N          every character's ESP at entry (at most its maximum) instead of full.
//   --money N        every character with a record starts with N Juno.
//   --level N        every character with a record starts at level N (1-501).
//   --monster-hp N   the HP of every monster (30 unless given).
//   --refuse-ability A,B...  uses of these abilities are refused (the answer's value -1).
//   --give ITEM      one of the item in the first free bag slot of every character
//                    with a record (after --money; repeatable).
//   --market-npcs    announces the market's two townspeople of NPC class codes 50
//                    and 52 a few cells from "noel" (243, 282 and 237, 282).
//
// The world: a numbered battle mark 6 cells east of (250, 250); a step next to
// it starts a battle against two monsters. Potions lie at (247, 249) and
// (246, 250), money at (249, 247) and (248, 246).
//
// With --script (a file, or - for standard input) it runs the script's lines
// in order against its clients, then exits (0, or 1 when a step fails):
//   accept             wait for the next client (10 s at most)
//   send HEX...        send bytes to the current client ("01 95 00")
//   split N HEX...     send them N bytes at a time, 20 ms apart
//   expect CMD         wait for a request with that command byte (10 s at most)
//   game               from here on answer requests as the test game does
//   stall MS           wait MS milliseconds
//   close              end the connection after what was sent
//   reset              end the connection with a reset
//   wait-close         wait until the client closes its end (10 s at most)
//   death255 NAME      tell the client playing NAME (UTF-8) that it died as a wanted
//                      player, killed by another player on its map
//   exit               stop here
// Blank lines and lines starting with # are skipped.
//
// The colony mode's kingdom messages are taken on any connection and answered
// by nothing; each is logged on standard error. With --kingdom FILE the last
// kingdom is kept in FILE (replaced whole after every message) in the layout
// the colony program loads with --load.
#include "tools/protocol/GameProtocol.h"
#include "tools/protocol/LoopbackServer.h"
#include "tools/protocol/TestGame.h"
#include "platform/Text.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace gameproto;

namespace {

constexpr int kWaitMs = 10000;

bool ParseHex(std::istringstream& in, Bytes* out)
{
    std::string token;
    while (in >> token) {
        if (token.size() % 2 != 0)
            return false;
        for (size_t i = 0; i < token.size(); i += 2) {
            char* end = nullptr;
            std::string pair = token.substr(i, 2);
            long v = std::strtol(pair.c_str(), &end, 16);
            if (!end || *end)
                return false;
            out->push_back(static_cast<uint8_t>(v));
        }
    }
    return true;
}

int Fail(int line, const std::string& what)
{
    std::fprintf(stderr, "gameserver: line %d: %s\n", line, what.c_str());
    return 1;
}

int RunScript(std::istream& script, LoopbackServer& server, TestGame& game)
{
    std::string text;
    int line = 0;
    int client = 0;
    while (std::getline(script, text)) {
        ++line;
        std::istringstream in(text);
        std::string word;
        if (!(in >> word) || word[0] == '#')
            continue;
        if (word == "accept") {
            int before = server.ClientCount();
            auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
            while (server.ClientCount() <= before && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (server.ClientCount() <= before)
                return Fail(line, "no client connected");
            server.WaitForClient(0, &client);
        } else if (word == "send" || word == "split") {
            size_t chunk = 0;
            if (word == "split" && !(in >> chunk))
                return Fail(line, "split needs a piece size");
            Bytes bytes;
            if (!ParseHex(in, &bytes))
                return Fail(line, "bad hex bytes");
            bool ok = word == "send" ? server.Send(client, bytes) : server.SendSplit(client, bytes, chunk, 20);
            if (!ok)
                return Fail(line, "no client to send to");
        } else if (word == "expect") {
            int command = -1;
            if (!(in >> command))
                return Fail(line, "expect needs a command number");
            if (!server.WaitForRequest(client, command, nullptr, kWaitMs))
                return Fail(line, "request " + std::to_string(command) + " did not come");
        } else if (word == "game") {
            game.Attach();
        } else if (word == "stall") {
            int ms = 0;
            in >> ms;
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        } else if (word == "close") {
            server.CloseClient(client);
        } else if (word == "reset") {
            server.ResetClient(client);
        } else if (word == "wait-close") {
            if (!server.WaitForClientClose(client, kWaitMs))
                return Fail(line, "the client did not close");
        } else if (word == "death255") {
            std::string name;
            if (!(in >> name) || !game.SendWantedDeath(Utf8ToCp949(name)))
                return Fail(line, "no player called that with another player beside it");
        } else if (word == "exit") {
            break;
        } else {
            return Fail(line, "unknown command \"" + word + "\"");
        }
    }
    // Let the last writes leave before the sockets close.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return 0;
}

// Splits "a:b:c" at the colons.
std::vector<std::string> SplitColons(const std::string& s)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t colon = s.find(':', start);
        parts.push_back(s.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos)
            return parts;
        start = colon + 1;
    }
}

// A whole decimal number in [lo, hi].
bool ParseNumber(const std::string& s, long lo, long hi, long* out)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (!end || *end || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

struct CharacterOption {
    std::string account;
    int slot = 0;
    std::string name;
    unsigned classCode = 0;
    bool held = false;
};

bool ParseCharacter(const std::string& s, CharacterOption* out)
{
    std::vector<std::string> p = SplitColons(s);
    long slot = 0, classCode = 0;
    if (p.size() < 4 || p.size() > 5 || p[0].empty() || p[2].empty() || !ParseNumber(p[1], 1, 3, &slot) ||
        !ParseNumber(p[3], 0, 5, &classCode) || (p.size() == 5 && p[4] != "held"))
        return false;
    out->account = p[0];
    out->slot = static_cast<int>(slot);
    // Names travel as CP949, in a 12-byte field.
    out->name = Utf8ToCp949(p[2]);
    if (out->name.size() > 11)
        return false;
    out->classCode = static_cast<unsigned>(classCode);
    out->held = p.size() == 5;
    return true;
}

bool ParseNpc(const std::string& s, TestGame::Npc* out)
{
    std::vector<std::string> p = SplitColons(s);
    long id = 0, def = 0, x = 0, y = 0, seconds = 0;
    if (p.size() < 4 || p.size() > 5 || !ParseNumber(p[0], 1, 65535, &id) || !ParseNumber(p[1], 0, 65535, &def) ||
        !ParseNumber(p[2], 0, 65535, &x) || !ParseNumber(p[3], 0, 65535, &y) ||
        (p.size() == 5 && !ParseNumber(p[4], 1, 86400, &seconds)))
        return false;
    out->id = static_cast<unsigned>(id);
    out->definition = static_cast<unsigned>(def);
    out->x = static_cast<unsigned>(x);
    out->y = static_cast<unsigned>(y);
    out->seconds = static_cast<int>(seconds);
    return true;
}

bool ParseStart(const std::string& s, unsigned* x, unsigned* y)
{
    size_t comma = s.find(',');
    long vx = 0, vy = 0;
    if (comma == std::string::npos || !ParseNumber(s.substr(0, comma), 0, 65535, &vx) ||
        !ParseNumber(s.substr(comma + 1), 0, 65535, &vy))
        return false;
    *x = static_cast<unsigned>(vx);
    *y = static_cast<unsigned>(vy);
    return true;
}

// "a,b,c" of numbers in [lo, hi].
bool ParseNumberList(const std::string& s, long lo, long hi, std::vector<unsigned>* out)
{
    out->clear();
    for (size_t at = 0; at <= s.size();) {
        size_t comma = s.find(',', at);
        long v = 0;
        if (!ParseNumber(s.substr(at, comma == std::string::npos ? std::string::npos : comma - at), lo, hi, &v))
            return false;
        out->push_back(static_cast<unsigned>(v));
        at = comma == std::string::npos ? s.size() + 1 : comma + 1;
    }
    return !out->empty();
}

constexpr const char* kUsage =
    "usage: gameserver [--port N] [--account ID:PASSWORD[:RESIDENT-NUMBER]]... [--version N] [--script FILE|-]\n"
    "                  [--log FILE] [--character ID:SLOT:NAME:CLASS[:held]]... [--npc ID:DEF:X:Y[:SECONDS]]...\n"
    "                  [--start X,Y] [--grade ID:N]... [--refuse ID:CODE]... [--kingdom FILE] [--seed N]\n"
    "                  [--monsters N|still|off] [--monster-damage N] [--bot NAME]... [--enter-delay MS]\n"
    "                  [--operator ID]... [--group NAME,NAME...] [--death255 NAME:MS]\n"
    "                  [--hotkeys A,B,C,D,E] [--esp N] [--monster-hp N] [--refuse-ability A,B...] [--money N]\n"
    "                  [--level N] [--market-npcs] [--give ITEM]...\n";

}  // namespace

int main(int argc, char** argv)
{
    int port = 0;
    unsigned version = kVersion;
    std::string scriptPath;
    std::string kingdomPath;
    std::string accountId = TestGame::kDefaultId;
    std::string accountPassword = TestGame::kDefaultPassword;
    struct AccountOption {
        std::string id, password, resident;
    };
    std::vector<AccountOption> accounts;
    // --grade and --refuse: account and number.
    std::vector<std::pair<std::string, unsigned>> grades, refusals;
    std::vector<CharacterOption> characters;
    std::vector<TestGame::Npc> npcs;
    std::string logPath;
    bool start = false;
    unsigned startX = 0, startY = 0;
    long seed = 1, monsters = 4, monsterDamage = 5, enterDelay = 0;
    bool still = false;
    bool marketNpcs = false;
    std::vector<unsigned> given;
    std::vector<std::string> bots, operators, group;
    std::string wantedName;
    long wantedMs = 0;
    std::vector<unsigned> hotkeys, refusedAbilities;
    long monsterHp = TestGame::kMonsterHp;
    long kitEsp = -1;
    long money = -1, level = 0;  // -1: the records keep their money
    // The options of one number within bounds, and what their error asks for.
    struct NumberOption {
        const char* name;
        long lo, hi;
        long* out;
        const char* wants;
    };
    const NumberOption kNumberOptions[] = {
        {"--seed", 0, 0x7FFFFFFF, &seed, "a number"},
        {"--monster-damage", 0, 60000, &monsterDamage, "a number"},
        {"--enter-delay", 0, 60000, &enterDelay, "a number"},
        {"--esp", 0, 32767, &kitEsp, "a number (0-32767)"},
        {"--money", 0, 0x7FFFFFFF, &money, "a number"},
        {"--level", 1, 501, &level, "a number (1-501)"},
        {"--monster-hp", 1, 32767, &monsterHp, "a number (1-32767)"},
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const NumberOption* number = nullptr;
        for (const NumberOption& o : kNumberOptions)
            if (a == o.name)
                number = &o;
        if (number) {
            const char* v = next();
            if (!v || !ParseNumber(v, number->lo, number->hi, number->out)) {
                std::fprintf(stderr, "gameserver: %s wants %s\n", number->name, number->wants);
                return 2;
            }
        } else if (a == "--port") {
            const char* v = next();
            port = v ? std::atoi(v) : -1;
        } else if (a == "--version") {
            const char* v = next();
            version = v ? static_cast<unsigned>(std::atoi(v)) : kVersion;
        } else if (a == "--script") {
            const char* v = next();
            scriptPath = v ? v : "";
        } else if (a == "--kingdom") {
            const char* v = next();
            kingdomPath = v ? v : "";
        } else if (a == "--account") {
            const char* v = next();
            std::string s = v ? v : "";
            size_t colon = s.find(':');
            if (colon == std::string::npos || colon == 0) {
                std::fprintf(stderr, "gameserver: --account wants ID:PASSWORD[:RESIDENT-NUMBER]\n");
                return 2;
            }
            std::string rest = s.substr(colon + 1);
            size_t second = rest.find(':');
            accounts.push_back({s.substr(0, colon), rest.substr(0, second),
                                second == std::string::npos ? "" : rest.substr(second + 1)});
        } else if (a == "--grade" || a == "--refuse") {
            const char* v = next();
            std::string s = v ? v : "";
            size_t colon = s.rfind(':');
            char* end = nullptr;
            unsigned long n = colon == std::string::npos ? 0 : std::strtoul(s.c_str() + colon + 1, &end, 10);
            if (colon == std::string::npos || colon == 0 || !end || *end || end == s.c_str() + colon + 1 ||
                n > 0x7FFF || (a == "--refuse" && (n == 0 || n > 255))) {
                std::fprintf(stderr, "gameserver: %s wants ID:%s\n", a.c_str(), a == "--grade" ? "N" : "CODE");
                return 2;
            }
            (a == "--grade" ? grades : refusals).emplace_back(s.substr(0, colon), static_cast<unsigned>(n));
        } else if (a == "--log") {
            const char* v = next();
            if (!v || !*v) {
                std::fprintf(stderr, "gameserver: --log wants a file\n");
                return 2;
            }
            logPath = v;
        } else if (a == "--character") {
            const char* v = next();
            CharacterOption c;
            if (!v || !ParseCharacter(v, &c)) {
                std::fprintf(stderr, "gameserver: --character wants ID:SLOT:NAME:CLASS[:held] (slot 1-3, class 0-5)\n");
                return 2;
            }
            characters.push_back(c);
        } else if (a == "--give") {
            const char* v = next();
            long id = 0;
            if (!v || !ParseNumber(v, 1, 0xFFFF, &id)) {
                std::fprintf(stderr, "gameserver: --give wants an item id\n");
                return 2;
            }
            given.push_back(static_cast<unsigned>(id));
        } else if (a == "--market-npcs") {
            marketNpcs = true;
        } else if (a == "--npc") {
            const char* v = next();
            TestGame::Npc npc;
            if (!v || !ParseNpc(v, &npc)) {
                std::fprintf(stderr, "gameserver: --npc wants ID:DEF:X:Y[:SECONDS]\n");
                return 2;
            }
            npcs.push_back(npc);
        } else if (a == "--start") {
            const char* v = next();
            if (!v || !ParseStart(v, &startX, &startY)) {
                std::fprintf(stderr, "gameserver: --start wants X,Y\n");
                return 2;
            }
            start = true;
        } else if (a == "--hotkeys" || a == "--refuse-ability") {
            const char* v = next();
            std::vector<unsigned>* out = a == "--hotkeys" ? &hotkeys : &refusedAbilities;
            if (!v || !ParseNumberList(v, 0, 255, out) || (a == "--hotkeys" && out->size() != 5)) {
                std::fprintf(stderr, "gameserver: %s wants %s\n", a.c_str(),
                             a == "--hotkeys" ? "five ability numbers A,B,C,D,E" : "ability numbers A,B...");
                return 2;
            }
        } else if (a == "--monsters") {
            const char* v = next();
            std::string m = v ? v : "";
            if (m == "off") {
                monsters = 0;
            } else if (m == "still") {
                still = true;
            } else if (!ParseNumber(m, 0, 64, &monsters)) {
                std::fprintf(stderr, "gameserver: --monsters wants N (0-64), still or off\n");
                return 2;
            }
        } else if (a == "--bot" || a == "--operator") {
            const char* v = next();
            std::string name = v ? (a == "--bot" ? Utf8ToCp949(v) : std::string(v)) : "";
            if (name.empty() || name.size() > 11) {
                std::fprintf(stderr, "gameserver: %s wants a name of at most 11 bytes\n", a.c_str());
                return 2;
            }
            (a == "--bot" ? bots : operators).push_back(name);
        } else if (a == "--death255") {
            const char* v = next();
            std::string arg = v ? v : "";
            size_t colon = arg.rfind(':');
            if (colon == std::string::npos || colon == 0 || !ParseNumber(arg.substr(colon + 1), 0, 600000, &wantedMs)) {
                std::fprintf(stderr, "gameserver: --death255 wants NAME:MS\n");
                return 2;
            }
            wantedName = Utf8ToCp949(arg.substr(0, colon));
        } else if (a == "--group") {
            const char* v = next();
            std::string list = v ? v : "";
            for (size_t at = 0; at <= list.size();) {
                size_t comma = list.find(',', at);
                std::string name = Utf8ToCp949(list.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
                if (!name.empty())
                    group.push_back(name);
                at = comma == std::string::npos ? list.size() + 1 : comma + 1;
            }
            if (group.size() < 2) {
                std::fprintf(stderr, "gameserver: --group wants NAME,NAME...\n");
                return 2;
            }
        } else {
            std::fprintf(stderr, "%s", kUsage);
            return 2;
        }
    }
    if (port < 0 || port > 65535) {
        std::fprintf(stderr, "gameserver: bad port\n");
        return 2;
    }
    // Made before the server so that it outlives the server's threads.
    KingdomRecorder kingdom(kingdomPath);
    LoopbackServer server;
    TestGame game(server, version);
    game.AddAccount(accountId, accountPassword);
    for (const AccountOption& o : accounts)
        game.AddAccount(o.id, o.password, o.resident);
    for (const std::string& id : operators)
        grades.emplace_back(id, 70);
    for (const auto& [id, n] : grades)
        if (!game.SetGrade(id, n)) {
            std::fprintf(stderr, "gameserver: --grade for an account the server does not have: %s\n", id.c_str());
            return 2;
        }
    for (const auto& [id, n] : refusals)
        if (!game.SetRefusal(id, n)) {
            std::fprintf(stderr, "gameserver: --refuse for an account the server does not have: %s\n", id.c_str());
            return 2;
        }
    // Before the characters, whose records it fills.
    game.SetAbilityKit(hotkeys, static_cast<int>(kitEsp));
    game.SetMonsterHp(static_cast<int>(monsterHp));
    game.SetRefusedAbilities(std::set<unsigned>(refusedAbilities.begin(), refusedAbilities.end()));
    if (characters.empty())
        game.AddDefaultCharacters();
    for (const CharacterOption& c : characters)
        if (!game.AddCharacter(c.account, c.slot, c.name, c.classCode, c.held)) {
            std::fprintf(stderr, "gameserver: --character for an account the server does not have: %s\n",
                         c.account.c_str());
            return 2;
        }
    if (money >= 0)
        game.SetMoney(static_cast<int32_t>(money));
    if (level > 0)
        game.SetLevel(static_cast<int>(level));
    for (unsigned id : given)
        if (!game.GiveItem(id)) {
            std::fprintf(stderr, "gameserver: --give for an item the sample does not have: %u\n", id);
            return 2;
        }
    for (const TestGame::Npc& npc : npcs)
        game.AddNpc(npc);
    if (marketNpcs)
        game.AddMarketNpcs();
    if (start)
        game.SetStart(startX, startY);
    game.SetSeed(static_cast<unsigned>(seed));
    game.SetMonsters(static_cast<int>(monsters), still);
    game.SetMonsterDamage(static_cast<int>(monsterDamage));
    game.SetEnterDelay(static_cast<int>(enterDelay));
    if (!group.empty())
        game.SetGroup(group);
    for (const std::string& name : bots)
        game.AddBot(name);
    if (!wantedName.empty())
        game.SetWantedDeath(wantedName, static_cast<int>(wantedMs));
    game.SetKingdomRecorder(&kingdom);
    std::FILE* log = nullptr;
    if (!logPath.empty()) {
        log = std::fopen(logPath.c_str(), "w");
        if (!log) {
            std::fprintf(stderr, "gameserver: cannot write %s\n", logPath.c_str());
            return 1;
        }
        game.SetLog([log](const std::string& line) {
            std::fprintf(log, "%s\n", line.c_str());
            std::fflush(log);
        });
    }
    // The game is set up before anyone can connect.
    if (!server.Start(static_cast<uint16_t>(port))) {
        std::fprintf(stderr, "gameserver: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("%u\n", server.Port());
    std::fflush(stdout);
    if (scriptPath.empty()) {
        game.Attach();
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(60));
    }
    if (scriptPath == "-")
        return RunScript(std::cin, server, game);
    std::ifstream file(scriptPath);
    if (!file) {
        std::fprintf(stderr, "gameserver: cannot read %s\n", scriptPath.c_str());
        return 1;
    }
    return RunScript(file, server, game);
}
