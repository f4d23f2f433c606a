/*
 * Runs the account screens and then the steps that lead a chosen character into the world. Each
 * Draw builds the windows if needed, runs queued commands, advances the entry, routes the mouse
 * and draws. Decisions lie with m_Screens, which receives commands and server answers and acts
 * back on the windows through the private host interface. m_nLoginState selects the phase, while
 * g_nEntryStep holds the entry's place between frames as it waits for network flags. Reset is the
 * way back to the title, since it also drops the windows and clears the shared globals.
 */
#include "client/ui/LoginLayer.h"

#include <array>

#include "client/gfx/Blit.h"
#include "client/gfx/DrawPrim.h"
#include "client/gfx/GameScreen.h"
#include "client/gfx/TexQuad.h"
#include "client/res/ResFile.h"
#include "client/ingame/GameUI.h"
#include "client/ingame/InputFocus.h"
#include "client/net/AccountRequests.h"
#include "client/net/MySocket.h"
#include "client/net/NetDispatch.h"
#include "client/net/Session.h"
#include "client/shell/Dunmark.h"
#include "client/shell/DunmarkView.h"
#include "client/shell/FrameState.h"
#include "client/sound/Mixer.h"
#include "client/sound/SoundManager.h"
#include "client/shell/InputState.h"
#include "client/text/KeyComb.h"
#include "client/text/TextLayer.h"
#include "client/ui/CommandQueue.h"
#include "client/ui/EditWnd.h"
#include "client/world/CharObj.h"
#include "client/world/Formulas.h"
#include "client/world/ObjDefs.h"
#include "client/world/ObjLayer.h"
#include "client/world/WorldMgr.h"

#include "platform/Imm.h"

#include <algorithm>
#include <climits>
#include <cstring>

int g_bLoginPending = 0;
int g_bSignUpPending = 0;
int g_bLoginCursor = 0;
int g_nSelectedSlot = 0;
int g_anSlotNotCreated[3] = {1, 1, 1};
int g_nEntryStep = 0;
int g_bLoginMouseHeld = 0;

namespace {
constexpr int kScanEscape = 1;
constexpr int kScanEnter = 28;
// UI commands the layer posts itself: Enter submits the focused field, or closes the error window.
constexpr int kCmdSubmit = 29;
constexpr int kCmdCloseError = 226;
// The effect tables of the pointer pictures.
constexpr int kMouseImageTable = 23;
constexpr int kMouseImage2Table = 24;
constexpr int kNameSize = static_cast<int>(kAccountNameSize);
constexpr int kRecordSoundVolume = 202;
constexpr int kRecordMusicVolume = 203;
// The mixer's synthesizer volume per per cent of the record's music volume.
constexpr DWORD kMixerPerCent = 655;

CObjLayer* ObjLayer() { return g_pView ? g_pView->GetObjLayer() : nullptr; }

// The slot's name from the account record, NUL-terminated within 12 bytes.
void SlotName(int slot, char (&name)[kNameSize]) { AccountSlotName(g_abyAccountRecord, slot, name); }

// Tab cycles: each window's fields in order; the last wraps to the first.
struct TabCycle {
    int window;
    int first, last;
};
// The field ids of a window must run without gaps, because CycleFocus steps by adding one.
constexpr TabCycle kTabCycles[] = {{144, 148, 149}, {146, 152, 161}, {151, 163, 166}, {150, 171, 172}};

// Which window holds a password field, by the field's number.
struct PasswordField {
    int window, field, number;
};
constexpr PasswordField kPasswordFields[] = {{144, 149, 1}, {146, 153, 2}, {146, 154, 3}, {151, 164, 4},
                                             {151, 165, 5}, {151, 166, 6}, {150, 172, 6}};

// The index is the class code that GetPreview takes, so the order of the files must not change.
const char* const kPreviewFiles[6] = {"data\\eric.slr",       "data\\Celline.slr",   "data\\andrew.slr",
                                      "data\\julia.slr",      "data\\reinhardt.slr", "data\\ingeborg.slr"};

int SlotClass(int slot) { return AccountSlotClass(g_abyAccountRecord, slot); }
}  // namespace

// The slot globals outlive any one layer, so a new layer puts them back to their starting values.
CLoginLayer::CLoginLayer(CGameScreen* screen) : m_pScreen(screen)
{
    g_nSelectedSlot = 0;
    for (int& notCreated : g_anSlotNotCreated)
        notCreated = 1;
}

CLoginLayer::~CLoginLayer() = default;

int CLoginLayer::Draw()
{
    if (m_nLoginState == kLoginInGame) {
        // The world's typing is never masked, and the world has its own cursor.
        platform::SetImePasswordMode(false);
        g_bLoginCursor = 0;
        return 0;
    }
    if (m_pScreen) {
        g_pDrawTarget = m_pScreen->GetDrawTarget();
        g_pFrameTarget = g_pDrawTarget;
    }
    SetBlitClipRect(0, 0, 800, 600);
    if (m_bFirstFrame)
        BuildWindows();
    CWndBase* error = FindWindow(kWndErrorMessage);
    bool errorOpen = error && error->GetState() == kWndOpen;
    // Enter is posted before the commands run, so it acts in this same frame. With the error
    // window open it closes that window and submits nothing.
    if (IsLastKeyDown(kScanEnter))
        g_CommandQueue.PushCommand(errorOpen ? kCmdCloseError : kCmdSubmit);
    ProcessCommands();
    // The commands just run may have opened or closed the error window, so its state is read
    // again. The Tab key is polled last in the condition, and thus only while that window is fully
    // closed.
    error = FindWindow(kWndErrorMessage);
    if ((!error || error->GetState() == kWndClosed) && g_pTextLayer && g_pTextLayer->PollTabKey())
        CycleFocus();
    SetBlitTarget(g_pFrameTarget);
    // Placed after the commands, so a login state they set starts the entry without waiting a
    // frame.
    EnterGame();
    // The player agreed to drop an older session outside the entry's join step.
    if (g_nJoinState == 2) {
        if (CObjLayer* obj = ObjLayer())
            obj->SendDropOldSession(m_Screens.GetLoginId());
        g_bLoginPending = 0;
    }
    // EnterGame may have finished the entry just now. Masking and the login cursor are switched
    // off here because the account windows are no longer drawn; from the next frame on, the early
    // return at the top applies.
    if (m_nLoginState == kLoginInGame) {
        platform::SetImePasswordMode(false);
        g_bLoginCursor = 0;
        return 1;
    }
    RouteMouse();
    // The windows read these two members through pointers given to them in BuildWindows, so they
    // are refreshed after the mouse and before the windows draw.
    m_nClassCode = m_Screens.GetClassCode();
    m_bMale = m_Screens.IsMale();
    m_Root.Draw(g_pDrawTarget);
    CWndBase* focus = g_InputFocus.GetFocus();
    error = FindWindow(kWndErrorMessage);
    errorOpen = error && error->GetState() == kWndOpen;
    // Focus on the login or character window itself means that no text field is active, so typed
    // keys are blocked just as they are under an open error window.
    if (errorOpen || (focus && (focus == FindWindow(kWndLogin) || focus == FindWindow(kWndCharSelect)))) {
        g_bLoginKeysBlocked = 1;
    } else {
        g_bLoginKeysBlocked = 0;
        // Without a focused field there is no input to draw.
        if (focus) {
            // Asked before the draw, because drawing the focused field can start its input and the
            // answer would then be lost.
            const bool starting = g_pTextLayer && !g_pTextLayer->IsInputActive();
            g_InputFocus.Draw(g_pDrawTarget);
            // A starting input takes 79 bytes; the field's own limit holds from its first key.
            if (starting)
                g_InputFocus.UpdateCaret();
        }
    }
    UpdatePasswordMode();
    g_bLoginCursor = 1;
    return 1;
}

void CLoginLayer::BuildWindows()
{
    m_bFirstFrame = 0;
    AccountWindowSource source;
    source.previews = m_aPreviews;
    source.classCode = &m_nClassCode;
    source.male = &m_bMale;
    BuildAccountWindows(m_Root, source);
    for (int i = 0; i < 6; ++i) {
        // Previews still loaded from an earlier build are kept; only empty ones are read from
        // disk.
        if (m_aPreviews[i].GetCount() == 0)
            m_aPreviews[i].LoadSlr(kPreviewFiles[i]);
    }
    if (CWndBase* login = FindWindow(kWndLogin))
        g_InputFocus.SetFocus(login);
    if (CWndBase* title = FindWindow(kWndTitle))
        title->SetState(kWndOpening);
}

// Builds a throwaway set of windows and previews and loads each picture once, leaving the live
// windows and the focus alone. The watch is created first so that it covers the loads that follow,
// and its first failure is the result.
std::string CLoginLayer::FirstUnreadablePicture()
{
    CSpriteLoadWatch watch;
    CWndContainer root;
    std::array<CSlrSprite, kPreviewCount> previews;
    AccountWindowSource source;
    source.previews = previews.data();
    // The buttons load their pictures when built, the windows theirs when first shown.
    BuildAccountWindows(root, source);
    for (int i = 0; i < root.GetChildCount(); ++i)
        if (CWndBase* window = root.GetChild(i))
            window->LoadSprite();
    for (int i = 0; i < kPreviewCount; ++i)
        previews[size_t(i)].LoadSlr(kPreviewFiles[i]);
    return watch.FirstFailure();
}

// Must run before the windows are deleted. It releases each window and, for containers, each
// direct child, handing over the edit buffer too, since the text input may still be writing there.
void CLoginLayer::DropWindows()
{
    // The focus, the default focus and the text layer's buffer may point into the windows.
    auto release = [](CWndBase* window) { g_InputFocus.ReleaseWindow(window, window->GetEditBuffer()); };
    for (int i = 0; i < m_Root.GetChildCount(); ++i) {
        CWndBase* window = m_Root.GetChild(i);
        release(window);
        if (auto* container = dynamic_cast<CWndContainer*>(window)) {
            for (int j = 0; j < container->GetChildCount(); ++j)
                release(container->GetChild(j));
        }
    }
    m_Root.DeleteChildren();
}

CSlrSprite* CLoginLayer::GetPreview(int classCode)
{
    return classCode >= 0 && classCode < 6 ? &m_aPreviews[classCode] : nullptr;
}

// Finds the focused id in the table and then checks that the window's field is the very object in
// focus. Field 153 inside window 146 gives 2; another window's control with id 153 gives 0.
int CLoginLayer::GetFocusedPasswordField() const
{
    if (m_nLoginState == kLoginInGame)
        return 0;
    CWndBase* focus = g_InputFocus.GetFocus();
    if (!focus)
        return 0;
    // Only the account windows' own fields count: an in-game window may share an id.
    auto& root = const_cast<CWndContainer&>(m_Root);
    for (const PasswordField& f : kPasswordFields) {
        if (f.field != focus->GetId())
            continue;
        CWndBase* window = root.FindChild(f.window);
        if (window && window->FindChild(f.field) == focus)
            return f.number;
    }
    return 0;
}

void CLoginLayer::UpdatePasswordMode() { platform::SetImePasswordMode(GetFocusedPasswordField() != 0); }

// Moves from the focused field to the next id of its cycle: 152 goes to 153, and 161 wraps to 152.
// The field reached is emptied, and the caret is updated after that so that it matches the empty
// text. Focus outside the cycles, or a missing next field, changes nothing.
void CLoginLayer::CycleFocus()
{
    CWndBase* focus = g_InputFocus.GetFocus();
    if (!focus)
        return;
    for (const TabCycle& cycle : kTabCycles) {
        int id = focus->GetId();
        if (id < cycle.first || id > cycle.last)
            continue;
        CWndBase* window = FindWindow(cycle.window);
        if (!window || window->FindChild(id) != focus)
            continue;
        CWndBase* next = window->FindChild(id == cycle.last ? cycle.first : id + 1);
        if (!next)
            return;
        g_InputFocus.SetFocus(next);
        next->Clear();
        g_InputFocus.UpdateCaret();
        return;
    }
}

// Offers each pending event to the window tree. An event that a window takes is consumed and the
// buttons are cleared, so later readers do not act on it again; an event nobody takes stays
// pending.
void CLoginLayer::RouteMouse()
{
    POINT pt = GetMousePos();
    auto consumed = [](int bits) {
        ConsumeMouseEvent(bits);
        ClearMouseButtons();
    };
    if (HasMouseEvent(MOUSE_LDBLCLK)) {
        // A press still held is released first, so the windows do not get a double click in the
        // middle of a press.
        if (g_bLoginMouseHeld)
            m_Root.OnLButtonUp(pt.x, pt.y);
        if (m_Root.OnLButtonDblClk(pt.x, pt.y))
            consumed(MOUSE_LDBLCLK);
    }
    if (HasMouseEvent(MOUSE_LDOWN) && !g_bLoginMouseHeld) {
        if (m_Root.OnLButtonDown(pt.x, pt.y))
            consumed(MOUSE_LDOWN);
        // Set even when no window took the press, so the matching release is still routed. A
        // release without a press routed here is not passed on.
        g_bLoginMouseHeld = 1;
    }
    if (HasMouseEvent(MOUSE_RDOWN) && m_Root.OnRButtonDown(pt.x, pt.y))
        consumed(MOUSE_RDOWN);
    if (HasMouseEvent(MOUSE_MOVE) && m_Root.OnMouseMove(pt.x, pt.y))
        consumed(MOUSE_MOVE);
    if (HasMouseEvent(MOUSE_RUP) && m_Root.OnRButtonUp(pt.x, pt.y))
        consumed(MOUSE_RUP);
    if (HasMouseEvent(MOUSE_LUP) && g_bLoginMouseHeld) {
        if (m_Root.OnLButtonUp(pt.x, pt.y))
            consumed(MOUSE_LUP);
        g_bLoginMouseHeld = 0;
    }
}

// Brings the layer back to the state of a fresh one, including the globals that the entry and the
// account screens share. The loaded cursor pictures stay, as they do not depend on the session.
void CLoginLayer::Reset(CGameScreen* screen)
{
    m_pScreen = screen;
    m_nLoginState = kLoginAccountScreens;
    // One set of windows per id: the old ones go, the first frame builds them anew.
    DropWindows();
    m_bFirstFrame = 1;
    for (int& notCreated : g_anSlotNotCreated)
        notCreated = 1;
    m_nCursorFrame = 1;
    m_bCursorFalling = 0;
    m_nClassCode = 0;
    m_bMale = 1;
    m_Screens.Reset();
    g_nSelectedSlot = 0;
    if (g_pGameUI)
        g_pGameUI->m_nSelectedSlot = 0;
    g_nLoginProgress = 0;
    g_nEntryStep = 0;
    g_bOperator = 0;
    g_bLoginMouseHeld = 0;
    // Without this a failed load would block EnterGame in later attempts too.
    m_bEntryFailed = false;
    platform::SetImePasswordMode(false);
}

// Gives the slot's character the default record and extra block of its class. The name is written
// last, over the first bytes of the record, because copying the defaults afterwards would wipe it
// out.
void CLoginLayer::BuildRecordFromClass(int slot)
{
    CObjLayer* obj = ObjLayer();
    if (!obj)
        return;
    // A class without a definition leaves the saved record as it is; only the name changes.
    if (CCharDef* def = obj->FindCharDef(SlotClass(slot))) {
        obj->SetMyRecord(def->GetDefaultRecord()->aby);
        obj->SetMyExtraBlock(def->GetDefaultExtraBlock());
    }
    char name[kNameSize];
    SlotName(slot, name);
    std::memcpy(obj->GetMyRecord(), name, kNameSize);
    // Reads as many bytes as the global holds, so that array must not be larger than kNameSize.
    std::memcpy(g_szMyCharName, name, sizeof g_szMyCharName);
}

// The steps are separate tests, not an else chain, so one call runs on through each step whose
// condition is met. Once g_bVersionChecked is set, for example, step 1 frees and loads pictures,
// step 2 sends the join and step 3 looks at the join state, all in one frame. Where a flag is
// missing the step number stays, and the next frame asks again.
void CLoginLayer::EnterGame()
{
    // m_bEntryFailed keeps a failed load from being tried again each frame while the game quits.
    if (!g_bOnline || m_nLoginState != kLoginEntering || m_bEntryFailed)
        return;
    CObjLayer* obj = ObjLayer();
    if (!obj || !g_pWorldMgr)
        return;
    if (IsLastKeyDown(kScanEscape)) {
        QuitGame();
        return;
    }
    if (g_nEntryStep == 0) {
        g_SoundManager.StopAllSounds();
        // Cleared before anything is requested, so step 6 waits for a block that belongs to this
        // entry.
        g_bMyBlockReceived = 0;
        SetWindowState(kWndProgress, kWndOpening);
        obj->RequestVersion();
        g_nEntryStep = 1;
    }
    if (g_nEntryStep == 1 && g_bVersionChecked) {
        // The account screens are done with: their pictures go at once, the progress window's stays.
        for (int id : {kWndTitle, kWndLogin, kWndNewChar, kWndSignUp, kWndCharSelect, kWndCharReset,
                       kWndPasswordChange, kWndErrorMessage, kWndCharCut}) {
            if (CWndBase* window = FindWindow(id))
                window->ReleaseSprite(1);
        }
        for (CSlrSprite& preview : m_aPreviews)
            preview.Free();
        if (g_pWorldMgr->LoadCharSprites(0, 1) != 0) {
            m_bEntryFailed = true;
            return;
        }
        g_pWorldMgr->LoadCharSprites(1, 0);
        g_nEntryStep = 2;
    }
    if (g_nEntryStep == 2) {
        obj->SendJoinGame(g_nSelectedSlot);
        g_nEntryStep = 3;
    }
    if (g_nEntryStep == 3) {
        // State 1 moves on. State 2 drops the older session under the slot's character name and
        // goes back to step 2; that test lies above, so the join is sent again in the next frame.
        // Other values keep waiting.
        if (g_nJoinState == 1) {
            g_nEntryStep = 4;
        } else if (g_nJoinState == 2) {
            char name[kNameSize];
            SlotName(g_nSelectedSlot, name);
            obj->SendDropOldSession(name);
            g_nEntryStep = 2;
        }
    }
    if (g_nEntryStep == 4) {
        obj->SendSessionState(kSessionEnter);
        g_nEntryStep = 5;
    }
    if (g_nEntryStep == 5) {
        // A character created in this run, or an answer of -1, starts from the class defaults and
        // skips the wait of step 6. The range test also protects the array, as slot 0 means none
        // and slots 1-3 map to indexes 0-2.
        bool created = g_nSelectedSlot >= 1 && g_nSelectedSlot <= 3 && g_anSlotNotCreated[g_nSelectedSlot - 1] == 0;
        if (created || g_nEnterAnswer == -1) {
            BuildRecordFromClass(g_nSelectedSlot);
            obj->SendSessionState(kSessionEntering);
            obj->SendCharField(60);
            g_nEntryStep = 7;
        }
        // The step is tested again because the branch above may have moved it to 7, and a late
        // answer of 1 must not pull it back to 6.
        if (g_nEntryStep == 5 && g_nEnterAnswer == 1) {
            obj->RequestCharField(g_nMyObjId, 70);
            obj->RequestCharField(g_nMyObjId, 71);
            g_nEntryStep = 6;
        }
    }
    if (g_nEntryStep == 6 && g_bMyBlockReceived)
        g_nEntryStep = 7;
    if (g_nEntryStep == 7) {
        if (CWndBase* progress = FindWindow(kWndProgress)) {
            // Only a window that is showing is told to close, but its picture is released in any
            // state.
            if (progress->GetState() == kWndOpening || progress->GetState() == kWndOpen)
                progress->SetState(kWndClosing);
            progress->ReleaseSprite(1);
        }
        int map = 0, x = 0, y = 0;
        GetStartPosition(&map, &x, &y);
        g_nCurMap = map;
        if (g_pWorldMgr->LoadMap(map) != 0) {
            // Reported already; the game is quitting.
            m_bEntryFailed = true;
            return;
        }
        // The target is stored before the request to enter the map. Step 8 then waits for
        // g_nMapEntered.
        obj->SetWarpTarget(map, x, y);
        obj->RequestEnterMap();
        g_nEntryStep = 8;
    }
    if (g_nEntryStep == 8 && g_nMapEntered == 1)
        g_nEntryStep = 9;
    if (g_nEntryStep == 9)
        FinishEntry();
}

// Hands over from the account screens to the world. EnterGame has already checked that the object
// layer exists; the screen, the view and the own character are each optional here.
void CLoginLayer::FinishEntry()
{
    CObjLayer* obj = ObjLayer();
    if (m_pScreen && g_pView) {
        m_pScreen->AddLayer(g_pView->GetBgLayer());
        m_pScreen->AddLayer(obj);
    }
    obj->SetInGame(1);
    const BYTE* record = obj->GetMyRecord();
    if (CCharObj* own = obj->GetMyChar()) {
        // The record is held as raw bytes, so it is copied into a CCharRecord for GetMaxStamina.
        // The character starts with full stamina.
        CCharRecord saved{};
        std::memcpy(saved.aby, record, sizeof saved.aby);
        own->m_fStamina = static_cast<float>(GetMaxStamina(&saved));
        std::memcpy(own->GetExtraBlock(), obj->GetMyExtraBlock(), kCharExtraBlockSize);
    }
    // A music volume of 100 gives 65500, which stays within 16 bits; 50 gives 32750. The sound
    // volume is passed on unscaled.
    g_Mixer.SetVolume(static_cast<DWORD>(record[kRecordMusicVolume]) * kMixerPerCent);
    g_SoundManager.SetSoundVolume(record[kRecordSoundVolume]);
    // From here on Draw does nothing but return 0, and SetWindowState ignores late replies.
    m_nLoginState = kLoginInGame;
    g_nEntryStep = 0;
}

void SetOperatorFromGrade()
{
    g_bOperator = AccountGrade(g_abyAccountRecord) >= kOperatorGrade ? 1 : 0;
}

void CLoginLayer::SetWindowState(int windowId, int state)
{
    // The layer does nothing in the game: a late join reply opens no window over the world.
    if (m_nLoginState == kLoginInGame) {
        TRACE("account window %d left alone in the game\n", windowId);
        return;
    }
    if (CWndBase* window = FindWindow(windowId))
        window->SetState(state);
}

CTexQuad* CLoginLayer::LoginCursorQuad(int frame)
{
    if (!m_bCursorLoaded) {
        // Set before the loading, so missing files cost one attempt and not one per frame.
        m_bCursorLoaded = true;
        const char* const files[2] = {"data\\mouseimage.eff", "data\\mouseimage2.eff"};
        const int tables[2] = {kMouseImageTable, kMouseImage2Table};
        for (int i = 0; i < 2; ++i) {
            // The set is moved into the member only after a good load, so a null entry means that
            // its pictures are missing. An exception leaves loaded at -1 and is handled like any
            // other failure.
            auto set = std::make_unique<CEffectData>();
            int loaded = -1;
            try {
                loaded = set->Load(files[i], nullptr);
            } catch (CRFileException* e) {
                e->Delete();
            }
            if (loaded != 1) {
                TRACE("cursor pictures %s not loaded\n", files[i]);
                continue;
            }
            for (int n = 0; n < set->GetFrameCount(); ++n)
                set->CreateQuad(set->GetSlot(tables[i], n), n);
            m_apCursorSets[i] = std::move(set);
        }
    }
    CEffectData* set = m_apCursorSets[0].get();
    if (!set)
        return nullptr;
    // One quad shows every frame: its texture is switched to the frame's.
    CTexQuad* quad = set->GetQuad(kMouseImageTable, 0);
    // The frame picks only the texture; a zero handle means there is nothing to draw for that
    // frame.
    int handle = set->GetTextureHandle(frame);
    if (!quad || !handle)
        return nullptr;
    quad->SetTexture(handle);
    return quad;
}

void CLoginLayer::DrawMouseCursor()
{
    if (!g_bLoginCursor || m_nLoginState == kLoginInGame)
        return;
    if (CTexQuad* quad = LoginCursorQuad(m_nCursorFrame)) {
        POINT pt = GetMousePos();
        quad->DrawAlphaBlend(pt.x, pt.y);
    }
    // The frame swings back and forth. It climbs from 1 to 14; the next increment reaches 15,
    // turns the direction and is undone at once by the second test, so 14 is shown twice. It then
    // falls to 4 and climbs again, staying between 4 and 14. The count moves on even when no
    // picture could be drawn.
    if (!m_bCursorFalling) {
        if (++m_nCursorFrame >= 15)
            m_bCursorFalling = 1;
    }
    if (m_bCursorFalling) {
        if (--m_nCursorFrame < 5)
            m_bCursorFalling = 0;
    }
}

// ---- What the account screens use of the layer ---------------------------------------------------

void CLoginLayer::ProcessCommands()
{
    // Runs until the queue reports -1, so a command posted by another command is handled in the
    // same frame.
    for (int id = g_CommandQueue.PopCommand(); id != -1; id = g_CommandQueue.PopCommand())
        m_Screens.RunCommand(id);
}

void CLoginLayer::OnLoginAnswer(int code, int subCode, const BYTE* record)
{
    m_Screens.OnLoginAnswer(code, subCode, record);
}

void CLoginLayer::OnSignUpAnswer(int code) { m_Screens.OnSignUpAnswer(code); }
void CLoginLayer::OnPasswordAnswer(int code) { m_Screens.OnPasswordAnswer(code); }
void CLoginLayer::OnCharResetAnswer(int code) { m_Screens.OnCharResetAnswer(code); }
void CLoginLayer::OnCharNameAnswer(int code) { m_Screens.OnCharNameAnswer(code); }

// Windows are searched before fields, so a window wins when both share an id. Among fields, the
// first match in the order of the windows is returned.
CWndBase* CLoginLayer::FindAny(int id)
{
    if (CWndBase* window = m_Root.FindChild(id))
        return window;
    for (int i = 0; i < m_Root.GetChildCount(); ++i) {
        if (CWndBase* field = m_Root.GetChild(i)->FindChild(id))
            return field;
    }
    return nullptr;
}

int CLoginLayer::GetWindowState(int id)
{
    CWndBase* window = FindWindow(id);
    return window ? window->GetState() : -1;
}

void CLoginLayer::ShowMessage(const char* text)
{
    if (CWndBase* error = FindWindow(kWndErrorMessage)) {
        error->SetState(kWndOpening);
        error->SetMessage(text);
    }
}

void CLoginLayer::Focus(int id)
{
    if (CWndBase* window = FindAny(id))
        g_InputFocus.SetFocus(window);
}

// Also moves the focus to the field. A password box has its text wiped in addition to the usual
// Clear.
void CLoginLayer::EmptyField(int id)
{
    CWndBase* field = FindAny(id);
    if (!field)
        return;
    g_InputFocus.SetFocus(field);
    if (auto* password = dynamic_cast<CPasswordBox*>(field))
        password->WipeText();
    field->Clear();
}

// The whole buffer is zeroed first, so short text leaves no old bytes behind it. With size 5,
// three single bytes followed by a double-byte character give 3 bytes: the trail byte would need
// the place of the closing NUL.
void CopyFieldText(const char* text, char* out, size_t size)
{
    if (!out || size == 0)
        return;
    std::memset(out, 0, size);
    // Whole characters only: a lead byte needs its trail byte inside the copy.
    const int n = FitWholeChars(text, static_cast<int>(std::min<size_t>(size, INT_MAX)));
    if (n > 0)
        std::memcpy(out, text, static_cast<size_t>(n));
}

void CLoginLayer::CopyField(int id, char* out, size_t size)
{
    // A missing field counts as a null text, so the caller's buffer is still cleared.
    CWndBase* field = FindAny(id);
    CopyFieldText(field ? field->GetEditBuffer() : nullptr, out, size);
}

void CLoginLayer::MoveCaret() { g_InputFocus.UpdateCaret(); }
void CLoginLayer::SubmitFocus() { g_InputFocus.SubmitFocus(); }

// Unlike step 1 of EnterGame, this also releases the progress window's picture.
void CLoginLayer::ReleaseSprites()
{
    for (int id : {kWndTitle, kWndLogin, kWndNewChar, kWndSignUp, kWndCharSelect, kWndCharReset, kWndPasswordChange,
                   kWndErrorMessage, kWndCharCut, kWndProgress}) {
        if (CWndBase* window = FindWindow(id))
            window->ReleaseSprite(1);
    }
    for (CSlrSprite& preview : m_aPreviews)
        preview.Free();
}

// The leading :: picks the global function; without it the method would call itself without end.
void CLoginLayer::QuitFromLogin() { ::QuitFromLogin(); }
void CLoginLayer::QuitGame() { ::QuitGame(); }

// Returns 0 when there is no socket or nothing to send, otherwise the result of the socket's Send.
int CLoginLayer::SendRequest(const BYTE* message, size_t size)
{
    if (!g_pSocket || !message || size == 0)
        return 0;
    return g_pSocket->Send(message, static_cast<int>(size));
}
