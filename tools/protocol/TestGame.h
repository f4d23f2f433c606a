// The game behind the local game server: enough of a server for a client to log
// in, create and choose a character, enter the map, walk, fight monsters and one
// battle, pick up, drop and hand over items and money, move and use items, chat
// by kind and use the chat commands. Everything lives in memory and follows fixed
// rules on a 100 ms tick; it is a test peer, not a game server.
#pragma once

#include "tools/protocol/AbilityMessages.h"
#include "tools/protocol/GameProtocol.h"
#include "tools/protocol/KingdomRecorder.h"
#include "tools/protocol/LoopbackServer.h"
#include "tools/protocol/WorldMessages.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <set>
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

    // One tick of the game's clock.
    static constexpr int kTickMs = 100;
    // The numbered battle mark lies at this offset from the town's start cell
    // (250, 250), which the items, money, monsters and bots lie around too.
    static constexpr unsigned kMarkNumber = 1;
    static constexpr int kMarkDx = 6, kMarkDy = 0;
    static constexpr unsigned kPotionId = 1, kMoneyId = 100;
    static constexpr int kMonsterHp = 30, kPlayerDamage = 10, kMonsterExperience = 10;

    // `ticking` false leaves the clock to Advance (for tests).
    explicit TestGame(LoopbackServer& server, unsigned version = kVersion, bool ticking = true);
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
    // character has a new character's record (NewCharacterRecord); one that is
    // not held gets its record when the client enters with it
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
    // The market's two townspeople of NPC class codes 50 and 52 (the sample's
    // character definitions of those types), a few cells from "noel".
    static constexpr Npc kMarketNpcs[2] = {{3950, 50, 243, 282, 0}, {3952, 52, 237, 282, 0}};
    void AddMarketNpcs();
    // Every map entry is answered at this cell instead of the requested one.
    void SetStart(unsigned x, unsigned y);
    // Told one line per message, each way, in the order they pass (see FormatLogLine).
    void SetLog(std::function<void(const std::string&)> log);

    // The random numbers of wandering and battle cells.
    void SetSeed(unsigned seed);
    // How many monsters wait near the start (0: none); still ones do not wander.
    void SetMonsters(int count, bool still);
    void SetMonsterDamage(int damage);
    // A socketless player of that (CP949) name walking a loop near the start.
    void AddBot(const std::string& name);
    // Map-entry answers wait that long.
    void SetEnterDelay(int ms);
    // These characters are grouped when they enter the map.
    void SetGroup(const std::vector<std::string>& names);
    // Sends the character's client a death of kind 255 (a wanted player killed)
    // by another player on its map. False when either is missing.
    bool SendWantedDeath(const std::string& name);
    // The same, once, `ms` after the character entered the map.
    void SetWantedDeath(const std::string& name, int ms);
    // What the server holds of a character: its record (empty when none).
    Bytes RecordOf(const std::string& name);
    // Overwrites bytes of a character's record from `at` (tests set up a case with
    // it); false for an unknown name or bytes past the record.
    bool PatchRecord(const std::string& name, size_t at, const Bytes& bytes);
    // An accepted death-match challenge (20/2) as recorded: the challenger, the
    // player who accepted and the stake.
    struct Accept {
        unsigned challenger = 0, accepter = 0;
        int32_t stake = 0;
    };
    std::vector<Accept> Accepts();
    // What the server holds of a character's block (empty when none).
    Bytes BlockOf(const std::string& name);
    // Runs the clock `ticks` ticks on (the tick thread does it every 100 ms).
    void Advance(int ticks);
    // Messages go to the sink instead of the server (for tests).
    void SetSink(std::function<void(int client, const Bytes&)> sink);

    // Abilities (TestGameAbility.cpp). From now on every character's record gets its
    // family's abilities learned, skill keys 4-8 filled (with `hotkeys`, five ability
    // numbers, or else the family's first five; key 9 takes key 4's) and full ESP, or
    // `esp` when it is 0 or more (at most the maximum: a run that shows a skill it cannot pay).
    void SetAbilityKit(const std::vector<unsigned>& hotkeys, int esp = -1);
    static void GiveAbilityKit(Bytes& record, unsigned classCode, const std::vector<unsigned>& hotkeys,
                               int esp = -1);
    // The HP of every monster (kMonsterHp unless set).
    void SetMonsterHp(int hp);
    // Uses of these abilities are refused (value -1) where the answer has a refusal.
    void SetRefusedAbilities(const std::set<unsigned>& abilities);
    // The money of every character that has a record now (0 to 2^31 - 1).
    void SetMoney(int32_t money);
    // Every character with a record starts at this level.
    void SetLevel(int level);
    // One of the item (1 to the last item id) in the first empty bag slot of every
    // character that has a record now; false for an id outside the items.
    bool GiveItem(unsigned id);

    // Hooks the game to the server's requests.
    void Attach();

    // The kingdom messages go to the recorder (not owned), answered by nothing.
    void SetKingdomRecorder(KingdomRecorder* recorder) { m_pKingdom = recorder; }

    void OnRequest(int client, const Bytes& request);
    void OnClient(int client, bool connected);

    // "recv <command>[/<sub-code>] <client> [id=] [cell=X,Y] [gait=] [slot=] [field=] [kind=]" for
    // what a client sent, "send ..." for what the server sent (a battle command's
    // kind stands as its sub-code). Never a body; the account messages (120, 121,
    // 52/61, 52/62) give their command alone.
    static std::string FormatLogLine(bool sent, int client, const Bytes& message);

    // Record of a new character: level 5 with some experience, HP and ESP below
    // their maxima, potions on quick slots 0 and 1, class skills on hot keys 4-6 and 9.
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
        bool dead = false;
        unsigned battle = 0;       // the battle number while in one
        bool grouped = false;      // told its group
        unsigned group = 0;        // 0 alone, else the group's number
        std::set<unsigned> marksSeen;  // marks in range at the last look
        long enteredAt = 0;        // tick of the last map entry
        bool burrowed = false;     // under ground since its ability 5
    };
    struct Departure {
        long at = 0;  // tick
        int client = 0;
        unsigned id = 0;
    };
    enum class MonsterState { Alive, Dead, Gone };
    struct Monster {
        unsigned id = 0, definition = 0;
        unsigned homeX = 0, homeY = 0, x = 0, y = 0;
        int hp = kMonsterHp;
        MonsterState state = MonsterState::Alive;
        unsigned target = 0;  // the object id it fights
        long nextMove = 0, nextAttack = 0, goneAt = 0, respawnAt = 0;
        unsigned battle = 0;  // 0 on the map, else the battle it belongs to
        int battleClient = 0;
    };
    struct Battle {
        unsigned number = 0;
        int client = 0;
        unsigned x = 0, y = 0;
        bool decided = false;
    };
    struct Bot {
        std::string name;
        int client = 0;
        size_t step = 0;
        long nextStep = 0, nextChat = 0;
    };
    struct PendingEntry {
        long at = 0;
        int client = 0;
        unsigned x = 0, y = 0;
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
    void RunTicks();
    void Tick();

    // The world (TestGameWorld.cpp).
    bool OnWorldRequest(int client, Session& s, const Bytes& m);
    void PlaceWorld();
    void SpawnMonsters();
    unsigned NextMonsterId();
    Session* SessionOf(unsigned objId, int* client = nullptr);
    Bytes* RecordOfSession(const Session& s);
    Bytes* BlockOfSession(const Session& s);
    bool InRange(const Session& s, unsigned x, unsigned y) const;
    void SendInRange(unsigned map, unsigned x, unsigned y, const Bytes& message);
    void RefreshArea(int client, Session& s);
    void LookAtMarks(int client, Session& s);
    Monster* FindMonster(unsigned id);
    bool CellTaken(unsigned x, unsigned y, unsigned exceptId) const;
    void OnStep(int client, Session& s, unsigned x, unsigned y, unsigned gait);
    void OnAttack(int client, Session& s, const AttackReport& a);
    void OnOwnDeath(int client, Session& s, const OwnDeath& d);
    void StartBattle(int client, Session& s);
    void EndBattle(int client, Session& s);
    void MonsterTick(Monster& mo);
    void BotTick(Bot& bot);
    void OnItemMove(int client, Session& s, const ItemMoveRequest& q);
    void OnUseItem(int client, Session& s, const UseItemRequest& q);
    void OnShopAndBank(int client, Session& s, const Bytes& m);
    // The ranking, the quality trainer and the blacksmith (NpcServices.cpp).
    void OnRanking(int client, const Bytes& m);
    void OnQualityUp(int client, Session& s, const Bytes& m);
    void OnSmith(int client, Session& s, const Bytes& m);
    void OnItemsAndMoney(int client, Session& s, const Bytes& m);
    // Command 18, re-checked against the sample's skill table (TestGameSkills.cpp).
    void OnLearnSkill(int client, Session& s, const Bytes& m);
    void TellGroup(int client, Session& s);

    // Abilities (TestGameAbility.cpp).
    struct PendingStrike {
        long at = 0;  // tick
        int client = 0;
        unsigned ability = 0, caster = 0, target = 0;
    };
    struct Retaliation {
        unsigned monster = 0, striker = 0;
        int client = 0;
        long deadline = 0;  // tick
    };
    void OnAbilityRequest(int client, Session& s, const Bytes& m);
    void OnAbilityEnd(int client, Session& s, const Bytes& m);
    void AbilityTick();
    void FitAbilityKit(Bytes& record, unsigned classCode) const;
    void StrikeWithAbility(const PendingStrike& p);
    void Retaliate(const Retaliation& r);
    int NextSkillValue(Session& s, unsigned ability);
    void TellAround(const Session& s, int except, const Bytes& message);
    void LogAbility(const std::string& line);
    // Groups, challenges and the block's option fields (TestGameGroup.cpp).
    bool OnGroupRequest(int client, Session& s, const Bytes& m);
    std::vector<int> GroupClients(unsigned group) const;
    unsigned GroupLeader(unsigned group) const;
    GroupEntry GroupEntryOf(const Session& s);
    void SendToGroup(unsigned group, const Bytes& message);
    void DissolveGroup(unsigned group);
    void OnGroupJoin(int client, Session& s, Session& inviter);
    // Command 52's fields 46 and 47: false for any other field.
    bool KeepOptionField(const Session& s, unsigned code, const Bytes& data);

    // Chat and chat commands (TestGameChat.cpp).
    void OnChat(int client, Session& s, const Bytes& m);
    void OnCommand(int client, Session& s, const Bytes& m);
    bool IsOperator(const Session& s) const;
    bool WantedDeath(const std::string& name);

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
    std::condition_variable m_StopChanged;
    bool m_bStop = false;
    std::thread m_TickThread;
    KingdomRecorder* m_pKingdom = nullptr;
    std::function<void(int, const Bytes&)> m_Sink;

    long m_nTick = 0;
    std::mt19937 m_Rand{1};
    int m_nMonsterCount = 4;
    bool m_bMonstersStill = false;
    int m_nMonsterDamage = 5;
    int m_nEnterDelayTicks = 0;
    bool m_bWorldPlaced = false;
    unsigned m_nNextMonsterId = 4000;
    unsigned m_nNextBattle = 1;
    int m_nNextBotClient = -1;
    std::vector<Monster> m_Monsters;
    std::vector<Battle> m_Battles;
    std::vector<Bot> m_Bots;
    std::map<std::string, Character> m_BotCharacters;
    std::map<unsigned, ItemOnCell> m_Ground;  // by y * 512 + x
    std::vector<MarkInView> m_Marks;
    std::vector<PendingEntry> m_PendingEntries;
    std::vector<std::string> m_Group;
    std::map<unsigned, unsigned> m_Invites;       // invited player -> inviter, by object id
    std::map<unsigned, unsigned> m_GroupLeaders;  // by group number
    unsigned m_nNextGroup = 100;
    std::vector<Accept> m_Accepts;
    std::string m_WantedName;
    long m_nWantedTicks = 0;

    bool m_bAbilityKit = false;
    std::vector<unsigned> m_Hotkeys;
    int m_nKitEsp = -1;
    int m_nMonsterHp = kMonsterHp;
    std::set<unsigned> m_RefusedAbilities;
    std::vector<PendingStrike> m_Strikes;
    std::vector<Retaliation> m_Retaliations;
    unsigned m_nStrikeCount = 0;
};

}  // namespace gameproto
