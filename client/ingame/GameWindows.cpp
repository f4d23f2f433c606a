/*
 * Builds the children of the in-game root container and wires up the few windows that other code
 * reaches by pointer. CreateGameWindows walks fixed tables and hands each row to Placeholder,
 * which picks the class by id; windows that need extra wiring are made by hand between the tables.
 * The order of the AddChild calls is the drawing order, so the tables are split where a hand-made
 * window belongs. Ownership moves on by unique_ptr, while the chat main window, the default focus,
 * g_pNoticeTicker and g_pMessageLine get plain pointers to the same objects.
 */
#include "client/ingame/GameWindows.h"

#include "client/ingame/BankWin.h"
#include "client/ingame/BookWin.h"
#include "client/ingame/CabinetWin.h"
#include "client/ingame/ChatWindows.h"
#include "client/ingame/HelpPages.h"
#include "client/ingame/DeathMatchWin.h"
#include "client/ingame/GroupWin.h"
#include "client/ingame/Hud.h"
#include "client/ingame/InputFocus.h"
#include "client/ingame/InventoryWin.h"
#include "client/ingame/ItemFly.h"
#include "client/ingame/MarketWin.h"
#include "client/ingame/MessageLine.h"
#include "client/ingame/NoticeTicker.h"
#include "client/ingame/OptionWin.h"
#include "client/ingame/ProfileWin.h"
#include "client/ingame/QualityWin.h"
#include "client/ingame/RankingWin.h"
#include "client/ingame/SmithWin.h"
#include "client/ingame/SkillTrainWin.h"
#include "client/ingame/WantedWin.h"
#include "client/ui/Container.h"

#include <memory>

namespace {
// A window of the table that stands in for its class: id, sprite and places.
struct PlaceholderRow {
    // Selects the case in Placeholder; the sprite and the places are read only by its default
    // branch.
    int id;
    const char* sprite;
    int openX, openY, closedX, closedY;
};

// Added before the wanted window.
constexpr PlaceholderRow kFirstRows[] = {
    {kWndCabinet, "data\\cabinet.slr", 200, 100, -100, -100},
    {kWndBank, "bankwindow.slr", 233, 93, -328, 93},
    {kWndSmithFrame, "blacksmithrepair.slr", 233, 93, -328, 93},
    {kWndSmithRepair, "blacksmithrepair.slr", 233, 93, -328, 93},
    {kWndSmithUpgrade, "blacksmithupgrade.slr", 233, 93, -328, 93},
};

// Added after the wanted window, up to the group page.
constexpr PlaceholderRow kMiddleRows[] = {
    {kWndInvenMale, "data\\InventoryMan.slr", 200, 100, -100, -100},
    {kWndInvenFemale, "data\\InventoryWoman.slr", 200, 100, -100, -100},
    {kWndMarket, "MarketWin.slr", 258, 100, 258, 600},
    {kWndRanking, "rankingwin.slr", 170, 100, -460, 100},
    {kWndSkillTrain, "skilltrainwin.slr", 233, 93, -328, 93},
    {kWndProfile, "data\\profilewin.slr", 200, 93, -400, 93},
    {kWndDeathmatch, "deathmatch1.slr", 233, 93, -328, 93},
    {kWndMoney, "data\\junowin.slr", 350, 300, -200, 200},
    {kWndStake, "data\\junowin.slr", 350, 300, -200, 200},
    {kWndDeathmatchAnswer, "data\\dmback.slr", 30, 450, -200, 200},
    {kWndGroupInvite, "data\\groupback.slr", 30, 450, -200, 200},
    {kWndMainOption, "mainoption.slr", 233, 93, -328, 93},
    {kWndQuit, "optionwinquit.slr", 233, 93, -328, 93},
    {kWndRestart, "optionwinrest.slr", 233, 93, -328, 93},
    {kWndOptions, "optionwin.slr", 233, 93, -328, 93},
    {kWndBookFrame, "ebookmainwin.slr", 233, 93, -328, 93},
    {kWndBookState1, "ebookstate1.slr", 243, 123, -318, 123},
    {kWndBookState2, "ebookstate2.slr", 243, 123, -318, 123},
    {kWndBookSkill, "ebookskill.slr", 243, 123, -318, 123},
    {kWndBookSkillDetail, "ebookskilldetail.slr", 243, 123, -318, 123},
    {kWndBookHelpDetail, "ebookhelpdetail.slr", 243, 123, -318, 123},
    {kWndBookHelp, "ebookhelp.slr", 243, 123, -318, 123},
    {kWndGroupPage, "groupmain.slr", 243, 123, -318, 123},
};

// Stands outside the tables because its place in the order is between the flying icon and the chat
// window.
constexpr PlaceholderRow kQualityUpRow = {kWndQualityUp, "charqualityup.slr", 258, 100, -100, 0};

// The row's own class where it is built (it knows its sprite and places), else the stand-in.
std::unique_ptr<CWndBase> Placeholder(const PlaceholderRow& row)
{
    // A row whose id has a case hands over at most that id, so editing its sprite or coordinates
    // in the table does not move the window; that has to be done in its own class.
    switch (row.id) {
    case kWndCabinet: return std::make_unique<CCabinetWin>();
    case kWndInvenMale:
    case kWndInvenFemale: return std::make_unique<CInventoryWin>(row.id);
    case kWndMarket: return std::make_unique<CMarketWin>();
    case kWndBank: return std::make_unique<CBankWin>();
    case kWndMoney: return std::make_unique<CJunoWin>();
    case kWndStake: return std::make_unique<CJunoWin2>();
    case kWndProfile: return std::make_unique<CProfileWin>();
    case kWndRanking: return std::make_unique<CRankingWin>();
    case kWndSmithFrame: return std::make_unique<CBlacksmithWin>();
    case kWndSmithRepair: return std::make_unique<CBlacksmithRepairWin>();
    case kWndSmithUpgrade: return std::make_unique<CBlacksmithUpgradeWin>();
    case kWndQualityUp: return std::make_unique<CQualityUpWin>();
    case kWndSkillTrain: return std::make_unique<CSkillTrainWin>();
    case kWndBookFrame: return std::make_unique<CEbookWin>();
    case kWndBookState1: return std::make_unique<CEbookStatePage1>();
    case kWndBookState2: return std::make_unique<CEbookStatePage2>();
    case kWndBookSkill: return std::make_unique<CEbookSkillPage>();
    case kWndBookSkillDetail: return std::make_unique<CEbookSkillDetailPage>();
    case kWndBookHelpDetail: return std::make_unique<CEbookHelpDetailPage>();
    case kWndBookHelp: return std::make_unique<CEbookHelpPage>();
    case kWndOptions: return std::make_unique<COptionWin>();
    case kWndMainOption: return std::make_unique<CMainOptionWin>();
    case kWndQuit: return std::make_unique<CQuitWin>();
    case kWndRestart: return std::make_unique<CRestartWin>();
    case kWndDeathmatch: return std::make_unique<CDeathmatchWin>();
    case kWndDeathmatchAnswer: return std::make_unique<CDeathmatchAnswerWin>();
    case kWndGroupInvite: return std::make_unique<CGroupInviteWin>();
    case kWndGroupPage: return std::make_unique<CEbookGroupPage>();
    // An id without a case still gets a window, so removing a case falls back to the row's sprite
    // and places instead of losing the id.
    default: return std::make_unique<CPlaceholderWin>(row.id, row.sprite, row.openX, row.openY, row.closedX, row.closedY);
    }
}

}  // namespace

// Adds 36 children: 5 first rows, the wanted window, 23 middle rows and 7 after them. Nothing here
// checks for an earlier run, so the container has to be empty.
void CreateGameWindows(CWndContainer& root)
{
    // Made first: the chat window, which the chat main window keeps, and the flying icon.
    auto chat = std::make_unique<CChatWnd>();
    // Taken while the unique_ptr still holds the window. After the std::move further down,
    // chat.get() would give null, although the window itself stays at the same address.
    CChatWnd* chatWnd = chat.get();
    auto fly = std::make_unique<CItemFly>();

    for (const PlaceholderRow& row : kFirstRows)
        root.AddChild(Placeholder(row));
    root.AddChild(std::make_unique<CWantedWin>());
    // Table order is child order: the book frame's row stands before the rows of its pages, so the
    // pages are drawn after the frame they lie on.
    for (const PlaceholderRow& row : kMiddleRows)
        root.AddChild(Placeholder(row));

    auto chatMain = std::make_unique<CChatMainWnd>(chatWnd);
    // The pointer has to be read before the next line gives the window away.
    g_InputFocus.SetDefaultFocus(chatMain.get());
    root.AddChild(std::move(chatMain));
    root.AddChild(std::move(fly));
    root.AddChild(Placeholder(kQualityUpRow));
    // Built before the chat main window, which needs its pointer, but added after it: creation
    // order and drawing order differ here.
    root.AddChild(std::move(chat));
    root.AddChild(std::make_unique<CMainHud>());
    auto ticker = std::make_unique<CNoticeTicker>();
    // This pointer and g_pMessageLine own nothing, so they are good only as long as the windows
    // live.
    g_pNoticeTicker = ticker.get();
    root.AddChild(std::move(ticker));
    auto line = std::make_unique<CMessageLine>();
    g_pMessageLine = line.get();
    root.AddChild(std::move(line));
}
