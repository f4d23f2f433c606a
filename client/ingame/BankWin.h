// The three money windows: window 303 puts an amount of the carried money on the
// cursor, window 316 sets a death-match stake, and the bank (94) moves money
// between the purse and the account. Their buttons post commands the dispatcher
// carries out.
#pragma once

#include "client/ingame/InventoryWin.h"
#include "client/ui/EditWnd.h"

#include <cstdint>

class CWinSlideBar;

// A typed amount as a number: leading blanks, an optional sign, then digits up to the
// first other character; 0 when there are none. Saturates at the int range, so that an
// amount of many digits is refused as too large instead of wrapping around.
int ParseAmount(const char* text);

// The amount box of window 303: shows at most 30000.
class CJunoEdit : public CEditBox {
public:
    static constexpr int kId = 308;
    static constexpr int kOffsetX = 42;
    static constexpr int kOffsetY = 33;
    static constexpr int kMost = 30000;

    CJunoEdit(CWndBase* parent, int id = kId);

    void Draw(const CDrawTarget* target) override;
    void GetCaretPos(POINT* out) override;
    void SetText(const char* text) override;

protected:
    // Draws the box as it is (the clamp is this box's own).
    void DrawAsTyped(const CDrawTarget* target);
};

// The stake box of window 316: the text as typed, no clamp.
class CJunoEdit2 : public CJunoEdit {
public:
    static constexpr int kId = 318;

    explicit CJunoEdit2(CWndBase* parent) : CJunoEdit(parent, kId) {}

    void Draw(const CDrawTarget* target) override { DrawAsTyped(target); }
};

// Window 303 (and, through its commands, 316): plus, minus, ok, cancel and the box.
class CJunoWin : public CDragDialog {
public:
    static constexpr int kId = 303;

    CJunoWin();

    void Draw(const CDrawTarget* target) override;
    int OnEscape() override;

protected:
    struct Commands {
        int plus, minus, ok, cancel;
    };
    CJunoWin(int id, const Commands& commands);

    int32_t m_nCancelCommand;
};

class CJunoWin2 : public CJunoWin {
public:
    static constexpr int kId = 316;

    CJunoWin2();

    void SetState(int state) override;
};

class CBankWin : public CDragDialog {
public:
    static constexpr int kId = 94;
    static constexpr int kCloseCommand = 123;
    static constexpr int kWithdrawCommand = 124;
    static constexpr int kDepositCommand = 125;
    static constexpr int kSliderCommand = 131;
    static constexpr int kSliderId = 0;
    static constexpr int kAmountStep = 5000;

    CBankWin();

    void SetState(int state) override;
    int OnLButtonDown(int x, int y) override;
    int OnLButtonUp(int x, int y) override;
    void Draw(const CDrawTarget* target) override;
    void GetCaretPos(POINT* out) override;
    CWndBase* OnEnter() override { return this; }
    int OnEscape() override;
    void SetText(const char* text) override;

    // The amount the slider offers: its value times 5000, 0 when that is not above 0.
    int64_t SliderAmount() const;
    int32_t* GetSliderValuePtr() { return &m_nSliderValue; }
    CWinSlideBar* GetSlider() const { return m_pSlider; }

private:
    int32_t m_nSliderValue = 0;
    CWinSlideBar* m_pSlider = nullptr;
};
