#include "tools/mksample/BookSample.h"

#include "platform/Text.h"
#include "tools/mksample/GameUiSample.h"
#include "tools/protocol/SampleSkillTable.h"
#include "tools/writers/SampleWriters.h"


namespace sample {

namespace {

using writers::Picture;
using writers::Rgb565;

constexpr uint16_t kWell = Rgb565(18, 20, 28);

// Sized to their places: the book's tabs sit 35 pixels apart under the pages, the
// help topics 51-63 pixels apart in rows 42 apart.
constexpr ButtonArt kButtons[] = {
    {"state1button.slr", 34, 30, "STAT1"},    {"state2button.slr", 34, 30, "STAT2"},
    {"skillbutton.slr", 34, 30, "SKILL"},     {"groupbutton.slr", 34, 30, "GROUP"},
    {"questbutton.slr", 34, 30, "QUEST"},     {"helpbutton.slr", 34, 30, "HELP"},
    {"ebookquitbtn.slr", 18, 18, "X"},        {"ebkattackbtn.slr", 56, 20, "ATTACK"},
    {"ebksupportbtn.slr", 56, 20, "SUPPORT"}, {"ebkdetailbtn.slr", 18, 18, "D"},
    {"ebkcommonbtn.slr", 18, 18, "L"},        {"skilllearnbtn.slr", 90, 18, "LEARN"},
    {"helprightarrow.slr", 30, 18, "NEXT"},   {"helpleftarrow.slr", 30, 18, "PREV"},
    {"helpmovebtn.slr", 50, 36, "MOVE"},      {"helpchatbtn.slr", 50, 36, "CHAT"},
    {"helpebookbtn.slr", 50, 36, "BOOK"},     {"helpitembtn.slr", 50, 36, "ITEM"},
    {"helpcombatbtn.slr", 50, 36, "FIGHT"},   {"helptrainbtn.slr", 50, 36, "TRAIN"},
    {"helpconstbtn.slr", 50, 36, "BUILD"},    {"helpgroupbtn.slr", 50, 36, "GROUP"},
    {"helphotkeybtn.slr", 50, 36, "KEYS"},    {"helpetcbtn.slr", 50, 36, "ETC"},
};

// The training window: the tab row, the 4 x 3 grid's wells, the description's well,
// the learn button's and close button's places.
Bytes TrainingWindow()
{
    Picture p = TitledWindowPicture("skilltrainwin.slr", 290, 376, "SKILL TRAINING");
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            writers::FillRect(p, 54 + 42 * c, 107 + 42 * r, 86 + 42 * c, 139 + 42 * r, kWell);
            writers::Outline(p, 53 + 42 * c, 106 + 42 * r, 87 + 42 * c, 140 + 42 * r, Rgb565(90, 96, 120));
        }
    writers::FillRect(p, 40, 242, 228, 316, kWell);
    writers::Outline(p, 39, 241, 229, 317, Rgb565(90, 96, 120));
    return writers::OneFrameSlr(p);
}

// The book's frame holds the tab row at y 265 and the quit button; a page (drawn 12
// right and 32 down of the frame) ends above the tabs. Each page shows its wells.
struct PageArt {
    const char* member;
    int width, height;
    const char* title;
};
constexpr PageArt kPages[] = {
    {"ebookmainwin.slr", 240, 300, "BOOK"},      {"ebookstate1.slr", 222, 232, ""},
    {"ebookstate2.slr", 222, 232, ""},           {"ebookskill.slr", 222, 232, ""},
    {"ebookskilldetail.slr", 222, 232, ""},      {"ebookhelp.slr", 222, 232, "HELP"},
    {"ebookhelpdetail.slr", 222, 232, ""},
};

Bytes BookPicture(const PageArt& art)
{
    Picture p = TitledWindowPicture(art.member, art.width, art.height, art.title);
    const std::string name = art.member;
    if (name == "ebookskill.slr")
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                writers::Outline(p, 17 + 42 * c, 37 + 42 * r, 51 + 42 * c, 71 + 42 * r, Rgb565(90, 96, 120));
    if (name == "ebookhelp.slr" || name == "ebookhelpdetail.slr") {
        writers::FillRect(p, 68, 217, 193, 231, kWell);
        writers::Outline(p, 67, 216, 194, 232, Rgb565(90, 96, 120));
    }
    if (name == "ebookstate1.slr" || name == "ebookstate2.slr")
        for (int y = 30; y < 200; y += 16) writers::FillRect(p, 8, y, 214, y + 1, Rgb565(70, 76, 96));
    return writers::OneFrameSlr(p);
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Our own help: LF lines, each topic ended by "#". "Move" runs past twelve lines; the
// word "단축키" stands in two topics, so a search wraps to the second.
std::vector<std::pair<std::string, std::string>> MakeHelpTexts()
{
    // Lines of at most 14 Korean characters: the detail page's list is 185 pixels wide.
    const char* utf8[10][2] = {
        {"Move.htx",
         "걷기와 달리기\n땅을 누르면 그곳으로\n걸어갑니다.\n멀리 누르면 달려갑니다.\nR 키로 걷기와 달리기를\n"
         "바꿉니다.\n달리면 기력이 줄어듭니다.\n기력이 다하면 걷습니다.\n멈춰 서면 기력이 돌아옵니다.\n"
         "길 끝에 서면 다른 지역으로\n넘어갑니다.\n막힌 칸은 돌아서 갑니다.\n마을 밖의 괴물을\n조심하십시오.\n"
         "즐거운 여행 되십시오.\n"},
        {"Chat.htx",
         "대화\nEnter 키로 대화 줄을\n엽니다.\n글을 쓰고 Enter 로\n보냅니다.\nF12 로 대화 창을 엽니다.\n"
         "탭으로 일반, 그룹, 벽보,\n귓속말을 고릅니다.\n"},
        {"Ebook.htx",
         "캐릭터 책\nE 키로 책을 엽니다.\n상태 1: 레벨과 능력치\n상태 2: 나이, 직업, 명성\n기술: 배운 기술을 끌어\n"
         "단축키에 놓습니다.\n두 번 누르면 오른쪽\n단추의 기술이 됩니다.\n"},
        {"Item.htx",
         "아이템\nI 키로 소지품 창을\n엽니다.\n아이템을 끌어 몸에\n착용합니다.\n물약은 두 번 눌러\n마십니다.\n"},
        {"Combat.htx",
         "전투\n괴물을 누르면 싸웁니다.\n오른쪽 단추로 기술을\n씁니다.\n체력이 다하면 쓰러집니다.\n"},
        {"Train.htx",
         "기술 수련\n트레이너를 누르면\n수련 창이 열립니다.\n파란 테두리의 기술을\n배울 수 있습니다.\n"
         "기술을 고르고 배우기를\n누르십시오.\n"},
        {"Const.htx", "건설\n성과 건물은 제국의\n것입니다.\n"},
        {"Group.htx",
         "그룹\nShift 를 누른 채 사람을\n누르면 정보가 나옵니다.\n초대하면 그룹이 됩니다.\n"},
        {"Hotkey.htx",
         "단축키\n1-4: 아이템 단축키\n5-9: 기술 단축키\nE: 책, I: 소지품\nO: 설정\nF1: 도움말 그림\n"},
        {"Etc.htx",
         "기타\n설정 창에서 소리와\n음악을 바꿉니다.\n기술 창의 단축키 설명은\n단축키 항목에 있습니다.\n"},
    };
    std::vector<std::pair<std::string, std::string>> texts;
    for (const auto& t : utf8) texts.emplace_back(t[0], Utf8ToCp949(t[1]) + "#");
    return texts;
}

void Put(std::vector<SampleMember>& members, const std::string& name, std::function<Bytes()> make)
{
    for (SampleMember& m : members)
        if (m.name == name) {
            m.make = std::move(make);
            return;
        }
    members.push_back({name, std::move(make)});
}

}  // namespace

const std::vector<std::pair<std::string, std::string>>& HelpTexts()
{
    static const auto kTexts = MakeHelpTexts();
    return kTexts;
}

void AddBookMembers(std::vector<SampleMember>& members)
{
    for (const ButtonArt& b : kButtons)
        Put(members, b.member, [b] { return LookButton(b.width, b.height, b.label, kWindowLabel); });
    Put(members, "skilltrainwin.slr", TrainingWindow);
    for (const PageArt& page : kPages)
        Put(members, page.member, [page] { return BookPicture(page); });
    for (const auto& [name, text] : HelpTexts())
        Put(members, name, [text = text] { return Text(text); });
    Put(members, "skill.obr", gameproto::SampleSkillFile);
}

}  // namespace sample
