// The object layer's frame: the render list and its order, Draw, and the small
// per-frame steps (ground items, rings, cursor state, clocks, timed abilities).
#include "client/world/ObjLayer.h"

#include "client/gfx/GameScreen.h"
#include "client/gfx/MousePointer.h"
#include "client/gfx/SlrSprite.h"
#include "client/gfx/SpriteFrame.h"
#include "client/gfx/SpritesEx.h"
#include "client/ingame/GameUI.h"
#include "client/ingame/InputFocus.h"
#include "client/shell/Dunmark.h"
#include "client/shell/FrameState.h"
#include "client/shell/InputState.h"
#include "client/skills/EffectManager.h"
#include "client/text/KeyComb.h"
#include "client/text/OverlayList.h"
#include "client/text/TextLayer.h"
#include "client/world/BgLayer.h"
#include "client/world/Formulas.h"
#include "client/world/ItemInfo.h"
#include "client/world/ObjDefs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Builds and draws one picture of the game world per Draw call. Draw empties the render list,
// ticks the live objects, sorts what was queued and paints it from the lowest key to the highest,
// with ground items beneath and effects, labels and windows on top. The list is two parallel
// arrays, items and their keys: sorting moves the keys, and each key carries the index of its
// item. The timed steps share one convention, a stamp in seconds where 0 means not running. Order
// matters throughout, since items must be queued between ClearDrawList and SortDrawList, and later
// painting covers earlier painting.
int g_nPlayFrame = 0;
// While set, Draw repeats the left press as if the button were held; Draw clears it as soon as a
// window is open.
int g_bAutoMouse = 0;
int g_nCursorKind = 0;

namespace {
constexpr int kScanEsc = 1;
constexpr DWORD kAutoMouseRepeatMs = 400;
constexpr int kClockPeriodSeconds = 60;
// Runs parallel to m_anAbilityStamps: slot i of the stamps times the ability whose id is in slot i
// here, so the two must keep the same order and length.
constexpr int kAbilityIds[5] = {2, 16, 17, 31, 36};
constexpr int kBurrowDrainSeconds = 10;
constexpr int kBurrowDrainHp = 5;
constexpr int kBurrowAbility = 5;
constexpr int kBattleNoticePeriod = 240;

// The millisecond clock wraps after about 49.7 days; divided by 1000 it stays below 4,294,968, so
// the cast to int cannot overflow.
int CurrentSecond()
{
    return static_cast<int>(timeGetTime() / 1000);
}
}  // namespace

// ---- Render order -----------------------------------------------------------------------------------

uint32_t MakeDrawKey(int x, int y, int height)
{
    const uint32_t ux = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(x)));
    const uint32_t uy = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(y)));
    const uint32_t uh = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(height)));
    return (uy << 19) + (ux << 6) + uh;
}

void SortDrawKeys(CDrawKey* keys, int count)
{
    // With fewer than two keys there is nothing to order, and the passes below can rely on from[0]
    // existing.
    if (!keys || count < 2)
        return;
    // Ascending keys, equal keys in the reverse order of their positions: a stable
    // radix sort, a byte of the key a pass, of the list taken backwards. A pass whose
    // byte is the same in every key moves nothing and is left out.
    std::vector<CDrawKey> bigA, bigB;
    // A list of up to kDrawListSize keys is sorted in these stack buffers, so the call made in
    // every drawn frame needs no heap memory; only longer arrays use the vectors.
    CDrawKey smallA[kDrawListSize], smallB[kDrawListSize];
    CDrawKey* from = smallA;
    CDrawKey* to = smallB;
    if (count > kDrawListSize) {
        bigA.resize(size_t(count));
        bigB.resize(size_t(count));
        from = bigA.data();
        to = bigB.data();
    }
    std::reverse_copy(keys, keys + count, from);
    // All four byte counts are taken in one sweep. They stay right for the later passes because a
    // pass only reorders the keys and never changes them.
    int counts[4][256] = {};
    for (int i = 0; i < count; ++i) {
        const uint32_t k = from[i].key;
        ++counts[0][k & 0xFF];
        ++counts[1][(k >> 8) & 0xFF];
        ++counts[2][(k >> 16) & 0xFF];
        ++counts[3][k >> 24];
    }
    for (int pass = 0; pass < 4; ++pass) {
        int* start = counts[pass];
        const int shift = 8 * pass;
        // If the byte of the first key occurs count times, all keys share it. Skipping also leaves
        // from and to unswapped, so from still names the newest order.
        if (start[(from[0].key >> shift) & 0xFF] == count)
            continue;
        // Turns the counts into the first output position of each byte value: counts of 2, 3, 1
        // become starts of 0, 2, 5. The scatter loop then raises a start each time it places a
        // key, which keeps equal bytes in their incoming order.
        for (int b = 0, sum = 0; b < 256; ++b) {
            const int n = start[b];
            start[b] = sum;
            sum += n;
        }
        for (int i = 0; i < count; ++i)
            to[start[(from[i].key >> shift) & 0xFF]++] = from[i];
        std::swap(from, to);
    }
    // After any number of swaps the result is in from, which may be either buffer.
    std::copy(from, from + count, keys);
}

void CObjLayer::ClearDrawList()
{
    // Only the count is reset. Old items stay in the array but are out of reach, because
    // GetSortedDrawItem checks against the count.
    m_nDrawCount = 0;
}

int CObjLayer::AddDrawItem(CObj* obj, int x, int y, int height, CSpriteFrame* frame, int mode, int value)
{
    return AddDrawItemEx(obj, x, y, height, x, y, height, frame, mode, value);
}

// Queues one frame for DrawEntries and returns 0, or -1 if it was not queued. The first triple is
// merely stored with the item; the second one decides both the sort key and where the frame is
// painted. Coordinates are cut to 16 bits.
int CObjLayer::AddDrawItemEx(CObj* obj, int firstX, int firstY, int firstHeight, int x, int y, int height,
                             CSpriteFrame* frame, int mode, int value)
{
    // The list counts as full with one slot still free, so it holds at most kDrawListSize - 1
    // items. Refusing a null frame here is what lets DrawEntries use pFrame without a test.
    if (!frame || m_nDrawCount + 1 >= kDrawListSize)
        return -1;
    CDrawItem& item = m_aDrawItems[m_nDrawCount];
    item.nFirstX = static_cast<int16_t>(firstX);
    item.nFirstY = static_cast<int16_t>(firstY);
    item.nFirstHeight = static_cast<int16_t>(firstHeight);
    item.nX = static_cast<int16_t>(x);
    item.nY = static_cast<int16_t>(y);
    item.nHeight = static_cast<int16_t>(height);
    item.pFrame = frame;
    item.byMode = static_cast<BYTE>(mode);
    item.nValue = value;
    item.pObj = obj;
    // The shadow's set and frame number are copied out of the sprite frame now; DrawEntries looks
    // the shadow up from the item when the mode asks for one.
    item.nShadowSet = frame->m_nShadowSet;
    item.nShadowFrame = frame->m_nShadowFrame;
    m_aDrawKeys[m_nDrawCount].key = MakeDrawKey(x, y, height);
    // Before sorting, key and item share a position; afterwards this index is the only link
    // between them.
    m_aDrawKeys[m_nDrawCount].index = m_nDrawCount;
    ++m_nDrawCount;
    return 0;
}

// Takes world coordinates and queues the frame only if it meets the view. The result -1 covers a
// null frame, one out of view and a full list alike. With no background layer the world
// coordinates are used as screen coordinates unchanged.
int CObjLayer::AddDrawItemClipped(CObj* obj, int worldX, int worldY, int height, CSpriteFrame* frame, int mode,
                                  int value)
{
    if (!frame)
        return -1;
    int sx = worldX, sy = worldY;
    if (m_pBgLayer)
        m_pBgLayer->WorldToScreen(worldX, worldY, &sx, &sy);
    if (!FrameMeetsView(frame, sx, sy))
        return -1;
    return AddDrawItem(obj, sx, sy, height, frame, mode, value);
}

bool CObjLayer::FrameMeetsView(const CSpriteFrame* frame, int x, int y) const
{
    // The hot spot is subtracted in 64 bits, so extreme values from a sprite cannot overflow
    // before the view test.
    return frame && MeetsView(int64_t(x) - frame->m_ptHotspot.x, int64_t(y) - frame->m_ptHotspot.y, frame->GetWidth(),
                              frame->GetHeight());
}

// Must run after the last item is queued and before DrawEntries; until then GetSortedDrawItem
// returns items in the order they were added.
void CObjLayer::SortDrawList()
{
    SortDrawKeys(m_aDrawKeys, m_nDrawCount);
}

// Maps a place in the painting order to its item through the key's index, giving null for a place
// or an index outside the current count.
const CDrawItem* CObjLayer::GetSortedDrawItem(int i) const
{
    if (i < 0 || i >= m_nDrawCount)
        return nullptr;
    const int index = m_aDrawKeys[i].index;
    return index >= 0 && index < m_nDrawCount ? &m_aDrawItems[index] : nullptr;
}

namespace {
// The top-left corner of a frame whose hot spot stands at (x, y); false when a hot
// spot from the file puts it beyond any screen.
bool PlaceFrame(const CSpriteFrame* frame, int x, int y, int* left, int* top)
{
    constexpr int64_t kFar = 1 << 20;
    const int64_t l = int64_t(x) - frame->m_ptHotspot.x;
    const int64_t t = int64_t(y) - frame->m_ptHotspot.y;
    if (l < -kFar || l > kFar || t < -kFar || t > kFar)
        return false;
    *left = int(l);
    *top = int(t);
    return true;
}
}  // namespace

// Paints the sorted list back to front, so an item with a higher key covers those before it. Among
// equal keys the one queued last is painted first and ends up beneath.
void CObjLayer::DrawEntries(const CDrawTarget* target)
{
    if (!target || !target->pPixels)
        return;
    for (int i = 0; i < m_nDrawCount; ++i) {
        const CDrawItem* item = GetSortedDrawItem(i);
        if (!item)
            continue;
        CSpriteFrame* frame = item->pFrame;
        int x = 0, y = 0;
        // Height lifts the picture up the screen, hence the subtraction from y: an item at y 300
        // with height 40 has its hot spot painted at 260.
        if (!PlaceFrame(frame, item->nX, item->nY - item->nHeight, &x, &y))
            continue;
        switch (item->byMode) {
        case kDrawShadowKey:
            frame->DrawShadowKey(x, y, target);
            break;
        case kDrawTranslucent:
            frame->DrawTranslucentParity(x, y, target, item->nValue);
            break;
        case kDrawWithShadow: {
            // The shadow set is named by a type id from the file: one outside the table,
            // an empty slot or a missing frame simply has no shadow.
            CShadowSprite* shadows = GetShadowSet(item->nShadowSet);
            CSpriteFrame* shadow = shadows ? shadows->GetFrame(item->nShadowFrame) : nullptr;
            int shadowX = 0, shadowY = 0;
            // The shadow uses the item's anchor but its own hot spot, and goes down before the
            // frame so that the frame covers it.
            if (shadow && PlaceFrame(shadow, item->nX, item->nY - item->nHeight, &shadowX, &shadowY))
                shadow->DrawHalf(shadowX, shadowY, target);
            frame->DrawPlain(x, y, target);
            break;
        }
        case kDrawSinking:
            frame->DrawSinking(x, y, target, item->nValue);
            break;
        case kDrawPlain:
            frame->DrawPlain(x, y, target);
            break;
        default:
            break;
        }
    }
}

// ---- The frame ----------------------------------------------------------------------------------------

void CObjLayer::SetViewRect(int left, int top, int right, int bottom)
{
    // Draw sets the right edge again to kWorldViewWidth on each frame that gets past its early
    // returns, so a different right edge given here does not last.
    m_rcView = RECT{left, top, right, bottom};
}

namespace {
// A (size, x, y) place that remembers the one before: current, previous, step.
void MovePlace(int (&place)[7], int size, int x, int y)
{
    // The current place has to be saved before it is overwritten. Slots 0 to 2 hold the current
    // values, 3 to 5 the previous ones; slot 6, the step, is not touched here.
    place[3] = place[0];
    place[4] = place[1];
    place[5] = place[2];
    place[0] = size;
    place[1] = x;
    place[2] = y;
}
}  // namespace

void CObjLayer::SetLightSource(int radius, int x, int y) { MovePlace(m_anLight, radius, x, y); }

void CObjLayer::SetTargetCircle(int size, int x, int y)
{
    MovePlace(m_anTargetCircle, size, x, y);
    // Puts the step back to its start for the new place.
    m_anTargetCircle[6] = 0;
}

// Draws a ring three pixels thick that glides from the previous place to the current one in four
// calls. The step rises to 4 and stays there, after which the ring rests at the current place.
void CObjLayer::DrawLightRing(const CDrawTarget* target)
{
    if (!m_bLightOn)
        return;
    int* light = m_anLight;
    if (light[6] < 4)
        ++light[6];
    const int step = light[6];
    auto between = [&](int i) {
        // Goes a quarter of the way per step: from 100 to 140, step 1 gives 110 and step 4 gives
        // exactly 140. The 64-bit product keeps distant places from overflowing.
        return int(int64_t(light[i + 3]) + (int64_t(light[i]) - light[i + 3]) * step / 4);
    };
    const int radius = between(0);
    if (radius < 1 || radius > 12 || !m_pBgLayer)
        return;
    int sx = 0, sy = 0;
    m_pBgLayer->WorldToScreen(between(1), between(2), &sx, &sy);
    for (int k = 1; k <= 3; ++k) {
        // A radius of 1 gives circles of size 85, 86 and 87; the largest, 12, gives 547 to 549. A
        // circle whose bounding square misses the 800 by 600 screen is skipped.
        const int size = 42 * (radius + 1) + k;
        if (sx + size >= 0 && sx - size < 800 && sy + size >= 0 && sy - size < 600)
            DrawCircle(target, sx, sy, size, 222);
    }
}

// Keeps the map object that covers the own character see-through, and only that one. The object is
// remembered in m_pSeeThrough, so the flags are touched only when the cover changes.
void CObjLayer::UpdateSeeThrough()
{
    if (!g_pMyChar || !m_pBgLayer)
        return;
    int ax = 0, ay = 0;
    CMapObj* cover = nullptr;
    // No cover, or an anchor off the grid: nothing covers the own character.
    if (m_pBgLayer->GetCoverAnchor(g_pMyChar->GetCellX(), g_pMyChar->GetCellY(), &ax, &ay))
        cover = GetAnchor(ax, ay);
    if (cover == m_pSeeThrough)
        return;
    // The old cover is restored before the new one is changed. It may have gone inactive since it
    // was remembered, and then its flags are left alone.
    if (m_pSeeThrough && m_pSeeThrough->IsActive()) {
        m_pSeeThrough->SetSeeThrough(0);
        m_pSeeThrough->SetGroundShown(0);
    }
    if (cover && cover->IsActive()) {
        cover->SetSeeThrough(1);
        cover->SetGroundShown(1);
    }
    m_pSeeThrough = cover;
}

void CObjLayer::TickObjects()
{
    // The bounds are read again at every slot: a tick may bring a later slot to life.
    for (int i = 0; i < m_nCharsInUse; ++i)
        if (m_pChars[i].IsActive())
            m_pChars[i].Tick();
    for (int i = 0; i < m_nMarksInUse; ++i)
        if (m_pMarks[i].IsActive())
            m_pMarks[i].Tick();
    for (int i = 0; i < m_nMapObjsInUse; ++i)
        if (m_pMapObjs[i].IsActive())
            m_pMapObjs[i].Tick();
}

namespace {
// Text over the picture: the back buffer is unlocked around the device context.
void DrawScreenText(CGameScreen* screen, int x, int y, const char* text)
{
    if (!screen || !g_pTextLayer || !screen->UnlockBackBuffer())
        return;
    // The relock below stands outside this test, so the buffer is locked again for pixel drawing
    // even when no device context was obtained.
    if (HDC dc = screen->GetDC()) {
        g_pTextLayer->DrawText(dc, x, y, text, 0);
        screen->ReleaseDC(dc);
    }
    screen->LockBackBuffer();
}
}  // namespace

// Runs one frame and returns 1 when it was completed, or 0 when it ended early because the
// transition did not let it go on or there is no own character. After an early return none of the
// input, clock or ability steps below have run.
int CObjLayer::Draw()
{
    CDrawTarget* target = m_pScreen ? m_pScreen->GetDrawTarget() : &m_Target;
    // The target is published through both globals before anything is drawn.
    g_pFrameTarget = target;
    g_pDrawTarget = target;
    if (IsLastKeyDown(kScanEsc) && m_bEscQuits)
        QuitGame();
    m_bWorldDrawn = 1;
    if (!m_Transition.Update(target))
        return 0;
    if (!m_pMyChar)
        return 0;

    if (m_pBgLayer)
        m_pBgLayer->SetVisible(1);
    m_rcView.right = kWorldViewWidth;
    SetBlitClipRect(m_rcView.left, m_rcView.top, m_rcView.right, m_rcView.bottom);

    // The three lists are rebuilt from nothing each frame, so they are emptied before the objects
    // tick.
    ClearDrawList();
    g_LabelList.Clear();
    g_HpBarList.Clear();
    if (!g_bSkipDraw) {
        // Rings and ground items are painted straight to the target, before the sorted list, and
        // so lie under the objects.
        DrawBurrowRings(target);
        DrawGroundItems(target);
    }

    // A held button or auto mouse posts a new left press at the pointer once more than 400 ms have
    // passed since the last one. The unsigned difference stays right when the clock wraps. This
    // precedes ProcessInput and OnWorldClick, so the press is available in the same frame.
    if ((g_bAutoMouse || IsMouseButtonDown(MOUSE_BUTTON_LEFT)) && g_dwFrameTime - m_dwAutoMouseTime > kAutoMouseRepeatMs) {
        m_dwAutoMouseTime = g_dwFrameTime;
        POINT at = GetMousePos();
        SetMouseEvent(MOUSE_LDOWN, at.x, at.y);
    }
    if (g_bAutoMouse && m_pGameUI && m_pGameUI->IsAnyWindowOpen())
        g_bAutoMouse = 0;
    if (m_pGameUI)
        m_pGameUI->ProcessInput();

    if (m_pMyChar)
        SetViewCentre(m_pMyChar->GetPixelX(), m_pMyChar->GetPixelY());
    UpdateSeeThrough();
    UpdateClock();
    UpdateRunStamina();

    TickObjects();
    // Sorting has to wait for the ticks and come before DrawEntries. Ticking and sorting go on
    // even when g_bSkipDraw holds back the painting, so the world keeps running.
    SortDrawList();
    // Burrow effects are painted before the objects and so lie beneath them, while DrawEffects
    // further down paints over them.
    if (m_pEffectMgr)
        m_pEffectMgr->DrawBurrowEffects(target);
    if (!g_bSkipDraw)
        DrawEntries(target);
    g_NoticeList.Draw();

    // The world click; while an edit field has the focus, its Tab cycling instead.
    if (g_bInGame && GetFocusedEdit() != 0)
        CycleEditFocus();
    else
        OnWorldClick();

    if (m_pEffectMgr)
        m_pEffectMgr->DrawEffects(target);

    for (const CLabelList::Entry* label = g_LabelList.First(); label; label = g_LabelList.Next()) {
        if (m_pPointedChar && g_pTextLayer)
            g_pTextLayer->SetColor(255, 255, 255);
        if (g_pTextLayer && !g_bSkipDraw)
            DrawScreenText(m_pScreen, label->x, label->y, label->text);
    }

    if (m_pGameUI)
        m_pGameUI->RunFrame(target);
    if (m_pBgLayer)
        m_pBgLayer->CentreOn(m_nViewCentreX, m_nViewCentreY);

    // While a battle result is set, the notice is added once every 240 frames, as counted by
    // UpdateClock. The notice list has already been drawn, so a new notice first appears in the
    // next frame.
    if (m_nBattleResult != 0 && g_nPlayFrame % kBattleNoticePeriod == 0) {
        char text[128];
        LoadString(nullptr, m_bBattleMode ? 17 : 18, text, sizeof text);
        g_NoticeList.AddNotice(text);
    }
    if (m_bBattleMode && !g_bSkipDraw) {
        char text[32];
        // Joins the first four bytes with the lowest first: 1, 2, 0, 0 gives 1 + 2 * 256 = 513.
        // The shifts are done unsigned so that the top byte cannot overflow a signed int.
        const int battle = int32_t(uint32_t(m_abyBattleBlock[0]) | uint32_t(m_abyBattleBlock[1]) << 8 |
                                   uint32_t(m_abyBattleBlock[2]) << 16 | uint32_t(m_abyBattleBlock[3]) << 24);
        // "전투#%d" in CP949.
        std::snprintf(text, sizeof text, "\xC0\xFC\xC5\xF5#%d", battle);
        DrawScreenText(m_pScreen, 20, 4, text);
    }

    CheckAbilityTimers();

    const DWORD now = timeGetTime();
    // Frames are counted until more than 1000 ms have passed; that count is then shown until the
    // next one is ready.
    if (now - m_dwFpsStamp > 1000) {
        m_nFpsShown = m_nFpsCount;
        m_nFpsCount = 0;
        m_dwFpsStamp = now;
    }
    ++m_nFpsCount;
    if (g_bOperator && !g_bSkipDraw) {
        char text[32];
        const int n = std::snprintf(text, sizeof text, "F/S:%d", m_nFpsShown);
        // Aligns the text to the right edge at 7 pixels a character: "F/S:60" has 6 characters and
        // starts at 800 - 42 = 758.
        DrawScreenText(m_pScreen, 800 - 7 * n, 32, text);
    }
    if (m_pScreen)
        m_pScreen->LockBackBuffer();
    return 1;
}

// ---- Frame steps ------------------------------------------------------------------------------------

void CObjLayer::DrawGroundItems(const CDrawTarget* target)
{
    if (!m_pBgLayer || !target || !target->pPixels)
        return;
    int cx = 0, cy = 0, sx = 0, sy = 0;
    m_pBgLayer->WorldToCell(m_pBgLayer->GetOriginX(), m_pBgLayer->GetOriginY(), &cx, &cy);
    const int32_t* bounds = m_pBgLayer->GetMapBounds();
    for (int pass = 0; pass < 2; ++pass) {
        m_pBgLayer->CellToScreen(cx, cy, &sx, &sy);
        for (int r = 0; sy + 16 + m_rcView.top + 32 * r < m_rcView.bottom; ++r) {
            // X and Y are the middle of the cell, half of 64 and half of 32 from its corner, moved
            // by the view's own corner.
            const int Y = sy + 16 + m_rcView.top + 32 * r;
            for (int c = 0; sx + 32 + m_rcView.left + 64 * c < m_rcView.right; ++c) {
                const int X = sx + 32 + m_rcView.left + 64 * c;
                // From a start cell of (10, 20), row 1 and column 2 lead to cell (13, 19).
                const int x = cx + r + c;
                const int y = cy + r - c;
                // The walk also crosses places off the map, so the cell is checked before its item
                // is looked up.
                if (x < 0 || y < 0 || x >= bounds[2] || y >= bounds[3])
                    continue;
                const int id = GetGroundItemId(x, y);
                if (id == 0)
                    continue;
                CItemDef* def = GetItemDef(id);
                CSlrSprite* sprite = def ? def->GetGroundSprite() : nullptr;
                if (!sprite)
                    continue;
                sprite->DrawFrame(0, X - sprite->GetWidth() / 4, Y - sprite->GetHeight() / 4, target, 0, 0, 0);
            }
        }
        if (pass == 0) {
            // Finds the quarter of the grid step in which the view begins and moves the start to
            // the neighbour on that side. With sx -10 and sy -5 the remainders are 10 and 5, upper
            // left, so cx drops by one, which is 32 pixels left and 16 up. The added constants are
            // multiples of 64 and 32 and leave the remainders unchanged.
            const bool upper = ((0x4000 - sy) & 31) < 16;
            const bool leftHalf = ((0x8000 - sx) & 63) < 32;
            if (upper)
                leftHalf ? --cx : --cy;
            else
                leftHalf ? ++cy : ++cx;
        }
    }
}

namespace {
// One pixel of the screen, in the target's own row distance.
void PutPixel(const CDrawTarget* target, int x, int y, WORD colour)
{
    // Clips to the screen and also to the row: a pixel takes two bytes and nPitch is in bytes, so
    // a narrower target cannot be written past its row's end.
    if (x < 0 || y < 0 || x >= 800 || y >= 600 || x * 2 >= target->nPitch)
        return;
    BYTE* row = reinterpret_cast<BYTE*>(target->pPixels) + ptrdiff_t(y) * target->nPitch;
    reinterpret_cast<WORD*>(row)[x] = colour;
}

void DrawEllipse(const CDrawTarget* target, int a, int cx, int cy, WORD colour)
{
    const int b = a / 2;
    const int A = a * a;
    const int B = b * b;
    int d = B - A * b + A / 4;
    int x = 0, y = b, p = 0, q = (A / 2) * b;
    // One computed point gives four, mirrored about the centre in both directions.
    auto plot4 = [&] {
        PutPixel(target, cx + x, cy + y, colour);
        PutPixel(target, cx - x, cy + y, colour);
        PutPixel(target, cx + x, cy - y, colour);
        PutPixel(target, cx - x, cy - y, colour);
    };
    // The first loop moves x on at each step, the second moves y down at each step and ends below
    // 0. For sizes 0 and 1 the half height b is 0, the first loop is skipped and just the centre
    // pixel is plotted.
    while (p < q) {
        plot4();
        if (d > 0) {
            y -= 1;
            q -= A / 2;
            d -= q;
        }
        x += 1;
        p += B / 2;
        d += B + p;
    }
    d += (3 * (A - B) + x + y) / 2;
    while (y >= 0) {
        plot4();
        if (d < 0) {
            x += 1;
            p += B / 2;
            d += p;
        }
        y -= 1;
        q -= A / 2;
        d += A - q;
    }
}
}  // namespace

void CObjLayer::DrawBurrowRings(const CDrawTarget* target)
{
    if (!target || !target->pPixels || target->nPitch <= 0 || !g_pMyChar || !g_pMyChar->IsBurrowed() ||
        !m_bBurrowRings)
        return;
    int sx = g_pMyChar->GetPixelX(), sy = g_pMyChar->GetPixelY();
    if (m_pBgLayer)
        m_pBgLayer->WorldToScreen(sx, sy, &sx, &sy);
    // Fourteen rings of sizes 0 to 13 around one centre, in colour 0, while the own character is
    // burrowed.
    for (int size = 0; size < 14; ++size)
        DrawEllipse(target, size, sx, sy, 0);
}

void CObjLayer::DrawMouseCursor()
{
    // DrawMousePointer keeps its state in this array between calls, so the size is checked when
    // compiling. Without an effect manager it is handed an empty set of pictures.
    static_assert(sizeof m_anCursor == kPointerStateSize * sizeof(int32_t));
    PointerPictures pictures;
    if (m_pEffectMgr)
        pictures = {m_pEffectMgr->GetMouseQuad(), m_pEffectMgr->GetMouseFrames(), m_pEffectMgr->GetCursorKindQuad(),
                    m_pEffectMgr->GetCursorKindFrames()};
    DrawMousePointer(m_anCursor, GetMousePos(), g_nCursorKind, pictures);
}

// Counts frames and, once a minute, raises the age counter. A stamp of 100 fires at second 160 and
// is cleared; the next call starts a new minute from its own time.
void CObjLayer::UpdateClock()
{
    ++g_nPlayFrame;
    const int now = CurrentSecond();
    if (m_nClockStamp == 0)
        m_nClockStamp = now;
    if (now < m_nClockStamp + kClockPeriodSeconds)
        return;
    m_nClockStamp = 0;
    if (!m_pMyChar)
        return;
    CCharRecord* saved = AsCharRecord(m_abyMyRecord);
    // The saved record is raised first and its value copied to the live one, so the two agree even
    // if they differed before.
    saved->SetI32(kRecAgeCounter, saved->GetAgeCounter() + 1);
    m_pMyChar->GetRecord()->SetI32(kRecAgeCounter, saved->GetAgeCounter());
    if (m_pGameUI)
        m_pGameUI->RefreshWindows();
}

// Takes one point of stamina per second of running, timed by a stamp as in UpdateClock.
void CObjLayer::UpdateRunStamina()
{
    if (!m_pMyChar || !m_pMyChar->m_bRunning)
        return;
    const int now = CurrentSecond();
    if (m_nRunStamp == 0)
        m_nRunStamp = now;
    if (now < m_nRunStamp + 1)
        return;
    m_nRunStamp = 0;
    // Less than a whole point is left as it is, so stamina cannot fall below zero: 1.5 becomes 0.5
    // and stays there.
    if (m_pMyChar->m_fStamina >= 1.0f)
        m_pMyChar->m_fStamina -= 1.0f;
    if (m_pGameUI)
        m_pGameUI->RefreshWindows();
}

void CObjLayer::CheckAbilityTimers()
{
    const int now = CurrentSecond();
    for (int i = 0; i < 5; ++i) {
        if (m_anAbilityStamps[i] == 0)
            continue;
        const CSkillDef* skill = GetSkillDef(kAbilityIds[i]);
        // An ability with no definition gets a duration of 0 and is ended on the next check.
        // Otherwise a stamp of 500 with a duration of 30 ends at second 530.
        const int duration = skill ? skill->GetRecord()->I32(kSklDuration) : 0;
        if (now - m_anAbilityStamps[i] >= duration) {
            SendAbilityEnd(kAbilityIds[i]);
            // Clearing the stamp makes the end go out once; without it the message would be sent
            // again each frame.
            m_anAbilityStamps[i] = 0;
        }
    }
    if (m_nBurrowDrainStamp != 0 && now - m_nBurrowDrainStamp >= kBurrowDrainSeconds) {
        if (g_pMyChar) {
            CCharRecord* record = g_pMyChar->GetRecord();
            // Hit points stop at 0: with 3 left, taking 5 gives -2, which is stored as 0.
            const int hp = record->GetHp() - kBurrowDrainHp;
            record->SetI32(kRecHp, hp < 1 ? 0 : hp);
        }
        // The stamp is moved on instead of cleared, so the drain repeats every ten seconds until
        // the stamp is set to 0 elsewhere.
        m_nBurrowDrainStamp = now;
        SendAbilityEnd(kBurrowAbility);
    }
}

namespace {
constexpr int kOptionsWindow = 125;
constexpr int kFirstOptionEdit = 126;
constexpr int kOptionEdits = 6;
constexpr int kChatMainWindow = 3;
constexpr int kChatNameEdit = 138;

CWndBase* FindWorldWindow(int window)
{
    return g_pGameUI ? g_pGameUI->GetRoot().FindChild(window) : nullptr;
}

// A missing game UI, window or field all give null, so callers must not compare the result with a
// focus that may itself be null.
CWndBase* FindWorldField(int window, int field)
{
    CWndBase* w = FindWorldWindow(window);
    return w ? w->FindChild(field) : nullptr;
}

// A window that is being shown. The options window keeps its edit's focus when it
// closes while the chat window is open: a hidden edit takes no world input from
// the player, or the next click on the world would be lost to it.
bool Shown(int window)
{
    const CWndBase* w = FindWorldWindow(window);
    return w && (w->GetState() == kWndOpen || w->GetState() == kWndOpening);
}

// The option edit (0-5) that holds the focus, else -1.
int FocusedOptionEdit(const CWndBase* focus)
{
    // Testing focus in the loop condition matters: without it a null focus would equal the null
    // returned for a missing edit and be reported as found.
    for (int i = 0; focus && i < kOptionEdits; ++i)
        if (focus == FindWorldField(kOptionsWindow, kFirstOptionEdit + i))
            return i;
    return -1;
}
}  // namespace

// Gives 1 to 6 for the option edits, 1 for the chat name edit and 0 for none, so 1 alone does not
// tell which window has the focus. An edit in a window that is not shown counts as none.
int FocusedWorldEdit()
{
    const CWndBase* focus = g_InputFocus.GetFocus();
    if (!focus)
        return 0;
    if (const int option = FocusedOptionEdit(focus); option >= 0)
        return Shown(kOptionsWindow) ? option + 1 : 0;
    return focus == FindWorldField(kChatMainWindow, kChatNameEdit) && Shown(kChatMainWindow) ? 1 : 0;
}

// True while FocusedWorldEdit finds no edit; in that state Draw calls OnWorldClick, and
// CycleEditFocus does not poll the Tab key.
bool WorldEditTakesTabs() { return FocusedWorldEdit() == 0; }

int CObjLayer::GetFocusedEdit() { return FocusedWorldEdit(); }

// Moves the focus on when Tab was pressed and returns 0 if it moved, otherwise 1.
int CObjLayer::CycleEditFocus()
{
    if (!g_pTextLayer || !g_pTextLayer->PollTabKey())
        return 1;
    CWndBase* focus = g_InputFocus.GetFocus();
    if (const int option = FocusedOptionEdit(focus); option >= 0) {
        // The remainder closes the circle: from the last edit, 5, the next is (5 + 1) % 6 = 0, the
        // first one.
        CWndBase* next = FindWorldField(kOptionsWindow, kFirstOptionEdit + (option + 1) % kOptionEdits);
        if (!next)
            return 1;
        next->TakeFocus();
        return 0;
    }
    if (focus && focus == FindWorldField(kChatMainWindow, kChatNameEdit)) {
        if (CWndBase* chat = FindWorldWindow(kChatMainWindow)) {
            // The chat window has no second edit to go to, so Tab hands the focus from the edit to
            // the window itself; the caret is updated after the focus has changed.
            g_InputFocus.SetFocus(chat);
            g_InputFocus.UpdateCaret();
            return 0;
        }
    }
    return 1;
}
