// The world's messages as the test peers see them: encoders of what the server
// sends while a character plays (movement, battles, ground items and money, item
// moves and use, shop, bank, stats, skills, profile, groups, death match, chat
// commands) and decoders of the client's requests of the same kind. A decoder
// takes one framed request and refuses any other size.
#pragma once

#include "tools/protocol/GameProtocol.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace gameproto {

// ---- Server to client ---------------------------------------------------------------------------
// 11: read and ignored by the client.
Bytes Ignored11();
// 22: a character's step in a battle.
Bytes BattleStep(unsigned id, unsigned x, unsigned y, unsigned gait);

// One of the 12 entries of a battle announcement.
struct Participant {
    unsigned id = 0, definition = 0, rankByte = 0, colour = 0, side = 0;
};
// 21: at most 255 entries go on the wire (the client keeps 12).
Bytes BattleStart(unsigned number, unsigned x, unsigned y, const std::vector<Participant>& participants);
struct MarkInView {
    unsigned number = 0, x = 0, y = 0;
};
Bytes BattleMarks(const std::vector<MarkInView>& marks);                 // 23
Bytes BattleMarkGone(unsigned number);                                  // 24
Bytes BattleMark(const MarkInView& mark);                               // 20/3
Bytes BattlePosition(unsigned id, unsigned number, unsigned x, unsigned y);  // 20/4
Bytes BattleLeft(unsigned id);                                          // 25
Bytes CharDies(unsigned victim, unsigned killer);                       // 26/1
Bytes BattleResult(unsigned result, int count, int rating, int32_t money);  // 26/2

// 30: the kind, two unread bytes, m, then the m bytes of the rest.
Bytes BattleCommand(unsigned kind, const Bytes& rest);
// 30 kind 1: a plain attack (sub-code 1) and its hit result (sub-code 2).
Bytes AttackCommand(unsigned attacker, unsigned target);
struct HitResult {
    unsigned victim = 0, attacker = 0, hp = 0;
    int damage = 0;  // 0: missed
    int32_t experience = 0, battleExperience = 0;
    bool fatal = false;
};
Bytes HitResultCommand(const HitResult& hit);

// 31: a death; loss fields hold their "none" values unless set.
struct Death {
    unsigned victim = 0, killer = 0;
    unsigned equipmentLost = 255, inventoryLost = 255, secondInventoryLost = 255;
    int experience = -1;
    unsigned kind = 0;
    int moneyLost = -1;
    unsigned points = 0, block82 = 0, quality = 255;
};
Bytes DeathMessage(const Death& d);

Bytes PickUpAnswer(unsigned picker, unsigned item, unsigned count, unsigned slot, unsigned x, unsigned y);  // 41/2
Bytes PickUpNotice(unsigned picker, unsigned item, unsigned count, unsigned x, unsigned y);                // 41/3
Bytes DropAnswer(bool accepted);                                          // 42/1, 42/2
Bytes GroundItem(unsigned item, unsigned count, unsigned x, unsigned y);  // 42/3
struct ItemOnCell {
    unsigned x = 0, y = 0, item = 0, count = 0;
};
// 43: the sub-code byte is the count, so at most 255 records a message.
Bytes GroundItems(const std::vector<ItemOnCell>& items);
Bytes GiveAnswer(bool accepted);                                                        // 44/1, 44/2
Bytes ItemReceived(unsigned giver, unsigned item, unsigned count, unsigned slot);       // 44/3
Bytes MoneyHandedOver(unsigned giver, unsigned receiver, int32_t money);                // 17/1
Bytes MoneyDropped(unsigned dropper, unsigned item, unsigned amount, unsigned x, unsigned y);  // 17/2
Bytes MoneyPickedUp(unsigned picker, unsigned amount, unsigned x, unsigned y);          // 17/3
Bytes MoneyRefused(unsigned code);                                                       // 17/11, 17/12

Bytes ItemMoveAnswer(unsigned code);  // 45
// 49: place 1 inventory, 2 quick slot; HP and ESP -1 when unchanged.
Bytes ItemUsed(unsigned place, int remaining, unsigned slot, int hp, int esp);
Bytes Wear(int breast, int waist, int leg, int foot);  // 48/1
Bytes RingWear(int rightHand);                         // 48/2
Bytes UpgradeResult(unsigned item, unsigned count, unsigned slot, unsigned result);  // 40/1
Bytes RepairResult(unsigned place, unsigned item, unsigned durability, unsigned slot, int32_t money,
                   unsigned result);  // 40/2

Bytes Stats(unsigned sub, unsigned id, int hp, int esp);                                  // 13
Bytes QualityRaised(unsigned column, unsigned quality, int value, unsigned level);        // 14
Bytes BankAnswer(int32_t purse, int32_t bank);                                            // 15
// 16: at most 255 bytes of text.
Bytes Profile(unsigned id, unsigned rank, int number, const std::string& name, const std::string& text);
Bytes SkillLearned(unsigned skill, unsigned itemSlot, unsigned skillSlot);                // 18
Bytes Bought(unsigned k, unsigned item, unsigned count, const std::array<uint8_t, 9>& slots, int32_t money);  // 46
Bytes Sold(unsigned result, unsigned slot, int32_t money);                                // 47

Bytes GroupInvitation(unsigned inviter, const std::string& name);  // 60
struct GroupEntry {
    unsigned id = 0;
    int hp = 0, esp = 0;
    std::string name;
    unsigned classCode = 0, level = 0;  // entry bytes 2-3 and 8-9
};
// 61: sub-code 1 the receiver joined, 2 another player joined.
Bytes GroupJoined(unsigned sub, unsigned leader, const std::vector<GroupEntry>& entries);
Bytes GroupChange(unsigned sub, unsigned id);  // 62: 1 disbanded (no id), 2 left, 3 expelled, 4 new leader
Bytes GroupWatch(unsigned id);                 // 63
struct StatusRecord {
    unsigned id = 0;
    std::array<unsigned, 6> values{};
};
Bytes GroupStatus(const std::vector<StatusRecord>& records);  // 81: five records, the rest empty
struct NameRecord {
    unsigned id = 0;
    std::string name;
};
Bytes GroupNames(const std::vector<NameRecord>& records);  // 82

Bytes WantedCount(unsigned id);                                                                       // 19
Bytes DeathmatchChallenge(unsigned challenger, unsigned challenged, int32_t stake, const std::string& text);  // 20/1
Bytes ChallengeNotice(unsigned id, const std::string& name);                                          // 83

// 8: a chat command's reply: sub-code, value, the payload (at most 675 bytes kept).
Bytes CommandReply(unsigned sub, unsigned value, const Bytes& payload = {});
// The 21-byte records of who, where and teleport replies.
Bytes WhoRecord(const std::string& name, bool inWorld);
Bytes WhereRecord(const std::string& name, unsigned map, unsigned x, unsigned y, int32_t room);
Bytes TeleportRecord(const std::string& name, unsigned map, unsigned x, unsigned y);

// ---- Client to server ---------------------------------------------------------------------------
struct BattleStepRequest {
    unsigned id = 0, x = 0, y = 0, gait = 0;
};
bool DecodeBattleStep(const Bytes& m, BattleStepRequest* out);  // 22
// 30: kind 1 sub-kind 1 a hit, 2 hit by; kinds 2-36 ability reports.
struct AttackReport {
    unsigned kind = 0, battle = 0, subKind = 0, own = 0, other = 0;
};
bool DecodeAttackReport(const Bytes& m, AttackReport* out);
struct OwnDeath {
    unsigned own = 0, killer = 0;
};
bool DecodeOwnDeath(const Bytes& m, OwnDeath* out);  // 31
bool DecodeLeaveBattle(const Bytes& m, unsigned* own);  // 25
struct BattlePositionRequest {
    unsigned own = 0, battle = 0, x = 0, y = 0;
};
bool DecodeBattlePosition(const Bytes& m, BattlePositionRequest* out);  // 20/4

// 41 pick up, 42 drop: slot is the inventory slot (0 for a pick-up).
struct ItemOnGroundRequest {
    unsigned own = 0, item = 0, count = 0, slot = 0, x = 0, y = 0;
};
bool DecodePickUp(const Bytes& m, ItemOnGroundRequest* out);
bool DecodeDrop(const Bytes& m, ItemOnGroundRequest* out);
struct GiveRequest {
    unsigned own = 0, receiver = 0, item = 0, count = 0, slot = 0;
};
bool DecodeGive(const Bytes& m, GiveRequest* out);  // 44
// 17: sub-code 1 give (receiver, amount), 2 drop and 3 pick up (item, amount, cell).
struct MoneyRequest {
    unsigned sub = 0, own = 0, receiver = 0, item = 0;
    uint32_t amount = 0;
    unsigned x = 0, y = 0;
};
bool DecodeMoney(const Bytes& m, MoneyRequest* out);
struct ItemMoveRequest {
    unsigned code = 0, own = 0, item = 0, count = 0, source = 0, target = 0;
};
bool DecodeItemMove(const Bytes& m, ItemMoveRequest* out);  // 45
struct UseItemRequest {
    unsigned place = 0, item = 0, count = 0, slot = 0;
};
bool DecodeUseItem(const Bytes& m, UseItemRequest* out);  // 49
// 40: sub-code 1 upgrade (place 0), 2 repair (place 1 equipment, 2 inventory).
struct SmithRequest {
    unsigned sub = 0, place = 0, item = 0, count = 0, slot = 0;
};
bool DecodeSmith(const Bytes& m, SmithRequest* out);
struct QualityUpRequest {
    unsigned group = 0, quality = 0;
};
bool DecodeQualityUp(const Bytes& m, QualityUpRequest* out);  // 14
struct BankRequest {
    unsigned sub = 0;
    int32_t amount = 0;
};
bool DecodeBank(const Bytes& m, BankRequest* out);         // 15
bool DecodeProfileRequest(const Bytes& m, unsigned* id);   // 16
struct LearnSkillRequest {
    unsigned own = 0, skill = 0, itemSlot = 0, skillSlot = 0;
};
bool DecodeLearnSkill(const Bytes& m, LearnSkillRequest* out);  // 18
struct BuyRequest {
    unsigned count = 0, own = 0, item = 0, listValue = 0;
};
bool DecodeBuy(const Bytes& m, BuyRequest* out);  // 46
struct SellRequest {
    unsigned own = 0, item = 0, count = 0;
};
bool DecodeSell(const Bytes& m, SellRequest* out);  // 47

// 60 invite, 61 accept: the own id and the other player's.
struct PairRequest {
    unsigned own = 0, other = 0;
};
bool DecodeGroupInvite(const Bytes& m, PairRequest* out);
bool DecodeGroupAccept(const Bytes& m, PairRequest* out);
// 62: sub-code 1 disband, 2 leave (own), 3 expel and 4 new leader (own, member).
struct GroupRequest {
    unsigned sub = 0, own = 0, member = 0;
};
bool DecodeGroupRequest(const Bytes& m, GroupRequest* out);
// 81 status, 82 names: five ids, 0 for none.
bool DecodeGroupIds(const Bytes& m, std::array<unsigned, 5>* ids);

bool DecodeWantedSeen(const Bytes& m);  // 19
// 20/1 challenge (stake, text), 20/2 accept (stake).
struct ChallengeRequest {
    unsigned sub = 0, own = 0, other = 0;
    int32_t stake = 0;
    std::string text;
};
bool DecodeChallenge(const Bytes& m, ChallengeRequest* out);

// 8: a chat command: sub-code and the payload as sent (its 21-byte records for 2-7).
struct CommandRequest {
    unsigned sub = 0;
    Bytes payload;
};
bool DecodeCommand(const Bytes& m, CommandRequest* out);
// The payload's name records (21 bytes each; a short tail is dropped), their names bounded.
std::vector<std::string> CommandNames(const Bytes& payload);
struct TeleportTarget {
    std::string name;
    unsigned map = 0, x = 0, y = 0;
};
bool DecodeTeleportRecord(const Bytes& payload, TeleportTarget* out);

// Requests that nothing in the client sends; their layouts as the client builds them.
struct UnusedRequest {
    unsigned command = 0;
    std::vector<int64_t> values;  // the fields in order
};
bool DecodeUnused(const Bytes& m, UnusedRequest* out);  // 36 (7 or 9 bytes), 64, 65, 66, 83, 91, 150, 151

}  // namespace gameproto
