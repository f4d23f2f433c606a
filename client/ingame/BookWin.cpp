/*
 * Draws and steers the book, a frame window with tab buttons and one page inside it. The frame and
 * its pages share their position through g_nEbookX and g_nEbookY, and a drag of an open book
 * window writes the new place there. A page places itself when it draws and leaves its id in
 * g_nEbookPage, from which the frame decides which clicks belong to the page and which tab looks
 * chosen. The skill pages show one half of the learned skills at a time and scroll through a
 * CListPager. Buttons and Escape only post command numbers.
 */
#include "client/ingame/BookWin.h"

#include "client/gfx/DrawPrim.h"
#include "client/ingame/GameUI.h"
#include "client/ingame/HelpPages.h"
#include "client/ingame/InventoryWin.h"
#include "client/ingame/MarketWin.h"
#include "client/shell/FrameState.h"
#include "client/shell/InputState.h"
#include "client/text/TextLayer.h"
#include "client/ui/Button.h"
#include "client/ui/CommandQueue.h"
#include "client/ui/ScrollBar.h"
#include "client/world/CarriedItem.h"
#include "client/world/CharData.h"
#include "client/world/CharObj.h"
#include "client/world/Formulas.h"
#include "client/world/ItemInfo.h"
#include "client/world/ObjLayer.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// The top left corner of the frame; pages stand at a fixed offset from it.
int g_nEbookX = 233;
int g_nEbookY = 93;
// Set by the page that draws, and 0 until one has drawn.
int g_nEbookPage = 0;
// The entry last pressed in the skill grid, counted within the shown half; the detail page opens
// at it.
int g_nEbookSkillEntry = 0;

namespace {
constexpr int kCloseBook = 159;
constexpr int kFirstHalfKind = 120;
constexpr int kSecondHalfKind = 122;
// Entries of one half of the learned skills.
constexpr int kHalf = 30;
constexpr int kHotKeyEntry = 9;
constexpr int kQuickBarField = 36;
constexpr int kWeakenIndex = 4;  // ability 36's word among the timed abilities

void Colour(int r, int g, int b)
{
    if (g_pTextLayer)
        g_pTextLayer->SetColor(r, g, b);
}

CCharRecord* OwnRecord() { return g_pMyChar ? g_pMyChar->GetRecord() : nullptr; }
CObjLayer* Layer() { return g_pGameUI ? g_pGameUI->GetObjLayer() : nullptr; }
// Without a game UI the first half counts as chosen.
int SkillPageKind() { return g_pGameUI ? g_pGameUI->m_nSkillPageKind : kFirstHalfKind; }

// The skill id and value of a category-relative entry; 0 for an entry without one.
int EntrySkill(int entry, int* value = nullptr)
{
    // Entries outside the half give -1 here and so read as empty, which lets a list ask for cells
    // past the end: a grid starting at 28 asks for entries up to 43, and those from 30 on stay
    // blank.
    const int learned = BookLearnedEntry(entry);
    const CCharRecord* r = OwnRecord();
    if (value)
        *value = learned >= 0 && r ? CCharData::GetSkillValue(r, learned) : 0;
    return learned >= 0 && r ? CCharData::GetSkillId(r, learned) : 0;
}

// One more than the position of the category's last learned skill (0 for none).
int LastLearnedPlusOne()
{
    // Searching from the end keeps gaps inside the count: skills at positions 0 and 5 give 6, not
    // 2.
    for (int entry = kHalf - 1; entry >= 0; --entry)
        if (EntrySkill(entry) != 0)
            return entry + 1;
    return 0;
}

// A rectangle counted from the page's corner, with its tooltip in both languages.
struct TipRow {
    int x, y, w, h;
    const char* korean;
    const char* english;
};
constexpr TipRow kPage1Tips[] = {
    {8, 17, 97, 15, "레벨", "Level"},
    {8, 32, 97, 17, "체력", "HP"},
    {105, 32, 96, 17, "정신력", "ESP"},
    {8, 48, 193, 17, "현재경험치/총경험치", "EXP"},
    {8, 73, 97, 16, "힘", "Strength"},
    {8, 89, 97, 16, "민첩성", "Dexterity"},
    {8, 104, 97, 16, "근골", "Sinew"},
    {105, 73, 96, 16, "지혜", "Wisdom"},
    {105, 89, 96, 16, "축복", "Bless"},
    {105, 105, 96, 14, "집중력", "Concentration"},
    {8, 131, 193, 14, "일반공격력", "Attack"},
    {8, 145, 193, 16, "일반방어력", "Defence"},
    {8, 161, 193, 15, "마법공격력", "Magic Attack"},
    {8, 177, 193, 16, "마법방어력", "Magic Defense"},
};
constexpr TipRow kPage2Tips[] = {
    {6, 14, 196, 15, "나이", "Age"},
    {6, 29, 196, 17, "직업", "Job"},
    {6, 46, 196, 16, "국가", "Country"},
    {6, 62, 196, 16, "제국", "Empire"},
    {6, 78, 196, 16, "명성", "Honor"},
    {6, 94, 196, 16, "데쓰매치 점수", "Death Match Point"},
    {6, 114, 196, 17, "죽인 몬스터 수", "Monster Kill"},
    {6, 131, 196, 17, "죽인 현상범 수", "Player Kill"},
    {6, 154, 196, 46, "자기 소개", "Profile"},
};
// Entry i is the centre of figure i, so the order must match the one in which
// CEbookStatePage1::Figures fills its texts.
constexpr POINT kPage1Centres[14] = {{72, 26},  {72, 42},  {172, 42},  {121, 58},  {72, 82},
                                     {72, 98},  {72, 114}, {172, 82},  {172, 98},  {172, 114},
                                     {157, 138}, {157, 154}, {157, 170}, {157, 186}};
// Matched by index with the eight texts of CEbookStatePage2::Figures. The profile has no entry, as
// it is printed from its left edge instead.
constexpr POINT kPage2Centres[8] = {{142, 24}, {142, 40}, {142, 56}, {142, 72},
                                    {142, 88}, {142, 104}, {152, 124}, {152, 142}};

// The fields the second state page reads: honour, death-match points, the profile
// text, and the two kill counters of the block after the record.
constexpr int kRecHonour = kRecField116;
constexpr int kRecMatchPoints = kRecRating;
constexpr int kRecProfileText = kRecText138;
constexpr int kProfileTextSize = 32;
// The battle messages add monster kills to field 86 and player kills to field 84.
constexpr int kBlockMonsterKills = 86;
constexpr int kBlockWantedKills = 84;

// Reads two bytes, low byte first, as a signed number: 0x10 0x27 gives 10000 and 0xFF 0xFF gives
// -1. A null block gives 0.
int I16At(const BYTE* block, int off) { return block ? int16_t(block[off] | block[off + 1] << 8) : 0; }
}  // namespace

// ---- Texts -------------------------------------------------------------------------------------------

namespace booktext {

// Shows the bonus apart from the value: 20 with 5 gives "20 + 5", with 0 "20" and with -3 "20 -
// 3". The bonus is widened before its sign is turned, because the lowest int has no positive
// counterpart.
std::string Quality(int quality, int bonus)
{
    char text[40];
    if (bonus > 0)
        std::snprintf(text, sizeof text, "%d + %d", quality, bonus);
    else if (bonus == 0)
        std::snprintf(text, sizeof text, "%d", quality);
    else
        std::snprintf(text, sizeof text, "%d - %lld", quality, -static_cast<long long>(bonus));
    return text;
}

// Splits the total into base and difference: base 50 and total 65 give "50 + 15". The weakened
// mark is only text added at the end, "50 + 15 - 20"; it does not enter the difference. The
// subtraction is done in 64 bits so that it cannot overflow.
std::string Combat(int base, int total, bool weakened)
{
    char text[48];
    const long long diff = static_cast<long long>(total) - base;
    const char* tail = weakened ? " - 20" : "";
    if (diff > 0)
        std::snprintf(text, sizeof text, "%d + %lld%s", base, diff, tail);
    else if (diff == 0)
        std::snprintf(text, sizeof text, "%d%s", base, tail);
    else
        std::snprintf(text, sizeof text, "%d - %lld%s", base, -diff, tail);
    return text;
}

const char* JobTitle(int classCode, int level)
{
    static const char* const kTitles[3][6] = {
        {"파이터", "워리어", "나이트", "팰러딘", "챔피언", "그랜드 챔피언"},
        {"챠크라", "에델", "아스트랄", "멘탈", "코절", "코절 로드"},
        {"샤먼", "드루이드", "클레릭", "프리스트", "세인트", "홀리 세인트"},
    };
    // Codes above 5 would index past the three rows, two codes to a row. Levels above 501 have no
    // title.
    if (classCode < 0 || classCode > 5 || level > 501)
        return "";
    // Each band ends on a full hundred: level 100 is still the first title and 101 the second. The
    // sixth is reached by level 501 alone. Code 3 at level 250 takes row 1, band 2.
    const int band = level <= 100 ? 0 : level <= 200 ? 1 : level <= 300 ? 2 : level <= 400 ? 3 : level <= 500 ? 4 : 5;
    return K(kTitles[classCode / 2][band]);
}

// Grade 12 is the one that gets the extra mark; a null name leaves just the grade part.
std::string GradeLine(const char* name, int grade)
{
    std::string line = std::string(name ? name : "") + "      CLASS" + std::to_string(grade);
    if (grade == 12)
        line += "(MASTER)";
    return line;
}

}  // namespace booktext

int BookLearnedEntry(int entry)
{
    if (entry < 0 || entry >= kHalf)
        return -1;
    // The second half starts at learned skill 30, so entry 3 means skill 3 or skill 33 depending
    // on the chosen half.
    return SkillPageKind() == kSecondHalfKind ? entry + kHalf : entry;
}

// The result is the number of lines filled, and the caller draws only those. A null description is
// split as an empty text.
int WrapSkillDescription(const char* text, char lines[9][29])
{
    return CMarketItemList::SplitDescription(text ? text : "", lines);
}

// ---- Paging -----------------------------------------------------------------------------------------

void CListPager::Up() { first = std::max(first - step, 0); }

// Moves only when the new start is not beyond count: with a step of 4 and a count of 6 it goes
// from 0 to 4 and stays there.
void CListPager::Down()
{
    if (first + step <= count)
        first += step;
}

// Gives the shown part of the list as fractions: first 8, step 4 and count 16 give 0.5 and 0.75.
// Both are held at 1, as the last page may reach past the end, and an empty list gives 0 for both.
// Either pointer may be null.
void CListPager::Ratios(float* top, float* bottom) const
{
    float f = 0, l = 0;
    if (count > 0) {
        f = std::min(float(first) / float(count), 1.0f);
        l = std::min(float(first + step) / float(count), 1.0f);
    }
    if (top)
        *top = f;
    if (bottom)
        *bottom = l;
}

CWndBase* CPagedChildWnd::ScrollUp()
{
    m_Pager.Up();
    return this;
}

CWndBase* CPagedChildWnd::ScrollDown()
{
    m_Pager.Down();
    return this;
}

void CListPager::FromRatio(float ratio)
{
    double n = double(count) * double(ratio);
    // Written as a negated test so that a ratio that is not a number ends at 0 along with the
    // negative ones.
    if (!(n >= 0))
        n = 0;
    // Limited before the cast, then rounded down to a whole step: a count of 10, a ratio of 0.75
    // and a step of 4 give 7 and then 4.
    first = int(std::min(n, double(count))) / step * step;
}

// Rounds down to a whole step like FromRatio, so 7 with a step of 4 becomes 4; a negative start
// becomes 0. It does not look at count.
void CListPager::Set(int n) { first = std::max(n / step * step, 0); }

// ---- Frame and page base -----------------------------------------------------------------------------

CEbookWin::CEbookWin() : CDragDialog(kWndBookFrame, "ebookmainwin.slr", 233, 93, -328, 93), m_bFrame(true)
{
    // A new frame puts the shared position back to the opening place given to the base class, so
    // pages start there too.
    g_nEbookX = 233;
    g_nEbookY = 93;
    struct Row {
        const char* sprite;
        int x, y, command;
    };
    // The order matters: Draw takes entries 0 to 5 as the tabs, in step with its table of current
    // pages, and entry 6 as the quit button.
    static constexpr Row kRows[7] = {
        {"state1button.slr", 11, 265, 156}, {"state2button.slr", 46, 265, 157}, {"skillbutton.slr", 81, 265, 155},
        {"groupbutton.slr", 116, 265, 153}, {"questbutton.slr", 151, 265, 158}, {"helpbutton.slr", 186, 265, 154},
        {"ebookquitbtn.slr", 195, 6, kCloseBook},
    };
    for (int i = 0; i < 7; ++i)
        m_apButtons[i] = Add(std::make_unique<CImgButton>(0, kRows[i].sprite, this, kRows[i].x, kRows[i].y,
                                                          kRows[i].command));
}

CEbookWin::CEbookWin(int id, const char* spriteFile, int openX, int openY, int closedX, int closedY)
    : CDragDialog(id, spriteFile, openX, openY, closedX, closedY), m_bFrame(false)
{
}

void CEbookWin::SetState(int state)
{
    CWndContainer::SetState(state);
    if (state == kWndOpening) {
        ResetHelpHistory(true);
        // Opening lets Draw set the tab looks again, in case a press had switched that off without
        // a release.
        m_bTabLooks = 1;
    }
    ResetHelpHistory(false);
}

int CEbookWin::OnEscape()
{
    g_CommandQueue.PushCommand(kCloseBook);
    return m_nId;
}

// Also records the page as the current one. As pages call this while drawing, the page drawn last
// is the one the frame's click areas and tabs go by. It takes any window, so a page need not be a
// CEbookWin.
void PlaceBookPage(CWndBase& page)
{
    page.SetPos(g_nEbookX + CEbookWin::kPageDx, g_nEbookY + CEbookWin::kPageDy);
    g_nEbookPage = page.GetId();
}

void CEbookWin::PlacePage() { PlaceBookPage(*this); }

int CEbookWin::PressPage(int x, int y)
{
    if (m_nState != kWndOpen)
        return 0;
    CEditWnd::OnLButtonDown(x, y);
    return PressFrame(x, y);
}

int CEbookWin::OnLButtonDown(int x, int y)
{
    if (m_nState != kWndOpen)
        return 0;
    if (!m_bFrame)
        return PressPage(x, y);
    CEditWnd::OnLButtonDown(x, y);
    // From the press until the release Draw leaves the tabs alone, so it does not overwrite the
    // look of a button being held.
    m_bTabLooks = 0;
    const int bx = g_nEbookX, by = g_nEbookY;
    // The edges themselves do not count: 9 to 220 accepts the offsets 10 to 219.
    auto inside = [&](int x0, int x1, int y0, int y1) {
        return bx + x0 < x && x < bx + x1 && by + y0 < y && y < by + y1;
    };
    const int page = g_nEbookPage;
    // Presses on the tab row, the quit button or the working area of a skill or help page are
    // taken here and never reach PressFrame, so they cannot begin a drag of the book.
    if (inside(9, 220, 266, 300) || inside(185, 210, 6, 29) ||
        (page == kWndBookSkill && (inside(12, 239, 32, 53) || inside(15, 220, 59, 244))) ||
        ((page == kWndBookHelp || page == kWndBookHelpDetail) && inside(12, 222, 32, 266))) {
        TakeClick();
        return 0;
    }
    // On the state pages this band takes the click but, unlike the areas above, still goes on to
    // PressFrame.
    if ((page == kWndBookState1 || page == kWndBookState2) && inside(12, 219, 32, 53))
        TakeClick();
    return PressFrame(x, y);
}

int CEbookWin::OnMouseMove(int x, int y)
{
    if (m_nState == kWndClosed)
        return 0;
    const int result = MoveFrame(x, y);
    if (m_nState == kWndOpen && HitFrame0(x, y)) {
        // Every book window stands at the shared position: the one dragged moves it.
        if (m_bDragging) {
            // A dragged page stands inside the frame, so its offset is taken off again to get the
            // frame's corner. Without this the book would jump by the offset when a page is
            // dragged.
            g_nEbookX = m_nX - (m_bFrame ? 0 : kPageDx);
            g_nEbookY = m_nY - (m_bFrame ? 0 : kPageDy);
        }
    } else if (m_bFrame) {
        // The frame drops its drag as soon as the pointer misses it or the window is not fully
        // open.
        m_bDragging = 0;
    }
    return result;
}

int CEbookWin::OnLButtonUp(int x, int y)
{
    if (m_nState != kWndOpen)
        return 0;
    CEditWnd::OnLButtonUp(x, y);
    m_bTabLooks = 1;
    return 0;
}

void CEbookWin::Draw(const CDrawTarget* target)
{
    if (m_nState == kWndClosed)
        return;
    const int bx = g_nEbookX, by = g_nEbookY;
    // The position is taken from the shared one at each draw, which is how the frame follows a
    // drag made on a page.
    SetPos(bx, by);
    CEditWnd::Draw(target);
    if (!m_bFrame)
        return;
    if (m_bTabLooks) {
        const int page = g_nEbookPage;
        // In the order of the tab buttons. A detail page counts for the tab of the page it belongs
        // to. Entry 4 is a placeholder, because the loop below skips that button.
        const bool current[6] = {page == kWndBookState1,
                                 page == kWndBookState2,
                                 page == kWndBookSkill || page == kWndBookSkillDetail,
                                 page == kWndGroupPage,
                                 false,
                                 page == kWndBookHelp || page == kWndBookHelpDetail};
        for (int i = 0; i < 6; ++i) {
            if (i == 4 || !m_apButtons[i] || m_apButtons[i]->IsPressed())
                continue;
            // The tab of the current page is shown disabled; the others return to normal, except
            // one held down.
            m_apButtons[i]->SetButtonState(current[i] ? kButtonDisabled : kButtonNormal);
        }
        const POINT mouse = GetMousePos();
        // The quit button gets its normal look back only while the mouse is over the page area.
        if (m_apButtons[6] && bx < mouse.x && mouse.x < bx + 231 && by + 32 < mouse.y && mouse.y < by + 250)
            m_apButtons[6]->SetButtonState(kButtonNormal);
    }
    // Zeroed so that an empty name is printed when there is no record.
    char name[13] = {};
    if (const CCharRecord* r = OwnRecord())
        r->GetName(name);
    PrintTextCentered(bx + 50, by + 20, name);
}

// ---- Tooltip regions ---------------------------------------------------------------------------------

CEbookTipRegion::CEbookTipRegion(CWndBase* page, int x, int y, int width, int height, const char* korean,
                                 const char* english)
    : CChildWnd(0, nullptr, page, 0, 0), m_nRx(x), m_nRy(y), m_nRw(width), m_nRh(height)
{
    SetTooltip(korean, english);
}

// Works from the parent's present position, so the region moves with the page and stores only
// offsets. It returns 0 whether or not the pointer is inside.
int CEbookTipRegion::OnMouseMove(int x, int y)
{
    const POINT p = m_pParent ? m_pParent->GetPos() : POINT{0, 0};
    const int rx = x - p.x, ry = y - p.y;
    m_bInside = m_nRx < rx && rx < m_nRx + m_nRw && m_nRy < ry && ry < m_nRy + m_nRh;
    return 0;
}

void CEbookTipRegion::Draw(const CDrawTarget*)
{
    Update();
    if (!m_bInside || m_nState == kWndClosed)
        return;
    const POINT p = m_pParent ? m_pParent->GetPos() : POINT{0, 0};
    // The tooltip appears at one fixed place near the foot of the page, whichever region the
    // pointer is in.
    DrawTooltip(p.x + 2, p.y + 218);
}

// ---- State pages -------------------------------------------------------------------------------------

CEbookStatePage1::CEbookStatePage1() : CEbookWin(kWndBookState1, "ebookstate1.slr", 243, 123, -318, 123)
{
    // Each region is a child of the page, so it hears mouse moves and draws its own tooltip; the
    // page keeps no pointer to it.
    for (const TipRow& t : kPage1Tips)
        Add(std::make_unique<CEbookTipRegion>(this, t.x, t.y, t.w, t.h, K(t.korean), t.english));
}

// Fills the texts in the order of kPage1Centres. Without a record all fourteen are emptied, so
// nothing from an earlier character stays on the page.
void CEbookStatePage1::Figures(const CCharRecord* r, bool weakened, std::string out[14])
{
    if (!r) {
        for (int i = 0; i < 14; ++i) out[i].clear();
        return;
    }
    char text[48];
    std::snprintf(text, sizeof text, "%d", r->GetLevel());
    out[0] = text;
    std::snprintf(text, sizeof text, "%d/%d", r->GetHp(), GetMaxHp(r));
    out[1] = text;
    std::snprintf(text, sizeof text, "%d/%d", r->GetEsp(), GetMaxEsp(r));
    out[2] = text;
    std::snprintf(text, sizeof text, "%d/%d", r->GetExperience(), r->I32(kRecBattleExp));
    out[3] = text;
    out[4] = booktext::Quality(r->GetStrength(), GetEquipStrengthBonus(r));
    out[5] = booktext::Quality(r->GetDexterity(), GetEquipDexterityBonus(r));
    out[6] = booktext::Quality(r->GetSinew(), GetEquipSinewBonus(r));
    out[7] = booktext::Quality(r->GetWisdom(), GetEquipWisdomBonus(r));
    out[8] = booktext::Quality(r->GetBlessing(), GetEquipBlessingBonus(r));
    out[9] = booktext::Quality(r->GetConcentration(), GetEquipConcentrationBonus(r));
    out[10] = booktext::Combat(GetBasePhysicalAttack(r), GetPhysicalAttack(r), false);
    // Only the physical defence carries the weakened mark; the other three combat figures pass
    // false.
    out[11] = booktext::Combat(GetBasePhysicalDefence(r), GetPhysicalDefence(r), weakened);
    out[12] = booktext::Combat(GetBaseMagicAttack(r), GetMagicAttack(r), false);
    out[13] = booktext::Combat(GetBaseMagicDefence(r), GetMagicDefence(r), false);
}

void CEbookStatePage1::Draw(const CDrawTarget* target)
{
    if (m_nState == kWndClosed)
        return;
    // Must come before the drawing: it sets m_nX and m_nY, from which the figures are placed.
    PlacePage();
    CEditWnd::Draw(target);
    const CObjLayer* layer = Layer();
    std::string figures[14];
    // A stamp other than 0 means the weakening is taken as active; without a layer it is not.
    Figures(OwnRecord(), layer && layer->m_anAbilityStamps[kWeakenIndex] != 0, figures);
    Colour(159, 186, 197);
    for (int i = 0; i < 14; ++i)
        PrintTextCentered(m_nX + kPage1Centres[i].x, m_nY + kPage1Centres[i].y, figures[i].c_str());
    // The colour stays set in the shared text layer, so it goes back to white for whatever is
    // printed next.
    Colour(255, 255, 255);
}

CEbookStatePage2::CEbookStatePage2() : CEbookWin(kWndBookState2, "ebookstate2.slr", 243, 123, -318, 123)
{
    for (const TipRow& t : kPage2Tips)
        Add(std::make_unique<CEbookTipRegion>(this, t.x, t.y, t.w, t.h, K(t.korean), t.english));
}

// Takes two sources: the record for the first six texts and the separate block for the kill
// counts, which read 0 when the block is null.
void CEbookStatePage2::Figures(const CCharRecord* r, const BYTE* block, std::string out[8])
{
    if (!r) {
        for (int i = 0; i < 8; ++i) out[i].clear();
        return;
    }
    char text[40];
    std::snprintf(text, sizeof text, "%d(%d/12)", GetAgeYears(r), GetAgeMonths(r));
    out[0] = text;
    out[1] = booktext::JobTitle(r->GetClassCode(), r->GetLevel());
    // Country and empire both show one fixed text; no field of the record is read for them.
    out[2] = out[3] = K("없음");
    out[4] = std::to_string(r->I32(kRecHonour));
    out[5] = std::to_string(r->I16(kRecMatchPoints));
    out[6] = std::to_string(I16At(block, kBlockMonsterKills));
    out[7] = std::to_string(I16At(block, kBlockWantedKills));
}

std::string CEbookStatePage2::ProfileText(const CCharRecord* r)
{
    if (!r)
        return {};
    const char* text = reinterpret_cast<const char*>(r->aby + kRecProfileText);
    // The field may fill all 32 bytes without an ending zero, so the length is searched for only
    // within them.
    return std::string(text, strnlen(text, kProfileTextSize));
}

void CEbookStatePage2::Draw(const CDrawTarget* target)
{
    if (m_nState == kWndClosed)
        return;
    PlacePage();
    CEditWnd::Draw(target);
    std::string figures[8];
    Figures(OwnRecord(), g_pMyChar ? g_pMyChar->GetExtraBlock() : nullptr, figures);
    Colour(159, 186, 197);
    for (int i = 0; i < 8; ++i)
        PrintTextCentered(m_nX + kPage2Centres[i].x, m_nY + kPage2Centres[i].y, figures[i].c_str());
    PrintText(m_nX + 8, m_nY + 173, ProfileText(OwnRecord()).c_str());
    Colour(255, 255, 255);
}

// ---- Skill grid --------------------------------------------------------------------------------------

CEbookSkillList::CEbookSkillList(CWndBase* page) : CPagedChildWnd(kId, page, 4) {}

// Column 2 in row 1 of a list that starts at 4 gives entry 4 + 4 + 2 = 10. A miss returns -1 and
// leaves column and row untouched. The distances are 64-bit so that extreme coordinates cannot
// overflow.
int CEbookSkillList::EntryAt(int x, int y, int* column, int* row) const
{
    const POINT p = ParentPos();
    const int64_t dx = int64_t(x) - (p.x + 18), dy = int64_t(y) - (p.y + 38);
    // The test for negative distances is needed because division rounds towards zero and would put
    // a point just left of the grid into column 0.
    if (dx < 0 || dy < 0 || dx / kCell >= 4 || dy / kCell >= 4)
        return -1;
    if (column)
        *column = int(dx / kCell);
    if (row)
        *row = int(dy / kCell);
    return m_Pager.first + int(dy / kCell) * 4 + int(dx / kCell);
}

CWndBase* CEbookSkillList::Refresh()
{
    m_Pager.count = LastLearnedPlusOne();
    return this;
}

int CEbookSkillList::OnMouseMove(int x, int y)
{
    if (m_nState == kWndClosed)
        return 0;
    // Cleared first, because EntryAt leaves both as they are when the pointer is outside the grid.
    m_nHoverColumn = m_nHoverRow = -1;
    EntryAt(x, y, &m_nHoverColumn, &m_nHoverRow);
    return 0;
}

int CEbookSkillList::OnLButtonDown(int x, int y)
{
    if (m_nState == kWndClosed)
        return 0;
    m_nSelColumn = m_nSelRow = -1;
    int column = -1, row = -1;
    const int entry = EntryAt(x, y, &column, &row);
    if (entry < 0)
        return 0;
    // Recorded for an empty cell too, so the detail page then opens at a blank entry.
    g_nEbookSkillEntry = entry;
    int value = 0;
    const int id = EntrySkill(entry, &value);
    if (id > 0) {
        // The cursor gets the position among all learned skills, not the one within the half, so
        // it stays right when the other half is chosen.
        g_CursorSkill.Pick(id, kPlaceSkill, BookLearnedEntry(entry), value);
        m_nSelColumn = column;
        m_nSelRow = row;
        Refresh();
    }
    return 1;
}

// Puts the skill on hot key entry 9 without using the cursor. The key is set first; only then is
// the record handed to the layer and the quick bar field sent.
int CEbookSkillList::OnLButtonDblClk(int x, int y)
{
    if (m_nState == kWndClosed)
        return 0;
    const int entry = EntryAt(x, y);
    if (entry < 0)
        return 0;
    int value = 0;
    const int id = EntrySkill(entry, &value);
    if (id > 0) {
        CCursorSkill::SetHotKey(kHotKeyEntry, id, value);
        if (CObjLayer* layer = Layer(); layer && OwnRecord()) {
            layer->SetMyRecord(OwnRecord()->aby);
            layer->SendCharField(kQuickBarField, kHotKeyEntry);
        }
        Refresh();
    }
    return 1;
}

// Looks the skill up anew from the hovered cell each time, so scrolling or changing the half under
// a resting mouse shows the skill that is there now.
std::string CEbookSkillList::HoverLine() const
{
    if (m_nHoverColumn < 0 || m_nHoverRow < 0)
        return {};
    int value = 0;
    const int id = EntrySkill(m_Pager.first + 4 * m_nHoverRow + m_nHoverColumn, &value);
    if (id <= 0)
        return {};
    return booktext::GradeLine(g_SkillInfo.GetName(id), g_SkillInfo.GetGrade(id, value));
}

void CEbookSkillList::Draw(const CDrawTarget* target)
{
    Update();
    if (m_nState == kWndClosed)
        return;
    const POINT p = ParentPos();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            const int id = EntrySkill(m_Pager.first + 4 * r + c);
            if (id <= 0)
                continue;
            DrawItemIcon(g_SkillInfo.GetIconData(id), g_SkillInfo.GetIconSize(id), p.x + 34 + kCell * c,
                         p.y + 38 + kCell * r, target, &m_nIconW, &m_nIconH);
        }
    // The outline belongs to the cell, not the skill: after scrolling it stays in place until the
    // next press.
    if (m_nSelColumn >= 0 && m_nSelRow >= 0 && !g_bSkipDraw)
        DrawRectOutline(p.x + 18 + kCell * m_nSelColumn, p.y + 38 + kCell * m_nSelRow, 32, 32, 0x0000FF);
    const std::string hover = HoverLine();
    if (!hover.empty()) {
        Colour(200, 200, 200);
        PrintText(p.x + 30, p.y + 220, hover.c_str());
        Colour(255, 255, 255);
    }
}

// ---- Detail list -------------------------------------------------------------------------------------

CEbookDetailList::CEbookDetailList(CWndBase* page) : CPagedChildWnd(kId, page, 1) {}

int CEbookDetailList::ShownSkill() const { return EntrySkill(m_Pager.first); }

CWndBase* CEbookDetailList::Refresh()
{
    // This list shows one entry at a time, so count is the position of the last skill rather than
    // their number. With three skills it is 2, and Down, which stops at count, can still reach the
    // third.
    m_Pager.count = std::max(LastLearnedPlusOne() - 1, 0);
    return this;
}

void CEbookDetailList::Draw(const CDrawTarget* target)
{
    Update();
    if (m_nState == kWndClosed)
        return;
    const POINT p = m_pParent ? m_pParent->GetPos() : POINT{0, 0};
    int value = 0;
    const int id = EntrySkill(m_Pager.first, &value);
    // Ids 0 and 1 have no details to show.
    if (id < 2)
        return;
    DrawItemIcon(g_SkillInfo.GetIconData(id), g_SkillInfo.GetIconSize(id), p.x + 47, p.y + 48, target, &m_nIconW,
                 &m_nIconH);
    PrintText(p.x + 80, p.y + 40, g_SkillInfo.GetName(id));
    const std::string cost = std::string(K("소모esp")) + " " + std::to_string(g_SkillInfo.GetEspCost(id));
    PrintText(p.x + 80, p.y + 60, cost.c_str());
    Colour(200, 200, 200);
    PrintText(p.x + 30, p.y + 220, booktext::GradeLine(g_SkillInfo.GetName(id), g_SkillInfo.GetGrade(id, value)).c_str());
    Colour(255, 255, 255);
    char lines[9][29];
    // At most nine lines come back, printed 15 apart, so the last would start at 220.
    const int count = WrapSkillDescription(g_SkillInfo.GetDesc(id), lines);
    for (int j = 0; j < count; ++j) PrintText(p.x + 10, p.y + 100 + 15 * j, lines[j]);
}

// An entry past the half shows nothing: a wild one is kept at the first of those.
void CEbookDetailList::SetFirstClamped(int n) { m_Pager.first = std::clamp(n, 0, kHalf); }

// ---- Skill pages -------------------------------------------------------------------------------------

CEbookSkillPages::CEbookSkillPages(int id, const char* spriteFile) : CEbookWin(id, spriteFile, 243, 123, -318, 123)
{
    // These two buttons switch the half and are kept because DrawPage changes their look; the
    // detail and common buttons need no pointer.
    m_pAttack = Add(std::make_unique<CImgButton>(0, "ebkattackbtn.slr", this, 0, 0, 160));
    m_pSupport = Add(std::make_unique<CImgButton>(0, "ebksupportbtn.slr", this, 57, 0, 162));
    Add(std::make_unique<CImgButton>(0, "ebkdetailbtn.slr", this, 191, 4, 163));
    Add(std::make_unique<CImgButton>(0, "ebkcommonbtn.slr", this, 171, 4, 164));
}

// Called after the list has been made, since the bar is given the list it scrolls.
void CEbookSkillPages::AddScrollBar(CWndBase* list)
{
    m_pScroll = Add(std::make_unique<CWinScrollBar>(this, 0, 195, 25, 195, 192, 195, 44, 208, 191, list));
}

int CEbookSkillPages::OnLButtonDown(int x, int y)
{
    if (m_nState != kWndOpen)
        return 0;
    // Presses on the button strip or the list are taken here, so that using them does not drag the
    // book. Anywhere else PressPage can start a drag. Here, unlike in the frame's areas, the edges
    // count as inside.
    const bool buttons = m_nX <= x && x <= m_nX + 207 && m_nY <= y && y <= m_nY + 21;
    const bool list = m_nX + 3 <= x && x <= m_nX + 208 && m_nY + 27 <= y && y <= m_nY + 211;
    if (!buttons && !list)
        return PressPage(x, y);
    CEditWnd::OnLButtonDown(x, y);
    TakeClick();
    return 0;
}

void CEbookSkillPages::DrawPage(const CDrawTarget* target, CWndBase* list, bool sparePressed)
{
    if (m_nState == kWndClosed)
        return;
    PlacePage();
    // Counts the entries before anything is drawn, as the chosen half or the learned skills may
    // have changed since the last draw.
    if (list)
        list->Refresh();
    CEditWnd::Draw(target);
    // The bar follows the page's own state, so it opens and closes with it.
    if (m_pScroll)
        m_pScroll->SetState(m_nState);
    const int kind = SkillPageKind();
    // The button of the chosen half is shown disabled. With sparePressed a button being held keeps
    // its pressed look.
    if (m_pAttack && !(sparePressed && m_pAttack->IsPressed()))
        m_pAttack->SetButtonState(kind == kFirstHalfKind ? kButtonDisabled : kButtonNormal);
    if (m_pSupport && !(sparePressed && m_pSupport->IsPressed()))
        m_pSupport->SetButtonState(kind == kSecondHalfKind ? kButtonDisabled : kButtonNormal);
}

CEbookSkillPage::CEbookSkillPage() : CEbookSkillPages(kWndBookSkill, "ebookskill.slr")
{
    m_pList = Add(std::make_unique<CEbookSkillList>(this));
    AddScrollBar(m_pList);
}

CEbookSkillDetailPage::CEbookSkillDetailPage() : CEbookSkillPages(kWndBookSkillDetail, "ebookskilldetail.slr")
{
    m_pList = Add(std::make_unique<CEbookDetailList>(this));
    AddScrollBar(m_pList);
}

// Carries the entry pressed in the grid over to this page. Both count within the chosen half, so
// it needs no conversion.
void CEbookSkillDetailPage::ShowPressedSkill()
{
    if (m_pList)
        m_pList->SetFirstClamped(g_nEbookSkillEntry);
}
