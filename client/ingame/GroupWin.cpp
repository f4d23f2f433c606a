/*
 * Shows the group invitation panel and the book's group page, and turns presses on member slots
 * into a selection. SlotView gathers one slot's data, from the own character for slot 0 and from
 * the object layer's group record for the others, and both drawing and the hover line use it. The
 * page has no lasting place of its own: each Draw takes it from the book's shared position, and a
 * drag writes that position back. Button looks are worked out again on each Draw from the group
 * record and the layer's selected member, which a press on a slot sets.
 */
#include "client/ingame/GroupWin.h"

#include "client/ingame/HelpPages.h"

#include "client/ingame/BookWin.h"

#include "client/ingame/GameUI.h"
#include "client/net/Session.h"
#include "client/net/WireBytes.h"
#include "client/ui/Button.h"
#include "client/ui/CommandQueue.h"
#include "client/world/CharObj.h"
#include "client/world/Formulas.h"
#include "client/world/ObjLayer.h"
#include "platform/Text.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Entry layout of the group record: id, class code, HP, ESP, level, 12-byte name.
constexpr int kEntryClass = 2, kEntryHp = 4, kEntryEsp = 6, kEntryLevel = 8, kEntryName = 10, kNameSize = 12;
// The book closes on Escape from any of its windows.
constexpr int kCloseBookCommand = 159;

// The book's place until the book frame hands its own.

struct SlotPlace {
    int left, top;  // strict hit area: left < x - px < left + 101, top < y - py < top + 57
    POINT face, hp, esp, name;
};
// Places are relative to the page. With the strict test slot 0 takes x 2 to 101 and slot 1 takes
// 107 to 206, so a point at x 104 hits neither.
constexpr SlotPlace kPlaces[CEbookGroupPage::kSlots] = {
    {1, 32, {1, 32}, {55, 41}, {55, 56}, {70, 80}},
    {106, 32, {107, 32}, {159, 41}, {159, 56}, {173, 80}},
    {1, 93, {1, 94}, {55, 103}, {55, 117}, {70, 143}},
    {106, 93, {107, 94}, {159, 103}, {159, 117}, {173, 143}},
    {1, 154, {1, 154}, {55, 163}, {55, 178}, {70, 201}},
    {106, 154, {107, 154}, {159, 163}, {159, 178}, {173, 201}},
};
constexpr int kHitWidth = 101, kHitHeight = 57;

// Slot 0 is refused because the own character is not read from the record. The result points into
// the layer's block and is not a copy; slot 3, for example, starts at 2 + 3 * kGroupEntrySize.
const BYTE* EntryOf(const CObjLayer* layer, int slot)
{
    if (!layer || slot < 1 || slot >= kGroupEntries)
        return nullptr;
    return layer->GetGroupBlock() + 2 + kGroupEntrySize * slot;
}

// A 12-byte name field as a terminated text.
void CopyName(char* out, const BYTE* field)
{
    // A name of 12 bytes fills the field and leaves no terminator, so the length is bounded and
    // out must hold 13 bytes, as GroupSlotView::szName does.
    const char* text = reinterpret_cast<const char*>(field);
    const size_t n = strnlen(text, kNameSize);
    std::memcpy(out, text, n);
    out[n] = '\0';
}

}  // namespace

// ---- The invitation panel ----------------------------------------------------------------------------

CGroupInviteWin::CGroupInviteWin() : CEditWnd(kId, "data\\groupback.slr", 30, 450, -200, 200, 0)
{
    m_bCanFocus = 0;
    Add(std::make_unique<CImgButton>(0, "data\\groupinvitebtn.slr", this, 0, 0, 328));
}

void CGroupInviteWin::Draw(const CDrawTarget* target)
{
    if (m_nState == kWndClosed)
        return;
    CEditWnd::Draw(target);
}

// ---- Job titles --------------------------------------------------------------------------------------

const char* GroupJobTitle(int classCode, int level)
{
    if (classCode < 0 || classCode > 5 || level > 501)
        return "";
    // Converted once, on the first call, and kept in static strings, so the pointers returned
    // below stay valid between calls.
    static const std::array<std::array<std::string, 6>, 3> kTitles = [] {
        static const char* const kUtf8[3][6] = {
            {"파이터", "워리어", "나이트", "팰러딘", "챔피언", "그랜드 챔피언"},
            {"챠크라", "에델", "아스트랄", "멘탈", "코절", "코절 로드"},
            {"샤먼", "클레릭", "두루이드", "프리스트", "세인트", "홀리 세인트"},
        };
        std::array<std::array<std::string, 6>, 3> t;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 6; ++c)
                t[size_t(r)][size_t(c)] = Utf8ToCp949(kUtf8[r][c]);
        return t;
    }();
    // Each step includes its upper limit: level 100 gives step 0, 101 gives step 1, and only 501
    // gives step 5. Two class codes share a row, so class 3 at level 250 reads row 1, step 2, the
    // third title of the second line.
    const int step = level <= 100 ? 0 : level <= 200 ? 1 : level <= 300 ? 2 : level <= 400 ? 3 : level <= 500 ? 4 : 5;
    return kTitles[size_t(classCode / 2)][size_t(step)].c_str();
}

// ---- The group page ----------------------------------------------------------------------------------

// The page follows the book frame's position and page.
int* CEbookGroupPage::s_pBookX = &g_nEbookX;
// These pointers start at the book's globals, so PagePos works without any call to SetBookPlace.
int* CEbookGroupPage::s_pBookY = &g_nEbookY;
int* CEbookGroupPage::s_pBookPage = &g_nEbookPage;

void CEbookGroupPage::SetBookPlace(int* x, int* y, int* page)
{
    // Each null argument falls back on its own. The integers passed in must outlive their use,
    // since only their addresses are kept.
    s_pBookX = x ? x : &g_nEbookX;
    s_pBookY = y ? y : &g_nEbookY;
    s_pBookPage = page ? page : &g_nEbookPage;
}

CEbookGroupPage::CEbookGroupPage() : CDragDialog(kId, "groupmain.slr", 243, 123, -318, 123)
{
    m_Faces.LoadSlr("data\\groupfacecut.slr");
    m_EspBar.LoadSlr("data\\espbar.slr");
    m_HpBar.LoadSlr("data\\hpbar.slr");
    m_EspEmpty.LoadSlr("data\\espemptybar.slr");
    m_HpEmpty.LoadSlr("data\\hpemptybar.slr");
    // The index order matters: GetButton's kIds and ApplyButtonLooks's usable array follow it, and
    // OnLButtonDown enables entries 1 and 2 as expel and leader.
    m_apButtons[0] = Add(std::make_unique<CImgButton>(kDisband, "groupungroup.slr", this, 1, 1, 331));
    m_apButtons[1] = Add(std::make_unique<CImgButton>(kExpel, "groupban.slr", this, 54, 1, 332));
    m_apButtons[2] = Add(std::make_unique<CImgButton>(kLeader, "changeleader.slr", this, 105, 1, 334));
    m_apButtons[3] = Add(std::make_unique<CImgButton>(kLeave, "groupleave.slr", this, 157, 1, 330));
}

CImgButton* CEbookGroupPage::GetButton(int id) const
{
    static constexpr int kIds[4] = {kDisband, kExpel, kLeader, kLeave};
    for (int i = 0; i < 4; ++i)
        if (kIds[i] == id)
            return m_apButtons[i];
    return nullptr;
}

// Looked up at each use and null without a game interface, so callers have to check it.
CObjLayer* CEbookGroupPage::Layer() { return g_pGameUI ? g_pGameUI->GetObjLayer() : nullptr; }

// Also lifts the disabled look from buttons the player may not use; the next Draw puts it back
// through ApplyButtonLooks.
void CEbookGroupPage::ResetButtons()
{
    for (CImgButton* b : m_apButtons)
        if (b)
            b->SetButtonState(kButtonNormal);
}

int CEbookGroupPage::BarWidth(int value, int maximum)
{
    if (value <= 0 || maximum <= 0)
        return 0;
    // 60 of 120 gives 60 * 46 / 120 = 23 pixels. Truncation makes 1 of 120 a width of 0, and 130
    // of 120 is held at 46.
    const double width = double(value) * kBarWidth / double(maximum);
    return width >= kBarWidth ? kBarWidth : int(width);
}

GroupSlotView CEbookGroupPage::SlotView(int slot)
{
    GroupSlotView v;
    if (slot == 0) {
        if (!g_pMyChar)
            return v;
        const CCharRecord* r = g_pMyChar->GetRecord();
        // An object id of 0 marks an empty slot, so an own id of 0 becomes -1 to keep the own
        // character drawn.
        v.nObjId = g_nMyObjId != 0 ? g_nMyObjId : -1;
        v.nClassCode = r->GetClassCode();
        v.nLevel = r->GetLevel();
        v.nHpWidth = BarWidth(r->GetHp(), GetMaxHp(r));
        v.nEspWidth = BarWidth(r->GetEsp(), GetMaxEsp(r));
        CopyName(v.szName, r->aby + kRecName);
        return v;
    }
    const BYTE* e = EntryOf(Layer(), slot);
    if (!e || GetU16(e) == 0)
        return v;
    v.nObjId = int(GetU16(e));
    v.nClassCode = int(GetU16(e + kEntryClass));
    v.nLevel = int(GetU16(e + kEntryLevel));
    // Read as signed: 0xFFFF becomes -1, for which BarWidth gives 0 instead of a full bar.
    v.nHpWidth = BarWidth(int16_t(GetU16(e + kEntryHp)), kMemberBarMax);
    v.nEspWidth = BarWidth(int16_t(GetU16(e + kEntryEsp)), kMemberBarMax);
    CopyName(v.szName, e + kEntryName);
    return v;
}

int CEbookGroupPage::SlotAt(int x, int y)
{
    const POINT p = PagePos();
    for (int i = 0; i < kSlots; ++i) {
        const int dx = x - p.x - kPlaces[i].left, dy = y - p.y - kPlaces[i].top;
        if (0 < dx && dx < kHitWidth && 0 < dy && dy < kHitHeight)
            return i;
    }
    return kNoSlot;
}

void CEbookGroupPage::ApplyButtonLooks()
{
    CObjLayer* layer = Layer();
    const BYTE* table = layer ? layer->GetGroupBlock() : nullptr;
    const bool leader = table && CObjLayer::IsGroupLeader(table);
    const bool member = table && CObjLayer::IsGroupMember(table);
    const int selected = layer ? layer->m_nSelectedMember : 0;
    // Expel and leader need a chosen member other than the leader's own character.
    const bool canChoose = leader && selected != 0 && selected != g_nMyObjId;
    const bool usable[4] = {leader, canChoose, canChoose, member};
    // This only disables. A usable button keeps its present look, and the way back to normal is
    // ResetButtons or a press on a member's slot.
    for (int i = 0; i < 4; ++i)
        if (m_apButtons[i] && !usable[i])
            m_apButtons[i]->SetButtonState(kButtonDisabled);
}

void CEbookGroupPage::DrawSlot(int slot, const CDrawTarget* target)
{
    const GroupSlotView v = SlotView(slot);
    if (v.nObjId == 0)
        return;
    const POINT p = PagePos();
    const SlotPlace& at = kPlaces[slot];
    // Faces exist for the player classes only.
    if (v.nClassCode >= 0 && v.nClassCode <= 5)
        m_Faces.DrawFrameBlend(v.nClassCode, p.x + at.face.x, p.y + at.face.y, target, 0, 0, 0);
    struct Bar {
        CSlrSprite* sprite;
        int width;
        POINT place;
    };
    // The empty bars come first at full width and the filled ones go over them at the same places.
    // A filled width of 0 is skipped, which leaves the empty bar in view.
    const Bar bars[4] = {{&m_HpEmpty, kBarWidth, at.hp},
                         {&m_EspEmpty, kBarWidth, at.esp},
                         {&m_HpBar, v.nHpWidth, at.hp},
                         {&m_EspBar, v.nEspWidth, at.esp}};
    for (const Bar& b : bars) {
        if (b.width <= 0 || b.sprite->GetCount() == 0)
            continue;
        // The sprites are shared by all slots, so the width is set before each drawing; otherwise
        // a bar would keep the width of the slot drawn before it.
        b.sprite->SetFirstFrameWidth(b.width);
        b.sprite->DrawFrameBlend(0, p.x + b.place.x, p.y + b.place.y, target, 0, b.sprite->GetWidth(), 0);
    }
    PrintTextCentered(p.x + at.name.x, p.y + at.name.y, v.szName);
}

void CEbookGroupPage::Draw(const CDrawTarget* target)
{
    if (m_nState == kWndClosed)
        return;
    const POINT p = PagePos();
    // Moved before anything is drawn, so the page follows the book wherever another page dragged
    // it.
    SetPos(p.x, p.y);
    *s_pBookPage = kId;
    ApplyButtonLooks();
    CEditWnd::Draw(target);
    for (int slot = 0; slot < kSlots; ++slot)
        DrawSlot(slot, target);
    PrintTextCentered(p.x + 48, p.y + 225, m_szTitle);
    PrintTextCentered(p.x + 121, p.y + 225, m_szName);
}

int CEbookGroupPage::OnLButtonDown(int x, int y)
{
    if (m_nState != kWndOpen)
        return 0;
    CEditWnd::OnLButtonDown(x, y);
    CObjLayer* layer = Layer();
    const int slot = SlotAt(x, y);
    if (slot != kNoSlot) {
        m_nSelected = slot;
        const BYTE* e = EntryOf(layer, slot);
        // A non-null entry proves that the layer is non-null. For the own slot EntryOf gives null,
        // so pressing it enables nothing.
        if (e && GetU16(e) != 0 && CObjLayer::IsGroupLeader(layer->GetGroupBlock()))
            for (CImgButton* b : {m_apButtons[1], m_apButtons[2]})
                if (b)
                    b->SetButtonState(kButtonNormal);
    }
    // Runs for presses beside the slots too, which refreshes the id from the record for the slot
    // selected earlier. Selecting the own slot leaves the layer's chosen member as it was.
    if (m_nSelected >= 1 && m_nSelected < kSlots && layer) {
        const BYTE* e = EntryOf(layer, m_nSelected);
        layer->m_nSelectedMember = e ? int(GetU16(e)) : 0;
    }
    // The book's drag: every page moves the whole book (the page stands at its place).
    return PressFrame(x, y);
}

void CEbookGroupPage::SetHoverLine(int slot)
{
    // Off the slots the last title and name stay shown; only an empty slot clears them.
    if (slot == kNoSlot)
        return;
    const GroupSlotView v = SlotView(slot);
    if (v.nObjId == 0) {
        m_szTitle[0] = m_szName[0] = '\0';
        return;
    }
    std::snprintf(m_szTitle, sizeof m_szTitle, "%s", GroupJobTitle(v.nClassCode, v.nLevel));
    std::snprintf(m_szName, sizeof m_szName, " %s", v.szName);
}

int CEbookGroupPage::OnMouseMove(int x, int y)
{
    if (m_nState == kWndClosed)
        return 0;
    // The drag flag is shared, so a drag ended elsewhere is dropped here before it can move the
    // page.
    if (!g_bWindowDrag)
        m_bDragging = 0;
    if (m_bDragging) {
        // While dragged the page stands where the book goes.
        m_nX = m_nOpenX = x - m_nGrabX - 12;
        // The subtracted 12 and 32 are the offsets PagePos adds, so during a drag these fields
        // hold the book's place. With the pointer at x 400 and a grab of 50 the book gets 338, and
        // the next Draw puts the page at 350.
        m_nY = m_nOpenY = y - m_nGrabY - 32;
        m_nClosedX = m_nX - 800;
        m_nClosedY = m_nY;
    }
    const int result = CEditWnd::OnMouseMove(x, y);
    if (m_nState != kWndOpen)
        return result;
    m_nHover = SlotAt(x, y);
    SetHoverLine(m_nHover);
    if (HitFrame0(x, y)) {
        if (m_bDragging) {
            *s_pBookX = m_nX;
            *s_pBookY = m_nY;
        }
        return 1;
    }
    return result;
}

int CEbookGroupPage::OnLButtonUp(int x, int y)
{
    if (m_nState == kWndClosed)
        return 0;
    CEditWnd::OnLButtonUp(x, y);
    ResetButtons();
    return 0;
}

void CEbookGroupPage::SetState(int state)
{
    CWndContainer::SetState(state);
    // Opening also blanks stored entries, while the call below sets count and position to 0 on
    // each state change.
    if (state == kWndOpening)
        ResetHelpHistory(true);
    ResetHelpHistory(false);
}

int CEbookGroupPage::OnEscape()
{
    // The command is queued instead of changing the state here, because the whole book has to
    // close and not just this page.
    g_CommandQueue.PushCommand(kCloseBookCommand);
    return m_nId;
}
