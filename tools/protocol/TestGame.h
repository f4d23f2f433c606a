// The game behind the local game server: just enough of a server for a client to
// log in, create and choose a character, enter the map, walk and chat, and for
// a scripted character (an NPC or monster) to come and go. Everything lives in
// memory. It is a test peer, not a game server: no rules, no battles, no items.
#pragma once

#include "tools/protocol/GameProtocol.h"
#include "tools/protocol/KingdomRecorder.h"
#include "tools/protocol/LoopbackServer.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace gameproto {

class TestGame {
public:
    // Test values, not secrets: the account every fresh server knows unless the
    // command line names another.
    static constexpr const char* kDefaultId = "tester";
    static constexpr const char* kDefaultPassword = "test1234";
    // A dummy in the resident-number form, not a person's.
    static constexpr const char* kDefaultResident = "000000-0000000";

    explicit TestGame(LoopbackServer& server, unsigned version = kVersion);
    ~TestGame();
    TestGame(const TestGame&) = delete;
    TestGame& operator=(const TestGame&) = delete;

    // Adds an account (its character slots empty) or replaces its password (and,
    // when given, its resident number).
    void AddAccount(const std::string& id, const std::string& password, const std::string& resident = "");
    // The account's grade (70 or more: an operator). False for an unknown account.
    bool SetGrade(const std::string& id, unsigned grade);
    // Log-ins of the account are refused with the code (3 no right, 4 suspended).
    bool SetRefusal(const std::string& id, unsigned code);
    // Puts a character into slot 1-3 of an account. `name` is CP949. A held
    // character has a record as a new character's definition makes it, with HP and
    // ESP full; one that is not held gets its record when the client enters with it
    // (session state 3). False for an unknown account, a bad slot or class.
    bool AddCharacter(const std::string& account, int slot, const std::string& name, unsigned classCode, bool held);
    // The two characters of the default account: slot 1 held, slot 2 without a record.
    void AddDefaultCharacters();

    // A character the server announces (command 4) to each client that enters
    // the map, and takes away (command 6) `seconds` later; 0 keeps it.
    struct Npc {
        unsigned id = 0, definition = 0, x = 0, y = 0;
        int seconds = 0;
    };
    void AddNpc(const Npc& npc);
    // Every map entry is answered at this cell instead of the requested one.
    void SetStart(unsigned x, unsigned y);
    // Told one line per message, each way, in the order they pass (see FormatLogLine).
    void SetLog(std::function<void(const std::string&)> log);

    // Hooks the game to the server's requests.
    void Attach();

    // The kingdom messages go to the recorder (not owned), answered by nothing.
    void SetKingdomRecorder(KingdomRecorder* recorder) { m_pKingdom = recorder; }

    void OnRequest(int client, const Bytes& request);
    void OnClient(int client, bool connected);

    // "recv <command>[/<sub-code>] <client> [id=] [cell=X,Y] [slot=] [field=]" for what
    // a client sent, "send ..." for what the server sent. Never a body; the
    // account messages (120, 121, 52/61, 52/62) give their command alone.
    static std::string FormatLogLine(bool sent, int client, const Bytes& message);

    // Record of a new character as its definition makes it, HP and ESP full.
    static Bytes NewCharacterRecord(const std::string& name, unsigned classCode);

private:
    struct Character {
        std::string name;
        unsigned classCode = 0;
        unsigned level = 0;
        Bytes record;  // 696 bytes
        Bytes block;   // 204 bytes
    };
    struct Account {
        std::string password;
        std::string resident;
        std::string holder;
        Character slots[3];
        unsigned grade = 0;
        unsigned refusal = 0;
    };
    struct Session {
        std::string account;
        std::string character;
        unsigned objId = 0;
        bool onMap = false;
        unsigned map = 0, x = 0, y = 0;
        unsigned classCode = 0;
    };
    struct Departure {
        std::chrono::steady_clock::time_point at;
        int client = 0;
        unsigned id = 0;
    };

    Bytes AccountRecord(const std::string& id, const Account& a) const;
    Character* FindCharacter(const std::string& name, std::string* accountId = nullptr);
    bool NameInUse(const std::string& name) const;
    // Field 60.
    void PlaceSlots(Account& a, const Bytes& data);
    CharInView ViewOf(const Session& s) const;
    void Send(int client, const Bytes& message);
    void Broadcast(int except, const Bytes& message, bool onMapOnly);
    void LeaveMap(int client);
    void EnterMap(int client, Session& s, unsigned x, unsigned y);
    const std::string* AnnouncedName(unsigned id) const;
    void RunDepartures();

    LoopbackServer& m_Server;
    unsigned m_nVersion;
    std::mutex m_Mutex;
    std::map<std::string, Account> m_Accounts;
    std::map<int, Session> m_Sessions;  // by client
    unsigned m_nNextObjId = 1;
    std::vector<Npc> m_Npcs;
    std::map<unsigned, std::string> m_NpcNames;
    bool m_bStart = false;
    unsigned m_nStartX = 0, m_nStartY = 0;
    std::function<void(const std::string&)> m_Log;
    std::vector<Departure> m_Departures;
    std::condition_variable m_DepartureChanged;
    bool m_bStop = false;
    std::thread m_DepartureThread;
    KingdomRecorder* m_pKingdom = nullptr;
};

}  // namespace gameproto
