/*
 * Builds the kingdom screen's image buttons and runs its menu bar. Each image becomes a quad on
 * the kingdom display, and a button takes its hit rectangle from the loaded image's size. The bar
 * keeps nine buttons in its child table by handle and owns the remaining ones directly. Process
 * turns clicks and double clicks into an interface mode number, while Draw picks the images that
 * match the menu, selection, hover and message state. The two share the hover flag of the earth
 * button, which Process sets and Draw reads.
 */
#include "client/colony/MenuBar.h"

#include "client/colony/BuildingClasses.h"
#include "client/colony/ColonyTextures.h"
#include "client/colony/Economy.h"
#include "client/colony/Kingdom.h"
#include "client/colony/MessageLog.h"
#include "client/colony/Objects.h"
#include "client/gfx/Display.h"
#include "client/gfx/TexQuad.h"
#include "client/gfx/Texture.h"
#include "platform/Text.h"

#include <cstdio>
#include <cstring>

// Returns a quad in each case, so callers need no null check. Without a display or file source it
// keeps the one-texel texture it started with.
std::unique_ptr<CTexQuad> CreateKingdomQuad(const char* imageFile, const char* maskFile)
{
    CDisplay* display = GetKingdomDisplay();
    CFileSource* source = GetKingdomFileSource();
    // The quad starts on a one-texel texture that the file's texture replaces.
    static const WORD kTexel = 0;
    auto quad = std::make_unique<CTexQuad>(display, 1, 1, 2, &kTexel, 0, nullptr);
    quad->m_nIntensity = 255;
    quad->m_bBlend = 1;
    if (!display || !source)
        return quad;
    int handle = 0;
    display->LoadMaskedTexture(&handle, imageFile, maskFile, 0, kTexAlpha, source, false);
    // The starting texture is released before its handle is overwritten; afterwards nothing would
    // name it and it would leak.
    if (quad->GetTextureHandle())
        display->ReleaseTexture(quad->GetTextureHandle());
    quad->SetTexture(handle);
    CTexture* texture = display->GetTexture(handle);
    // The quad is sized by the texture's surface, whereas the buttons' hit rectangles use the
    // image size through ImageWidth and ImageHeight. A texture that did not load gives size 0 by
    // 0.
    quad->SetSize(texture ? texture->GetSurfaceWidth() : 0, texture ? texture->GetSurfaceHeight() : 0);
    return quad;
}

namespace {

// Gives 0 without a display or texture, so a button whose picture is missing gets an empty hit
// rectangle.
int ImageWidth(const CTexQuad& quad)
{
    CDisplay* display = GetKingdomDisplay();
    CTexture* texture = display ? display->GetTexture(quad.GetTextureHandle()) : nullptr;
    return texture ? texture->GetImageWidth() : 0;
}

int ImageHeight(const CTexQuad& quad)
{
    CDisplay* display = GetKingdomDisplay();
    CTexture* texture = display ? display->GetTexture(quad.GetTextureHandle()) : nullptr;
    return texture ? texture->GetImageHeight() : 0;
}

}  // namespace

CKingdomImgButton::CKingdomImgButton(int x, int y, const char* imageFile, const char* maskFile, const char* tooltip,
                                     int dx, int dy)
    : m_nX(x), m_nY(y), m_pImage(CreateKingdomQuad(imageFile, maskFile))
{
    m_nWidth = ImageWidth(*m_pImage);
    m_nHeight = ImageHeight(*m_pImage);
    if (tooltip) {
        m_bTooltip = 1;
        // A tooltip longer than 255 bytes is cut to fit, and the buffer stays terminated.
        std::snprintf(m_szTooltip, sizeof m_szTooltip, "%s", tooltip);
        m_nDx = dx;
        m_nDy = dy;
    }
}

CKingdomImgButton::~CKingdomImgButton() = default;

bool CKingdomImgButton::IsHovered() { return HitTest(m_nX, m_nY, m_nWidth, m_nHeight); }

int CKingdomImgButton::Process()
{
    // Hover is tested before the click is consumed, so a click elsewhere stays pending for the
    // other buttons.
    if (!IsHovered() || !IsLeftClickPending())
        return 0;
    ConsumeClick(true);
    return 1;
}

void CKingdomImgButton::Draw()
{
    // Hover is taken afresh on each draw, so the tooltip does not depend on Process having run.
    // Its text is placed relative to the button by m_nDx and m_nDy.
    m_bHover = IsHovered() ? 1 : 0;
    CDisplay* display = GetKingdomDisplay();
    if (m_bTooltip && m_bHover && display)
        display->PrintText(m_nX + m_nDx, m_nY + m_nDy, m_szTooltip, 255, 255, 255);
    m_pImage->Draw(m_nX, m_nY);
}

CButtonPair::CButtonPair(CKingdomPanel& owner, int x, int y, const char* normalFile, const char* highlightFile)
    : m_pOwner(&owner)
{
    // The owner's child table takes both buttons and the pair keeps just their handles, so the
    // owner must outlive the pair. Each use looks the handles up again and copes with a null
    // result.
    m_hNormal = owner.GetChildren().Add(std::make_unique<CKingdomImgButton>(x, y, normalFile, nullptr, nullptr, 0, 0), 0);
    m_hHighlight =
        owner.GetChildren().Add(std::make_unique<CKingdomImgButton>(x, y, highlightFile, nullptr, nullptr, 0, 0), 0);
}

CKingdomImgButton* CButtonPair::Normal() const
{
    // The cast holds because the constructor stored a CKingdomImgButton under this handle.
    return static_cast<CKingdomImgButton*>(m_pOwner->GetChildren().Get(m_hNormal));
}

bool CButtonPair::Clicked()
{
    CKingdomPanel* normal = m_pOwner->GetChildren().Get(m_hNormal);
    CKingdomPanel* highlight = m_pOwner->GetChildren().Get(m_hHighlight);
    // The normal image is asked first. If it takes the click, the highlighted one is not asked at
    // all.
    if (normal && normal->Process() == 1)
        return true;
    return highlight && highlight->Process() == 1;
}

void CButtonPair::Draw()
{
    CKingdomImgButton* normal = Normal();
    CKingdomPanel* highlight = m_pOwner->GetChildren().Get(m_hHighlight);
    // Hover is judged by the normal image alone, so a highlighted picture of another size does not
    // make the two flicker at the edge.
    CKingdomPanel* shown = normal && normal->IsHovered() ? highlight : normal;
    if (shown)
        shown->Draw();
}

void CButtonPair::SetPosition(int x, int y)
{
    for (int h : {m_hNormal, m_hHighlight})
        if (auto* b = static_cast<CKingdomImgButton*>(m_pOwner->GetChildren().Get(h)))
            b->SetPosition(x, y);
}

// ---- Menu bar ---------------------------------------------------------------------------

namespace {

// Describes one button for MakeButton. The offsets dx and dy place the tooltip relative to the
// button, not to the screen.
struct ButtonSpec {
    bool relative;  // placed from the bar's origin
    int x, y;
    const char* image;
    const char* mask;
    const char* tooltip;
    int dx, dy;
};

// The nine buttons of the child table, in CKingdomMenuBar::Button order.
const ButtonSpec kBarButtons[CKingdomMenuBar::kButtonCount] = {
    {true, 663, 5, "\\menu\\menuon.bmp", "\\menu\\menuon_mask.bmp", nullptr, 0, 0},
    {true, 663, 5, "\\menu\\menuoff.bmp", "\\menu\\menuoff_mask.bmp", "메뉴가 펼쳐지지요.", -140, 40},
    {false, 760, 410, "\\menu\\button.bmp", nullptr, "미니맵으로 다양한 상태를 알수 있읍니다.", -300, -20},
    {false, 730, 410, "\\menu\\button.bmp", nullptr, "Force가 5이상 남아있으면 탐색할수 있읍니다.", -300, -20},
    {false, 105, 194, "\\menu\\killbuilding.bmp", nullptr, "건물이 선택된 상태로 누르면 건물을 삭제합니다.", 40, 48},
    {false, 70, 194, "\\menu\\play.bmp", nullptr, "건물이 선택된 상태로 누르면 정지합니다.", 40, 48},
    {false, 70, 194, "\\menu\\stop.bmp", nullptr, "누르면 진행합니다.", 40, 48},
    {false, 35, 194, "\\menu\\repairon.bmp", nullptr, "누르면 고치는 것을 멈춥니다.", 40, 48},
    {false, 35, 194, "\\menu\\repairoff.bmp", nullptr, "건물이 선택된 상태로 누르면 고치죠.", 40, 48},
};

std::unique_ptr<CKingdomImgButton> MakeButton(const ButtonSpec& s, int x0, int y0)
{
    // With x0 = 10, a relative x of 663 becomes 673, while a fixed x of 760 stays 760.
    int x = s.relative ? x0 + s.x : s.x, y = s.relative ? y0 + s.y : s.y;
    return std::make_unique<CKingdomImgButton>(x, y, s.image, s.mask, s.tooltip ? K(s.tooltip) : nullptr, s.dx,
                                               s.dy);
}

// The text and rectangle of one counter label, in screen coordinates that ignore the bar's origin.
struct LabelSpec {
    const char* text;
    int x, y, w, h;
};
const LabelSpec kLabels[7] = {{"레톰", 5, 5, 70, 25},   {"리듐", 80, 5, 70, 25},  {"가스", 154, 5, 70, 25},
                              {"돈", 243, 5, 100, 25},  {"인구", 347, 5, 74, 25}, {"전력", 428, 5, 70, 25},
                              {"포스", 503, 5, 50, 25}};

// Left edges of the four top pictures; Draw places them all at y = 0.
const int kTopX[4] = {0, 243, 499, 580};

// The selected-building windows by type: bank, item workshop, DNA lab, barrack, training camp.
struct WindowType {
    int type;
    // The value Process returns when an object of this type is selected and double-clicked.
    int mode;
};
const WindowType kWindowTypes[5] = {{CBank::kType, 8},
                                    {CItemWorkshop::kType, 9},
                                    {CDnaLab::kType, 10},
                                    {CBarrack::kType, 11},
                                    {CTrainingCamp::kType, 12}};

// The selected object, or null when the kingdom's selection holds none.
CColonyObject* SelectedObject(CKingdom* kingdom)
{
    // The handle is looked up on each call and no pointer is kept, since the object may leave the
    // table between frames.
    if (!kingdom || !kingdom->IsSelected())
        return nullptr;
    return kingdom->GetObjectTable().Get(kingdom->GetSelectedHandle());
}

}  // namespace

CKingdomMenuBar::CKingdomMenuBar(int x0, int y0, CKingdom* kingdom) : m_pKingdom(kingdom), m_nX0(x0), m_nY0(y0)
{
    // File numbers start at 1: i = 0 loads top1.bmp with the mask top1m.bmp.
    for (int i = 0; i < 4; ++i) {
        char image[64], mask[64];
        std::snprintf(image, sizeof image, "\\menu\\top%d.bmp", i + 1);
        std::snprintf(mask, sizeof mask, "\\menu\\top%dm.bmp", i + 1);
        m_apTop[i] = CreateKingdomQuad(image, mask);
    }
    // The Button value serves as index into both kBarButtons and m_ahButton, so the table's rows
    // must stay in the order of the enum.
    for (int i = 0; i < kButtonCount; ++i)
        m_ahButton[i] = GetChildren().Add(MakeButton(kBarButtons[i], x0, y0), 0);
    // The buttons from here on are members and not children of the table. Process and Draw
    // therefore handle them by name, and GetButton cannot return them.
    m_pEarthOn = MakeButton({true, 730, 5, "\\menu\\earthon.bmp", nullptr, "지금은 작동을 하지 않습니다.", -180, 40},
                            x0, y0);
    m_pEarthOff = MakeButton({true, 730, 5, "\\menu\\earthoff.bmp", nullptr, "지금은 작동금지.", -140, 40}, x0, y0);
    m_pEndOn = MakeButton({true, 770, 5, "\\menu\\endon.bmp", nullptr, "누르면 콜로니모드에서 나갑니다.", -240, 40},
                          x0, y0);
    m_pEndOff = MakeButton({true, 770, 5, "\\menu\\endoff.bmp", nullptr, "누르면 콜로니모드 끝", -140, 40}, x0, y0);
    m_pMessageOn = MakeButton({true, 590, 5, "\\menu\\messageon.bmp", "\\menu\\messageon_mask.bmp",
                               "누르면 메시지를 볼수 있읍니다.", -40, 40},
                              x0, y0);
    m_pMessageOff = MakeButton({true, 590, 5, "\\menu\\messageoff.bmp", "\\menu\\messageoff_mask.bmp",
                                "누르면 메시지를 볼수 있읍니다.", -40, 40},
                               x0, y0);
    for (int i = 0; i < 7; ++i)
        m_apLabels[i] =
            std::make_unique<CTextButton>(kLabels[i].x, kLabels[i].y, kLabels[i].w, kLabels[i].h, K(kLabels[i].text), 10, 40);
    m_pResource = std::make_unique<CKingdomImgButton>(35, 80, "\\menu\\resource.bmp", "\\menu\\resource_mask.bmp",
                                                      nullptr, 0, 0);
}

CKingdomMenuBar::~CKingdomMenuBar() = default;

CKingdomImgButton* CKingdomMenuBar::GetButton(Button which) const
{
    // The cast lets a const bar reach its child table; the lookup itself changes nothing.
    return static_cast<CKingdomImgButton*>(const_cast<CKingdomMenuBar*>(this)->GetChildren().Get(m_ahButton[which]));
}

bool CKingdomMenuBar::Clicked(Button which)
{
    CKingdomImgButton* button = GetButton(which);
    return button && button->Process() == 1;
}

// The tests run in a fixed order and a later hit replaces an earlier result, so one call reports
// at most one mode. The paired images (menu open and closed, run and stop, repair on and off)
// share a position, so one button of each pair is asked for clicks.
int CKingdomMenuBar::Process()
{
    int result = kPanelIdle;
    if (Clicked(kMenuOpen))
        result = 2;
    if (Clicked(kMinimap))
        result = 3;
    if (Clicked(kDemolish))
        result = 4;
    if (Clicked(kRun))
        result = 5;
    if (Clicked(kRepairOn))
        result = 6;
    // The click is consumed before the force is looked at, so a refused click is used up too.
    // Force must be above 5: 5.0 is refused, while 5.5 is accepted and leaves 0.5.
    if (Clicked(kExplore) && g_KingdomPolicy.force > 5.0f) {
        g_KingdomPolicy.force -= 5.0f;
        result = 7;
    }
    // The selected handle may name an emptied slot: only an object there has a type.
    if (GetDoubleClickPending()) {
        if (CColonyObject* selected = SelectedObject(m_pKingdom)) {
            // A match replaces the result of a button found above. Types missing from the table
            // leave the result as it was.
            for (const WindowType& w : kWindowTypes)
                if (selected->GetTypeNumber() == w.type)
                    result = w.mode;
        }
    }
    // The earth button yields no mode; its hover is stored for Draw to choose the picture.
    m_bEarthHover = m_pEarthOn->IsHovered() ? 1 : 0;
    // The message and end buttons look at the pending click without consuming it, unlike the
    // buttons that go through Clicked.
    if (m_pMessageOn->IsHovered() && IsLeftClickPending())
        result = 13;
    if (m_pEndOn->IsHovered() && IsLeftClickPending())
        result = 14;
    return result;
}

int CKingdomMenuBar::GetDrawnBuildingButtons(Button out[3]) const
{
    // Writes as many entries as the last Draw showed, which is 0 or 3; the remaining ones are left
    // untouched.
    for (int i = 0; i < m_nDrawn; ++i)
        out[i] = m_aDrawn[i];
    return m_nDrawn;
}

void CKingdomMenuBar::Draw()
{
    for (int i = 0; i < 4; ++i)
        m_apTop[i]->Draw(kTopX[i], 0);
    // A handle that no longer finds a button is passed over.
    auto draw = [this](Button b) {
        if (CKingdomImgButton* button = GetButton(b))
            button->Draw();
    };
    draw(m_bMenuOpen ? kMenuOpen : kMenuClosed);
    draw(kMinimap);
    draw(kExplore);
    // Reset on each draw, so that GetDrawnBuildingButtons reports 0 once nothing is selected.
    m_nDrawn = 0;
    if (CColonyObject* selected = SelectedObject(m_pKingdom)) {
        m_aDrawn[0] = kDemolish;
        // The picture shows the present state: a running building gets the run image, a halted one
        // the stop image.
        m_aDrawn[1] = selected->m_bRunning ? kRun : kStop;
        m_aDrawn[2] = selected->m_bRepair ? kRepairOn : kRepairOff;
        m_nDrawn = 3;
        for (Button b : m_aDrawn)
            draw(b);
    }
    (m_bEarthHover ? m_pEarthOn : m_pEarthOff)->Draw();
    (m_pEndOn->IsHovered() ? m_pEndOn : m_pEndOff)->Draw();
    // The message picture alternates until a line of the log is read, which clears the flag this
    // asks for.
    if (g_MessageLog.HasNewMessage()) {
        DWORD now = timeGetTime();
        // The picture flips when more than 1300 ms have passed since the last flip. m_dwBlinkTime
        // starts at 0, so the first message normally lights the button at once.
        if (now - m_dwBlinkTime > 1300) {
            m_bBlink = m_bBlink ? 0 : 1;
            m_dwBlinkTime = now;
        }
        (m_bBlink ? m_pMessageOn : m_pMessageOff)->Draw();
    } else {
        m_pMessageOff->Draw();
    }
    for (auto& label : m_apLabels)
        label->Draw();
    m_pResource->Draw();
}
