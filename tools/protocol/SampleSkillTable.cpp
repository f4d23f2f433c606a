#include "tools/protocol/SampleSkillTable.h"

#include "platform/Text.h"

#include <string>

namespace gameproto {

namespace {
constexpr int kIconSize = 24;
// Usable classes of the writers' table run 1 + id % 11; the icon pairs follow them.
constexpr int kUsableClasses = 11;

struct Override {
    int id, level, item, skill;
};
// Warriors train 2, 22 (needs item 22) and 24 (needs skill 2) at low levels; espers
// 20 and 9. The class abilities (2-36) are learned at level 1; 45 (a warrior's) and
// the writers' 37-39 stand above 30, and 33 is never trainable.
constexpr Override kOverrides[] = {
    {2, 1, 0, 0}, {22, 2, 22, 0}, {24, 4, 0, 2}, {20, 2, 0, 0}, {9, 2, 0, 0}, {45, 35, 0, 0},
};

std::vector<writers::SkillSpec> Build()
{
    std::vector<writers::SkillSpec> skills = writers::SampleSkills();
    for (size_t id = 0; id < skills.size(); ++id) {
        writers::SkillSpec& s = skills[id];
        s.junoCost = 10 * int(id);
        s.expCost = 5 * int(id);
        s.desc = Utf8ToCp949("이 기술은 견본 세계의 트레이너가 가르치는 기술입니다. 배우려면 필요한 레벨과 주노와 경험치를 "
                             "갖추어야 하며 배운 기술은 단축키에 올려 쓸 수 있습니다.");
    }
    for (const Override& o : kOverrides) {
        writers::SkillSpec& s = skills[size_t(o.id)];
        s.requiredLevel = o.level;
        s.requiredItem = o.item;
        s.requiredSkill = o.skill;
    }
    return skills;
}
}  // namespace

const std::vector<writers::SkillSpec>& SampleSkillTable()
{
    static const std::vector<writers::SkillSpec> kSkills = Build();
    return kSkills;
}

writers::Bytes SampleSkillFile()
{
    std::vector<writers::Bytes> records;
    for (const writers::SkillSpec& s : SampleSkillTable()) records.push_back(writers::SkillRecord(s));
    std::vector<writers::Picture> frames;
    for (int c = 0; c < kUsableClasses; ++c) {
        const int r = 60 + 17 * c, g = 200 - 12 * c, b = 120 + 10 * c;
        frames.push_back(writers::IconPicture(kIconSize, writers::Rgb565(r, g, b)));
        // The dim icon: the same picture at a third of the brightness.
        frames.push_back(writers::IconPicture(kIconSize, writers::Rgb565(r / 3, g / 3, b / 3)));
    }
    return writers::SklFile(records, {writers::IconSetRecord("skills", frames)});
}

}  // namespace gameproto
