/*
 * Runs the kingdom screen's menus, pop-up windows and set-up dialog by polling the mouse on each
 * Process call and painting in Draw from the state Process left behind. A menu owns its
 * sub-windows, processes its own items first, then hands Process to the chosen sub-window, and
 * Draw paints that one on top. Choices are numbered from 1 with 0 for none, while a hovered index
 * equal to the item count means nothing is hovered. The pending click is shared, so an item that
 * uses it consumes it before deeper windows are processed. Closing travels upward as kPanelClosed,
 * and each menu decides what that does to itself.
 */
#include "client/colony/KingdomWindows.h"

#include "client/colony/Camera.h"
#include "client/colony/ColonyTextures.h"
#include "client/colony/EconomyWindows.h"
#include "client/colony/KingdomInterface.h"
#include "client/colony/Kingdom.h"
#include "client/colony/Mesh.h"
#include "client/colony/MessageLog.h"
#include "client/colony/ObjectFiles.h"
#include "client/colony/Picking.h"
#include "client/colony/UiFiles.h"
#include "client/gfx/Display.h"
#include "client/gfx/TexQuad.h"
#include "platform/Text.h"

#include <cstdio>
#include <cstring>

// Highlights and lines are drawn half transparent; the backgrounds with alpha
// 0, which the unblended overlay turns into the full colour over the scene.
constexpr int kOverlayAlpha = 128;
constexpr int kBackgroundAlpha = 0;

void FillWindowRect(int x, int y, int w, int h, int r, int g, int b, bool blend)
{
    // The blend flag also picks the alpha, so callers choose just between a translucent highlight
    // and a solid background.
    CKingdomOverlay overlay(GetKingdomDisplay(), nullptr, blend, blend ? kOverlayAlpha : kBackgroundAlpha);
    overlay.FillRect(x, y, w, h, r, g, b);
}

void PrintWindowText(int x, int y, const char* text)
{
    // Without a display the text is dropped silently.
    if (CDisplay* display = GetKingdomDisplay())
        display->PrintText(x, y, text, 255, 255, 255);
}

int TruncToInt(float value)
{
    // NaN is the one value that differs from itself, and casting it to int would be undefined.
    if (!(value == value))
        return 0;
    // 2147483520 is 2^31 - 128, the largest float below 2^31. Testing against it catches every
    // float whose cast would overflow; that value itself also gives 2147483647.
    if (value >= 2147483520.0f)
        return 2147483647;
    // The smallest int is written as a subtraction because 2147483648 does not fit an int literal.
    if (value <= -2147483648.0f)
        return -2147483647 - 1;
    // The cast drops the fraction, so 2.9 gives 2 and -2.9 gives -2.
    return static_cast<int>(value);
}

namespace {

// Longer text is cut to size - 1 bytes and still terminated; null becomes an empty string.
void CopyText(char* out, size_t size, const char* text) { std::snprintf(out, size, "%s", text ? text : ""); }

// Shares the slide's eight steps of at least 33 ms.
constexpr DWORD kSlideStepMs = 33;
// Eight steps of at least 33 ms make a full slide last 264 ms or more.
constexpr int kSlideSteps = 8;

}  // namespace

// ---- Main menu --------------------------------------------------------------------------

CKingdomMainMenu::CKingdomMainMenu(int x, int y0, const float targetY[kItems], std::unique_ptr<CKingdomWindow> sub[6])
    : CSubWindowMenu(sub), m_nX(x), m_nY0(y0)
{
    // The buttons start at y0, the closed position. The targets stay floats because Process
    // interpolates towards them.
    for (int i = 0; i < kItems; ++i) {
        m_apButtons[i] = std::make_unique<CKingdomImgButton>(x, y0, uifiles::kMainMenu[i], nullptr, nullptr, 0, 0);
        m_afTarget[i] = targetY[i];
    }
}

CKingdomMainMenu::~CKingdomMainMenu() = default;

// Puts the buttons back at the closed height and enters slide state 1. The movement itself happens
// in later Process calls, one step at a time.
void CKingdomMainMenu::StartOpening()
{
    m_nSlide = 1;
    m_nStep = 0;
    m_dwTime = timeGetTime();
    for (auto& button : m_apButtons)
        button->SetPosition(m_nX, m_nY0);
}

// Enters slide state 2 without moving anything; the first step then places the buttons seven
// eighths of the way out.
void CKingdomMainMenu::StartClosing()
{
    m_nSlide = 2;
    m_nStep = 0;
    m_dwTime = timeGetTime();
}

// While a slide runs this answers kPanelBusy and looks at neither hover nor clicks. The call that
// makes the last step goes on into normal handling.
int CKingdomMainMenu::Process()
{
    if (m_nSlide != 0) {
        DWORD now = timeGetTime();
        // The unsigned difference stays right when timeGetTime wraps. At most one step is made per
        // call, so slow frames lengthen the slide instead of skipping steps.
        if (now - m_dwTime < kSlideStepMs)
            return kPanelBusy;
        m_dwTime = now;
        ++m_nStep;
        // Opening counts the share up from 1 to 8, closing counts it down from 7 to 0. With y0 = 0
        // and a target of 80, step 3 puts the button at 30 when opening and at 50 when closing.
        const int share = m_nSlide == 1 ? m_nStep : kSlideSteps - m_nStep;
        for (int i = 0; i < kItems; ++i)
            m_apButtons[i]->SetPosition(
                m_nX, m_nY0 + static_cast<int>(static_cast<float>(share) * (m_afTarget[i] - static_cast<float>(m_nY0)) /
                                               static_cast<float>(kSlideSteps)));
        if (m_nStep < kSlideSteps)
            return kPanelBusy;
        // 8 lies past the seven items and serves as an internal code: the chain below answers
        // kPanelClosed for it, so the owner hears of the closing only after the slide is done.
        if (m_nSlide == 2)
            m_nChosen = 8;
        m_nSlide = 0;
    }
    m_nHovered = kItems;
    for (int i = 0; i < kItems; ++i) {
        if (!m_apButtons[i]->IsHovered())
            continue;
        m_nHovered = i;
        // The click is taken here, before the sub-window is processed further down, so that one
        // click does not act in both.
        if (IsLeftClickPending()) {
            m_nChosen = i + 1;
            ConsumeClick(true);
        }
    }
    m_pCurrent = nullptr;
    // m_nChosen survives between calls, which keeps a sub-window open; m_pCurrent is derived from
    // it afresh each time. Item 7 has no window and slides the menu shut, with the first step left
    // to a later call.
    if (m_nChosen >= 1 && m_nChosen <= 6) {
        m_pCurrent = m_apSub[m_nChosen - 1].get();
    } else if (m_nChosen == 7) {
        StartClosing();
        m_nChosen = 0;
    } else if (m_nChosen == 8) {
        m_nChosen = 0;
        return kPanelClosed;
    }
    // Item 2's window is reset on each call that gets here while another item or none is chosen,
    // so it starts with cleared state when next opened.
    if (m_nChosen != 2 && m_apSub[1])
        m_apSub[1]->Reset();
    int result = m_pCurrent ? m_pCurrent->Process() : kPanelIdle;
    // A sub-window that closes takes the whole menu with it. The answer is kPanelIdle because the
    // menu still has to slide away, and m_pCurrent stays set, so Draw keeps painting the
    // sub-window until the slide ends.
    if (result == kPanelClosed) {
        StartClosing();
        m_nChosen = 0;
        return kPanelIdle;
    }
    return result;
}

void CKingdomMainMenu::Draw()
{
    for (auto& button : m_apButtons)
        button->Draw();
    if (m_pCurrent)
        m_pCurrent->Draw();
}

// ---- Building panel and lists -----------------------------------------------------------

CBuildList::CBuildList(int x, int y, int rowWidth, int rowHeight, CKingdom* kingdom)
    : m_nX(x), m_nY(y), m_nRowWidth(rowWidth), m_nRowHeight(rowHeight), m_pKingdom(kingdom)
{
}

bool CBuildList::AddRow(const char* name, int type)
{
    if (m_nRows >= kMaxRows)
        return false;
    CopyText(m_aRows[m_nRows].name, sizeof m_aRows[m_nRows].name, name);
    m_aRows[m_nRows].type = type;
    // The hovered index moves along with the row count, since a value equal to the count means no
    // row is hovered.
    m_nHovered = ++m_nRows;
    return true;
}

int CBuildList::Process()
{
    m_nHovered = m_nRows;
    for (int i = 0; i < m_nRows; ++i) {
        if (!HitTest(m_nX, m_nY + 30 * i, m_nRowWidth, m_nRowHeight))
            continue;
        const int type = m_aRows[i].type;
        const bool admitted = m_pKingdom->CanBuildType(type);
        // Hovering previews the row's type, or type 0 when the kingdom does not admit it.
        m_pKingdom->PreviewBuildType(admitted ? type : 0);
        m_nHovered = i;
        if (IsLeftClickPending()) {
            // A click on a row that is not admitted is still consumed, but the list stays open; an
            // admitted one starts placement and closes the list.
            ConsumeClick(true);
            if (admitted) {
                m_pKingdom->StartPlacement(type);
                return kPanelClosed;
            }
        }
    }
    return kPanelIdle;
}

void CBuildList::Draw()
{
    for (int i = 0; i < m_nRows; ++i) {
        const int y = m_nY + 30 * i;
        // Admission is asked again on each draw, so a row changes colour as soon as the kingdom's
        // answer changes.
        if (m_pKingdom->CanBuildType(m_aRows[i].type))
            FillWindowRect(m_nX, y, m_nRowWidth, m_nRowHeight, 160, 34, 0, false);
        else
            FillWindowRect(m_nX, y, m_nRowWidth, m_nRowHeight, 0, 23, 160, false);
        // The highlight is blended, so it has to come after the row's solid background and before
        // the text.
        if (i == m_nHovered)
            FillWindowRect(m_nX, y, m_nRowWidth, m_nRowHeight, 0, 0, 250, true);
        PrintWindowText(m_nX, m_nY + i * m_nRowHeight + 7, m_aRows[i].name);
    }
}

CBuildPanel::CBuildPanel(int x, int y) : m_nX(x), m_nY(y) {}

void CBuildPanel::SetList(int i, const char* label, int labelX, std::unique_ptr<CBuildList> list)
{
    // With an index out of range the panel is unchanged, and the list passed in is destroyed on
    // return because it is owned by the parameter.
    if (i < 0 || i >= kLists)
        return;
    CopyText(m_aszLabels[i], sizeof m_aszLabels[i], label);
    m_anLabelX[i] = labelX;
    m_apLists[i] = std::move(list);
}

void CBuildPanel::Reset()
{
    m_nChosen = 0;
    for (auto& list : m_apLists)
        if (list)
            list->Reset();
}

// All the lists are live at once, not just a chosen one. The first to answer kPanelClosed ends the
// pass, so the lists after it are not processed in that call.
int CBuildPanel::Process()
{
    int result = kPanelIdle;
    for (auto& list : m_apLists) {
        if (!list)
            continue;
        result = list->Process();
        if (result == kPanelClosed) {
            m_nChosen = 0;
            return kPanelClosed;
        }
    }
    return result;
}

void CBuildPanel::Draw()
{
    FillWindowRect(m_nX, m_nY, 600, 26, 225, 128, 225, false);
    for (int i = 0; i < kLists; ++i)
        PrintWindowText(m_nX + m_anLabelX[i] + 1, m_nY + 6, m_aszLabels[i]);
    for (auto& list : m_apLists)
        if (list)
            list->Draw();
}

// ---- Menu rows, minimap mode list -------------------------------------------------------

int CKingdomWindow::TrackRows(int x, int y, int rows, int* hovered, int* chosen)
{
    *hovered = rows;
    // *chosen is written only on a click, so an earlier choice persists through calls without one.
    int clicked = -1;
    for (int i = 0; i < rows; ++i) {
        if (!HitTest(x, y + 30 * i, 56, 30))
            continue;
        *hovered = i;
        if (IsLeftClickPending()) {
            *chosen = i + 1;
            ConsumeClick(true);
            clicked = i;
        }
    }
    return clicked;
}

CMinimapModeList::CMinimapModeList(int x, int y, CMinimapControl* minimap) : m_nX(x), m_nY(y), m_pMinimap(minimap)
{
    // The order matters: the row index is the mode number passed to SetMinimapMode.
    const char* labels[4] = {"보통", "내구도", "효율", "보호범위"};
    for (int i = 0; i < 4; ++i)
        CopyText(m_aszLabels[i], sizeof m_aszLabels[i], K(labels[i]));
}

void CMinimapModeList::Reset()
{
    m_nHovered = m_nRows;
    m_nChosen = 0;
}

void CMinimapModeList::SetMinimapMode(int mode)
{
    if (m_pMinimap)
        m_pMinimap->SetMinimapMode(mode);
}

int CMinimapModeList::Process()
{
    // The rows take clicks 56 pixels wide and highlight 76.
    TrackRows(m_nX, m_nY, m_nRows, &m_nHovered, &m_nChosen);
    // Rows 1 to 4 become modes 0 to 3, so a click on the third row sets mode 2. Clearing the
    // choice makes each click act once, and the list closes even without a minimap.
    if (m_nChosen >= 1 && m_nChosen <= 4) {
        SetMinimapMode(m_nChosen - 1);
        if (m_pMinimap)
            m_pMinimap->RedrawMinimap();
        m_nChosen = 0;
        return kPanelClosed;
    }
    return kPanelIdle;
}

void CMinimapModeList::Draw()
{
    FillWindowRect(m_nX, m_nY, 76, 30 * m_nRows, 125, 125, 125, false);
    for (int i = 0; i < 4; ++i) {
        if (i == m_nHovered)
            FillWindowRect(m_nX, m_nY + 30 * i, 76, 30, 12, 12, 200, true);
        PrintWindowText(m_nX + 1, m_nY + 30 * i + 6, m_aszLabels[i]);
    }
}

// ---- Side menu --------------------------------------------------------------------------

CKingdomSideMenu::CKingdomSideMenu(int x, int y, std::unique_ptr<CKingdomWindow> sub[kItems])
    : CSubWindowMenu(sub), m_nX(x), m_nY(y)
{
    const char* labels[kItems] = {"경제", "개발", "정책", "여론", "사업"};
    for (int i = 0; i < kItems; ++i)
        CopyText(m_aszLabels[i], sizeof m_aszLabels[i], K(labels[i]));
}

int CKingdomSideMenu::Process()
{
    // The slots are loaded only in the call where the last row (index 4) is clicked, before its
    // window is processed below. The cast gives null for an empty slot or another window type, and
    // loading is then skipped.
    if (TrackRows(m_nX, m_nY, kItems, &m_nHovered, &m_nChosen) == kItems - 1)
        if (auto* projects = dynamic_cast<CProjectSelectWin*>(m_apSub[kItems - 1].get()))
            projects->LoadSlots();
    m_pCurrent = GetSubWindow(m_nChosen);
    int result = m_pCurrent ? m_pCurrent->Process() : kPanelIdle;
    // Only the sub-window is dropped here; the side menu does not slide away as the main menu
    // does. The caller still receives kPanelClosed.
    if (result == kPanelClosed) {
        m_pCurrent = nullptr;
        m_nChosen = 0;
    }
    return result;
}

void CKingdomSideMenu::Draw()
{
    // The height of 150 covers the five rows of 30 pixels.
    FillWindowRect(m_nX, m_nY, 57, 150, 25, 75, 225, false);
    for (int i = 0; i < kItems; ++i) {
        if (i == m_nHovered)
            FillWindowRect(m_nX, m_nY + 30 * i, 57, 30, 12, 12, 200, true);
        PrintWindowText(m_nX + 8, m_nY + 30 * i + 6, m_aszLabels[i]);
    }
    if (m_pCurrent)
        m_pCurrent->Draw();
}

// ---- Titled windows, message list, demolish confirmation --------------------------------

// The close pair sits in the windows' top right corner.
constexpr int kCloseDx = 360, kCloseDy = 8;

CTitledWin::CTitledWin(int x, int y, const char* title, const char* line)
    : m_nX(x), m_nY(y), m_Close(*this, x + kCloseDx, y + kCloseDy, uifiles::kClose.normal, uifiles::kClose.highlight)
{
    CopyText(m_szTitle, sizeof m_szTitle, title);
    CopyText(m_szLine, sizeof m_szLine, line);
}

int CTitledWin::Process() { return m_Close.Clicked() ? kPanelClosed : kPanelIdle; }

void CTitledWin::Draw()
{
    FillWindowRect(m_nX, m_nY, 391, 322, 225, 128, 225, false);
    PrintWindowText(m_nX + 100, m_nY + 40, m_szTitle);
    // An empty second line is skipped; a null one passed to the constructor was stored as empty.
    if (m_szLine[0])
        PrintWindowText(m_nX + 100, m_nY + 60, m_szLine);
    m_Close.Draw();
}

CMilitaryMenuWin::CMilitaryMenuWin(int x, int y) : CTitledWin(x, y, K("군사메뉴창"), nullptr) {}
COpinionMenuWin::COpinionMenuWin(int x, int y) : CTitledWin(x, y, K("여론메뉴창"), nullptr) {}
CTradeMenuWin::CTradeMenuWin(int x, int y) : CTitledWin(x, y, K("무역메뉴창"), nullptr) {}
COptionMenuWin::COptionMenuWin(int x, int y) : CTitledWin(x, y, K("옵션메뉴창"), nullptr) {}
CHelpMenuWin::CHelpMenuWin(int x, int y) : CTitledWin(x, y, K("도움말메뉴창"), "morvask") {}
CBankMenuWin::CBankMenuWin(int x, int y) : CTitledWin(x, y, K("은행메뉴창"), nullptr) {}
CItemWorkshopMenuWin::CItemWorkshopMenuWin(int x, int y) : CTitledWin(x, y, K("아이템제작소메뉴창"), nullptr) {}
CDnaLabMenuWin::CDnaLabMenuWin(int x, int y) : CTitledWin(x, y, K("DNA연구소메뉴창"), nullptr) {}
CBarrackMenuWin::CBarrackMenuWin(int x, int y) : CTitledWin(x, y, K("바락메뉴창"), nullptr) {}
CTrainingCampMenuWin::CTrainingCampMenuWin(int x, int y) : CTitledWin(x, y, K("훈력소메뉴창"), nullptr) {}

std::unique_ptr<CTitledWin> CreateTitledWin(TitledWindow which, int x, int y)
{
    switch (which) {
    case kMilitaryMenuWin: return std::make_unique<CMilitaryMenuWin>(x, y);
    case kOpinionMenuWin: return std::make_unique<COpinionMenuWin>(x, y);
    case kTradeMenuWin: return std::make_unique<CTradeMenuWin>(x, y);
    case kOptionMenuWin: return std::make_unique<COptionMenuWin>(x, y);
    case kHelpMenuWin: return std::make_unique<CHelpMenuWin>(x, y);
    case kBankMenuWin: return std::make_unique<CBankMenuWin>(x, y);
    case kItemWorkshopMenuWin: return std::make_unique<CItemWorkshopMenuWin>(x, y);
    case kDnaLabMenuWin: return std::make_unique<CDnaLabMenuWin>(x, y);
    case kBarrackMenuWin: return std::make_unique<CBarrackMenuWin>(x, y);
    case kTrainingCampMenuWin: return std::make_unique<CTrainingCampMenuWin>(x, y);
    }
    // Reached only for a value outside the enumeration, so callers may get null.
    return nullptr;
}

// Leaves the title empty because its own Draw never prints it; the close pair and Process come
// from the titled window.
CMessageListWin::CMessageListWin(int x, int y) : CTitledWin(x, y, "", nullptr) {}

void CMessageListWin::Draw()
{
    FillWindowRect(m_nX, m_nY, 391, 322, 225, 128, 225, false);
    const int count = g_MessageLog.GetCount();
    if (count <= 0) {
        PrintWindowText(m_nX + 100, m_nY + 40, K("메시지 없음"));
    } else {
        // Stops at the log's line capacity even if the count is higher. Lines are 28 pixels apart.
        for (int i = 0; i < count && i < CMessageLog::kLines; ++i)
            PrintWindowText(m_nX + 10, m_nY + 20 + 28 * i, g_MessageLog.GetLine(i));
    }
    m_Close.Draw();
}

CDemolishConfirmWin::CDemolishConfirmWin(int x, int y, CKingdom* kingdom)
    : m_nX(x),
      m_nY(y),
      m_pKingdom(kingdom),
      m_Yes(*this, x + 20, y + 8, uifiles::kYes.normal, uifiles::kYes.highlight),
      m_No(*this, x + 76, y + 8, uifiles::kNo.normal, uifiles::kNo.highlight)
{
}

// Both buttons answer kPanelClosed, so the result does not tell whether anything was demolished;
// Yes has done it before returning.
int CDemolishConfirmWin::Process()
{
    if (m_Yes.Clicked()) {
        m_pKingdom->DemolishSelected();
        return kPanelClosed;
    }
    return m_No.Clicked() ? kPanelClosed : kPanelIdle;
}

void CDemolishConfirmWin::Draw()
{
    FillWindowRect(m_nX, m_nY, 120, 40, 225, 128, 225, false);
    m_Yes.Draw();
    m_No.Draw();
}

// ---- New-kingdom set-up dialog ----------------------------------------------------------

namespace {

// The previews: the spring lake bed, stone, mountain and forest.
const SNatureFiles* const kPreviewFiles[CKingdomSetupDlg::kGroups] = {&kLakeBedFiles, &kStoneFiles, &kMountainFiles,
                                                                      &kForestFiles};

// Levels run across and groups run down: level 3 of group 2 lies at x + 290, y + 240.
int LevelButtonX(int x, int level) { return x + 200 + 30 * level; }
int LevelButtonY(int y, int group) { return y + 40 + 100 * group; }

}  // namespace

CKingdomSetupDlg::CKingdomSetupDlg(int x, int y) : m_nX(x), m_nY(y), m_pCamera(std::make_unique<CKingdomCamera>())
{
    for (int g = 0; g < kGroups; ++g) {
        const SNatureFiles& files = *kPreviewFiles[g];
        // Capped at three because m_ahPreviewTex holds three handles per group.
        const int count = files.textureCount[0] < 3 ? files.textureCount[0] : 3;
        // textureFirst[0] is the offset of the first set within the shared texture list, so t
        // counts from there.
        for (int t = 0; t < count; ++t)
            LoadKingdomTexture(&m_ahPreviewTex[g][t], files.textures[files.textureFirst[0] + t], files.textureFlags);
        LoadMesh(&m_apPreview[g], files.meshes[0], m_ahPreviewTex[g], count);
        for (int k = 0; k < kLevels; ++k) {
            m_apLevel[g][k] = std::make_unique<CKingdomImgButton>(LevelButtonX(x, k), LevelButtonY(y, g),
                                                                   uifiles::kLevel[k], nullptr, nullptr, 0, 0);
            // Sits exactly over its plain twin. Step processes only the plain button; this one is
            // just drawn in its place when the level is selected.
            m_apSelected[g][k] = std::make_unique<CKingdomImgButton>(LevelButtonX(x, k), LevelButtonY(y, g),
                                                                      uifiles::kLevelSelected[k], nullptr, nullptr, 0, 0);
        }
    }
    m_pLabel = CreateKingdomQuad(uifiles::kSetupLabel, nullptr);
    m_pOk = std::make_unique<CKingdomImgButton>(x + 140, y + 390, uifiles::kSetupOk, nullptr, nullptr, 0, 0);
}

// The handles are plain ints that no member frees, so they are released by hand. This body runs
// before the members, the preview meshes included, are destroyed.
CKingdomSetupDlg::~CKingdomSetupDlg()
{
    for (auto& handles : m_ahPreviewTex)
        for (int& handle : handles)
            ReleaseKingdomTexture(&handle);
}

CKingdomImgButton* CKingdomSetupDlg::GetLevelButton(int group, int level) const
{
    if (group < 0 || group >= kGroups || level < 0 || level >= kLevels)
        return nullptr;
    return m_apLevel[group][level].get();
}

int CKingdomSetupDlg::Process()
{
    int result = Step();
    ClearStaleClicks();
    return result;
}

// Each plain level button is processed on every call, and a group keeps its last chosen level
// until another is clicked. All groups start at level 0.
int CKingdomSetupDlg::Step()
{
    for (int g = 0; g < kGroups; ++g)
        for (int k = 0; k < kLevels; ++k)
            if (m_apLevel[g][k]->Process() == 1)
                m_anLevel[g] = k;
    const int sum = m_anLevel[0] + m_anLevel[1] + m_anLevel[2] + m_anLevel[3];
    // The sum is tested first, so OK is not even processed until the levels total 8: 2, 2, 2, 2 or
    // 3, 3, 2, 0 will do, while the initial four zeros will not.
    return sum == 8 && m_pOk->Process() == 1 ? 1 : 0;
}

void CKingdomSetupDlg::Draw()
{
    CDisplay* display = GetKingdomDisplay();
    CKingdomOverlay box(display, nullptr, true, 255);
    box.FillRect(m_nX, m_nY, 340, 420, 128, 128, 128);
    if (display) {
        m_pCamera->Rotate(true);
        m_pCamera->SetTarget(750, 750, 300);
        m_pCamera->SetDistance(2000);
        D3DMATRIX view;
        m_pCamera->BuildView(&view);
        display->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
        // The ambient light is saved, raised to full white for the previews and put back
        // afterwards, so later drawing is lit as before.
        DWORD ambient = 0;
        display->GetLightState(D3DLIGHTSTATE_AMBIENT, &ambient);
        display->SetLightState(D3DLIGHTSTATE_AMBIENT, 0x00FFFFFF);
        for (int i = 0; i < kGroups; ++i) {
            // Each preview gets its own 134 x 100 viewport, stacked 100 pixels apart; group 2
            // starts at m_nY + 180.
            display->SetViewport(m_nX, m_nY - 20 + 100 * i, 134, 100);
            DrawObjectMesh(m_apPreview[i].get());
        }
        // Back to the full screen before the buttons and labels, which would otherwise be drawn
        // through the last preview's small viewport.
        display->SetViewport(0, 0, 800, 600);
        display->SetLightState(D3DLIGHTSTATE_AMBIENT, ambient);
    }
    // The same condition as in Step, so OK is visible exactly when it can be clicked.
    if (m_anLevel[0] + m_anLevel[1] + m_anLevel[2] + m_anLevel[3] == 8)
        m_pOk->Draw();
    // One label quad serves all four groups, drawn once beside each preview.
    for (int i = 0; i < kGroups; ++i)
        m_pLabel->Draw(m_nX + 130, m_nY + 20 + 100 * i);
    for (int k = 0; k < kLevels; ++k)
        for (int g = 0; g < kGroups; ++g)
            (m_anLevel[g] == k ? m_apSelected[g][k] : m_apLevel[g][k])->Draw();
}
