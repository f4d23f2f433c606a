// The character book, its help pages and the skill training window under test: the
// item windows' fixture plus a skill table, the pages' pictures, the buttons and ten
// help texts in the archive, and the interface's windows built.
#pragma once

#include "client/ingame/GameWindows.h"
#include "client/ui/CommandQueue.h"
#include "tests/ingame/ItemWinFixture.h"

#include <string>
#include <vector>

namespace booktest {

using namespace itemwintest;

constexpr uint16_t kSkillIcon = 0x3333;
constexpr uint16_t kDimIcon = 0x1111;

// Skill ids of the test table (1-43): odd ids kind 1, even ids kind 2, all for every
// class at level 1, except these.
constexpr int kHighLevel = 5;     // level 40: dim at the own level 12
constexpr int kNeedsItem = 7;     // needs item 22 carried
constexpr int kUntrainable = 33;  // never offered for training
constexpr int kLongDesc = 9;      // a description of 60 Korean characters

inline std::string KoreanRun(int characters)
{
    std::string s;
    for (int i = 0; i < characters; ++i) s += K("가");
    return s;
}

class BookWinTest : public ItemWinTest {
protected:
    void SetUp() override
    {
        ItemWinTest::SetUp();
        g_nPixelFormat = 565;
        ASSERT_EQ(m_defs->LoadObr("data\\skill.obr"), 0);
        Me().SetI16(kRecLevel, 12);
        Me().SetI32(kRecMoney, 100000);
        Me().SetI32(kRecExperience, 100000);
        m_ui->CreateWindows();
        DrainCommands();
    }
    void AddMembers(testarchive::Members& m) override
    {
        for (const char* w : {"ebookmainwin.slr", "ebookstate1.slr", "ebookstate2.slr", "ebookskill.slr",
                              "ebookskilldetail.slr", "ebookhelp.slr", "ebookhelpdetail.slr", "skilltrainwin.slr"})
            m.push_back({w, Frames(240, 300, {0x2200})});
        for (const char* b : {"state1button.slr", "state2button.slr", "skillbutton.slr", "groupbutton.slr",
                              "questbutton.slr", "helpbutton.slr", "ebookquitbtn.slr", "ebkattackbtn.slr",
                              "ebksupportbtn.slr", "ebkdetailbtn.slr", "ebkcommonbtn.slr", "skilllearnbtn.slr",
                              "helprightarrow.slr", "helpleftarrow.slr", "mainscrupbtn.slr", "mainscrdwbtn.slr",
                              "mainscrpnt.slr", "helpmovebtn.slr", "helpchatbtn.slr", "helpebookbtn.slr",
                              "helpitembtn.slr", "helpcombatbtn.slr", "helptrainbtn.slr", "helpconstbtn.slr",
                              "helpgroupbtn.slr", "helphotkeybtn.slr", "helpetcbtn.slr"})
            m.push_back({b, Frames(20, 16, {0x0010, 0x0020, 0x0030, 0x0040})});
        m.push_back({"data\\skill.obr", SkillFile()});
        for (const auto& e : HelpTexts()) m.push_back(e);
    }
    static Bytes SkillFile()
    {
        std::vector<Skill> skills(44);
        for (int id = 1; id <= 43; ++id) {
            skills[id].name = "skill" + std::to_string(id);
            skills[id].desc = "about skill" + std::to_string(id);
            skills[id].kind = id % 2 ? 1 : 2;
            skills[id].level = 1;
            skills[id].esp = id;
            skills[id].juno = 10 * id;
            skills[id].exp = id;
        }
        skills[kHighLevel].level = 40;
        skills[kNeedsItem].item = kSword;
        skills[kLongDesc].desc = KoreanRun(60);
        return SklFile(skills, {Strip(10, 10, 10, kSkillIcon), Strip(10, 10, 10, kDimIcon)});
    }
    // The ten topics; a test may change them before the archive is written (SetUp).
    virtual testarchive::Members HelpTexts()
    {
        testarchive::Members m;
        const char* names[10] = {"Move", "Chat", "Ebook", "Item", "Combat", "Train", "Const", "Group", "Hotkey", "Etc"};
        for (int i = 0; i < 10; ++i) {
            std::string text = std::string(names[i]) + " first\n";
            for (int line = 1; line < 20; ++line) text += std::string(names[i]) + " line " + std::to_string(line) + "\n";
            text += "#not shown";
            m.push_back({std::string(names[i]) + ".htx", Bytes(text.begin(), text.end())});
        }
        return m;
    }
    template <class T>
    T* Window(int id)
    {
        return dynamic_cast<T*>(m_ui->FindWindow(id));
    }
    // Opens a window and lets it slide into place.
    void Open(int id)
    {
        m_ui->SetWindowState(id, kWndOpening);
        for (int i = 0; i < 200 && m_ui->FindWindow(id)->GetState() != kWndOpen; ++i)
            m_ui->FindWindow(id)->Draw(m_canvas.Target());
    }
    void Learn(int entry, int id, int value = 1)
    {
        CCharData::SetSkillId(&Me(), entry, id);
        CCharData::SetSkillValue(&Me(), entry, value);
    }

    spritetest::Canvas m_canvas;
};

}  // namespace booktest
