// The chat windows of the in-game interface: the one-line chat input at the
// bottom of the screen with its fading overlay of the newest lines (window 2),
// the large chat view with its tabs, line list and whisper-partner field
// (window 3), which edits the same input line and shows the same lines.
#pragma once

#include "client/ui/EditWnd.h"
#include "client/ui/ListBox.h"

class CImgButton;
class CWinScrollBar;

// The colour of a line's code in the overlay of the chat window and in the
// chat main window's list (codes outside 100-103 differ between the two).
COLORREF OverlayLineColor(int code);
COLORREF ListLineColor(int code);

class CChatWnd : public CEditWnd {
public:
    static constexpr int kId = 2;
    static constexpr int kLines = 34;
    // Drawn frames after which the oldest overlay line fades.
    static constexpr int kFadeFrames = 120;
    // Overlay lines shown at most, plus one (the overlay state's bound).
    static constexpr int kShownMost = 6;

    CChatWnd();

    void SetState(int state) override;
    void Draw(const CDrawTarget* target) override;
    CWndBase* Refresh() override { return this; }
    void GetCaretPos(POINT* out) override;
};

class CChatLineList : public CScrollList {
public:
    static constexpr int kVisibleRows = 12;

    explicit CChatLineList(CWndBase* parent);
    // Draws the visible rows in their line colours.
    CWndBase* DrawRows();
    CWndBase* Refresh() override { return DrawRows(); }
};

// The whisper partner's name field of the chat main window (id 138).
class CChatEdit : public CEditBox {
public:
    static constexpr int kId = 138;
    static constexpr int kLimit = 10;

    explicit CChatEdit(CWndBase* parent);

    void Draw(const CDrawTarget* target) override;
    void GetCaretPos(POINT* out) override;
    void SetText(const char* text) override;
};

class CChatMainWnd : public CEditWnd {
public:
    static constexpr int kId = 3;
    // Lines of the chat window the list shows.
    static constexpr int kListLines = 28;

    explicit CChatMainWnd(CChatWnd* chat);

    void SetState(int state) override;
    CWndBase* Refresh() override;
    void GetCaretPos(POINT* out) override;
    CWndBase* OnEnter() override;
    char** GetLines() override { return m_pChat->GetLines(); }
    int32_t* GetLineColors() override { return m_pChat->GetLineColors(); }
    char* GetEditBuffer() override { return m_pChat->GetEditBuffer(); }
    int GetLimit() override { return m_pChat->GetLimit(); }
    int OnChatPacket(const BYTE* packet) override;
    int OnEscape() override;

    CChatLineList* GetList() const { return m_pList; }
    CChatEdit* GetNameEdit() const { return m_pNameEdit; }
    // General, group, wall, whisper.
    CImgButton* GetTab(int index) const { return index >= 0 && index < 4 ? m_apTabs[index] : nullptr; }
    int IsScrollToEnd() const { return m_bScrollToEnd; }

private:
    CChatWnd* m_pChat;
    int32_t m_bScrollToEnd = 0;
    CImgButton* m_apTabs[4] = {};
    CChatLineList* m_pList = nullptr;
    CWinScrollBar* m_pScrollBar = nullptr;
    CChatEdit* m_pNameEdit = nullptr;
};
