// The root of the client's own windows: sprite-drawn rectangles with an id, an
// open and a closed position and a five-state open/close life cycle, drawn into
// the game screen by their owner once per frame. Every window class shares the
// virtual operations below; a window never acts on a click itself, it posts a UI
// command id (client/ui/CommandQueue.h).
#pragma once

#include "platform/Windows.h"
#include "client/gfx/Blit.h"
#include "client/gfx/SlrSprite.h"

#include <cstdint>
#include <memory>

// Window states.
enum : int {
    kWndClosed = 0,
    kWndOpening = 1,
    kWndOpen = 2,
    kWndClosing = 3,
    kWndMoving = 4,
};

// The shared window-drag state of the in-game windows: a window that starts a
// drag on a press on its frame sets it; every edit window's release clears it.
extern int g_bWindowDrag;
extern int g_nWindowDragX;
extern int g_nWindowDragY;
// Set from the account's grade by the log-in answer (operator slash commands,
// labels).
extern int g_bOperator;

class CWndBase;
// The in-game interface's root container, where linked windows are looked up;
// null until the interface builds it.
extern CWndBase* g_pGameRootWnd;

class CWndBase {
public:
    static constexpr int kLinkedIds = 128;

    CWndBase(int id, const char* spriteFile, int openX, int openY, int closedX, int closedY);
    virtual ~CWndBase();
    CWndBase(const CWndBase&) = delete;
    CWndBase& operator=(const CWndBase&) = delete;

    // ---- The shared operations, in the order every window class shares ----
    virtual void SetValue(int value) {}
    virtual void Update() { UpdateSlide(); }
    virtual void Toggle();
    virtual void SetState(int state);
    // Mouse operations take the screen point; 1 when the event was consumed.
    virtual int OnLButtonDblClk(int x, int y) { return 0; }
    virtual int OnLButtonDown(int x, int y) { return 0; }
    virtual int OnRButtonDown(int x, int y) { return 0; }
    virtual int OnMouseMove(int x, int y) { return 0; }
    virtual int OnRButtonUp(int x, int y) { return 0; }
    virtual int OnLButtonUp(int x, int y) { return 0; }
    virtual void BringToFront(int slot) {}
    virtual void Draw(const CDrawTarget* target);
    virtual CWndBase* Refresh() { return this; }
    virtual CWndBase* ScrollUp() { return this; }
    virtual CWndBase* ScrollDown() { return this; }
    virtual CWndBase* StartMove();
    virtual void GetCaretPos(POINT* out);
    virtual CWndBase* OnEnter() { return this; }
    virtual char** GetLines() { return nullptr; }
    virtual int32_t* GetLineColors() { return nullptr; }
    // Takes ownership; the base keeps nothing, so the window offered is destroyed.
    virtual CWndBase* AddChild(std::unique_ptr<CWndBase> child) { return this; }
    virtual CWndBase* FindChild(int id) { return nullptr; }
    virtual CWndBase* SetImage(const char* spriteFile, const char* caption) { return this; }
    virtual CWndBase* OnOpen() { return this; }
    virtual void GetScrollRatios(float* first, float* last);
    virtual int GetFirstRow() { return 0; }
    virtual void SetScrollRatio(float ratio) {}
    virtual void SetFirstRow(int row) {}
    virtual void ScrollTextDown() {}
    virtual void ScrollTextUp() {}
    virtual CWndBase* ResetView(int value) { return this; }
    // The text is the caller's; a window may split it into lines in place.
    virtual CWndBase* SetTextLines(int count, char* text) { return this; }
    virtual char* GetEditBuffer() { return nullptr; }
    virtual int OnChatPacket(const BYTE* packet) { return 0; }
    virtual void DrawTooltip(int x, int y);
    virtual int GetLimit() { return 0; }
    virtual int CanTakeFocus() { return 0; }
    virtual void SetCanTakeFocus(int flag) {}
    virtual void AddLine(const char* text, int color) {}
    virtual void SetItemText(int index, const char* text) {}
    virtual void LoadSprite() {}
    virtual void ReleaseSprite(int now) {}
    // A plain window toggles and reports its id.
    virtual int OnEscape();
    virtual void PassValue(int value) {}
    virtual void SetMessage(const char* text) {}
    virtual CWndBase* TakeFocus() { return this; }
    virtual void Clear() {}
    virtual void SetText(const char* text) {}
    virtual void SetThumbPos(int x) {}

    // ---- Plain operations ----
    int GetState() const { return m_nState; }
    int GetId() const { return m_nId; }
    POINT GetPos() const { return POINT{m_nX, m_nY}; }
    POINT GetOpenPos() const { return POINT{m_nOpenX, m_nOpenY}; }
    POINT GetClosedPos() const { return POINT{m_nClosedX, m_nClosedY}; }
    CSlrSprite& GetSprite() { return m_Sprite; }
    const CSlrSprite& GetSprite() const { return m_Sprite; }
    void SetLocked(int flag) { m_bLocked = flag; }
    int IsLocked() const { return m_bLocked; }
    // The window moved to a new place travels there in state 4 (StartMove).
    void SetOpenPos(int x, int y) { m_nOpenX = x; m_nOpenY = y; }
    // Where the window is drawn and hit-tested now.
    void SetPos(int x, int y) { m_nX = x; m_nY = y; }
    void SetTooltip(const char* korean, const char* english);
    const char* GetTooltip() const { return m_pszTooltip; }
    // Opening this window toggles the opening or open windows with these ids
    // (looked up in the in-game root); a 0 ends the list.
    void SetLinkedIds(const int16_t* ids, int count);

    // Text at the screen point in the text layer's colour, on the game screen's
    // work surface; nothing on a skipped frame or without text layer or screen.
    static void PrintText(int x, int y, const char* text);
    static void PrintTextAt(int x, int y, const char* text) { PrintText(x, y, text); }
    // Centred on x for 6-pixel characters, 7 pixels above y.
    static void PrintTextCentered(int x, int y, const char* text);

protected:
    // One frame of the open/close movement (the default Update).
    void UpdateSlide();
    bool HasFrames() const { return m_Sprite.GetCount() > 0; }
    // Frame 0's hit test with the point relative to the current position.
    int HitFrame0(int x, int y) const { return m_Sprite.HitRect(0, x - m_nX, y - m_nY); }

    int32_t m_nOpenX, m_nOpenY;
    int32_t m_nClosedX, m_nClosedY;
    int32_t m_nX, m_nY;
    int32_t m_nVelX = 0, m_nVelY = 0;
    CSlrSprite m_Sprite;
    int32_t m_nState = kWndClosed;
    int32_t m_nId;
    int32_t m_nFrame = 0;
    int32_t m_bLocked = 0;
    int32_t m_nOpenDelay = 0;
    int32_t m_nCloseDelay = 0;
    int32_t m_nDelayCounter = 0;
    const char* m_pszTooltip = nullptr;
    int16_t m_anLinkedIds[kLinkedIds] = {};
};

// A window at a fixed offset from its parent that takes the parent's position
// and state every frame.
class CChildWnd : public CWndBase {
public:
    CChildWnd(int id, const char* spriteFile, CWndBase* parent, int offsetX, int offsetY);

    void Update() override;

    CWndBase* GetParent() const { return m_pParent; }
    POINT GetOffset() const { return POINT{m_nOffsetX, m_nOffsetY}; }
    void SetOffset(int x, int y) { m_nOffsetX = x; m_nOffsetY = y; }

protected:
    CWndBase* m_pParent;
    int32_t m_nOffsetX, m_nOffsetY;
};
