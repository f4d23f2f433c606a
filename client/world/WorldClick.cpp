// The world's input each frame: what the mouse points at, the cursor kind, the NPC
// names, the world's keys and what a click orders; and the checks that refuse an
// ability order.
#include "client/world/ObjLayer.h"

#include "client/gfx/SpriteFrame.h"
#include "client/ingame/GameUI.h"
#include "client/shell/Dunmark.h"
#include "client/shell/FrameState.h"
#include "client/shell/InputState.h"
#include "client/sound/MidiMusic.h"
#include "client/sound/SoundManager.h"
#include "client/text/KeyComb.h"
#include "client/text/OverlayList.h"
#include "client/ui/CommandQueue.h"
#include "client/world/BgLayer.h"
#include "client/world/CarriedItem.h"
#include "client/world/CharData.h"
#include "client/world/ItemInfo.h"
#include "client/world/LangText.h"
#include "client/world/ObjDefs.h"
#include "client/world/WorldMgr.h"

#include <cstdlib>
#include <strings.h>

namespace {
// A left click counts only when more than this many milliseconds have passed since the last one
// that counted.
constexpr DWORD kClickRepeatMs = 250;
// Counted in cells on each axis from the view centre, so the near area is a square of 9 x 9 cells.
constexpr int kWalkReach = 4;
// Cells 16 to 495 on both axes keep their cursor; outside them it becomes the no-walk one. Only
// the cursor depends on this, while the walk itself is gated by IsCellOnMap.
constexpr int kMargin = 16;
constexpr int kMarginHigh = 495;
constexpr int kZoneField = 2;
constexpr int kPlayerClassLimit = 7;  // below: players
constexpr int kNpcClassLimit = 100;   // up to: NPCs; above: monsters
// The quick slot the right click reads its ability from. SelectQuickSkill fills it from slots 4 to
// 8.
constexpr int kQuickSkillKey = 9;
constexpr int kQuickSkillField = 36;
constexpr int kMoneyLabelDx = 35;
constexpr int kMoneyLabelDy = 30;

// Cursor kinds.
enum { kCursorPointer = 0, kCursorHold = 1, kCursorItem = 2, kCursorAttack = 3, kCursorNoWalk = 4 };

// Scan codes of the world's keys.
enum : int {
    kScanEsc = 0x01,
    kScan1 = 0x02,
    kScan4 = 0x05,
    kScan5 = 0x06,
    kScan9 = 0x0A,
    kScanQ = 0x10,
    kScanE = 0x12,
    kScanR = 0x13,
    kScanI = 0x17,
    kScanO = 0x18,
    kScanA = 0x1E,
    kScanS = 0x1F,
    kScanG = 0x22,
    kScanH = 0x23,
    kScanL = 0x26,
    kScanC = 0x2E,
    kScanV = 0x2F,
    kScanSpace = 0x39,
    kScanF1 = 0x3B,
    kScanF2 = 0x3C,
    kScanF3 = 0x3D,
    kScanF4 = 0x3E,
    kScanF5 = 0x3F,
    kScanF6 = 0x40,
    kScanF7 = 0x41,
    kScanF8 = 0x42,
    kScanInsert = 0x52,
    kScanDelete = 0x53,
};

// UI commands the world posts.
enum : int {
    kUiToggleInventory = 189,
    kUiTalk = 75,
    kUiShop = 70,
    kUiTrainer = 366,
    kUiPeter = 367,
    kUiRanking = 89,
    kUiRunButton = 252,
};

// The name is matched against the pointed map object's name without regard to case; dx and dy are
// pixels added to the screen place of that object's cell.
struct NpcLabel {
    const char* name;
    const char* label;  // UTF-8 in the source ("Korean\0", no English twin), shown in CP949
    int dx, dy;
};
constexpr NpcLabel kNpcLabels[] = {
    {"frederick", "프레드릭\0", 34, 34}, {"edgar", "에드가\0", 37, 48},   {"lucy", "루씨\0", 46, 36},
    {"noel", "노엘\0", 24, 26},          {"peter", "피터\0", 29, 30},     {"angela", "안젤라\0", 40, 34},
    {"ranking", "데스매치랭킹탑\0", 0, 20},
};

// The keys that act once per press even while held: the toggles and the quick items.
bool ActsOncePerPress(int scan)
{
    // The scan codes of the number keys are consecutive, so a range test covers the four quick
    // item keys.
    return (scan >= kScan1 && scan <= kScan4) || scan == kScanR || scan == kScanF1 || scan == kScanF8 ||
           scan == kScanInsert || scan == kScanDelete;
}

// The key that has acted during its current press, 0 when none.
int s_nActedKey = 0;
// Frame time of the last left click that counted, compared with kClickRepeatMs.
DWORD s_dwLastClick = 0;

// GetKeyState sets the top bit of its short result while the key is down, which makes the value
// negative.
bool KeyHeld(int vk) { return GetKeyState(vk) < 0; }

// Some commands take an argument, which is pushed as a second number right after the command;
// nothing may be posted between the two.
void Post(int command) { g_CommandQueue.PushCommand(command); }

// The right and bottom edges lie outside, so a point on the border of two adjoining rectangles
// hits only one of them.
bool InRect(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

void PlaySound(const char* name) { g_SoundManager.PlaySoundAt(name, 0, 0); }

void Notice(int textId)
{
    // Zero-filled, so a text id that fails to load gives an empty notice; a longer text is cut to
    // fit the buffer.
    char text[128] = {};
    LoadString(nullptr, UINT(textId), text, sizeof text);
    g_NoticeList.AddNotice(text);
}

// Music (or sound) on and off: on restores the own record's setting; the options
// window's slide bar follows.
void ToggleMusic(const CCharRecord* record)
{
    // Any volume above 0 goes to 0, and 0 goes to the record's byte. With 70 in the record, a
    // current 40 becomes 0 and the next call gives 70. Without a record, or with 0 in it, the
    // music stays off.
    const int volume = CGameUI::GetMusicVolume() == 0 && record ? record->aby[kRecMusicVolume] : 0;
    CGameUI::SetMusicVolume(volume);
    g_MidiMusic.SetMusicVolume(volume);
    // Comes after the volume is set, because SetOptionSlider reads the current volumes and writes
    // them back once the bar has moved.
    SetOptionSlider(kOptionMusicSlider, volume);
}

void ToggleSound(const CCharRecord* record)
{
    const int volume = CGameUI::GetSoundVolume() == 0 && record ? record->aby[kRecSoundVolume] : 0;
    CGameUI::SetSoundVolume(volume);
    g_SoundManager.SetSoundVolume(volume);
    SetOptionSlider(kOptionSoundSlider, volume);
}

// The screen rectangle of a render entry: its frame at the hot spot, or a 64 x 64 box.
RECT EntryRect(const CDrawItem& item)
{
    // The hot spot is the point of the frame that lands on the entry's position, and the height
    // lifts the frame up the screen. With nX 100 and a hot spot x of 20, the left edge is at 80.
    if (const CSpriteFrame* f = item.pFrame) {
        const int left = item.nX - f->m_ptHotspot.x;
        const int top = item.nY - item.nHeight - f->m_ptHotspot.y;
        return RECT{left, top, left + f->GetWidth(), top + f->GetHeight()};
    }
    // Without a frame the box is centred on nX and stands on the point nY - nHeight.
    const int left = item.nX - 32, top = item.nY - item.nHeight - 64;
    return RECT{left, top, left + 64, top + 64};
}
}  // namespace

// Searches the sorted draw list from its end, where the front-most entries are, and returns the
// first hit. The test uses the whole frame rectangle, so transparent pixels count as well.
CObj* CObjLayer::HitTest(int x, int y) const
{
    for (int i = m_nDrawCount - 1; i >= 0; --i) {
        const CDrawItem* item = GetSortedDrawItem(i);
        if (item && InRect(EntryRect(*item), x, y))
            return item->pObj;
    }
    return nullptr;
}

// Entries 0 to 3 of the quick slots are items and 4 to 8 are skills, so each of the two methods
// refuses the other's range.
void CObjLayer::UseQuickItem(int entry)
{
    if (entry < 0 || entry > 3 || !m_pMyChar)
        return;
    const CCharRecord* record = m_pMyChar->GetRecord();
    const int id = CCharData::GetQuickId(record, entry);
    // An id of 0 or less marks an empty slot, and nothing is sent for it.
    if (id > 0)
        SendUseItem(2, id, CCharData::GetQuickCount(record, entry), entry);
}

// Copies a skill slot into slot 9, the one the right click uses. The skill is not cast here.
void CObjLayer::SelectQuickSkill(int entry)
{
    if (entry < 4 || entry > 8 || !m_pMyChar)
        return;
    CCharRecord* record = m_pMyChar->GetRecord();
    const int id = CCharData::GetQuickId(record, entry);
    if (id <= 0)
        return;
    CCursorSkill::SetHotKey(kQuickSkillKey, id, CCharData::GetQuickCount(record, entry));
    // The own record and the field message follow the slot change, so that both are issued for the
    // newly chosen skill.
    SetMyRecord(record->aby);
    SendCharField(kQuickSkillField, kQuickSkillKey);
}

// The first state that applies decides alone, in the order of the tests. While stamp 0 is set,
// skill 10 is refused even if the character is burrowed. With no state active, every skill passes.
int CObjLayer::CheckAbilityState(int skill)
{
    bool allowed = true;
    if (m_anAbilityStamps[0] != 0)
        allowed = skill == 5 || skill == 9;
    else if (m_pMyChar && m_pMyChar->IsBurrowed())
        allowed = skill == 10;
    else if (m_anAbilityStamps[2] != 0)
        allowed = skill == 11 || skill == 14 || skill == 15;
    // The reason is written only on a refusal, so a pass leaves an earlier range reason in place.
    if (!allowed)
        m_nRefusalReason = 7;
    return allowed ? 1 : 0;
}

// Returns 1 when the target suits the skill, otherwise 0 with the reason in m_nRefusalReason. The
// target cell is the pointed character's, or the mouse's when there is none, so step 1 of
// OnWorldClick has to run first.
int CObjLayer::CheckAbilityRange(int skill, int targetKind)
{
    if (!m_pBgLayer)
        return 0;
    int tx = 0, ty = 0, ox = 0, oy = 0;
    if (m_pPointedChar) {
        m_pBgLayer->WorldToCell(m_pPointedChar->GetPixelX(), m_pPointedChar->GetPixelY(), &tx, &ty);
    } else {
        const POINT at = GetMousePos();
        m_pBgLayer->ScreenToCell(at.x, at.y, &tx, &ty);
    }
    m_pBgLayer->WorldToCell(m_nViewCentreX, m_nViewCentreY, &ox, &oy);
    const int r = g_SkillInfo.GetRange(skill);
    // The range is a square around the view centre's cell: with range 3, an offset of (3, -2) is
    // within and (4, 0) is not.
    const bool within = std::abs(tx - ox) <= r && std::abs(ty - oy) <= r;
    // Kind 0 is always refused, kinds 1 and 3 need neither target nor range, kind 2 needs a
    // pointed character, and kind 4 needs only a place within range.
    switch (targetKind) {
    case 0: m_nRefusalReason = 3; return 0;
    case 1:
    case 3: return 1;
    case 2:
        if (!m_pPointedChar) {
            m_nRefusalReason = 5;
            return 0;
        }
        // For a character target both 0 and 1 mean no distance check, while for kind 4 below only
        // 0 does.
        if (r == 0 || r == 1 || within)
            return 1;
        m_nRefusalReason = 4;
        return 0;
    case 4:
        if (r == 0 || within)
            return 1;
        m_nRefusalReason = 6;
        return 0;
    default: return 0;
    }
}

void CObjLayer::ShowAbilityRefusal()
{
    // Shown when no reason from 1 to 7 was recorded.
    int id = 212;
    switch (m_nRefusalReason) {
    case 1: id = 206; break;
    case 2: id = 207; break;
    case 3: id = 208; break;
    case 4:
    case 6: id = 209; break;
    case 5: id = 210; break;
    case 7: id = 79; break;
    default: break;
    }
    Notice(id);
}

void SetOptionSlider(int slider, int volume)
{
    CWndBase* options = g_pGameUI ? g_pGameUI->FindWindow(kOptionsWindowId) : nullptr;
    CWndBase* bar = options ? options->FindChild(slider) : nullptr;
    if (!bar)
        return;
    // Both volumes must be read before SetValue, since moving the bar can change them; reading
    // them afterwards would save the rounded value.
    const int music = CGameUI::GetMusicVolume(), sound = CGameUI::GetSoundVolume();
    bar->SetValue(volume);
    // The bar rounds through its thumb's place; the volumes set stay as they are.
    CGameUI::SetMusicVolume(music);
    CGameUI::SetSoundVolume(sound);
}

// The steps depend on their order: the first one fills the pointed fields that the cursor, the
// name labels, both clicks and the ability checks read later in the same frame.
void CObjLayer::OnWorldClick()
{
    m_pPointedObj = nullptr;
    if (!m_pMyChar || !m_pBgLayer)
        return;
    CCharObj* me = m_pMyChar;
    CCharRecord* myRecord = me->GetRecord();
    g_nCursorKind = kCursorPointer;
    // Cleared each frame, so that a click cannot act on an object the mouse has since left.
    m_pPointedChar = nullptr;
    m_pPointedMapObj = nullptr;
    m_pPointedMark = nullptr;
    const POINT mouse = GetMousePos();

    // 1. What the mouse points at: front-most first; a character ends the walk.
    for (int i = m_nDrawCount - 1; i >= 0; --i) {
        // Only a character ends the loop. A mark or map object lets the search go on behind it, so
        // a character can be found together with either, and the cursor kind and m_pPointedObj
        // come from the last hit rather than the front-most.
        const CDrawItem* item = GetSortedDrawItem(i);
        if (!item || !item->pObj || !InRect(EntryRect(*item), mouse.x, mouse.y))
            continue;
        CObj* obj = item->pObj;
        m_pPointedObj = obj;
        bool stop = false;
        switch (obj->GetKind()) {
        case kObjKindPoolChar:
            m_pPointedChar = static_cast<CCharObj*>(obj);
            g_nCursorKind = obj->m_nLabelKind == 1 ? kCursorAttack : kCursorPointer;
            stop = true;
            break;
        case kObjKindPoolChar2: g_nCursorKind = kCursorAttack; break;
        case kObjKindChar:
            m_pPointedChar = static_cast<CCharObj*>(obj);
            g_nCursorKind = kCursorPointer;
            stop = true;
            break;
        case kObjKindMark:
            m_pPointedMark = static_cast<CMarkObj*>(obj);
            g_nCursorKind = kCursorPointer;
            break;
        case kObjKindMapObj:
            m_pPointedMapObj = static_cast<CMapObj*>(obj);
            g_nCursorKind = kCursorPointer;
            break;
        default: break;
        }
        if (stop)
            break;
    }

    const int zone = g_pWorldMgr ? g_pWorldMgr->GetZoneNumber() : 0;
    const bool ctrl = KeyHeld(VK_CONTROL);
    // Ctrl releases the hold before the hold test below, so the attack cursor is not replaced by
    // the hold one. An item on the ground or on the cursor still replaces it.
    if (zone == kZoneField && !m_bBattleMode && ctrl) {
        g_nCursorKind = kCursorAttack;
        me->SetHoldPosition(0);
    }

    int mx = 0, my = 0;
    m_pBgLayer->ScreenToCell(mouse.x, mouse.y, &mx, &my);
    const bool mouseOnMap = IsCellOnMap(mx, my);
    if (me->IsHoldPosition()) {
        if (!m_bBattleMode)
            g_nCursorKind = kCursorHold;
    } else {
        if (mouseOnMap && g_bOnline) {
            const int id = GetGroundItemId(mx, my);
            if (id > 0)
                g_nCursorKind = kCursorItem;
            // Money on the ground also shows its amount over the cell.
            if (id == CItemInfo::GetMoneyItemId()) {
                int sx = 0, sy = 0;
                m_pBgLayer->CellToScreen(mx, my, &sx, &sy);
                g_LabelList.AddCenteredF(sx + kMoneyLabelDx, sy + kMoneyLabelDy, "%d", GetGroundItemCount(mx, my));
            }
        }
        // A carried item outranks the kinds chosen so far, but not the no-walk cursor set further
        // down.
        if (g_CursorItem.GetItemId() > 0)
            g_nCursorKind = kCursorItem;
    }

    // 2. The NPCs' names over their buildings.
    if (m_pPointedMapObj) {
        for (const NpcLabel& npc : kNpcLabels) {
            if (strcasecmp(m_pPointedMapObj->GetName(), npc.name) != 0)
                continue;
            int sx = 0, sy = 0;
            m_pBgLayer->CellToScreen(m_pPointedMapObj->GetCellX(), m_pPointedMapObj->GetCellY(), &sx, &sy);
            g_LabelList.AddCenteredF(sx + npc.dx, sy + npc.dy, "%s", LangLiteral(npc.label));
            break;
        }
    }

    // Tested last so that the no-walk cursor wins over every other kind. It changes only the
    // picture and does not block the click.
    if (m_bBattleMode && !me->IsInArena(mx - 1, my - 1))
        g_nCursorKind = kCursorNoWalk;
    if (mx < kMargin || my < kMargin || mx > kMarginHigh || my > kMarginHigh)
        g_nCursorKind = kCursorNoWalk;

    // 3. Keys, by the last key still down. Toggles and quick items act once a press.
    const int key = GetLastKeyDown();
    // A different last key, or none, ends the press. F1 acts on its first frame, is not fresh
    // while it stays down, and acts again once it has been let go and pressed anew.
    if (s_nActedKey != 0 && key != s_nActedKey)
        s_nActedKey = 0;
    bool fresh = true;
    if (ActsOncePerPress(key) && !m_bChatMode) {
        fresh = s_nActedKey != key;
        s_nActedKey = key;
    }
    if (!m_bChatMode && fresh) {
        // Quick items and the inventory are shut off in battle; the keys of the switch below work
        // there too.
        if (!m_bBattleMode) {
            if (key >= kScan1 && key <= kScan4)
                UseQuickItem(key - kScan1);
            else if (key == kScanI || key == kScanV)
                Post(kUiToggleInventory);
        }
        switch (key) {
        case kScanEsc:
            if (g_pGameUI)
                g_pGameUI->m_bShowHelp = 0;
            if (me->IsHoldPosition())
                me->SetHoldPosition(0);
            break;
        case kScanQ:
        case kScanF6: Post(236); break;
        case kScanE: Post(192); break;
        case kScanR:
            // The switch is the lasting choice that makes near clicks run as well, while
            // m_bRunning is the present gait. Both are flipped so that the change shows at once.
            me->m_bRunSwitch = !me->m_bRunSwitch;
            me->m_bRunning = !me->m_bRunning;
            Post(kUiRunButton);
            break;
        case kScanO: Post(237); break;
        case kScanA:
        case kScanF4: Post(233); break;
        case kScanS: Post(191); break;
        case kScanG:
        case kScanF5: Post(231); break;
        case kScanH: Post(232); break;
        case kScanL:
        case kScanF7: Post(79); break;
        case kScanC: Post(193); break;
        case kScanF1:
            if (g_pGameUI)
                g_pGameUI->m_bShowHelp = !g_pGameUI->m_bShowHelp;
            break;
        case kScanF2: Post(234); break;
        case kScanF3: Post(235); break;
        case kScanF8:
            // The auto mouse changes only while no window is open; text 84 announces it on and 85
            // off.
            if (!g_pGameUI || !g_pGameUI->IsAnyWindowOpen()) {
                g_bAutoMouse = !g_bAutoMouse;
                Notice(g_bAutoMouse ? 84 : 85);
            }
            break;
        case kScanInsert: ToggleMusic(myRecord); break;
        case kScanDelete: ToggleSound(myRecord); break;
        default:
            // Key 5 selects entry 4 and key 9 entry 8: 4 + 0x0A - 0x06 = 8.
            if (key >= kScan5 && key <= kScan9)
                SelectQuickSkill(4 + key - kScan5);
            break;
        }
    }

    // 4. Space after a decided battle leaves it.
    if (!m_bChatMode && g_anKeyDown[kScanSpace] && m_nBattleResult != 0) {
        if (m_nBattleResult == 1) {
            m_Transition.Start(CMapTransition::kLeaveBattle, 0, 0, 0);
        } else if (m_nBattleResult == 2) {
            // ToggleMusic is called only at volume 0, so here it can turn the music on but never
            // off.
            if (CGameUI::GetMusicVolume() == 0)
                ToggleMusic(myRecord);
            m_Transition.Start(m_bBattleMode ? CMapTransition::kLeaveBattle : CMapTransition::kReturnToTown, 1, 0, 0);
        }
        // Cleared so that Space held over several frames starts the transition only once.
        m_nBattleResult = 0;
    }

    // 5. The left click.
    if (HasMouseEvent(MOUSE_LDOWN) && g_dwFrameTime - s_dwLastClick > kClickRepeatMs) {
        // Stamped before the view test, so a click outside the view also starts the wait. The
        // unsigned subtraction stays right when the frame time wraps.
        s_dwLastClick = g_dwFrameTime;
        if (InRect(m_rcView, mouse.x, mouse.y) && me->IsLiving())
            OnWorldLeftClick(mx, my, ctrl, zone);
    }

    // 6. Shift holds the position.
    if (KeyHeld(VK_SHIFT)) {
        // Set after the left click was handled, so a click in the very frame Shift goes down still
        // sees the earlier hold state.
        me->SetHoldPosition(1);
        m_bShiftHold = 1;
    } else {
        // m_bShiftHold remembers that the hold came from Shift. Without it, a hold set in another
        // way would be dropped on every frame Shift is up.
        if (m_bShiftHold)
            me->SetHoldPosition(0);
        m_bShiftHold = 0;
    }

    // 7. The right click uses the skill key's ability.
    if (HasMouseEvent(MOUSE_RDOWN) && InRect(m_rcView, mouse.x, mouse.y)) {
        const int skill = CCharData::GetQuickId(myRecord, kQuickSkillKey);
        if (skill > 1) {
            // Reset first, since the checks write it only on failure. Later ones overwrite earlier
            // ones, so the notice prefers level, then ESP, then state, then range.
            m_nRefusalReason = 0;
            const int rangeOk = CheckAbilityRange(skill, g_SkillInfo.GetTargetKind(skill));
            const int stateOk = CheckAbilityState(skill);
            const bool espShort = myRecord->GetEsp() < g_SkillInfo.GetEspCost(skill);
            const bool levelShort = myRecord->GetLevel() < g_SkillInfo.GetRequiredLevel(skill);
            if (espShort)
                m_nRefusalReason = 1;
            if (levelShort)
                m_nRefusalReason = 2;
            if (!rangeOk || !stateOk || espShort || levelShort) {
                ShowAbilityRefusal();
            } else {
                // A pointed character's own cell is used, because its picture can cover the mouse
                // while its feet stand on another cell.
                const int cx = m_pPointedChar ? m_pPointedChar->GetCellX() : mx;
                const int cy = m_pPointedChar ? m_pPointedChar->GetCellY() : my;
                UseAbility(skill, m_pPointedChar, cx, cy);
            }
        }
    }

    // 8. A right double-click on another character stops the own one.
    if (HasMouseEvent(MOUSE_RDBLCLK) && InRect(m_rcView, mouse.x, mouse.y) && !m_bBattleMode && m_pPointedChar &&
        m_pPointedChar != me) {
        // The run switch is left as it is; only the present movement ends.
        me->SetIdle();
        me->m_bRunning = 0;
    }
}

// Goes through the possible targets in order: battle orders, another character, a living mark, a
// building, then the ground. The first that takes the click ends it. The caller has already
// checked that the own character and the background layer exist.
void CObjLayer::OnWorldLeftClick(int mx, int my, bool ctrl, int zone)
{
    CCharObj* me = m_pMyChar;
    int ox = 0, oy = 0;
    m_pBgLayer->WorldToCell(m_nViewCentreX, m_nViewCentreY, &ox, &oy);
    const bool near = std::abs(mx - ox) <= kWalkReach && std::abs(my - oy) <= kWalkReach;
    // The own character never counts as a target, so clicking it falls through to the cases below.
    CCharObj* other = m_pPointedChar && m_pPointedChar != me ? m_pPointedChar : nullptr;

    // In battle the distance alone picks walk or run; hold, stamina and the run switch are not
    // consulted.
    if (m_bBattleMode) {
        if (other)
            me->StartAttack(other, 0);
        else if (near)
            me->StartWalk(mx, my, 0);
        else
            me->StartRun(mx, my, 0);
        return;
    }

    if (other) {
        // Codes up to 6 are players, 7 to 100 NPCs, and 101 upwards monsters.
        const int classCode = other->GetClassCode();
        if (classCode < kPlayerClassLimit) {
            // Another player is attacked only with Ctrl in zone 2. Otherwise the click walks up to
            // them, or asks for their profile while the position is held.
            if (zone == kZoneField && ctrl) {
                me->StartAttack(other, 0);
            } else if (!me->IsHoldPosition()) {
                me->m_bRunning = 0;
                me->StartWalk(other->GetCellX(), other->GetCellY(), 0);
            } else {
                RequestProfile(other->GetObjId());
            }
        } else if (classCode <= kNpcClassLimit) {
            // The class code follows as the talk command's argument, so the two posts must stay
            // together and in this order.
            Post(kUiTalk);
            Post(classCode);
        } else {
            me->StartAttack(other, 0);
        }
        return;
    }

    if (m_pPointedMark && m_pPointedMark->IsLiving()) {
        // A named figure talks; a numbered battle mark does nothing.
        if (m_pPointedMark->GetNumber() == 0 && m_pPointedMark->GetDefinition()) {
            Post(kUiTalk);
            Post(m_pPointedMark->GetDefinition()->GetDefaultRecord()->GetClassCode());
        }
        return;
    }
    // A true result means the building took the click. A false one lets the walk below go ahead,
    // even though a building was pointed at.
    if (m_pPointedMapObj && OnBuildingClick(m_pPointedMapObj->GetName(), me->GetClassCode()))
        return;

    // Walk (or run, or pick up) towards the cell under the mouse.
    if (!IsCellOnMap(mx, my))
        return;
    if (!g_bOnline) {
        me->StartWalk(mx, my, 0);
        return;
    }
    // Comes before the hold test, so an item can be fetched even while the position is held.
    if (GetGroundItemId(mx, my) > 0) {
        me->StartGetItem(mx, my, 0);
        return;
    }
    if (me->IsHoldPosition())
        return;
    // With the switch off, a cell 4 away is walked to and one 5 away is run to. With it on, both
    // are run to while stamina lasts.
    if (near && !me->m_bRunSwitch) {
        me->m_bRunning = 0;
        me->StartWalk(mx, my, 0);
    } else if (static_cast<int>(me->m_fStamina) == 0) {
        me->m_bRunning = 0;
        me->StartWalk(mx, my, 0);
    } else {
        me->m_bRunning = 1;
        me->StartRun(mx, my, 0);
    }
}

// Returns true when the click is used up. A trainer opens only for that building's two class
// codes; for others the sound plays and the click still ends there.
bool CObjLayer::OnBuildingClick(const char* name, int classCode)
{
    auto is = [name](const char* n) { return strcasecmp(name, n) == 0; };
    if (is("frederick")) {
        PlaySound("w_master.wav");
        if (classCode == 0 || classCode == 1)
            Post(kUiTrainer);
    } else if (is("edgar")) {
        PlaySound("edgar.wav");
        if (classCode == 4 || classCode == 5)
            Post(kUiTrainer);
    } else if (is("lucy")) {
        PlaySound("lucy.wav");
        if (classCode == 2 || classCode == 3)
            Post(kUiTrainer);
    } else if (is("noel")) {
        // Both selectors are written before the shop command, and each shop clears the other's, so
        // exactly one of the two is set.
        m_anShopSelector[0] = 1;
        m_anShopSelector[1] = 0;
        Post(kUiShop);
    } else if (is("peter")) {
        Post(kUiPeter);
    } else if (is("angela")) {
        m_anShopSelector[1] = 1;
        m_anShopSelector[0] = 0;
        Post(kUiShop);
    } else if (is("cargo")) {
        Notice(216);
    } else if (is("bank")) {
        Notice(217);
    } else if (is("ranking")) {
        Post(kUiRanking);
    } else if (!is("colony") && !is("kiosk")) {
        // Any other building: the click walks.
        return false;
    }
    // The colony and the kiosk arrive here as well: they do nothing, but they keep the click from
    // becoming a walk.
    return true;
}
