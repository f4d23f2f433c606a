// The test game's answer to a skill learning (command 18). The server decides: the
// request is checked again against the sample's skill table and the character's
// record (class, level, money, experience, the required item in the named slot, the
// required skill, a free learned entry of the right half), and a refused one gets
// no answer, as the client's window has nothing to show for it.
#include "tools/protocol/CharRecord.h"
#include "tools/protocol/SampleSkillTable.h"
#include "tools/protocol/TestGame.h"
#include "tools/protocol/WorldMessages.h"

#include <string>

namespace gameproto {
using namespace rec;

namespace {
constexpr unsigned kNoItemSlot = 0xFF;
constexpr int kHalf = 30;

// The usable-class codes of the skill table: 1 everyone, 2-4 warriors, 5-7 priests, 8-10 espers.
bool ClassFits(int usable, unsigned classCode)
{
    const bool male = classCode % 2 == 0;
    const unsigned family = classCode / 2;  // 0 warriors, 1 espers, 2 priests
    switch (usable) {
    case 1: return classCode <= 5;
    case 2: case 3: case 4: return family == 0 && (usable == 2 || (usable == 3) == male);
    case 5: case 6: case 7: return family == 2 && (usable == 5 || (usable == 6) == male);
    case 8: case 9: case 10: return family == 1 && (usable == 8 || (usable == 9) == male);
    default: return false;
    }
}

bool Knows(const Bytes& r, int skill)
{
    for (int n = 0; n < kSkillSlots; ++n)
        if (GetSlot(r, kSkills, n).id == skill)
            return true;
    return false;
}

// Why a learning is refused, or null when it is allowed.
const char* Refusal(const Bytes& r, const LearnSkillRequest& q)
{
    const auto& table = SampleSkillTable();
    if (q.skill == 0 || q.skill >= table.size())
        return "unknown skill";
    const writers::SkillSpec& def = table[q.skill];
    const unsigned half = def.kind == 2 ? kHalf : 0;
    if (q.skillSlot < half || q.skillSlot >= half + kHalf)
        return "entry outside the skill's half";
    if (!GetSlot(r, kSkills, static_cast<int>(q.skillSlot)).Empty() || Knows(r, static_cast<int>(q.skill)))
        return "already learned";
    if (!ClassFits(def.usableClass, Get16(r, kClass)))
        return "not for this class";
    if (def.requiredLevel > 30 || q.skill == 33)
        return "not trainable";
    if (GetI16(r, kLevel) < def.requiredLevel)
        return "level";
    if (Get32(r, kMoney) < def.junoCost)
        return "money";
    if (Get32(r, kExp) < def.expCost)
        return "experience";
    if (def.requiredSkill != 0 && !Knows(r, def.requiredSkill))
        return "required skill";
    if (def.requiredItem == 0)
        return q.itemSlot == kNoItemSlot ? nullptr : "item slot without a required item";
    if (q.itemSlot >= static_cast<unsigned>(kInventorySlots) ||
        GetSlot(r, kInventory, static_cast<int>(q.itemSlot)).id != def.requiredItem)
        return "required item not in that slot";
    return nullptr;
}
}  // namespace

void TestGame::OnLearnSkill(int client, Session& s, const Bytes& m)
{
    Bytes* record = RecordOfSession(s);
    LearnSkillRequest q;
    if (!record || !DecodeLearnSkill(m, &q) || s.dead)
        return;
    Bytes& r = *record;
    if (const char* why = Refusal(r, q)) {
        if (m_Log)
            m_Log("learn refused: skill " + std::to_string(q.skill) + ", " + why);
        return;
    }
    const writers::SkillSpec& def = SampleSkillTable()[q.skill];
    Put32(r, kMoney, Get32(r, kMoney) - def.junoCost);
    Put32(r, kExp, Get32(r, kExp) - def.expCost);
    if (q.itemSlot != kNoItemSlot)
        SetSlot(r, kInventory, static_cast<int>(q.itemSlot), {});
    SetSlot(r, kSkills, static_cast<int>(q.skillSlot), {static_cast<int>(q.skill), 1});
    Send(client, SkillLearned(q.skill, q.itemSlot, q.skillSlot));
}

}  // namespace gameproto
