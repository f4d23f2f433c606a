/*
 * Turns one frame of input into one action on the kingdom screen. The menu bar is asked first and
 * may switch the mode; otherwise a running placement takes the frame, and failing that the window
 * of the current mode runs. A left click that is still pending then goes to the minimap or picks a
 * building, and whatever click remains is dropped at the end of the frame. Drawing is a separate
 * pass that shows the window the last step left active. The windows are built once and kept, so
 * changing mode only selects among them.
 */
#include "client/colony/KingdomInterface.h"

#include "client/colony/Building.h"
#include "client/colony/EconomyWindows.h"
#include "client/colony/Kingdom.h"
#include "client/colony/KingdomWindows.h"
#include "client/colony/MenuBar.h"
#include "client/colony/ColonyTextures.h"
#include "client/gfx/Display.h"
#include "platform/Text.h"

#include <cstdio>

void ClearStaleClicks()
{
    ConsumeClick(true);
    ConsumeClick(false);
}

namespace {

// ---- How the kingdom screen is laid out ---------------------------------------------------
// The menu bar stands at the screen's corner; the main menu slides down under
// its menu button; its items open, in order: the building panel, the side menu
// (economy, development, policy status, opinion, projects), the military,
// trade, option and help windows, and 7 closes the menu. The building panel
// lists the buildings by family, each row named as its class.
constexpr int kMenuBarX = 0, kMenuBarY = 0;
constexpr int kMainMenuX = 663, kMainMenuY = 30, kMainMenuStep = 26;
// A list is 98 wide and the lists stand 100 apart, which leaves a gap of two pixels between
// columns.
constexpr int kBuildPanelX = 20, kBuildPanelY = 60, kBuildListWidth = 98, kBuildRowHeight = 30;
constexpr int kSideMenuX = 600, kSideMenuY = 60;
constexpr int kWindowX = 190, kWindowY = 100;
constexpr int kProjectWinY = 60;
// The territory window lies over the minimap, so that its regions of 16
// pixels are the minimap's (this place only without a minimap).
constexpr int kNoMinimapX = 662, kNoMinimapY = 462;
constexpr int kMinimapListX = 700, kMinimapListY = 300;
constexpr int kDemolishX = 35, kDemolishY = 230;

struct TypeRange {
    int first, last;
};
struct BuildFamily {
    const char* label;
    TypeRange ranges[2];
};
// An unused second range is {0, -1}, whose loop never runs. Together the ranges name each type
// from 1 to 51 once; the geyser's 52 is absent, so the panel does not offer it.
const BuildFamily kBuildFamilies[CBuildPanel::kLists] = {
    {"주거", {{1, 7}, {0, -1}}},   {"교육", {{8, 11}, {0, -1}}},   {"상업", {{12, 20}, {0, -1}}},
    {"특수", {{21, 26}, {48, 51}}}, {"자원", {{27, 37}, {0, -1}}}, {"군사", {{38, 47}, {0, -1}}},
};

std::unique_ptr<CKingdomWindow> MakeBuildPanel(CKingdom* kingdom)
{
    auto panel = std::make_unique<CBuildPanel>(kBuildPanelX, kBuildPanelY);
    for (int i = 0; i < CBuildPanel::kLists; ++i) {
        // The list takes a screen position, while SetList below gets the offset without the
        // panel's own x: family 3 has 320 here and 300 there.
        const int listX = kBuildPanelX + 100 * i;
        auto list = std::make_unique<CBuildList>(listX, kBuildPanelY + 30, kBuildListWidth, kBuildRowHeight, kingdom);
        for (const TypeRange& r : kBuildFamilies[i].ranges)
            for (int type = r.first; type <= r.last; ++type)
                list->AddRow(K(GetBuildingClassName(type)), type);
        panel->SetList(i, K(kBuildFamilies[i].label), 100 * i, std::move(list));
    }
    return panel;
}

std::unique_ptr<CKingdomWindow> MakeSideMenu(CKingdom* kingdom)
{
    // The index is the item's place in the menu, so reordering these lines changes which window an
    // item opens.
    std::unique_ptr<CKingdomWindow> sub[CKingdomSideMenu::kItems];
    sub[0] = std::make_unique<CEconomyWin>(kWindowX, kWindowY);
    sub[1] = std::make_unique<CDevelopmentWin>(kWindowX, kWindowY);
    sub[2] = std::make_unique<CPolicyStatusWin>(kWindowX, kWindowY);
    sub[3] = CreateTitledWin(kOpinionMenuWin, kWindowX, kWindowY);
    sub[4] = std::make_unique<CProjectSelectWin>(kWindowX, kProjectWinY, kingdom);
    return std::make_unique<CKingdomSideMenu>(kSideMenuX, kSideMenuY, sub);
}

std::unique_ptr<CKingdomMainMenu> MakeMainMenu(CKingdom* kingdom)
{
    // The side menu is itself the second item's window, so its own windows are nested two levels
    // below the main menu.
    std::unique_ptr<CKingdomWindow> sub[6];
    sub[0] = MakeBuildPanel(kingdom);
    sub[1] = MakeSideMenu(kingdom);
    sub[2] = CreateTitledWin(kMilitaryMenuWin, kWindowX, kWindowY);
    sub[3] = CreateTitledWin(kTradeMenuWin, kWindowX, kWindowY);
    sub[4] = CreateTitledWin(kOptionMenuWin, kWindowX, kWindowY);
    sub[5] = CreateTitledWin(kHelpMenuWin, kWindowX, kWindowY);
    float target[CKingdomMainMenu::kItems];
    // Each item's resting height is one step below the one before, starting a step under the
    // menu's top: 56, 82, 108 and so on.
    for (int i = 0; i < CKingdomMainMenu::kItems; ++i)
        target[i] = static_cast<float>(kMainMenuY + kMainMenuStep * (i + 1));
    return std::make_unique<CKingdomMainMenu>(kMainMenuX, kMainMenuY, target, sub);
}

// The interface's second extra panel: the kingdom's info panels, framed by the
// menu bar's resource picture and building buttons.
class CKingdomInfoPanel final : public CKingdomPanel {
public:
    explicit CKingdomInfoPanel(CKingdom* kingdom) : m_pKingdom(kingdom) {}
    // Takes no input; the panel is only drawn, and the interface never runs it.
    int Process() override { return kPanelIdle; }
    void Draw() override
    {
        // The kingdom has at most one of these modes on, so while placing, or with nothing
        // selected, neither panel appears.
        if (m_pKingdom->IsPreviewing())
            m_pKingdom->DrawBuildInfo();
        else if (m_pKingdom->IsSelected())
            m_pKingdom->DrawSelectedInfo();
    }

private:
    CKingdom* m_pKingdom;
};

}  // namespace

CKingdomInterface::CKingdomInterface(CKingdom* kingdom, CMinimapControl* minimap)
    : m_pKingdom(kingdom), m_pMinimap(minimap)
{
    m_pMenuBar = std::make_unique<CKingdomMenuBar>(kMenuBarX, kMenuBarY, kingdom);
    m_pMainMenu = MakeMainMenu(kingdom);
    m_pMinimapModes = std::make_unique<CMinimapModeList>(kMinimapListX, kMinimapListY, minimap);
    // The position is read once, here, while the click test in Step asks the minimap again each
    // time.
    m_pTerritoryWin = std::make_unique<CTerritoryWin>(minimap ? minimap->GetX() : kNoMinimapX,
                                                      minimap ? minimap->GetY() : kNoMinimapY, kingdom);
    // The order must follow modes 8 to 12, because GetBuildingWindow indexes by mode - kModeBank:
    // mode 10 takes entry 2, the DNA lab.
    const TitledWindow buildingWins[5] = {kBankMenuWin, kItemWorkshopMenuWin, kDnaLabMenuWin, kBarrackMenuWin,
                                          kTrainingCampMenuWin};
    for (int i = 0; i < 5; ++i)
        m_apBuildingWin[i] = CreateTitledWin(buildingWins[i], kWindowX, kWindowY);
    m_pDemolishWin = std::make_unique<CDemolishConfirmWin>(kDemolishX, kDemolishY, kingdom);
    m_pMessageWin = std::make_unique<CMessageListWin>(kWindowX, kWindowY);
    // Entry 0 stays null, which is why Draw tests both entries.
    m_apExtraPanel[1] = std::make_unique<CKingdomInfoPanel>(kingdom);
}

CKingdomInterface::~CKingdomInterface() = default;

CKingdomPanel* CKingdomInterface::GetBuildingWindow(int mode) const
{
    return mode >= kModeBank && mode <= kModeTrainingCamp ? m_apBuildingWin[mode - kModeBank].get() : nullptr;
}

bool CKingdomInterface::Process()
{
    // The clearing has to come after the step, which still needs the clicks, and it runs on every
    // return path of Step, the leaving frame included.
    const bool stay = Step();
    // A click nothing took this frame would otherwise act later: a refused
    // placement where the mouse next suits, the minimap every frame, a right
    // click on the next placement or on the territory window.
    ClearStaleClicks();
    return stay;
}

void CKingdomInterface::RunWindow(CKingdomPanel* window, bool show)
{
    // A mode without a window falls back to the plain view instead of staying stuck in it.
    if (!window) {
        m_nMode = kModeView;
        return;
    }
    // A window that closes itself stays active for this frame's drawing; the next step, in view
    // mode, clears the pointer. With show false the caller relies on the window being drawn
    // elsewhere, as Draw does for the territory window.
    const int r = window->Process();
    if (show)
        m_pActiveWindow = window;
    if (r == kPanelClosed)
        m_nMode = kModeView;
}

bool CKingdomInterface::Step()
{
    const int a = m_pMenuBar->Process();
    // The slide restarts only on entering the menu; if the bar reports the mode that is already
    // current, the menu keeps its position.
    if (a != m_nMode && a == kModeMainMenu) {
        m_pMainMenu->Reset();
        m_pMainMenu->StartOpening();
    }
    // Cleared every frame and set again only in the main menu case, so the flag cannot outlast
    // that mode.
    m_pMenuBar->SetMenuOpen(false);
    // A new mode also cancels a placement, and its window first runs in the next frame. This
    // return also keeps a click on the bar from reaching the map below.
    if (a >= 1) {
        m_nMode = a;
        m_pKingdom->EndPlacement();
        return true;
    }
    // Placing comes before the mode switch, so no window runs and no building is picked until it
    // ends.
    if (m_pKingdom->IsPlacing()) {
        m_pActiveWindow = nullptr;
        if (IsRightClickPending()) {
            m_pKingdom->EndPlacement();
            ConsumeClick(true);
            // PlaceBuilding must stay on the left of the test: with the minimap checked first,
            // nothing could be built without one.
            ConsumeClick(false);
        } else if (m_pKingdom->PlaceBuilding() == 1 && m_pMinimap) {
            m_pMinimap->RedrawMinimap();
        }
        return true;
    }
    // A view-only kingdom still allows the menus, the messages and leaving; the modes that act on
    // a building or on territory fall back to the view.
    const bool viewOnly = g_KingdomPolicy.viewOnly != 0;
    switch (m_nMode) {
    case kModeView:
        m_pActiveWindow = nullptr;
        break;
    case kModeMainMenu:
        RunWindow(m_pMainMenu.get(), true);
        m_pMenuBar->SetMenuOpen(true);
        break;
    case kModeMinimapList:
        RunWindow(m_pMinimapModes.get(), true);
        break;
    case kModeDemolish:
        // Tested every frame, so the window also closes when the selection is lost while it is
        // open.
        if (!viewOnly && m_pKingdom->IsSelected())
            RunWindow(m_pDemolishWin.get(), true);
        else
            m_nMode = kModeView;
        break;
    case kModeRunStop:
        if (!viewOnly)
            m_pKingdom->ToggleSelectedRunning();
        // Resetting the mode at once makes this a single action; otherwise the building would
        // toggle every frame.
        m_nMode = kModeView;
        break;
    case kModeRepair:
        if (!viewOnly)
            m_pKingdom->ToggleSelectedRepair();
        m_nMode = kModeView;
        break;
    case kModeExplore:
        if (!viewOnly)
            RunWindow(m_pTerritoryWin.get(), false);
        else
            m_nMode = kModeView;
        break;
    case kModeBank:
    case kModeItemWorkshop:
    case kModeDnaLab:
    case kModeBarrack:
    case kModeTrainingCamp:
        if (!viewOnly)
            RunWindow(GetBuildingWindow(m_nMode), true);
        else
            m_nMode = kModeView;
        break;
    case kModeMessages:
        RunWindow(m_pMessageWin.get(), true);
        break;
    case kModeLeave:
        // The state is sent before the caller learns of the exit, and the mode is reset so that a
        // later step does not leave again.
        m_pKingdom->SendKingdomState();
        m_nMode = kModeView;
        return false;
    default:
        m_nMode = kModeView;
        break;
    }
    // The window above ran first and may have taken the click; only one still pending reaches the
    // minimap or the map.
    if (!IsLeftClickPending())
        return true;
    const int mx = m_pMinimap ? m_pMinimap->GetX() : kNoMinimapX, my = m_pMinimap ? m_pMinimap->GetY() : kNoMinimapY;
    // The menu bar's hit test serves here for the minimap's area. With the minimap at (660, 460),
    // a click at (700, 470) is passed on as (40, 10).
    if (m_pMinimap && m_pMenuBar->HitTest(mx, my, 128, 128)) {
        m_pMinimap->SetClick(GetMouseX() - mx, GetMouseY() - my);
        return true;
    }
    m_pKingdom->PickObject();
    ConsumeClick(true);
    return true;
}

void CKingdomInterface::Draw()
{
    CDisplay* display = GetKingdomDisplay();
    if (m_apExtraPanel[0])
        m_apExtraPanel[0]->Draw();
    m_pTerritoryWin->Draw();
    if (display) {
        // Point sampling takes the nearest texel and keeps the bar's pixels sharp. Linear
        // filtering is then set outright, not restored from a saved state, so what is drawn next
        // always starts with it.
        display->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_POINT);
        display->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFG_POINT);
    }
    m_pMenuBar->Draw();
    if (display) {
        display->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
        display->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFG_LINEAR);
    }
    DrawInfoBar();
    if (m_pActiveWindow)
        m_pActiveWindow->Draw();
    if (m_apExtraPanel[1])
        m_apExtraPanel[1]->Draw();
}

void CKingdomInterface::FormatInfoBar(InfoCounter out[kInfoCounters])
{
    const CKingdomPolicy& p = g_KingdomPolicy;
    struct Counter {
        int x;
        const char* format;
        float value;
    };
    // Row 5 must remain power, since the red test below goes by index. The widths are minimums: a
    // longer number grows to the right, and an int needs at most 11 characters, so 16 are enough.
    const Counter counters[kInfoCounters] = {{34, "%5d", p.letom},  {108, "%5d", p.lidium},
                                             {182, "%5d", p.gas},   {277, "%8d", p.money},
                                             {374, "%6d", p.freePopulation}, {458, "%5d", p.power},
                                             {546, "%3d", p.force}};
    for (int i = 0; i < kInfoCounters; ++i) {
        out[i].x = counters[i].x;
        std::snprintf(out[i].text, sizeof out[i].text, counters[i].format, TruncToInt(counters[i].value));
        // Power below zero is red, even where it truncates to 0.
        out[i].red = i == 5 && counters[i].value < 0;
    }
}

void CKingdomInterface::DrawInfoBar()
{
    CDisplay* display = GetKingdomDisplay();
    if (!display)
        return;
    InfoCounter counters[kInfoCounters];
    FormatInfoBar(counters);
    // Dropping green and blue to 0 turns the white text red.
    for (const InfoCounter& c : counters)
        display->PrintText(c.x, 10, c.text, 255, c.red ? 0 : 255, c.red ? 0 : 255);
}
