// The sample pictures of the ranking, blacksmith and quality-up windows hold every
// child of their windows, and every button has four distinct looks.
#include "client/ingame/QualityWin.h"
#include "client/ingame/RankingWin.h"
#include "client/ingame/SmithWin.h"
#include "client/ui/ScrollBar.h"
#include "platform/Headless.h"
#include "tests/gfx/SpriteTestUtil.h"
#include "tools/mksample/GameUiSample.h"
#include "tools/mksample/NpcWindowSample.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

// Packs the sample pictures into a temporary archive and checks real windows and button sprites
// against them. SetUp collects both member lists, runs each maker into m_members and builds the
// archive from that map, so it is in place before a test constructs a window or loads a sprite by
// name. One test compares the screen rectangle of each pictured child with that of its window; the
// other compares one pixel across the four frames of each button.
class NpcWindowSampleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetHeadless(true);
        g_nPixelFormat = 565;
        SetBlitClipRect(0, 0, 800, 600);
        std::vector<sample::SampleMember> members;
        sample::AddGameUiMembers(members);
        sample::AddNpcWindowMembers(members);
        std::set<std::string> names;
        for (const sample::SampleMember& s : members) {
            // Inserting a repeated name returns false in second. Without this check the map
            // assignment below would quietly keep only the later picture.
            EXPECT_TRUE(names.insert(s.name).second) << "listed twice: " << s.name;
            m_members[s.name] = s.make();
        }
        m_archive = std::make_unique<spritetest::TempArchive>(m_members);
    }
    // Opens the window and checks that each child's picture lies inside its own.
    void ExpectChildrenInside(CWndContainer& window)
    {
        window.SetState(kWndOpening);
        window.Draw(m_canvas.Target());
        // Positions and picture sizes are read only after both draws, once the opening state has
        // been through them.
        window.Draw(m_canvas.Target());
        const POINT w = window.GetPos();
        const int width = window.GetSprite().GetWidth(), height = window.GetSprite().GetHeight();
        // A fatal check leaves only this helper, so the calling test still goes on to its next
        // window.
        ASSERT_GT(width, 0);
        for (int i = 0; i < window.GetChildCount(); ++i) {
            CWndBase* child = window.GetChild(i);
            const POINT c = child->GetPos();
            const CSlrSprite& s = child->GetSprite();
            // The lists draw without a picture; a scroll bar places its parts itself.
            if (s.GetCount() == 0 || dynamic_cast<CWinScrollBar*>(child))
                continue;
            EXPECT_GE(c.x, w.x) << "child " << i;
            EXPECT_GE(c.y, w.y) << "child " << i;
            // Both positions are screen coordinates and the right edges are exclusive, so a child
            // may touch the border: in a window at 100 with width 280, a child 20 wide may start
            // at 360 but not at 361.
            EXPECT_LE(c.x + s.GetWidth(), w.x + width) << "child " << i;
            EXPECT_LE(c.y + s.GetHeight(), w.y + height) << "child " << i;
        }
    }

    std::map<std::string, writers::Bytes> m_members;
    std::unique_ptr<spritetest::TempArchive> m_archive;
    spritetest::Canvas m_canvas;
};

TEST_F(NpcWindowSampleTest, PicturesHoldTheirChildren)
{
    CRankingWin ranking;
    ExpectChildrenInside(ranking);
    CBlacksmithRepairWin repair;
    ExpectChildrenInside(repair);
    CBlacksmithUpgradeWin upgrade;
    ExpectChildrenInside(upgrade);
    CQualityUpWin quality;
    ExpectChildrenInside(quality);
    // The text places: five ranking rows, the quality window's experience line.
    EXPECT_GE(ranking.GetSprite().GetHeight(), 82 + 20 * 4 + 8);
    EXPECT_GE(quality.GetSprite().GetHeight(), 348 + 8);
}

TEST_F(NpcWindowSampleTest, ButtonsHaveFourDistinctLooks)
{
    for (const char* name : {"rankingdownbtn.slr", "rankingupbtn.slr", "repairdn.slr", "upgradedn.slr",
                             "repairup.slr", "upgradeup.slr", "qualityupbtn.slr", "specialcancel.slr"}) {
        CSlrSprite sprite;
        sprite.LoadSlr(name);
        ASSERT_EQ(sprite.GetCount(), 4) << name;
        std::set<uint16_t> looks;
        for (int frame = 0; frame < 4; ++frame) {
            // Refilled for each frame, so a frame that leaves the pixel untouched gives the
            // background and not the colour of the frame before.
            m_canvas.Fill(spritetest::kBackground);
            sprite.DrawFrame(frame, 0, 0, m_canvas.Target(), 0, 0, 0);
            looks.insert(m_canvas.At(3, 3));
        }
        // The set drops repeats: two frames with the same colour at (3, 3) would leave a size of
        // 3.
        EXPECT_EQ(looks.size(), 4u) << name;
    }
}

}  // namespace
