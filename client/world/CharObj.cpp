/*
 * Runs the characters on the map: places them on the cell grid, advances them tick by tick and
 * hands their frames to the object layer for drawing. Spawn sets up a character as standing or
 * already dead, and Tick then picks a handler by m_nState. The image helpers choose a sprite step
 * and pass it through ShowStep to PushDraw, which also adds name labels and battle bars. Grid
 * marks depend on the cell held at the time, so they must be cleared before a character is moved
 * and set again afterwards.
 */
#include "client/world/CharObj.h"

#include "client/gfx/SpritesEx.h"
#include "client/ingame/GameUI.h"
#include "client/shell/FrameState.h"
#include "client/shell/Geometry.h"
#include "client/skills/Effect.h"
#include "client/text/OverlayList.h"
#include "client/world/ActionSlots.h"
#include "client/world/BgLayer.h"
#include "client/world/Formulas.h"
#include "client/world/ObjDefs.h"
#include "client/world/ObjLayer.h"
#include "platform/Windows.h"

#include <cstdlib>
#include <cstring>

namespace {
constexpr int kStaminaPeriod = 72;
constexpr float kStaminaRegen = 0.066f;
constexpr int kRefreshSeconds = 10;
constexpr int kPlayerClasses = 6;
constexpr int kColourMask = 0x3F;
constexpr int kAbilityFailure = 45;

int CurrentSecond()
{
    // Dividing before the cast keeps the result far within int: the 32-bit millisecond counter
    // yields at most 4294967 seconds.
    return static_cast<int>(timeGetTime() / 1000);
}
}  // namespace

CObj::CObj() = default;

void CObj::Activate(CObjLayer* layer, const char* name, int x, int y)
{
    m_bActive = 1;
    m_bLiving = 1;
    // Clearing the whole array first, and copying one byte less than its size, leaves a terminator
    // even after a name that is too long.
    std::memset(m_szName, 0, sizeof m_szName);
    if (name)
        std::strncpy(m_szName, name, sizeof m_szName - 1);
    m_pLayer = layer;
    SetCell(x, y);
    // The layer is told last, when the flags, name and cell are already in place.
    if (layer)
        layer->NoteActivated(this);
}

void CObj::SetCell(int x, int y)
{
    m_nCellX = x;
    m_nCellY = y;
    // Cells map to a diamond-shaped view: a step in x goes right and down, a step in y left and
    // down. Cell (3, 1) gives pixel (64, 80). The grid is not touched here, so callers keep its
    // marks in step.
    m_nPixelX = 32 * x - 32 * y;
    m_nPixelY = 16 * x + 16 * y + 16;
}

void CObj::Remove()
{
    // Must run while the cell and the layer pointer are still those under which the object was
    // marked. Nothing is freed; the object is only switched off.
    MarkGrid(0);
    m_bActive = 0;
    m_bLiving = 0;
}

// ---- Character ------------------------------------------------------------------------------------

CCharObj::CCharObj()
{
    m_byKind = kObjKindChar;
    // Every inventory and equipment slot of the record is {0, 0} (the record is zero).
}

CAniSprite* CCharObj::GetSpriteSet() const
{
    // A character without a definition has no sprites; the drawing helpers take the null and show
    // nothing.
    return m_pDef ? m_pDef->GetAniSprite() : nullptr;
}

int CCharObj::GetClassCode() const { return m_Record.GetClassCode(); }
int CCharObj::GetLevel() const { return m_Record.GetLevel(); }
int CCharObj::GetHp() const { return m_Record.GetHp(); }
int CCharObj::GetEsp() const { return m_Record.GetEsp(); }

// Resets orders, path, target and animation, so that nothing from an earlier use of the object
// carries over. A null record keeps the bytes the object already has.
void CCharObj::Spawn(CObjLayer* layer, int objId, int x, int y, CCharDef* def, const CCharRecord* record, int mode)
{
    // Characters leave their name empty.
    Activate(layer, "", x, y);
    m_nObjId = objId;
    m_nSpawnX = x;
    m_nSpawnY = y;
    std::memset(m_abyGroup, 0, sizeof m_abyGroup);

    m_pDef = def;
    m_nImageCounter = 0;
    m_nFollowMode = 0;
    m_nDirection = 0;
    m_nState = kCharStand;
    m_nOrderX = m_nOrderY = 0;
    m_nOrderDamage = 0;
    m_pOrderTarget = nullptr;
    m_pActionTarget = nullptr;
    m_nPrevX = m_nLineStartX = m_nTargetX = x;
    m_nPrevY = m_nLineStartY = m_nTargetY = y;
    m_nContactX = m_nContactY = 0;
    m_nLineErrX = m_nLineErrY = 0;
    m_byNameRequested = 1;

    // Needs the object number, the spawn cell and the current cell, all set above.
    MarkGrid(1);
    if (record)
        m_Record = *record;

    // Mode 1 brings in a character that is already dead: it goes straight to the lying state and
    // Tick shows only its last death image. Other modes start out standing.
    if (mode == 1) {
        m_nState = kCharLieDead;
        m_nAnimation = kAniDie;
        m_bStepDone = 1;
        m_nDeathProgress = 1;
    } else {
        m_nDeathProgress = 0;
        RestartStand();
        SetIdle();
    }

    ResetAbilityState();
    m_nStateBits = 0;
    m_anStateBitCounters[0] = m_anStateBitCounters[1] = 0;
    // Comes after the cell is set because SetLight also makes the current cell the home cell.
    SetLight(0);
    m_bHoldPosition = 0;
}

void CCharObj::Remove()
{
    MarkGrid(0);
    m_bActive = 0;
    m_bLiving = 0;
    // Without this an attached effect would go on after its character is gone.
    DetachEffect();
}

void CCharObj::MarkGrid(int flag)
{
    if (!m_pLayer)
        return;
    if (flag) {
        m_pLayer->SetGridObj(m_nCellX, m_nCellY, this);
        // The id grid is written at the spawn cell, not the current one, so a character moved by
        // PlaceAt still has its number entered where it spawned. Clearing leaves the id grid
        // alone.
        m_pLayer->SetIdGridValue(m_nSpawnX, m_nSpawnY, m_nObjId);
        return;
    }
    m_pLayer->ClearGridObjIf(m_nCellX, m_nCellY, this);
    // The previous cell is given up along with the current one, as a character on its way from one
    // cell to the next may be entered in either. A negative previous cell is skipped.
    if (m_nPrevX >= 0 && m_nPrevY >= 0)
        m_pLayer->ClearGridObjIf(m_nPrevX, m_nPrevY, this);
}

void CCharObj::DetachEffect()
{
    // An effect that has already ended is not deactivated a second time, but the pointer is
    // dropped in both cases.
    if (m_pAttachedEffect && m_pAttachedEffect->IsActive())
        m_pAttachedEffect->Deactivate();
    m_pAttachedEffect = nullptr;
}

int CCharObj::FindLineBlock(int x1, int y1, int x2, int y2, int* outX, int* outY) const
{
    const CObjLayer* layer = m_pLayer;
    // Off the grid counts as occupied, so the walk never leaves it.
    return WalkCellLine(
        x1, y1, x2, y2, [layer](int x, int y) { return !layer || layer->IsCellOccupied(x, y); }, outX, outY);
}

// Sets only the state and the order flags. Animation and previous cell are left to RestartStand,
// which is why Spawn and PlaceAt call both.
void CCharObj::SetIdle()
{
    m_nState = kCharStand;
    m_bNewOrder = 1;
    m_bInterruptible = 1;
    // Whichever character goes idle, the own character's next move walks.
    if (g_pMyChar)
        g_pMyChar->m_bRunning = 0;
}

void CCharObj::RestartStand()
{
    m_bStepDone = 1;
    // The counter restarts only on a change of animation, so a character that already stands keeps
    // its rhythm and does not jump back to the first image.
    if (m_nAnimation != kAniStand) {
        m_nAnimation = kAniStand;
        m_nFrameCounter = 0;
    }
    m_nPrevX = m_nCellX;
    m_nPrevY = m_nCellY;
}

void CCharObj::PlaceAt(int x, int y, int ability)
{
    // The old mark must go before SetCell overwrites the coordinates, or the cell left behind
    // would stay occupied.
    MarkGrid(0);
    SetCell(x, y);
    m_nFrameCounter = 0;
    m_nImageCounter = 0;
    m_nFollowMode = 0;
    m_nContactX = m_nContactY = 0;
    m_nLineErrX = m_nLineErrY = 0;
    m_nPrevX = m_nLineStartX = m_nTargetX = x;
    m_nPrevY = m_nLineStartY = m_nTargetY = y;
    // After a failed ability the character keeps its facing; other placements turn it to direction
    // 0.
    if (ability != kAbilityFailure)
        m_nDirection = 0;
    MarkGrid(1);
    RestartStand();
    SetIdle();
}

bool CCharObj::IsWithinLight(int x0, int y0, int x1, int y1) const
{
    // A point exactly on the radius counts as outside.
    return Distance(x0, y0, x1, y1) < GetLightRadius(&m_Record);
}

// The flag is stored for any character, but only the own one drives the layer's light. The home
// cell moves to the current cell whether the light goes on or off.
void CCharObj::SetLight(int on)
{
    m_bLight = on;
    if (m_pLayer && this == m_pLayer->GetMyChar()) {
        if (on)
            m_pLayer->SetLightSource(GetLightRadius(&m_Record), m_nPixelX, m_nPixelY);
        m_pLayer->SetLightOn(on ? 1 : 0);
    }
    // The notices of a light for the first levels have no texts in the string table.
    SetHomeCell(m_nCellX, m_nCellY);
}

void CCharObj::Tick()
{
    if (!m_pDef || !m_bActive || !m_pLayer)
        return;
    CObjLayer* layer = m_pLayer;
    CCharObj* me = layer->GetMyChar();
    if (this == me) {
        // The light source is set again on each tick because the own character may have moved
        // since the last one.
        if (m_bLight)
            layer->SetLightSource(GetLightRadius(&m_Record), m_nPixelX, m_nPixelY);
        if (g_nPlayFrame % kStaminaPeriod == 0 && !layer->IsDead() && !m_bRunning) {
            const int maxStamina = GetMaxStamina(&m_Record);
            // With a maximum of 100 this adds 6.6 every 72 frames, and nothing while running or
            // dead.
            m_fStamina += static_cast<float>(maxStamina) * kStaminaRegen;
            // The limit compares whole numbers: 100.6 of 100 stays, while 107.2 is cut to 100.
            if (static_cast<int>(m_fStamina) > maxStamina)
                m_fStamina = static_cast<float>(maxStamina);
        }
        if (!layer->IsBattleMode()) {
            const int now = CurrentSecond();
            // Zero means that no wait is running, so the first tick only notes the time.
            if (m_nRefreshStart == 0) {
                m_nRefreshStart = now;
            } else if (now >= m_nRefreshStart + kRefreshSeconds) {
                // The wait starts over even when no request follows. With a start at second 100
                // the check comes at second 110, and the next tick begins a new wait.
                m_nRefreshStart = 0;
                bool short_ = m_Record.GetEsp() < GetMaxEsp(&m_Record) || m_Record.GetHp() < GetMaxHp(&m_Record);
                // The refresh is asked for only when HP or ESP is below its maximum, and not while
                // dead or burrowed.
                if (short_ && !layer->IsDead() && !IsBurrowed()) {
                    layer->RequestStatRefresh();
                    if (g_pGameUI)
                        g_pGameUI->RefreshWindows();
                }
            }
        }
    }
    UpdateStateTimers();

    switch (m_nState) {
    case kCharStand: HandleStand(); break;
    case kCharWalk: HandleMove(0); break;
    case kCharRun: HandleMove(1); break;
    case kCharAttack: HandleAttack(0); break;
    case kCharAct: HandleAttack(1); break;
    case kCharGetItem: HandleGetItem(); break;
    case kCharDamaged: HandleDamaged(); break;
    case kCharDie: HandleDie(); break;
    case kCharAbility: HandleAbility(); break;
    case kCharLieDead: PlayLastDeathImage(); break;
    default:
        // No other state exists: stand.
        Finish();
        HandleStand();
        break;
    }

    // Runs after the state handler, since Remove takes the character off the grid. Being too far
    // away along one axis is enough, and the own character is exempt.
    if (g_bOnline && me && this != me && !layer->IsBattleMode() &&
        (std::abs(m_nCellX - me->m_nCellX) > kKeepDistance || std::abs(m_nCellY - me->m_nCellY) > kKeepDistance))
        Remove();
}

void CCharObj::ShowStep(int aniIndex, int step)
{
    CAniSprite* set = GetSpriteSet();
    if (!set)
        return;
    const int frameIndex = set->GetStepFrame(aniIndex, step);
    CSpriteFrame* frame = set->GetFrame(frameIndex);
    if (!frame)
        return;
    // The render list finds the shadow by these two: the same frame in the shadow set
    // of the character's type.
    frame->m_nShadowFrame = frameIndex;
    // Both values are written into the frame just before it is queued, because the frame itself
    // carries the link to its shadow.
    frame->m_nShadowSet = m_pDef->GetTypeId();
    PushDraw(m_nPixelX, m_nPixelY, 0, frame, 0, 0);
}

int CCharObj::PlayStand()
{
    CAniSprite* set = GetSpriteSet();
    m_nAniIndex = set ? set->GetAction(kActionStand + m_nDirection) : -1;
    const int images = set && m_nAniIndex >= 0 ? set->GetStepCount(m_nAniIndex) : 0;
    // Without images the step counts as finished at once and 1 is returned, so nothing waits for
    // an animation that cannot play. Otherwise the stand loops without end and returns 0.
    if (images <= 0) {
        m_bStepDone = 1;
        return 1;
    }
    // The counter runs in ticks and wraps at the full length of the loop, so the division below
    // stays under the number of images. If an image lasted 5 ticks, four images would take 20 and
    // counter 7 would show step 1.
    if (++m_nFrameCounter >= images * kStandImageFrames)
        m_nFrameCounter = 0;
    ShowStep(m_nAniIndex, m_nFrameCounter / kStandImageFrames);
    return 0;
}

int CCharObj::PlayLastDeathImage()
{
    CAniSprite* set = GetSpriteSet();
    m_nAniIndex = set ? set->GetAction(kActionDie + m_nDirection) : -1;
    const int images = set && m_nAniIndex >= 0 ? set->GetStepCount(m_nAniIndex) : 0;
    // Steps count from 0, so the last of 8 images is step 7. With no images nothing is drawn.
    if (images > 0)
        ShowStep(m_nAniIndex, images - 1);
    return 1;
}

int CCharObj::PushDraw(int worldX, int worldY, int sortKey, CSpriteFrame* frame, int, int extra)
{
    if (!frame || !m_pLayer)
        return 0;
    CObjLayer* layer = m_pLayer;
    // Without a background layer the world position serves as the screen position.
    int sx = worldX, sy = worldY;
    if (CBgLayer* bg = layer->GetBgLayer())
        bg->WorldToScreen(worldX, worldY, &sx, &sy);
    // A frame outside the view ends the call here, so it gets no label and no battle bar either.
    if (!layer->FrameMeetsView(frame, sx, sy))
        return 0;
    const int classCode = m_Record.GetClassCode();
    // Burrowing is tested before class, so a burrowed player is drawn sinking and without the
    // colour variant.
    if (IsBurrowed())
        layer->AddDrawItem(this, sx, sy, sortKey, frame, kDrawSinking, extra);
    else if (classCode >= 0 && classCode < kPlayerClasses)
        layer->AddDrawItem(this, sx, sy, sortKey, frame, kDrawWithShadow, m_Record.I32(kRecColour) & kColourMask);
    else
        layer->AddDrawItem(this, sx, sy, sortKey, frame, kDrawWithShadow, 0);

    if (layer->m_pPointedChar == this) {
        // A zero flag lets the pointed character ask for its field once; setting it stops a new
        // request on every drawn frame. Spawn starts it at 1.
        if (m_byNameRequested == 0) {
            layer->RequestCharField(m_nObjId, 1);
            m_byNameRequested = 1;
        }
        // Sized for the longer case, the 32-byte definition name plus a terminator. Class codes 6
        // to 100 get no label here and leave m_nLabelKind as it was.
        char name[33];
        if (classCode >= 0 && classCode < kPlayerClasses) {
            m_Record.GetName(name);
            if (g_bOperator)
                g_LabelList.AddCenteredF(sx, sy, "%s l:%d j:%d", name, m_Record.GetLevel(), m_Record.GetMoney());
            else
                g_LabelList.AddCenteredF(sx, sy, "%s", name);
            m_nLabelKind = 0;
        } else if (classCode > 100) {
            std::memcpy(name, m_Record.aby + kRecDefName, 32);
            name[32] = 0;
            g_LabelList.AddCenteredF(sx, sy, "%s", name);
            m_nLabelKind = 1;
        }
    }

    if (layer->IsBattleMode()) {
        const BYTE* group = layer->GetGroupBlock();
        // The side is the first two bytes of the group block, low byte first. Only characters on
        // the own side show a bar, and Spawn zeroes the group, so a new character has side 0 until
        // it is set.
        const int ownSide = group[0] | group[1] << 8;
        const int side = m_abyGroup[0] | m_abyGroup[1] << 8;
        if (side == ownSide && !HasHpBarHidden())
            g_HpBarList.Add(sx, sy, m_Record.GetHp(), GetMaxHp(&m_Record), m_Record.GetEsp(), GetMaxEsp(&m_Record), -1);
    }
    return 0;
}

// ---- Pooled characters ----------------------------------------------------------------------------

CPoolChar::CPoolChar() : m_pOwnedSlots(std::make_unique<CActionSlots>(this))
{
    // m_pSlots only borrows the object that m_pOwnedSlots owns, so it must not be deleted or
    // outlive this character. CPoolChar2 is built the same way.
    m_byKind = kObjKindPoolChar;
    m_pSlots = m_pOwnedSlots.get();
}

// Defined here, where ActionSlots.h is included, because unique_ptr needs the complete type to
// delete what it owns.
CPoolChar::~CPoolChar() = default;

CPoolChar2::CPoolChar2() : m_pOwnedSlots(std::make_unique<CActionSlots>(this))
{
    m_byKind = kObjKindPoolChar2;
    m_pSlots = m_pOwnedSlots.get();
}

CPoolChar2::~CPoolChar2() = default;
