// The game behind the local game server: just enough of a server for a client to
// log in, create and choose a character, enter the map, walk and chat. Everything
// lives in memory. It is a test peer, not a game server: no rules, no battles,
// no items.
#pragma once

#include "tools/protocol/GameProtocol.h"
#include "tools/protocol/KingdomRecorder.h"
#include "tools/protocol/LoopbackServer.h"

#include <map>
#include <mutex>
#include <string>

namespace gameproto {

class TestGame {
public:
    // Test values, not secrets: the account every fresh server knows unless the
    // command line names another.
    static constexpr const char* kDefaultId = "tester";
    static constexpr const char* kDefaultPassword = "test1234";

    explicit TestGame(LoopbackServer& server, unsigned version = kVersion);

    // Adds an account (its character slots empty).
    void AddAccount(const std::string& id, const std::string& password);
    // Hooks the game to the server's requests.
    void Attach();

    // The kingdom messages go to the recorder (not owned), answered by nothing.
    void SetKingdomRecorder(KingdomRecorder* recorder) { m_pKingdom = recorder; }

    void OnRequest(int client, const Bytes& request);
    void OnClient(int client, bool connected);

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
        Character slots[3];
        unsigned grade = 0;
    };
    struct Session {
        std::string account;
        std::string character;
        unsigned objId = 0;
        bool onMap = false;
        unsigned map = 0, x = 0, y = 0;
        unsigned classCode = 0;
    };

    Bytes AccountRecord(const std::string& id, const Account& a) const;
    Character* FindCharacter(const std::string& name, std::string* accountId = nullptr);
    CharInView ViewOf(const Session& s) const;
    void Broadcast(int except, const Bytes& message, bool onMapOnly);
    void LeaveMap(int client);

    LoopbackServer& m_Server;
    unsigned m_nVersion;
    std::mutex m_Mutex;
    std::map<std::string, Account> m_Accounts;
    std::map<int, Session> m_Sessions;  // by client
    unsigned m_nNextObjId = 1;
    KingdomRecorder* m_pKingdom = nullptr;
};

}  // namespace gameproto
