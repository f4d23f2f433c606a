/*
 * Shows the own character's qualities and keeps the raise buttons in step with what the experience
 * can pay. The tables tie a window row to a quality number, a price column and its pixel places,
 * and the free functions lead from a record and a row to value, price and bar width. Draw disables
 * the buttons of rows that cannot be paid; EnableButtons and a mouse release are what enable them
 * again. The record is read afresh on each drawing.
 */
#include "client/ingame/QualityWin.h"

#include "client/gfx/Blit.h"
#include "client/gfx/DrawPrim.h"
#include "client/ingame/GameUI.h"
#include "client/shell/Dunmark.h"
#include "client/shell/FrameState.h"
#include "client/text/TextLayer.h"
#include "client/ui/Button.h"
#include "client/world/CharData.h"
#include "client/world/CharObj.h"
#include "client/world/LangText.h"
#include "client/world/ObjLayer.h"

#include <algorithm>
#include <cstdio>
#include <memory>

// The third row holds quality 4 and the fourth quality 3, so a row is not simply the quality
// number minus one; conversions go through this table.
const QualityRowInfo kQualityRowInfo[kQualityRowCount] = {
    {1, {1, 3, 2}}, {2, {1, 2, 3}}, {4, {2, 3, 1}}, {3, {3, 1, 2}}, {5, {3, 2, 1}}, {6, {2, 1, 3}},
};

namespace {
constexpr int kCancelCommand = 168;
// The row is added to this, so the row with index 3 carries command 324.
constexpr int kFirstRaiseCommand = 321;
constexpr int kButtonYs[kQualityRowCount] = {20, 70, 117, 165, 214, 262};

// Row offsets: value text, bar, hover box, tooltip; the hover band.
struct RowPlace {
    int valueY, barY, boxY, tipY, bandTop, bandBottom;
    const char* tooltip;
};
// Each tooltip is one literal with two texts, Korean and then English, parted by an embedded NUL.
// Code that treats it as an ordinary string sees only the first.
const RowPlace kRowPlaces[kQualityRowCount] = {
    {42, 24, 25, 37, 14, 57, "힘\0strength"},
    {90, 73, 83, 95, 63, 105, "민첩\0dexterity"},
    {138, 121, 134, 146, 112, 153, "근골\0sinew"},
    {186, 169, 180, 192, 159, 201, "지혜\0wisdom"},
    {235, 217, 228, 240, 208, 250, "축복\0blessing"},
    {283, 265, 275, 287, 256, 297, "집중력\0concentration"},
};

// The row is not checked and must be 0-5. The texts are built once, on the first call, and live
// on, so the returned reference stays valid.
const CLangText& Tooltip(int row)
{
    static const CLangText kTexts[kQualityRowCount] = {
        CLangText(LangLiteral(kRowPlaces[0].tooltip)), CLangText(LangLiteral(kRowPlaces[1].tooltip)),
        CLangText(LangLiteral(kRowPlaces[2].tooltip)), CLangText(LangLiteral(kRowPlaces[3].tooltip)),
        CLangText(LangLiteral(kRowPlaces[4].tooltip)), CLangText(LangLiteral(kRowPlaces[5].tooltip)),
    };
    return kTexts[row];
}

CCharRecord* MyRecord() { return g_pMyChar ? g_pMyChar->GetRecord() : nullptr; }

int QualityOffset(int quality)
{
    // Slot 0 is a filler so that quality numbers 1-6 index directly. The order here is by quality
    // number, with wisdom before sinew, unlike the order of the rows.
    static constexpr int kOffsets[7] = {0, kRecStrength, kRecDexterity, kRecWisdom, kRecSinew, kRecBlessing,
                                        kRecConcentration};
    return quality >= 1 && quality <= 6 ? kOffsets[quality] : -1;
}

void Colour(int r, int g, int b)
{
    if (g_pTextLayer)
        g_pTextLayer->SetColor(r, g, b);
}
}  // namespace

int QualityColumn(int row, int classCode)
{
    if (row < 0 || row >= kQualityRowCount)
        return 1;
    // Class 3 falls into pair 1, so the top row takes price column 3. The range is tested before
    // dividing, since a code of 6 would give pair 3, past the end of the columns.
    const int pair = classCode >= 0 && classCode <= 5 ? classCode / 2 : 0;
    return kQualityRowInfo[row].column[pair];
}

// Callers must keep -1 apart from a price of 0: a price of 0 is covered by any experience from 0
// up, while -1 means there is nothing to buy.
int QualityPrice(int value, int column)
{
    // Row v + 1 of the 101 rows: only 0 <= v < 100 has one.
    if (value < 0 || value >= kQualityMaster || column < 1 || column >= kTableCols)
        return -1;
    return g_anExpUpTable[value + 1][column];
}

// A missing record or a bad row reads as 0, which is also a real value with a price; callers that
// care must test the record themselves.
int QualityValueOf(const CCharRecord* record, int row)
{
    if (!record || row < 0 || row >= kQualityRowCount)
        return 0;
    return record->I32(QualityOffset(kQualityRowInfo[row].quality));
}

bool IsQualityAffordable(const CCharRecord* record, int row)
{
    if (!record)
        return false;
    const int price = QualityPrice(QualityValueOf(record, row), QualityColumn(row, record->GetClassCode()));
    // Without the first test the -1 of a quality at 100 would count as covered by any experience
    // from -1 up.
    return price >= 0 && price <= record->GetExperience();
}

int QualityBarWidth(int64_t experience, int price, int fullWidth)
{
    // Tested first, so that a price of 0 with no experience gives a full bar and never reaches the
    // division.
    if (experience >= price)
        return fullWidth;
    // Here price > experience: a price of 0 or below cannot be reached, and negative
    // experience draws nothing.
    if (price <= 0 || experience <= 0)
        return 0;
    // With 250 experience, a price of 1000 and a full width of 113 this gives 28, rounded down.
    // The product is formed in 64 bits, where an int would overflow for large experience.
    return int(std::min<int64_t>(experience * fullWidth / price, fullWidth));
}

CQualityUpWin::CQualityUpWin() : CDragDialog(kId, "charqualityup.slr", 258, 100, -100, 0)
{
    // Button id and command advance together with the row: 339 to 344 and 321 to 326.
    for (int row = 0; row < kQualityRowCount; ++row)
        m_apButtons[row] = Add(std::make_unique<CImgButton>(kFirstButton + row, "qualityupbtn.slr", this, 221,
                                                            kButtonYs[row], kFirstRaiseCommand + row, 0,
                                                            CImgButton::kRepeatDelay));
    Add(std::make_unique<CImgButton>(0, "specialcancel.slr", this, 222, 332, kCancelCommand, 0,
                                     CImgButton::kRepeatDelay));
    m_Energy.LoadSlr("data\\qualityenergy.slr");
}

// Enables without looking at prices; the next Draw disables the rows that are not covered.
void CQualityUpWin::EnableButtons()
{
    for (CImgButton* button : m_apButtons)
        if (button)
            button->SetButtonState(kButtonNormal);
}

void CQualityUpWin::Toggle()
{
    // A window still opening counts as open, so a second toggle turns it back.
    if (m_nState == kWndOpening || m_nState == kWndOpen) {
        SetState(kWndClosing);
        return;
    }
    // Needed before opening because Draw only disables, so a button left disabled from the last
    // time would stay so.
    EnableButtons();
    SetState(kWndOpening);
}

void CQualityUpWin::SetState(int state)
{
    CWndContainer::SetState(state);
    if (state == kWndOpening) {
        std::fill(std::begin(m_anPending), std::end(m_anPending), 0);
        m_nHold = 0;
        m_bPressed = 0;
    }
}

int CQualityUpWin::OnMouseMove(int x, int y)
{
    if (m_nState == kWndClosed)
        return 0;
    const int result = MoveFrame(x, y);
    // Cleared on each move, so that leaving a band also drops the tooltip. The limits are strict:
    // for the top row x runs from 19 to 61 and y from 15 to 56, counted from the window's corner.
    m_nHovered = 0;
    if (m_nX + 18 < x && x < m_nX + 62)
        for (int row = 0; row < kQualityRowCount; ++row)
            if (m_nY + kRowPlaces[row].bandTop < y && y < m_nY + kRowPlaces[row].bandBottom) {
                SetTooltip(Tooltip(row).GetKorean(), Tooltip(row).GetEnglish());
                m_nHovered = row + 1;
                break;
            }
    return result;
}

int CQualityUpWin::OnLButtonUp(int x, int y)
{
    if (m_nState != kWndOpen)
        return 0;
    CEditWnd::OnLButtonUp(x, y);
    const CCharRecord* record = MyRecord();
    // A row whose price has become covered while the window was open gets its button back here, at
    // the next release of the mouse.
    for (int row = 0; row < kQualityRowCount; ++row)
        if (m_apButtons[row] && IsQualityAffordable(record, row))
            m_apButtons[row]->SetButtonState(kButtonNormal);
    return 0;
}

CWndBase* CQualityUpWin::ApplyPending()
{
    CCharRecord* record = MyRecord();
    if (!record)
        return this;
    for (int row = 0; row < kQualityRowCount; ++row) {
        const int offset = QualityOffset(kQualityRowInfo[row].quality);
        // Added in 64 bits and then clamped, so that a value near the limit of the field stops
        // there instead of wrapping round.
        record->SetI32(offset, int32_t(std::clamp<int64_t>(int64_t(record->I32(offset)) + m_anPending[row],
                                                           INT32_MIN, INT32_MAX)));
        m_anPending[row] = 0;
    }
    // The object layer gets the record's bytes only after the six values are written, so it never
    // sees a half-changed record from here.
    if (g_pGameUI)
        if (CObjLayer* layer = g_pGameUI->GetObjLayer())
            layer->SetMyRecord(record->aby);
    return this;
}

void CQualityUpWin::Draw(const CDrawTarget* target)
{
    if (m_nState == kWndClosed)
        return;
    // Looked up before the loop below disables rows, which would wipe out a pressed state. If two
    // buttons were pressed, the lower row would win.
    int pressed = -1;
    for (int row = 0; row < kQualityRowCount; ++row)
        if (m_apButtons[row] && m_apButtons[row]->GetButtonState() == kButtonPressed)
            pressed = row;
    StandAtSavedPos();
    CEditWnd::Draw(target);
    const int wx = m_nX, wy = m_nY;
    const CCharRecord* record = MyRecord();
    // Without an own character only the frame and its children are drawn.
    if (!record)
        return;
    const int cls = record->GetClassCode();
    const int64_t experience = record->GetExperience();
    for (int row = 0; row < kQualityRowCount; ++row) {
        const int value = QualityValueOf(record, row);
        // A quality at the top keeps its button: the command itself refuses to raise it.
        if (value < kQualityMaster && !IsQualityAffordable(record, row) && m_apButtons[row])
            m_apButtons[row]->SetButtonState(kButtonDisabled);
    }
    // Points of the pool move to the pressed quality on the press and after 10 frames held.
    if (pressed < 0) {
        m_bPressed = 0;
        m_nHold = 0;
    } else {
        if ((m_bPressed == 0 || m_nHold > 10) && m_nPool > 0) {
            --m_nPool;
            ++m_anPending[pressed];
        }
        m_bPressed = 1;
        ++m_nHold;
    }
    // Room for the longest 64-bit number, 20 characters with its sign, and the terminator.
    char text[24];
    Colour(240, 240, 240);
    for (int row = 0; row < kQualityRowCount; ++row) {
        const RowPlace& place = kRowPlaces[row];
        const int value = QualityValueOf(record, row);
        const int price = QualityPrice(value, QualityColumn(row, cls));
        std::snprintf(text, sizeof text, "%d", value);
        PrintTextCentered(wx + 80, wy + place.valueY, text);
        // A quality at the top has its bar full; one below 0 has no price and no bar.
        const int width = value >= kQualityMaster ? kBarWidth
                          : price < 0             ? 0
                                                  : QualityBarWidth(experience, price, kBarWidth);
        if (width > 0 && target) {
            // The bar is shortened by clipping, not scaling: a width of 28 moves the right clip
            // edge to wx + 130. The old rectangle is copied first, because the clip is global and
            // must be put back or later drawing would be cut too; taking the smaller right edge
            // never widens it.
            const CBlitClipRect saved = g_BlitClipRect;
            SetBlitClipRect(saved.left, saved.top, std::min(saved.right, wx + 102 + width), saved.bottom);
            m_Energy.DrawFrameBlend(0, wx + 102, wy + place.barY, target, 0, 0, 0);
            SetBlitClipRect(saved.left, saved.top, saved.right, saved.bottom);
        }
        if (value >= kQualityMaster) {
            PrintTextCentered(wx + 150, wy + place.valueY, "MASTER");
        } else if (price >= 0) {
            std::snprintf(text, sizeof text, "%d", price);
            PrintTextCentered(wx + 150, wy + place.valueY, text);
        }
    }
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(experience));
    PrintTextCentered(wx + 125, wy + 348, text);
    // Drawn after the rows so that the tooltip lies on top of them.
    if (m_nHovered >= 1 && m_nHovered <= kQualityRowCount && !g_bSkipDraw) {
        const RowPlace& place = kRowPlaces[m_nHovered - 1];
        const bool last = m_nHovered == kQualityRowCount;
        // In the last row the box starts 3 pixels further right and the text 2 pixels further left
        // than in the others.
        FillRectHalf(wx - (last ? 7 : 10), wy + place.boxY, 50, 30, 0x000000, 0xFFFFFF);
        DrawTooltip(wx + (last ? 0 : 2), wy + place.tipY);
    }
    Colour(255, 255, 255);
}
