// The storage, the bank, the restart confirmation and the mail reader on the real
// game screen, headless, with the in-game interface's own frame: the posted 350
// opens the storage, whose moves by mouse send command 45 and whose fee refusal
// only says why; the posted 123 opens the bank, a deposit and a withdrawal send
// command 15, an empty, a negative and a too large amount are refused with notices
// 158, 177 and 178; a mail reader shows its text 17 lines a page. Each step leaves a
// shot of the presented picture (written next to the test programs) that the
// checks read back.
#include "client/ingame/BankWin.h"
#include "client/ingame/CabinetWin.h"
#include "client/ingame/GameUI.h"
#include "client/ingame/GameWindows.h"
#include "client/net/Session.h"
#include "client/shell/InputState.h"
#include "client/ui/CommandQueue.h"
#include "client/world/CarriedItem.h"
#include "client/world/CharData.h"
#include "client/world/ObjDefs.h"
#include "platform/Gdi.h"
#include "platform/Text.h"
#include "tests/ingame/GameScreenTestUtil.h"
#include "tests/ingame/MailWinFixture.h"
#include "tests/world/ObjDefsFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Pictures of one colour each; buttons in four looks.
constexpr uint16_t kBankColour = 0x39E7, kRestartColour = 0x4A49, kCabinetColour = 0x2965, kMailColour = 0x18C3;
constexpr uint16_t kLooks[4] = {0x001F, 0x07E0, 0xF800, 0x8410};
// Three items with 40 x 40 icons of their own colour.
constexpr int kSword = 1, kPotion = 2, kRing = 3;
constexpr uint16_t kIconColours[4] = {0, 0xFFE0, 0xFD20, 0x07FF};
constexpr int kOwnId = 0x0102;

writers::Bytes ItemTable()
{
    std::vector<objdefs::Item> items(4);
    const std::vector<writers::Bytes> icons = {objdefs::Strip(40, 40, 40, kIconColours[kSword]),
                                               objdefs::Strip(40, 40, 40, kIconColours[kPotion]),
                                               objdefs::Strip(40, 40, 40, kIconColours[kRing])};
    for (int id = 1; id < 4; ++id) {
        items[size_t(id)].name = "item" + std::to_string(id);
        items[size_t(id)].iconFrame = id - 1;
        items[size_t(id)].weight = id;
        items[size_t(id)].maxDur = 100;
    }
    return objdefs::ItmFile(items, icons);
}

class WindowShots : public uitest::GameScreenTest {
protected:
    void AddMembers(std::map<std::string, writers::Bytes>& members) override
    {
        members["bankwindow.slr"] = uitest::Frames(290, 230, {kBankColour});
        members["optionwinrest.slr"] = uitest::Frames(300, 140, {kRestartColour});
        members["junowin.slr"] = uitest::Frames(150, 90, {0x3333});
        members["cabinet.slr"] = uitest::Frames(560, 370, {kCabinetColour});
        members["mailwin.slr"] = uitest::Frames(600, 420, {kMailColour});
        members["item.obr"] = ItemTable();
        for (const char* b : {"pluswin.slr", "minuswin.slr", "okwin.slr", "cancelwin.slr", "depositbtn.slr",
                              "paymentbtn.slr", "windowclose.slr", "bankslide.slr", "slidebarbtn.slr",
                              "optionwinyes.slr", "optionwinno.slr", "specialcancel.slr", "MailLeft.slr",
                              "MailRight.slr", "MailQuit.slr", "MailUp.slr", "MailDn.slr"})
            members[b] = uitest::Frames(40, 14, {kLooks[0], kLooks[1], kLooks[2], kLooks[3]});
    }
    void BeforeWindows() override
    {
        ASSERT_NE(g_pObjDefs, nullptr);
        ASSERT_EQ(g_pObjDefs->LoadObr("data\\item.obr"), 0);
        g_nMyObjId = kOwnId;
        g_CursorItem.Reset();
        g_PendingMove.Reset();
        g_PendingMove.ClearMove();
    }
    void TearDown() override
    {
        g_CursorItem.Reset();
        g_PendingMove.Reset();
        g_PendingMove.ClearMove();
        uitest::GameScreenTest::TearDown();
    }
    CBankWin* Bank() { return dynamic_cast<CBankWin*>(g_pGameUI->FindWindow(kWndBank)); }
    // A press, a move and a release of the left button, well after any earlier press.
    void Drag(int fromX, int fromY, int toX, int toY)
    {
        g_nPlayFrame += 1000;
        SetMouseEvent(MOUSE_LDOWN, fromX, fromY);
        Frame();
        SetMouseEvent(MOUSE_MOVE, toX, toY);
        Frame();
        SetMouseEvent(MOUSE_LUP, toX, toY);
        Frame();
        Frames(3);
    }

    // The mail reader's text; its lines point into it while the interface lives.
    std::string m_mailText;
};

// Pixels in the box of the 565 colour as the screen draws windows over black: three
// quarters of it, give or take a step a channel.
int Exactly(const runtest::Shot& s, int x0, int y0, int x1, int y1, uint16_t colour)
{
    const int r = (colour >> 11) * 3 / 4, g = ((colour >> 5) & 63) * 3 / 4, b = (colour & 31) * 3 / 4;
    return s.CountRgb(x0, y0, x1, y1, r - 1, r + 1, g - 1, g + 1, b - 1, b + 1);
}
// A button's normal look (blue) drawn three quarters over its window: blue in every pixel.
int NormalLook(const runtest::Shot& s, int x0, int y0, int x1, int y1)
{
    return s.CountRgb(x0, y0, x1, y1, 0, 5, 0, 12, 20, 31);
}
// Text drawn over the picture: pixels of neither the picture's colour nor black.
int Text(const runtest::Shot& s, int x0, int y0, int x1, int y1, uint16_t picture)
{
    return (x1 - x0) * (y1 - y0) - Exactly(s, x0, y0, x1, y1, picture) - s.CountRgb(x0, y0, x1, y1, 0, 0, 0, 0, 0, 0);
}

TEST_F(WindowShots, BankDepositWithdrawAndRefusals)
{
    if (!DisplayReady())
        GTEST_SKIP() << "the display does not start in this build";
    m_me.GetRecord()->SetI32(kRecMoney, 20000);
    m_me.GetRecord()->SetI32(kRecBank, 7000);
    Frames(3);
    Post(123);
    ASSERT_TRUE(Open(kWndBank));
    // The window at (233, 93), its buttons in the normal look, the bank's 7000 and the carried 20000.
    const runtest::Shot open = ShotOf("shots-bank.png");
    ASSERT_TRUE(open.Valid());
    EXPECT_GT(Exactly(open, 233, 93, 233 + 290, 93 + 160, kBankColour), 30000) << "the bank's picture";
    EXPECT_EQ(NormalLook(open, 233 + 86, 93 + 168, 233 + 126, 93 + 182), 40 * 14) << "deposit";
    EXPECT_EQ(NormalLook(open, 233 + 26, 93 + 168, 233 + 66, 93 + 182), 40 * 14) << "withdraw";
    EXPECT_GT(Text(open, 233 + 110, 93 + 89, 233 + 160, 93 + 103, kBankColour), 10) << "the bank's amount";
    EXPECT_GT(Text(open, 233 + 110, 93 + 135, 233 + 160, 93 + 149, kBankColour), 10) << "the carried amount";

    // A deposit of 5000: command 15 sub-code 1 with the amount, the window closing.
    Bank()->SetText("5000");
    Post(125);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0], (std::vector<BYTE>{15, 1, 0x88, 0x13, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(Open(kWndBank));
    // A withdrawal of 7000: sub-code 2.
    Post(123);
    ASSERT_TRUE(Open(kWndBank));
    Bank()->SetText("7000");
    Post(124);
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(Sent()[1], (std::vector<BYTE>{15, 2, 0x58, 0x1B, 0, 0, 0, 0, 0, 0}));

    // Refusals keep the window open and send nothing; the notice shows on the screen.
    struct Refusal {
        const char* text;
        int command, notice;
        const char* shot;
    };
    const Refusal refusals[] = {{"", 125, 158, "shots-bank-158.png"},
                                {"-5", 124, 177, "shots-bank-177.png"},
                                {"99999999999", 125, 178, "shots-bank-178.png"}};
    for (const Refusal& r : refusals) {
        if (!Open(kWndBank))
            Post(123);
        ASSERT_TRUE(Open(kWndBank));
        g_NoticeList.Clear();
        Bank()->SetText(r.text);
        Post(r.command);
        EXPECT_EQ(Sent().size(), 2u) << r.notice;
        EXPECT_EQ(LastNotice(), StringText(r.notice));
        EXPECT_TRUE(Open(kWndBank)) << r.notice;
        const runtest::Shot shot = ShotOf(r.shot);
        ASSERT_TRUE(shot.Valid());
        EXPECT_GT(Exactly(shot, 233, 93, 233 + 290, 93 + 160, kBankColour), 20000) << r.notice;
    }
}

TEST_F(WindowShots, RestartConfirmationAndItsNo)
{
    if (!DisplayReady())
        GTEST_SKIP() << "the display does not start in this build";
    Frames(3);
    g_pGameUI->OpenWindow(kWndRestart);
    Frames(6);
    ASSERT_TRUE(Open(kWndRestart));
    const runtest::Shot open = ShotOf("shots-restart.png");
    ASSERT_TRUE(open.Valid());
    EXPECT_GT(Exactly(open, 233, 93, 233 + 300, 93 + 80, kRestartColour), 20000) << "at (233, 93)";
    EXPECT_EQ(NormalLook(open, 233 + 92, 93 + 86, 233 + 132, 93 + 100), 40 * 14) << "yes";
    EXPECT_EQ(NormalLook(open, 233 + 155, 93 + 86, 233 + 195, 93 + 100), 40 * 14) << "no";
    Post(184);
    EXPECT_FALSE(Open(kWndRestart)) << "no closes it";
    const runtest::Shot closed = ShotOf("shots-restart-no.png");
    ASSERT_TRUE(closed.Valid());
    EXPECT_EQ(Exactly(closed, 233, 93, 233 + 300, 93 + 80, kRestartColour), 0);
}

// The storage window stands at (200, 100): the inventory cells start at (220, 90),
// the storage cells at (484, 90), 60 pixels each; an icon's top is 20 pixels into
// its cell, the inventory's icons centred 20 pixels into the cell's column and the
// storage's 32.
int InvenX(int column) { return 220 + 60 * column + 30; }
int StoreX(int column) { return 484 + 60 * column + 30; }
int CellY(int row) { return 90 + 60 * row + 30; }
// The 40 x 40 icon of the colour with its top left corner there: all of it.
int Icon(const runtest::Shot& s, int left, int top, int id)
{
    const uint16_t c = kIconColours[id];
    return s.CountRgb(left, top, left + 40, top + 40, c >> 11, c >> 11, (c >> 5) & 63, (c >> 5) & 63, c & 31, c & 31);
}
int InvenIcon(const runtest::Shot& s, int slot, int id)
{
    return Icon(s, 220 + 60 * (slot % 4), 110 + 60 * (slot / 4), id);
}
int StoreIcon(const runtest::Shot& s, int entry, int id)
{
    return Icon(s, 496 + 60 * (entry % 4), 110 + 60 * (entry / 4), id);
}
// Near-white text pixels (the footer's colour).
int WhiteText(const runtest::Shot& s, int x0, int y0, int x1, int y1)
{
    return s.CountRgb(x0, y0, x1, y1, 24, 31, 48, 63, 24, 31);
}

TEST_F(WindowShots, StorageMovesAndTheFeeRefusal)
{
    if (!DisplayReady())
        GTEST_SKIP() << "the display does not start in this build";
    CCharRecord* me = m_me.GetRecord();
    BYTE* block = m_me.GetExtraBlock();
    me->SetI32(kRecMoney, 100);
    CCharData::SetInvenSlot(me, 2, kSword, 4);
    CCharData::SetStorageSlot(block, 3, kPotion, 6);
    CCharData::SetStorageSlot(block, 19, kRing, 2);
    Frames(3);
    ASSERT_FALSE(Open(kWndCabinet));
    Post(350);
    ASSERT_TRUE(Open(kWndCabinet));

    // The picture at its saved position (200, 100), the icons in their cells, the footer's "2/20" and weight in white.
    const runtest::Shot open = ShotOf("shots-storage.png");
    ASSERT_TRUE(open.Valid());
    EXPECT_GT(Exactly(open, 200, 100, 760, 470, kCabinetColour), 150000) << "the window's picture";
    EXPECT_EQ(Exactly(open, 200, 100, 201, 101, kCabinetColour), 1) << "its top left corner";
    EXPECT_EQ(Exactly(open, 199, 100, 200, 470, kCabinetColour), 0) << "nothing left of it";
    EXPECT_EQ(Exactly(open, 200, 99, 760, 100, kCabinetColour), 0) << "nothing above it";
    EXPECT_EQ(InvenIcon(open, 2, kSword), 1600) << "inventory slot 2";
    EXPECT_EQ(StoreIcon(open, 3, kPotion), 1600) << "storage entry 3";
    EXPECT_EQ(StoreIcon(open, 19, kRing), 1600) << "storage entry 19";
    EXPECT_EQ(StoreIcon(open, 5, kSword) + InvenIcon(open, 1, kRing) + StoreIcon(open, 16, kPotion), 0)
        << "the empty cells";
    EXPECT_GT(WhiteText(open, 570, 440, 630, 460), 10) << "the used entries";
    EXPECT_GT(WhiteText(open, 290, 440, 370, 460), 10) << "the weight";
    EXPECT_EQ(WhiteText(open, 400, 440, 540, 460), 0) << "between the two";

    // Inventory slot 2 into the empty entry 5 (code 5), entry 19 back to inventory slot 1 (code 7), entry 3 onto
    // entry 16 (code 13): command 45 with the own id, item, count, source and target.
    struct Move {
        int fromX, fromY, toX, toY;
        std::vector<BYTE> bytes;
    };
    const Move moves[] = {
        {InvenX(2), CellY(0), StoreX(1), CellY(1), {45, 5, 0x02, 0x01, kSword, 0, 4, 0, 2, 5}},
        {StoreX(3), CellY(4), InvenX(1), CellY(0), {45, 7, 0x02, 0x01, kRing, 0, 2, 0, 19, 1}},
        {StoreX(3), CellY(0), StoreX(0), CellY(4), {45, 13, 0x02, 0x01, kPotion, 0, 6, 0, 3, 16}},
    };
    for (const Move& m : moves) {
        const size_t before = Sent().size();
        Drag(m.fromX, m.fromY, m.toX, m.toY);
        ASSERT_EQ(Sent().size(), before + 1) << int(m.bytes[1]);
        EXPECT_EQ(Sent().back(), m.bytes);
        EXPECT_EQ(g_CursorItem.GetItemId(), 0) << "a sent move empties the cursor";
    }
    // Until the answers come the moved items are nowhere: their cells are empty and the footer counts none.
    const runtest::Shot moved = ShotOf("shots-storage-moved.png");
    ASSERT_TRUE(moved.Valid());
    EXPECT_EQ(InvenIcon(moved, 2, kSword) + StoreIcon(moved, 3, kPotion) + StoreIcon(moved, 19, kRing), 0);
    char used[16];
    CCabinetWin::FormatUsedEntries(used, sizeof used);
    EXPECT_STREQ(used, "0/20");

    // With 9 Juno an inventory item is not stored: the message says why and nothing is sent. The storage's
    // message line stands left of the window.
    me->SetI32(kRecMoney, 9);
    CCharData::SetInvenSlot(me, 0, kRing, 1);
    g_PendingMove.ClearMove();
    Frames(2);
    Drag(InvenX(0), CellY(0), StoreX(2), CellY(2));
    EXPECT_EQ(Sent().size(), 3u) << "nothing sent";
    ASSERT_NE(g_pMessageLine, nullptr);
    EXPECT_EQ(std::string(g_pMessageLine->GetText()), Utf8ToCp949("돈이 부족해서 아이템을 보관할수가 없습니다."));
    EXPECT_EQ(CCharData::GetStorageId(block, 10), 0);
    const runtest::Shot refused = ShotOf("shots-storage-refused.png");
    ASSERT_TRUE(refused.Valid());
    EXPECT_GT(WhiteText(refused, 50, 428, 200, 444), 20) << "the message line";
    EXPECT_EQ(StoreIcon(refused, 10, kRing), 0);
    // Nothing took it, so the release put it back where it came from.
    EXPECT_EQ(InvenIcon(refused, 0, kRing), 1600);
    EXPECT_EQ(CCharData::GetInvenId(me, 0), kRing);
    EXPECT_EQ(g_CursorItem.GetItemId(), 0);

    // Dragged by its frame below the grids, the window stands where it was let go, its icons with it (to an x
    // with bit 1 clear, where dialogs stand).
    auto* cabinet = dynamic_cast<CCabinetWin*>(g_pGameUI->FindWindow(kWndCabinet));
    ASSERT_NE(cabinet, nullptr);
    Drag(260, 410, 108, 330);
    EXPECT_EQ(cabinet->GetSavedPos().x, 48);
    EXPECT_EQ(cabinet->GetSavedPos().y, 20);
    const runtest::Shot dragged = ShotOf("shots-storage-dragged.png");
    ASSERT_TRUE(dragged.Valid());
    EXPECT_EQ(Exactly(dragged, 48, 20, 49, 21, kCabinetColour), 1) << "its top left corner";
    EXPECT_EQ(Exactly(dragged, 47, 20, 48, 390, kCabinetColour) + Exactly(dragged, 608, 20, 760, 470, kCabinetColour),
              0)
        << "nothing of it left or right of its new place";
    EXPECT_EQ(Icon(dragged, 68, 30, kRing), 1600) << "inventory slot 0 moved with it";
    EXPECT_GT(WhiteText(dragged, 418, 360, 478, 380), 10) << "the used entries moved with it";

    Post(126);
    EXPECT_FALSE(Open(kWndCabinet)) << "126 closes it";
    const runtest::Shot closed = ShotOf("shots-storage-closed.png");
    ASSERT_TRUE(closed.Valid());
    EXPECT_EQ(Exactly(closed, 0, 0, 800, 500, kCabinetColour), 0);
}

// The lines drawn in one frame: text, place and colour.
struct DrawnLine {
    std::string text;
    int x, y;
    COLORREF colour;
};

TEST_F(WindowShots, MailReaderPagesItsLinesAndEscapePostsTheList)
{
    if (!DisplayReady())
        GTEST_SKIP() << "the display does not start in this build";
    Frames(3);
    auto* mail = g_pGameUI->GetRoot().Add(std::make_unique<mailtest::TestMailWin>("data\\mailwin.slr", 0, 50));
    ASSERT_NE(mail, nullptr);
    for (int i = 0; i < 40; ++i)
        m_mailText += "mail line " + std::to_string(i) + (i + 1 < 40 ? "\n" : "");
    mail->SetText(40, m_mailText.data());
    g_pGameUI->SetWindowState(mailtest::TestMailWin::kId, kWndOpening);
    Frames(8);
    ASSERT_EQ(mail->GetState(), kWndOpen);

    std::vector<DrawnLine> drawn;
    platform::SetTextRecorder([&](const char* t, int x, int y, COLORREF colour) {
        // Each text goes out twice: its shadow one pixel down and right, then the text.
        if (std::strncmp(t, "mail line ", 10) == 0 && colour != RGB(1, 1, 1))
            drawn.push_back({t, x, y, colour});
    });
    // One frame's lines: 17 from `first`, at (25, 117 + 14 i) in (159, 186, 197).
    auto expectPage = [&](int first, const char* shot) {
        drawn.clear();
        Frame();
        ASSERT_EQ(drawn.size(), 17u) << first;
        for (int i = 0; i < 17; ++i) {
            EXPECT_EQ(drawn[size_t(i)].text, "mail line " + std::to_string(first + i));
            EXPECT_EQ(drawn[size_t(i)].x, 25);
            EXPECT_EQ(drawn[size_t(i)].y, 117 + 14 * i);
            EXPECT_EQ(drawn[size_t(i)].colour, RGB(159, 186, 197));
        }
        const runtest::Shot s = ShotOf(shot);
        ASSERT_TRUE(s.Valid());
        EXPECT_GT(Exactly(s, 0, 50, 600, 470, kMailColour), 150000) << "the window's picture at (0, 50)";
        // The text's colour, 5-6-5, over the lines' band and nowhere below it.
        EXPECT_GT(s.CountRgb(25, 117, 200, 117 + 14 * 17, 18, 20, 45, 47, 23, 25), 17 * 20) << shot;
        EXPECT_EQ(s.CountRgb(25, 117 + 14 * 17 + 2, 200, 470, 18, 20, 45, 47, 23, 25), 0) << shot;
    };
    expectPage(0, "shots-mail.png");
    // Its five buttons in the normal look at their places in the window at (0, 50).
    const runtest::Shot first = runtest::ReadShot(std::string(BRAMWOLD_BIN_DIR) + "/shots-mail.png");
    ASSERT_TRUE(first.Valid());
    for (const POINT at : {POINT{486, 385}, POINT{542, 385}, POINT{420, 370}, POINT{20, 385}, POINT{60, 385}})
        EXPECT_EQ(NormalLook(first, at.x, 50 + at.y, at.x + 40, 50 + at.y + 14), 40 * 14) << at.x << ", " << at.y;
    const int articles = mail->m_nArticles;
    EXPECT_GT(articles, 0) << "the deriving window draws its article with each refresh";
    mail->NextPage();
    expectPage(17, "shots-mail-next.png");
    mail->NextPage();
    expectPage(23, "shots-mail-last.png");
    mail->PrevPage();
    expectPage(6, "shots-mail-back.png");
    EXPECT_GT(mail->m_nArticles, articles);
    platform::SetTextRecorder(nullptr);

    // Escape goes to the reader, the last window up: it posts the list command 63 and only that.
    Drain();
    g_nLastKey = 1;
    g_anKeyDown[1] = 1;
    g_pGameUI->HandleKeys();
    g_anKeyDown[1] = 0;
    g_nLastKey = 0;
    EXPECT_EQ(g_CommandQueue.PopCommand(), CMailWin::kListCommand);
    EXPECT_EQ(g_CommandQueue.PopCommand(), -1);
    EXPECT_EQ(mail->GetState(), kWndOpen) << "the reader itself stays";
}

}  // namespace
