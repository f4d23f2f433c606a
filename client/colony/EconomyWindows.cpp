/*
 * Runs the click handling and drawing of five kingdom panels that read and change the shared
 * g_KingdomPolicy record and the CKingdom object. Each panel's Process tests its closing input
 * first, applies clicks and returns kPanelClosed or kPanelIdle; Draw then paints from the record
 * and from what Process left in the members. Development, tax and wage clicks alter the record
 * directly, while project choices stay in a working copy until the OK button commits them. Nothing
 * here recomputes the satisfaction factors, so the panels show and test them as last computed
 * elsewhere.
 */
#include "client/colony/EconomyWindows.h"

#include "client/colony/Kingdom.h"
#include "client/colony/KingdomGrid.h"
#include "client/colony/UiFiles.h"
#include "platform/Text.h"

#include <cmath>
#include <cstdio>

namespace {

// Offset of the close button from a window's top left corner, shared by the panels that have one.
constexpr int kCloseDx = 360, kCloseDy = 8;

// The format must take exactly one int, because the value is passed unchecked to snprintf. The
// output is cut to 31 characters and stays terminated.
void PrintNumber(int x, int y, const char* format, int value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    PrintWindowText(x, y, text);
}

// The lower bound is tested first; callers pass lo no greater than hi.
int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Going through "%s" keeps a percent sign in a label literal, and snprintf cuts the text to the
// buffer and terminates it.
void CopyLabel(char* out, size_t size, const char* utf8) { std::snprintf(out, size, "%s", K(utf8)); }

}  // namespace

// Bounds are inclusive and tested in rising order, so each test relies on the earlier ones having
// failed: 0.4 gives {200, 40, 0}, while 0.5 falls through to {0, 255, 255}. Zero and negative
// factors land in the first band.
FactorRgb FactorColour(float factor)
{
    if (factor <= 0.2f)
        return {255, 0, 0};
    if (factor <= 0.4f)
        return {200, 40, 0};
    if (factor <= 0.6f)
        return {0, 255, 255};
    if (factor <= 0.8f)
        return {0, 255, 40};
    return {100, 100, 255};
}

// ---- Development ------------------------------------------------------------------------

CDevelopmentWin::CDevelopmentWin(int x, int y)
    : m_nX(x),
      m_nY(y),
      m_Close(*this, x + kCloseDx, y + kCloseDy, uifiles::kClose.normal, uifiles::kClose.highlight),
      m_Buy(*this, x + 363, y + 100, uifiles::kBuy.normal, uifiles::kBuy.highlight),
      m_afMoneyCost{100, 200, 400, 700, 1000, 1500, 2000, 3000, 4000, 5000},
      m_afForceCost{1, 2, 3, 4, 5, 6, 8, 10, 12, 15}
{
    // The order follows the kShare indices, since row i shows and buys share[i].
    const char* labels[4] = {"개발", "군사", "기술", "문화"};
    for (int i = 0; i < 4; ++i)
        CopyLabel(m_aszLabels[i], sizeof m_aszLabels[i], labels[i]);
}

// The clamp keeps the result a valid index into both cost arrays: a share of 250 gives level 2,
// and 1000 would give 10 but is held at 9. A negative share gives 0.
int CDevelopmentWin::LevelOf(float share) { return Clamp(TruncToInt(share / 100.0f), 0, kLevels - 1); }

// A share of 500 gives 64.5, cut to 64 pixels; from 1000 upwards the bar stays at 129.
int CDevelopmentWin::BarWidth(float share) { return Clamp(TruncToInt(share / 1000.0f * 129.0f), 0, 129); }

// One button pair serves all four rows, so it has to be moved to a row before it is hit-tested or
// drawn there. The returned button keeps that place only until the next call.
CKingdomImgButton* CDevelopmentWin::GetBuyButton(int row)
{
    m_Buy.SetPosition(m_nX + 363, m_nY + 100 + 32 * row);
    return m_Buy.Normal();
}

int CDevelopmentWin::Process()
{
    // Closing wins over a purchase in the same call.
    if (m_Close.Clicked())
        return kPanelClosed;
    CKingdomPolicy& p = g_KingdomPolicy;
    for (int i = 0; i < 4; ++i) {
        CKingdomImgButton* buy = GetBuyButton(i);
        if (!buy || !IsLeftClickPending() || !buy->IsHovered())
            continue;
        // The price comes from the share before the purchase: at 99 a point costs 100 money and 1
        // Force, and at 100 it costs 200 and 2.
        const int level = LevelOf(p.share[i]);
        // Both prices must be covered before either is taken, so a refused purchase changes
        // nothing. An exact balance is enough, and neither resource can go below zero here.
        if (m_afMoneyCost[level] <= p.money && m_afForceCost[level] <= p.force) {
            p.money -= m_afMoneyCost[level];
            p.force -= m_afForceCost[level];
            // The sum of the shares is not bounded here; CapShares does that when UpdateOpinion
            // runs.
            p.share[i] += 1.0f;
        }
        // The click is used up even when the kingdom cannot pay, so a refused purchase does not
        // reach whatever handles clicks next.
        ConsumeClick(true);
    }
    return kPanelIdle;
}

// The order of calls is the stacking order: background, grid lines, bars, then numbers. The
// share's number starts at x + 70, inside the bar's track from x + 61, so printing it before the
// bar would cover it.
void CDevelopmentWin::Draw()
{
    FillWindowRect(m_nX, m_nY, 391, 322, 225, 128, 225, false);
    for (int i = 0; i < 4; ++i)
        PrintWindowText(m_nX + 20, m_nY + 100 + 32 * i, m_aszLabels[i]);
    for (int i = 0; i <= 4; ++i)
        FillWindowRect(m_nX + 10, m_nY + 92 + 32 * i, 370, 1, 155, 155, 155, true);
    for (int vx : {10, 60, 240, 300, 360, 380})
        FillWindowRect(m_nX + vx, m_nY + 92, 1, 128, 155, 155, 155, true);
    PrintWindowText(m_nX + 250, m_nY + 70, "Juno");
    PrintWindowText(m_nX + 310, m_nY + 70, "Turn");
    const CKingdomPolicy& p = g_KingdomPolicy;
    for (int i = 0; i < 4; ++i) {
        const int rowY = m_nY + 100 + 32 * i;
        FillWindowRect(m_nX + 61, rowY, BarWidth(p.share[i]), 20, 1, 30 * (i + 1), 155, true);
        // Shows the price that Process would charge for the next point, using the same level rule.
        const int level = LevelOf(p.share[i]);
        PrintNumber(m_nX + 250, rowY, "%5d", TruncToInt(m_afMoneyCost[level]));
        PrintNumber(m_nX + 330, rowY, "%3d", TruncToInt(m_afForceCost[level]));
        PrintNumber(m_nX + 70, rowY, "%4d", TruncToInt(p.share[i]));
    }
    for (int i = 0; i < 4; ++i) {
        // Called for its move alone: without it the four draws would land on the same row.
        GetBuyButton(i);
        m_Buy.Draw();
    }
    m_Close.Draw();
}

// ---- Policy status ----------------------------------------------------------------------

CPolicyStatusWin::CPolicyStatusWin(int x, int y)
    : m_nX(x), m_nY(y), m_Close(*this, x + kCloseDx, y + kCloseDy, uifiles::kClose.normal, uifiles::kClose.highlight)
{
    // Must stay in kFactor order, because the factors, the current values and the proper values
    // below are all read with the same row index.
    const char* labels[kFactorCount] = {"세금", "임금", "직업", "치안", "교육", "식량", "식수"};
    for (int i = 0; i < kFactorCount; ++i)
        CopyLabel(m_aszLabels[i], sizeof m_aszLabels[i], labels[i]);
}

// A factor of 0.5 gives 83 pixels; factors above 1 fill the track and negative ones leave it
// empty.
int CPolicyStatusWin::BarWidth(float factor) { return Clamp(TruncToInt(factor * 166.0f), 0, 166); }

// The panel changes nothing in the kingdom; closing is its sole action.
int CPolicyStatusWin::Process() { return m_Close.Clicked() ? kPanelClosed : kPanelIdle; }

void CPolicyStatusWin::Draw()
{
    FillWindowRect(m_nX, m_nY, 391, 322, 225, 128, 225, false);
    for (int i = 0; i < kFactorCount; ++i)
        PrintWindowText(m_nX + 20, m_nY + 70 + 32 * i, m_aszLabels[i]);
    for (int i = 0; i <= 8; ++i)
        FillWindowRect(m_nX + 20, m_nY + 28 + 32 * i, 340, 2, 150, 150, 150, true);
    for (int vx : {60, 228, 298})
        FillWindowRect(m_nX + vx, m_nY + 28, 2, 257, 150, 150, 150, true);
    const CKingdomPolicy& p = g_KingdomPolicy;
    for (int k = 0; k < kFactorCount; ++k) {
        // Length and colour both come from the same factor, so a short bar is also in a low band's
        // colour.
        FactorRgb c = FactorColour(p.factor[k]);
        FillWindowRect(m_nX + 62, m_nY + 62 + 32 * k, BarWidth(p.factor[k]), 30, c.r, c.g, c.b, true);
    }
    PrintWindowText(m_nX + 230, m_nY + 40, K("현재수치"));
    PrintWindowText(m_nX + 300, m_nY + 40, K("적정수치"));
    // What the kingdom has now, by factor. The tax rate is stored as a fraction, so 0.25 is shown
    // as 25. The jobs row shows the population here and the number of jobs opposite.
    const float current[kFactorCount] = {p.taxRate * 100, p.wage,      p.population, p.security,
                                         p.education,     p.food,      p.water};
    // What each current value is measured against, in the same order. Security and education are
    // set against a hundredth of the population, so 5000 people call for 50 education, while food
    // and water are set against the whole population.
    const float proper[kFactorCount] = {p.expectedTaxRate * 100, p.expectedWage, p.jobs, p.populationHundredth,
                                        p.population * 0.01f,    p.population,   p.population};
    for (int k = 0; k < kFactorCount; ++k) {
        PrintNumber(m_nX + 248, m_nY + 70 + 32 * k, "%6d", TruncToInt(current[k]));
        PrintNumber(m_nX + 310, m_nY + 70 + 32 * k, "%6d", TruncToInt(proper[k]));
    }
    m_Close.Draw();
}

// ---- Economy ----------------------------------------------------------------------------

CEconomyWin::CEconomyWin(int x, int y)
    : m_nX(x),
      m_nY(y),
      m_Close(*this, x + kCloseDx, y + kCloseDy, uifiles::kClose.normal, uifiles::kClose.highlight),
      m_TaxUp(*this, x + 310, y + 48, uifiles::kTaxUp.normal, uifiles::kTaxUp.highlight),
      m_TaxDown(*this, x + 345, y + 48, uifiles::kTaxDown.normal, uifiles::kTaxDown.highlight),
      m_WageUp(*this, x + 310, y + 80, uifiles::kWageUp.normal, uifiles::kWageUp.highlight),
      m_WageDown(*this, x + 345, y + 80, uifiles::kWageDown.normal, uifiles::kWageDown.highlight)
{
}

// Gives access to a button by its enum value; a value outside the enum yields a null pointer.
CKingdomImgButton* CEconomyWin::GetButton(Button which) const
{
    switch (which) {
    case kTaxUp: return m_TaxUp.Normal();
    case kTaxDown: return m_TaxDown.Normal();
    case kWageUp: return m_WageUp.Normal();
    case kWageDown: return m_WageDown.Normal();
    case kClose: return m_Close.Normal();
    }
    return nullptr;
}

// The four buttons are tested independently, after the close button. A change goes straight into
// the record, but the factors and the opinion keep their old values until UpdateOpinion runs.
int CEconomyWin::Process()
{
    if (m_Close.Clicked())
        return kPanelClosed;
    CKingdomPolicy& p = g_KingdomPolicy;
    if (m_WageUp.Clicked())
        p.wage += 1.0f;
    // The wage moves in steps of one and stops at zero: 0.5 would become -0.5 and is set to 0.
    // There is no upper bound in this method.
    if (m_WageDown.Clicked()) {
        p.wage -= 1.0f;
        if (p.wage <= 0.0f)
            p.wage = 0.0f;
    }
    // A tax rise is refused once the tax factor has sunk to 0.1 or below. The factor is the last
    // computed one, so several clicks before the next update are judged by the same value.
    // Lowering the tax has no such condition.
    if (m_TaxUp.Clicked() && p.factor[kFactorTax] > 0.1f) {
        p.taxRate += 0.01f;
        // Keeps the rate within 0 to 1 together with the check in the lowering branch; a rate of
        // 0.995 would step to 1.005 and is held at 1.
        if (p.taxRate >= 1.0f)
            p.taxRate = 1.0f;
    }
    if (m_TaxDown.Clicked()) {
        p.taxRate -= 0.01f;
        if (p.taxRate <= 0.0f)
            p.taxRate = 0.0f;
    }
    return kPanelIdle;
}

void CEconomyWin::Draw()
{
    FillWindowRect(m_nX, m_nY, 391, 322, 225, 128, 225, false);
    PrintWindowText(m_nX + 20, m_nY + 20, K("현재 총 재산"));
    PrintWindowText(m_nX + 20, m_nY + 52, K("세율"));
    PrintWindowText(m_nX + 20, m_nY + 84, K("임금"));
    for (int i = 0; i <= 3; ++i)
        FillWindowRect(m_nX + 10, m_nY + 12 + 32 * i, 370, 1, 155, 155, 155, true);
    FillWindowRect(m_nX + 10, m_nY + 12, 1, 96, 155, 155, 155, true);
    FillWindowRect(m_nX + 130, m_nY + 12, 1, 96, 155, 155, 155, true);
    FillWindowRect(m_nX + 305, m_nY + 44, 1, 64, 155, 155, 155, true);
    FillWindowRect(m_nX + 380, m_nY + 12, 1, 96, 155, 155, 155, true);
    const CKingdomPolicy& p = g_KingdomPolicy;
    PrintNumber(m_nX + 325, m_nY + 20, "%6d", TruncToInt(p.money));
    // The doubled percent sign prints one, so a rate of 0.25 appears as (25)%.
    PrintNumber(m_nX + 250, m_nY + 52, "(%d)%%", TruncToInt(p.taxRate * 100));
    PrintNumber(m_nX + 240, m_nY + 84, "%6d", TruncToInt(p.wage));
    m_TaxUp.Draw();
    m_TaxDown.Draw();
    m_WageUp.Draw();
    m_WageDown.Draw();
    m_Close.Draw();
}

// ---- Projects ---------------------------------------------------------------------------

namespace {

// Indexed by project number, like the row table below and the kingdom's cost table; reordering one
// without the others would attach a name to another project's price.
const char* const kProjectNames[kProjectCount] = {
    "도로 정비", "주택 개발", "상업 진흥", "경비 강화", "방벽 건설", "병력 양성", "무기 개발", "정찰 강화",
    "에너지 연구", "채굴 기술", "정보 통신", "생명 공학", "예술 지원", "축제 개최", "교육 진흥", "종교 후원"};
// Rows under the group headers at 30, 130, 230 and 330.
const int kProjectRowY[kProjectCount] = {0, 20, 40, 96, 112, 128, 144, 160, 200, 220, 240, 260, 300, 320, 340, 360};

}  // namespace

CProjectSelectWin::CProjectSelectWin(int x, int y, CKingdom* kingdom)
    : m_nX(x),
      m_nY(y),
      m_Close(*this, x + kCloseDx, y + kCloseDy, uifiles::kClose.normal, uifiles::kClose.highlight),
      m_Ok(*this, x + 330, y + 455, uifiles::kOk.normal, uifiles::kOk.highlight),
      m_pKingdom(kingdom),
      m_abChosen{kNoProject, kNoProject, kNoProject}
{
    // A single check mark image serves all rows. The child collection owns it and the window keeps
    // just the handle, looking the button up when it needs it.
    m_hCheck = GetChildren().Add(std::make_unique<CKingdomImgButton>(x + 12, y + 48, uifiles::kCheck, nullptr,
                                                                     nullptr, 0, 0),
                                 0);
    for (int i = 0; i < kProjectCount; ++i) {
        CopyLabel(m_aszNames[i], sizeof m_aszNames[i], kProjectNames[i]);
        m_anRowY[i] = kProjectRowY[i];
    }
}

// Writes the working copy into the record, empty slots included, and leaves each slot's value
// field alone. LoadSlots has to have run for choices already in the record to survive, because a
// new window starts with empty slots.
void CProjectSelectWin::Commit()
{
    for (int s = 0; s < kProjectSlots; ++s)
        g_KingdomPolicy.project[s].number = m_abChosen[s];
}

// Fills the working copy from the record. Flags, count and sum are not touched; the next Process
// derives them from the slots.
void CProjectSelectWin::LoadSlots()
{
    for (int s = 0; s < kProjectSlots; ++s)
        m_abChosen[s] = g_KingdomPolicy.project[s].number;
}

// Moves the shared check mark to the project's row before returning it. A project number out of
// range leaves it where it was, and a failed lookup gives null, so callers test the result.
CKingdomImgButton* CProjectSelectWin::GetCheckButton(int project)
{
    auto* check = static_cast<CKingdomImgButton*>(GetChildren().Get(m_hCheck));
    if (check && project >= 0 && project < kProjectCount)
        check->SetPosition(m_nX + 12, m_nY + 48 + m_anRowY[project]);
    return check;
}

int CProjectSelectWin::Process()
{
    // Closing skips Commit, so the record keeps its former projects. The edited working copy stays
    // in the window until LoadSlots replaces it.
    if (m_Close.Clicked())
        return kPanelClosed;
    if (m_Ok.Clicked()) {
        Commit();
        return kPanelClosed;
    }
    // Flags and count are rebuilt from the slots on each call, which makes m_abChosen the one
    // source of the choice and picks up whatever LoadSlots brought in.
    m_nChosen = 0;
    for (BYTE& flag : m_abFlag)
        flag = 0;
    // A slot number outside the sixteen projects counts as empty.
    for (BYTE number : m_abChosen) {
        if (number < kProjectCount) {
            m_abFlag[number] = 1;
            ++m_nChosen;
        }
    }
    for (int i = 0; i < kProjectCount; ++i) {
        // The button has to stand on row i before IsHovered is asked, otherwise the test would
        // apply to another row.
        CKingdomImgButton* check = GetCheckButton(i);
        if (!check || !check->IsHovered() || !IsLeftClickPending())
            continue;
        if (!m_abFlag[i]) {
            // With three projects chosen a further one is ignored until a slot is freed. The new
            // number goes into the first empty slot, so the order of the slots depends on earlier
            // removals.
            if (m_nChosen < kProjectSlots) {
                for (BYTE& number : m_abChosen) {
                    if (number >= kProjectCount) {
                        number = static_cast<BYTE>(i);
                        break;
                    }
                }
                // Count and flag are updated along with the slot, so the sum below and the next
                // Draw already show this click.
                ++m_nChosen;
                m_abFlag[i] = 1;
            }
        } else {
            m_abFlag[i] = 0;
            --m_nChosen;
            for (BYTE& number : m_abChosen)
                if (number == i)
                    number = kNoProject;
        }
        ConsumeClick(true);
    }
    // Summed after the clicks so that it matches the new choice: projects 2 and 4, at 120 and 60,
    // give 180. The sum is for display and does not limit what may be chosen.
    m_nSum = 0;
    for (int i = 0; i < kProjectCount; ++i)
        if (m_abFlag[i])
            m_nSum += m_pKingdom->GetProjectCost(i);
    return kPanelIdle;
}

void CProjectSelectWin::Draw()
{
    FillWindowRect(m_nX, m_nY - 5, 391, 500, 225, 128, 225, false);
    PrintWindowText(m_nX + 304, m_nY + 10, K("유지비용"));
    PrintWindowText(m_nX + 200, m_nY + 430, K("필요 자금"));
    PrintNumber(m_nX + 312, m_nY + 430, "%6d", m_nSum);
    PrintNumber(m_nX + 15, m_nY + 430, "%d", m_nChosen);
    for (int i = 0; i < kProjectCount; ++i) {
        PrintWindowText(m_nX + 30, m_nY + 50 + m_anRowY[i], m_aszNames[i]);
        PrintNumber(m_nX + 320, m_nY + 50 + m_anRowY[i], "%5d", m_pKingdom->GetProjectCost(i));
        // The mark is moved and drawn once per chosen project. The flags come from the last
        // Process, so before its first run no row is marked.
        if (m_abFlag[i])
            if (CKingdomImgButton* check = GetCheckButton(i))
                check->Draw();
    }
    PrintWindowText(m_nX + 30, m_nY + 30, K("개발관련"));
    PrintWindowText(m_nX + 30, m_nY + 130, K("군사 관련"));
    PrintWindowText(m_nX + 30, m_nY + 230, K("기술 관련"));
    PrintWindowText(m_nX + 30, m_nY + 330, K("문화 관련"));
    // The last of the 23 lines lies at 7 + 20 * 22 = 447, where the 440-pixel column lines
    // starting at 7 also end.
    for (int i = 0; i < 23; ++i)
        FillWindowRect(m_nX + 10, m_nY + 7 + 20 * i, 370, 1, 255, 255, 255, true);
    for (int vx : {10, 27, 297, 380})
        FillWindowRect(m_nX + vx, m_nY + 7, 1, 440, 255, 255, 255, true);
    m_Close.Draw();
    m_Ok.Draw();
}

// ---- Territory --------------------------------------------------------------------------

CTerritoryWin::CTerritoryWin(int x, int y, CKingdom* kingdom) : m_nX(x), m_nY(y), m_pKingdom(kingdom) {}

// kRegions is one past the last index and stands for no hovered region.
void CTerritoryWin::Reset()
{
    m_nHoverI = m_nHoverJ = kRegions;
    m_bActive = 0;
}

// Lets the player claim one region that borders the kingdom, then closes. A right click cancels.
// The hover position is found afresh on each call, so it falls back to none when the mouse leaves
// the grid.
int CTerritoryWin::Process()
{
    m_nHoverI = m_nHoverJ = kRegions;
    if (IsRightClickPending()) {
        m_bActive = 0;
        ConsumeClick(false);
        return kPanelClosed;
    }
    // The bounds come first because the neighbour tests below ask for column or row -1 and
    // kRegions at the map's edge; those count as not owned.
    auto owned = [this](int i, int j) {
        return i >= 0 && i < kRegions && j >= 0 && j < kRegions && m_pKingdom->IsRegionOwned(i, j);
    };
    for (int i = 0; i < kRegions; ++i) {
        for (int j = 0; j < kRegions; ++j) {
            if (!HitTest(m_nX + 16 * i, m_nY + 16 * j, 16, 16))
                continue;
            m_nHoverI = i;
            m_nHoverJ = j;
            if (!IsLeftClickPending() || owned(i, j))
                continue;
            // Sharing an edge is required; touching at a corner does not count. For region (3, 4)
            // the neighbours are (2, 4), (4, 4), (3, 3) and (3, 5).
            const bool adjacent = owned(i - 1, j) || owned(i + 1, j) || owned(i, j - 1) || owned(i, j + 1);
            // A click on an unowned region is used up even if it has no owned neighbour; the panel
            // then stays open.
            ConsumeClick(true);
            if (adjacent) {
                m_pKingdom->SetRegionOwned(i, j, true);
                m_bActive = 0;
                return kPanelClosed;
            }
        }
    }
    // Marks that the panel was processed since the last Draw, which clears the flag again. Without
    // this pairing Draw could not tell an open grid from a passive one.
    m_bActive = 1;
    return kPanelIdle;
}

// Paints unowned regions over whatever lies beneath and leaves owned ones uncovered. The colour
// depends on m_bActive, and the hovered region is painted last so that it shows above the others.
void CTerritoryWin::Draw()
{
    for (int i = 0; i < kRegions; ++i) {
        for (int j = 0; j < kRegions; ++j) {
            if (m_pKingdom->IsRegionOwned(i, j))
                continue;
            if (m_bActive)
                FillWindowRect(m_nX + 16 * i, m_nY + 16 * j, 16, 16, 32, 76, 88, true);
            else
                FillWindowRect(m_nX + 16 * i, m_nY + 16 * j, 16, 16, 0, 0, 0, true);
        }
    }
    if (m_bActive && m_nHoverI < kRegions && m_nHoverJ < kRegions)
        FillWindowRect(m_nX + 16 * m_nHoverI, m_nY + 16 * m_nHoverJ, 16, 16, 128, 128, 128, true);
    m_bActive = 0;
}
