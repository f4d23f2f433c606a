// The group windows: the page's slots (entries with class code and level, bars,
// bounded names, faces only for player classes), its button looks and selection,
// the hover line and its job titles, member HP from the stats answer, and the
// invitation panel's press.
#include "client/ingame/GroupWin.h"

#include "tests/ingame/SocialWinFixture.h"

#include "platform/Text.h"

#include <string>

namespace {

using socialtest::kOwnId;
using socialtest::SocialWinTest;

// The low and high bytes differ (0x01 and 0x02), so an id put together in the wrong byte order
// does not match.
constexpr int kMember = 0x0201, kOther = 0x0202;

// Adds the group page's shortcuts to the social-window fixture. Slot 0 is the own character's; the
// members given to JoinGroup fill the slots from 1 on.
class GroupWinTest : public SocialWinTest {
protected:
    void SetUp() override
    {
        SocialWinTest::SetUp();
        // The book place is static and holds pointers to the caller's variables, so it is reset
        // before each test to keep one test's book from steering the next.
        CEbookGroupPage::SetBookPlace(nullptr, nullptr, nullptr);
    }
    CEbookGroupPage* Page() { return Win<CEbookGroupPage>(kWndGroupPage); }
    // The button must exist on the page; the result is its current look, such as kButtonNormal or
    // kButtonDisabled.
    int Look(int id) { return Page()->GetButton(id)->GetButtonState(); }
    // A screen point inside a slot's hit area.
    static POINT InSlot(int slot)
    {
        const POINT p = CEbookGroupPage::PagePos();
        // Slots lie in two columns and three rows, odd ones on the right. Slot 3, for example, has
        // 3 % 2 = 1 and 3 / 2 = 1, which gives the point (150, 120) from the page's corner.
        return POINT{p.x + (slot % 2 ? 150 : 50), p.y + (slot / 2 == 0 ? 60 : slot / 2 == 1 ? 120 : 180)};
    }
    // Sends the press without a release, because a release puts every button back to look 0 and
    // would wipe out the looks a test wants to read. The drag flag is cleared by hand instead, so
    // no drag stays under way.
    void Press(POINT at)
    {
        Page()->OnLButtonDown(at.x, at.y);
        g_bWindowDrag = 0;
    }
};

TEST_F(GroupWinTest, TheWindowsAreSwappedIn)
{
    EXPECT_NE(Page(), nullptr);
    EXPECT_NE(Win<CGroupInviteWin>(kWndGroupInvite), nullptr);
    EXPECT_NE(Win<CDeathmatchAnswerWin>(kWndDeathmatchAnswer), nullptr);
    EXPECT_NE(Win<CDeathmatchWin>(kWndDeathmatch), nullptr);
}

TEST_F(GroupWinTest, EntriesCarryClassCodeAndLevel)
{
    // An entry lists id, class code, HP, ESP, level and name. Member bars are measured against 120
    // and are 46 pixels long: 60 * 46 / 120 = 23 for Mia's HP, while her ESP of 150 is held at the
    // full 46.
    JoinGroup(kMember, {{kMember, 4, 60, 150, 250, "Mia"}, {kOther, 2, -7, 0, 9, "Odo"}});
    const GroupSlotView a = CEbookGroupPage::SlotView(1);
    EXPECT_EQ(a.nObjId, kMember);
    EXPECT_EQ(a.nClassCode, 4);
    EXPECT_EQ(a.nLevel, 250);
    EXPECT_EQ(a.nHpWidth, 23);
    EXPECT_EQ(a.nEspWidth, 46);
    EXPECT_STREQ(a.szName, "Mia");
    const GroupSlotView b = CEbookGroupPage::SlotView(2);
    EXPECT_EQ(b.nHpWidth, 0) << "a negative HP is an empty bar";
    // Two members fill slots 1 and 2, so slot 3 is the first empty one and reports id 0.
    EXPECT_EQ(CEbookGroupPage::SlotView(3).nObjId, 0);
}

TEST_F(GroupWinTest, AnUnterminatedNameIsCutToItsTwelveBytes)
{
    // The sixteen letters overrun the twelve-byte name field. Eleven letters and the terminator
    // are what remains, in the slot view as well as in the hover line, which puts a space before
    // the name.
    JoinGroup(kMember, {{kMember, 0, 10, 10, 1, "ABCDEFGHIJKLMNOP"}});
    EXPECT_STREQ(CEbookGroupPage::SlotView(1).szName, "ABCDEFGHIJK") << "the record keeps the terminator";
    OpenNow(kWndGroupPage);
    const POINT at = InSlot(1);
    Page()->OnMouseMove(at.x, at.y);
    EXPECT_STREQ(Page()->GetNameText(), " ABCDEFGHIJK");
}

TEST_F(GroupWinTest, MemberHpFollowsTheStatsAnswer)
{
    JoinGroup(kMember, {{kMember, 0, 120, 120, 1, "Mia"}});
    EXPECT_EQ(CEbookGroupPage::SlotView(1).nHpWidth, 46);
    // The id follows the first byte, low byte first, and then come HP 30 and ESP 90 as two bytes
    // each. The bars become 30 * 46 / 120 = 11.5, cut to 11, and 90 * 46 / 120 = 34.5, cut to 34.
    const BYTE stats[7] = {2, BYTE(kMember), BYTE(kMember >> 8), 30, 0, 90, 0};
    m_layer->OnStats(stats);
    EXPECT_EQ(CEbookGroupPage::SlotView(1).nHpWidth, 11);
    EXPECT_EQ(CEbookGroupPage::SlotView(1).nEspWidth, 34);
}

// One call of BarWidth and the width it must give, in pixels from 0 to 46.
struct BarCase {
    const char* name;
    int value, maximum, width;
};
// GoogleTest finds this by the argument's type and prints the case's name on a failure instead of
// the struct's raw bytes. It has to stay in the same namespace as the struct.
void PrintTo(const BarCase& c, std::ostream* os) { *os << c.name; }
class BarTest : public ::testing::TestWithParam<BarCase> {};

TEST_P(BarTest, WidthIsTruncatedAndBounded)
{
    EXPECT_EQ(CEbookGroupPage::BarWidth(GetParam().value, GetParam().maximum), GetParam().width);
}

// The width is value * 46 / maximum, rounded down and kept within 0 to 46: 50 of 200 gives 11.5,
// so 11. A maximum of zero or less gives 0 instead of a division, and the huge value checks that
// the product does not overflow a 32-bit int.
INSTANTIATE_TEST_SUITE_P(Bars, BarTest,
                         ::testing::Values(BarCase{"MemberSixty", 60, 120, 23},
                                           BarCase{"MemberAboveTheMost", 150, 120, 46},
                                           BarCase{"OwnFiftyOfTwoHundred", 50, 200, 11},
                                           BarCase{"OwnMaximumZero", 50, 0, 0}, BarCase{"NegativeMaximum", 50, -3, 0},
                                           BarCase{"Zero", 0, 120, 0}, BarCase{"Negative", -40, 120, 0},
                                           BarCase{"Huge", 2147483647, 1, 46}),
                         [](const auto& info) { return std::string(info.param.name); });

// The title is written in UTF-8 here and converted to CP949 for the comparison, since
// GroupJobTitle returns CP949 bytes.
struct TitleCase {
    const char* name;
    int classCode, level;
    const char* utf8;
};
void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.name; }
class TitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(TitleTest, TitleByClassCodeAndLevel)
{
    const TitleCase& c = GetParam();
    EXPECT_EQ(std::string(GroupJobTitle(c.classCode, c.level)), Utf8ToCp949(c.utf8));
}

// The levels sit on both sides of a step: 100 still has the first title and 101 the next. Class 4
// has a title at 250 but none at 502, and class codes outside the table (-1, 6, 65535) give an
// empty string rather than an index past its end.
INSTANTIATE_TEST_SUITE_P(
    Titles, TitleTest,
    ::testing::Values(TitleCase{"WarriorLevel100", 0, 100, "파이터"}, TitleCase{"WarriorLevel101", 1, 101, "워리어"},
                      TitleCase{"WarriorLevel501", 1, 501, "그랜드 챔피언"}, TitleCase{"EsperLevel400", 3, 400, "멘탈"},
                      TitleCase{"PriestLevel250", 4, 250, "두루이드"}, TitleCase{"PriestLevel502", 4, 502, ""},
                      TitleCase{"ClassSix", 6, 50, ""}, TitleCase{"ClassNegative", -1, 50, ""},
                      TitleCase{"ClassHuge", 65535, 50, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GroupWinTest, WithoutAGroupEveryButtonIsDisabled)
{
    OpenNow(kWndGroupPage);
    // The looks are read after a Draw, which settles them from the state of the group.
    Page()->Draw(m_canvas.Target());
    for (int id : {336, 337, 338, 335})
        EXPECT_EQ(Look(id), kButtonDisabled) << id;
    EXPECT_EQ(Page()->GetCurrentPage(), kWndGroupPage);
}

TEST_F(GroupWinTest, ALeaderPressingAMemberMayExpelAndHandOver)
{
    // The first argument is the leader's id, so passing kOwnId makes the own character the leader.
    // The assertion below stops the test early if that did not take, since all later looks depend
    // on it.
    JoinGroup(kOwnId, {{kMember, 0, 10, 10, 1, "Mia"}, {kOther, 0, 10, 10, 1, "Odo"}});
    ASSERT_TRUE(CObjLayer::IsGroupLeader(m_layer->GetGroupBlock()));
    OpenNow(kWndGroupPage);
    Page()->Draw(m_canvas.Target());
    EXPECT_EQ(Look(336), kButtonNormal);
    EXPECT_EQ(Look(337), kButtonDisabled) << "nobody is selected";
    EXPECT_EQ(Look(335), kButtonDisabled) << "the leader cannot leave";
    Press(InSlot(2));
    EXPECT_EQ(Page()->GetSelectedSlot(), 2);
    // The choice is kept in the layer as an object id, apart from the page's selected slot. That
    // is why the two can differ further down, where slot 0 is selected while Odo stays chosen.
    EXPECT_EQ(m_layer->m_nSelectedMember, kOther);
    EXPECT_EQ(Look(337), kButtonNormal);
    EXPECT_EQ(Look(338), kButtonNormal);
    // A second Draw must leave the expel button usable, since the chosen member is still there.
    Page()->Draw(m_canvas.Target());
    EXPECT_EQ(Look(337), kButtonNormal);
    // The own slot keeps the member chosen.
    Press(InSlot(0));
    EXPECT_EQ(Page()->GetSelectedSlot(), 0);
    EXPECT_EQ(m_layer->m_nSelectedMember, kOther);
    // An empty slot chooses nobody.
    Press(InSlot(5));
    EXPECT_EQ(m_layer->m_nSelectedMember, 0);
}

TEST_F(GroupWinTest, APlainMemberMayOnlyLeave)
{
    JoinGroup(kMember, {{kMember, 0, 10, 10, 1, "Mia"}});
    OpenNow(kWndGroupPage);
    Page()->Draw(m_canvas.Target());
    EXPECT_EQ(Look(335), kButtonNormal);
    for (int id : {336, 337, 338})
        EXPECT_EQ(Look(id), kButtonDisabled) << id;
    // The release resets the looks without asking what the group allows, so even the buttons
    // disabled a moment ago read as normal here.
    Page()->OnLButtonUp(0, 0);
    for (int id : {336, 337, 338, 335})
        EXPECT_EQ(Look(id), kButtonNormal) << "the release gives every button look 0";
}

TEST_F(GroupWinTest, TheHoverLineNamesTheSlotAndKeepsItOffTheSlots)
{
    JoinGroup(kMember, {{kMember, 4, 10, 10, 250, "Mia"}});
    OpenNow(kWndGroupPage);
    POINT at = InSlot(1);
    Page()->OnMouseMove(at.x, at.y);
    EXPECT_EQ(Page()->GetHoverSlot(), 1);
    EXPECT_EQ(std::string(Page()->GetTitleText()), Utf8ToCp949("두루이드"));
    EXPECT_STREQ(Page()->GetNameText(), " Mia");
    const POINT p = CEbookGroupPage::PagePos();
    // A point in the gap between the columns: slot 0 reaches to x 101 and slot 1 is already hit at
    // x 107.
    Page()->OnMouseMove(p.x + 104, p.y + 60);
    EXPECT_EQ(Page()->GetHoverSlot(), CEbookGroupPage::kNoSlot);
    EXPECT_STREQ(Page()->GetNameText(), " Mia") << "off the slots the line stays";
    at = InSlot(3);
    Page()->OnMouseMove(at.x, at.y);
    EXPECT_STREQ(Page()->GetTitleText(), "");
    EXPECT_STREQ(Page()->GetNameText(), "") << "an empty slot clears it";
}

// An offset from the page's corner and the slot expected there; slots are 0 to 5 and 6 stands for
// no slot.
struct HitCase {
    const char* name;
    int dx, dy, slot;
};
void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }
// Combines the page fixture with a parameter, so that PagePos is taken with the book place already
// reset.
class HitTest : public GroupWinTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(HitTest, HitAreasAreStrict)
{
    const POINT p = CEbookGroupPage::PagePos();
    EXPECT_EQ(CEbookGroupPage::SlotAt(p.x + GetParam().dx, p.y + GetParam().dy), GetParam().slot);
}

// The cases pin the edges: slot 0 is hit at x 2 and y 33 and still at (101, 88), while x 1 and y
// 89 already miss it.
INSTANTIATE_TEST_SUITE_P(Hits, HitTest,
                         ::testing::Values(HitCase{"Slot0TopLeft", 2, 33, 0}, HitCase{"Slot0LeftEdge", 1, 33, 6},
                                           HitCase{"Slot0BottomRight", 101, 88, 0}, HitCase{"Slot0Below", 50, 89, 6},
                                           HitCase{"Slot1", 107, 33, 1}, HitCase{"Slot3", 206, 149, 3},
                                           HitCase{"Slot4", 2, 155, 4}, HitCase{"Slot5", 206, 210, 5},
                                           HitCase{"Between", 104, 60, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GroupWinTest, FacesAreDrawnOnlyForPlayerClasses)
{
    JoinGroup(kMember, {{kMember, 2, 10, 10, 1, "Mia"}, {kOther, 7, 10, 10, 1, "Odo"}});
    OpenNow(kWndGroupPage);
    m_canvas.Fill(0);
    Page()->Draw(m_canvas.Target());
    const POINT p = CEbookGroupPage::PagePos();
    // A reference pixel to the right of both slot columns. A slot without a face must show this
    // same colour, so the check does not depend on what the page's picture looks like.
    const uint16_t background = m_canvas.At(p.x + 250, p.y + 100);
    // Slot 1 (class 2) shows its face; slot 2 (class 7) none.
    EXPECT_NE(m_canvas.At(p.x + 107 + 20, p.y + 32 + 20), background);
    EXPECT_EQ(m_canvas.At(p.x + 1 + 20, p.y + 94 + 20), background);
    EXPECT_TRUE(m_canvas.GuardsIntact());
}

TEST_F(GroupWinTest, BarsAreCutToTheirWidth)
{
    JoinGroup(kMember, {{kMember, 0, 60, 0, 1, "Mia"}});
    OpenNow(kWndGroupPage);
    m_canvas.Fill(0);
    Page()->Draw(m_canvas.Target());
    const POINT p = CEbookGroupPage::PagePos();
    // The HP bar of slot 1 starts at (159, 41) on the page; three rows down is inside it. Pixels 0
    // to 22 are filled for a width of 23, so offset 22 is the last full one and 23 the first empty
    // one.
    const int y = p.y + 41 + 3;
    const uint16_t full = m_canvas.At(p.x + 159 + 1, y);
    const uint16_t empty = m_canvas.At(p.x + 159 + 40, y);
    EXPECT_NE(full, empty);
    EXPECT_EQ(m_canvas.At(p.x + 159 + 22, y), full);
    EXPECT_EQ(m_canvas.At(p.x + 159 + 23, y), empty) << "60 of 120 is 23 pixels";
}

TEST_F(GroupWinTest, TheInvitationPanelPostsTheJoinOnItsRelease)
{
    OpenNow(kWndGroupInvite);
    // Clears whatever opening the panel posted, so the list below holds only what the press and
    // release caused.
    Drain();
    CWndBase* panel = m_ui->FindWindow(kWndGroupInvite);
    panel->Draw(m_canvas.Target());
    const POINT p = panel->GetPos();
    g_bInGame = 0;
    panel->OnLButtonDown(p.x + 5, p.y + 5);
    panel->OnLButtonUp(p.x + 5, p.y + 5);
    EXPECT_EQ(Posted(), std::vector<int>{328});
}

TEST_F(GroupWinTest, DraggingThePageMovesTheBook)
{
    int bookX = 233, bookY = 93, page = 0;
    // The page writes through these pointers while it is dragged, so the variables must live as
    // long as the page may use them.
    CEbookGroupPage::SetBookPlace(&bookX, &bookY, &page);
    OpenNow(kWndGroupPage);
    Page()->Draw(m_canvas.Target());
    EXPECT_EQ(page, kWndGroupPage);
    const POINT p = CEbookGroupPage::PagePos();
    ASSERT_EQ(p.x, 245);
    EXPECT_EQ(Page()->OnLButtonDown(p.x + 250, p.y + 5), 1) << "off the slots and buttons, on the frame";
    // The move is (28, 10) from the point pressed, and the book must shift by exactly that much:
    // from (233, 93) to (261, 103).
    Page()->OnMouseMove(p.x + 250 + 28, p.y + 5 + 10);
    Page()->OnLButtonUp(p.x + 250 + 28, p.y + 5 + 10);
    EXPECT_EQ(bookX, 233 + 28);
    EXPECT_EQ(bookY, 93 + 10);
    // The position is read after another Draw, once the page has followed the book. It stands 12
    // pixels right of it: 233 + 12 = 245 before the drag, 261 + 12 = 273 after.
    Page()->Draw(m_canvas.Target());
    EXPECT_EQ(Page()->GetPos().x, 233 + 28 + 12);
    // Dropped before the local variables behind the pointers go out of scope.
    CEbookGroupPage::SetBookPlace(nullptr, nullptr, nullptr);
}

TEST_F(GroupWinTest, EscapeClosesTheBook)
{
    // The page does not close the book itself: it answers with its own id and posts command 159,
    // which has to be processed for the book to close.
    EXPECT_EQ(Page()->OnEscape(), kWndGroupPage);
    EXPECT_EQ(Posted(), std::vector<int>{159});
}

}  // namespace
