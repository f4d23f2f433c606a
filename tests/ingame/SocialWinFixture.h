// The interface of GameUiTest rebuilt over an archive that also holds the option,
// death-match and group windows' pictures and buttons, with the object layer's
// requests caught as bytes.
#pragma once

#include "tests/ingame/GameUiTestUtil.h"

#include "client/ingame/DeathMatchWin.h"
#include "client/ingame/GroupWin.h"
#include "client/ingame/OptionWin.h"
#include "client/net/NetDispatch.h"
#include "client/net/NetQueue.h"
#include "client/net/Session.h"
#include "client/ui/Button.h"

#include <cstring>
#include <vector>

namespace socialtest {

// Rebuilds the game interface over a fuller archive and records outgoing requests. SetUp lets
// GameUiTest prepare everything, then discards its interface and archive and makes both again, so
// that CreateWindows finds the added pictures. From then on Catch appends a copy of each observed
// request to this list, which is shared by all tests of the program and emptied in SetUp before
// the observer is installed. Tests then open windows with OpenNow, feed a group in with JoinGroup
// and compare the bytes in Sent().
inline std::vector<std::vector<BYTE>>& Sent()
{
    static std::vector<std::vector<BYTE>> sent;
    return sent;
}

// Copies the bytes, so an entry stays valid after the sender reuses its buffer.
inline void Catch(const BYTE* data, int length) { Sent().emplace_back(data, data + length); }

// The two bytes differ (05 low, 01 high), so a swapped or dropped byte shows up in a comparison.
constexpr int kOwnId = 0x0105;

class SocialWinTest : public uitest::GameUiTest {
protected:
    void SetUp() override
    {
        GameUiTest::SetUp();
        auto members = uitest::InGameMembers();
        for (const char* w : {"optionwin.slr", "mainoption.slr", "optionwinquit.slr", "optionwinrest.slr",
                              "deathmatch1.slr", "groupmain.slr"})
            members[w] = uitest::Frames(300, 250, {0x2104});
        members["dmback.slr"] = uitest::Frames(60, 40, {0x3186});
        members["groupback.slr"] = uitest::Frames(60, 40, {0x3186});
        for (const char* b : {"option11on.slr", "option11off.slr", "optionwallon.slr", "optionwalloff.slr",
                              "windowclose.slr", "mainoptionbtn.slr", "mainquitbtn.slr", "mainrestartbtn.slr",
                              "optionwinno.slr", "optionwinyes.slr", "deathmatchm.slr", "deathmatchy.slr",
                              "groupinvitebtn.slr", "groupungroup.slr", "groupban.slr", "changeleader.slr",
                              "groupleave.slr", "slidebarbtn.slr"})
            members[b] = uitest::Frames(20, 14, {0x0010, 0x0020, 0x0030, 0x0040});
        for (const char* s : {"mainoptionslide1.slr", "mainoptionslide2.slr", "mainoptionslide3.slr"})
            members[s] = uitest::Frames(160, 18, {0x0400});
        // Six frames in six different colours, so a drawn pixel tells which frame was chosen.
        members["groupfacecut.slr"] = uitest::Frames(50, 55, {0xF800, 0x07E0, 0x001F, 0xFFE0, 0xF81F, 0x07FF});
        members["hpbar.slr"] = uitest::Frames(46, 8, {kHp});
        members["espbar.slr"] = uitest::Frames(46, 8, {kEsp});
        members["hpemptybar.slr"] = uitest::Frames(46, 8, {kEmpty});
        members["espemptybar.slr"] = uitest::Frames(46, 8, {kEmpty});
        // The windows are built anew over the fuller archive.
        g_pGameUI = nullptr;
        // The interface goes before the archive it was built over, and the global pointer is
        // cleared first so that it never points to a destroyed object.
        m_ui.reset();
        m_archive.reset();
        m_archive = std::make_unique<spritetest::TempArchive>(members);
        m_ui = std::make_unique<CGameUI>(nullptr);
        // The layer and the global pointer are set before CreateWindows, so they are there for any
        // window that uses them while being built.
        m_ui->SetObjLayer(m_layer.get());
        g_pGameUI = m_ui.get();
        m_ui->CreateWindows();
        m_savedId = g_nMyObjId;
        g_nMyObjId = kOwnId;
        m_layer->SetMyChar(&m_me);
        m_layer->SetOwnGroupId(kOwnId);
        Sent().clear();
        g_pfnRequestObserver = Catch;
    }
    void TearDown() override
    {
        // Unhooked first, so nothing sent during the tear-down is recorded.
        g_pfnRequestObserver = nullptr;
        g_nMyObjId = m_savedId;
        GameUiTest::TearDown();
    }
    // Opens a window and draws until it stands open.
    void OpenNow(int id)
    {
        // A failed ASSERT here leaves only this helper; the calling test runs on unless it checks
        // for fatal failures.
        m_ui->OpenWindow(id);
        CWndBase* w = m_ui->FindWindow(id);
        ASSERT_NE(w, nullptr);
        g_nUiFrameStep = 1;
        // The bound turns a window that never opens into a failed test instead of an endless loop.
        // The step is back at 0 before the final check, so a failure does not leave it at 1.
        for (int i = 0; i < 2000 && w->GetState() != kWndOpen; ++i) {
            w->Update();
            w->Draw(m_canvas.Target());
        }
        g_nUiFrameStep = 0;
        ASSERT_EQ(w->GetState(), kWndOpen);
    }
    // One group entry as command 61 carries it.
    struct Member {
        int id, classCode, hp, esp, level;
        const char* name;  // up to 12 bytes, unterminated at 12
    };
    // Delivers command 61 (sub-code 1, the own character joined) with these members.
    void JoinGroup(int leader, std::initializer_list<Member> members)
    {
        // Five bytes of header, then 22 for each member: five 16-bit values, low byte first, and
        // 12 of name. Two members make 49 bytes.
        std::vector<BYTE> m = {61, 1, BYTE(leader), BYTE(leader >> 8), BYTE(members.size())};
        for (const Member& e : members) {
            for (int v : {e.id, e.classCode, e.hp, e.esp, e.level}) {
                m.push_back(BYTE(v));
                m.push_back(BYTE(v >> 8));
            }
            BYTE name[12] = {};
            // A name of 12 bytes or more fills the field without a final zero; a shorter one is
            // padded with zeros.
            std::memcpy(name, e.name, strnlen(e.name, 12));
            m.insert(m.end(), name, name + 12);
        }
        std::memcpy(g_abyBuffer, m.data(), m.size());
        FinishMessage(static_cast<int>(m.size()));
        // Takes the command byte off, then the sub-code, leader and count as the body. The member
        // records are still unread when OnGroupJoined is called.
        BYTE head[1] = {};
        ReadMessageBytes(head, 1);
        std::memset(g_abyRecvBody, 0, 64);
        ReadMessageBytes(g_abyRecvBody, 4);
        m_layer->OnGroupJoined(g_abyRecvBody);
    }
    // Gives null when the window does not exist or is of another type, so tests should check the
    // result.
    template <class T>
    T* Win(int id)
    {
        return dynamic_cast<T*>(m_ui->FindWindow(id));
    }

    static constexpr uint16_t kHp = 0xF000, kEsp = 0x000F, kEmpty = 0x0841;
    spritetest::Canvas m_canvas;
    int m_savedId = 0;
};

}  // namespace socialtest
