// The ten windows of the account screens (title, log-in, new character, sign-up,
// character selection, character reset, password change, error message,
// progress and already-connected). The login layer builds them on its first
// frame into its root container and drives them; their buttons and fields post
// the UI commands that the layer executes.
#pragma once

#include "client/ui/Button.h"
#include "client/ui/EditWnd.h"

#include <cstdint>
#include <memory>

class CSlrSprite;

// Width in pixels of the progress window's bar; the progress window resets it
// when built and grows it while drawn.
extern int g_nLoginProgress;

// Window ids.
enum : int {
    kWndTitle = 143,
    kWndLogin = 144,
    kWndNewChar = 145,
    kWndSignUp = 146,
    kWndCharSelect = 147,
    kWndCharReset = 150,
    kWndPasswordChange = 151,
    kWndErrorMessage = 162,
    kWndProgress = 169,
    kWndCharCut = 170,
};

// Field ids.
enum : int {
    kFieldLoginId = 148,
    kFieldLoginPassword = 149,
    kFieldSignUpId = 152,
    kFieldSignUpPassword = 153,
    kFieldSignUpPasswordAgain = 154,
    kFieldSignUpName = 155,
    kFieldSignUpBirthDate = 156,
    kFieldSignUpResident = 157,
    kFieldSignUpPhone = 158,
    kFieldSignUpAddress1 = 159,
    kFieldSignUpAddress2 = 160,
    kFieldSignUpEmail = 161,
    kFieldPwResident = 163,
    kFieldPwCurrent = 164,
    kFieldPwNew = 165,
    kFieldPwNewAgain = 166,
    kFieldCharName = 167,
    kFieldResetResident = 171,
    kFieldResetPassword = 172,
};

// The woman button of the new-character window is the one button with an id.
constexpr int kWomanButtonId = 173;
constexpr int kPreviewCount = 6;
// Frames of a character preview, and the milliseconds between two.
constexpr int kPreviewFrames = 24;
constexpr DWORD kPreviewStepMs = 150;

// What the windows read of their owner: its six previews (class codes 0-5) and
// the class code and sex of the character being created. Null pointers draw no
// preview and select no class.
struct AccountWindowSource {
    CSlrSprite* previews = nullptr;  // kPreviewCount sprites
    const int* classCode = nullptr;
    const int* male = nullptr;
};

// Every account window: an edit window without lines and with limit 0 whose
// sprite is loaded when first shown; its fields post the commands, so Enter on
// the window itself does nothing.
class CAccountWnd : public CEditWnd {
public:
    CAccountWnd(int id, const char* spriteFile, int openX, int openY, int closedX, int closedY);

    CWndBase* OnEnter() override { return this; }
    // The edit window's draw, then, when not closed, the window's own contents
    // (a closed one counts down to freeing its sprite).
    void Draw(const CDrawTarget* target) override;

    // Adds a button or a field this window owns; null when refused.
    CImgButton* AddButton(int id, const char* spriteFile, int offsetX, int offsetY, int command, int dblClkCommand = 0);
    CEditBox* AddTextField(int id, int offsetX, int offsetY, int width, int height, int limit, int command);
    CEditBox* AddPasswordField(int id, int offsetX, int offsetY, int width, int height, int limit, int command);

protected:
    // What a window draws over its frame and children.
    virtual void DrawContents(const CDrawTarget* target) {}
};

// The step of the previews of windows 145, 146 and 147: one frame every 150 ms,
// 24 frames.
class CPreviewClock {
public:
    // Advances when more than 150 ms passed since the last step; true when the
    // frame wrapped from 23 to 0.
    bool Advance(DWORD now);
    int GetFrame() const { return m_nFrame; }
    void SetFrame(int frame) { m_nFrame = frame; }

private:
    int32_t m_nFrame = 0;
    DWORD m_dwLastStep = 0;
};

// Draws preview c of the source at the point; a class code outside 0-5 draws none.
void DrawAccountPreview(const AccountWindowSource& source, int classCode, int frame, int x, int y,
                        const CDrawTarget* target);

class CNewCharWnd : public CAccountWnd {
public:
    CNewCharWnd(const AccountWindowSource& source);
    void DrawContents(const CDrawTarget* target) override;

    CImgButton* GetWarriorButton() const { return m_pWarrior; }
    CImgButton* GetEsperButton() const { return m_pEsper; }
    CImgButton* GetPriestButton() const { return m_pPriest; }
    CImgButton* GetManButton() const { return m_pMan; }
    CImgButton* GetWomanButton() const { return m_pWoman; }
    CImgButton* GetHairButton() const { return m_pHair; }
    const CPreviewClock& GetClock() const { return m_Clock; }

private:
    AccountWindowSource m_Source;
    CPreviewClock m_Clock;
    CImgButton* m_pWarrior = nullptr;
    CImgButton* m_pEsper = nullptr;
    CImgButton* m_pPriest = nullptr;
    CImgButton* m_pMan = nullptr;
    CImgButton* m_pWoman = nullptr;
    CImgButton* m_pHair = nullptr;
};

class CSignUpWnd : public CAccountWnd {
public:
    CSignUpWnd(const AccountWindowSource& source);
    void DrawContents(const CDrawTarget* target) override;

    // The hint shown while that field has the focus; null for another id.
    static const char* HintFor(int fieldId);
    int GetPreviewIndex() const { return m_nPreview; }
    const CPreviewClock& GetClock() const { return m_Clock; }

private:
    AccountWindowSource m_Source;
    CPreviewClock m_Clock;
    int32_t m_nPreview = 0;
};

class CCharSelectWnd : public CAccountWnd {
public:
    static constexpr int kSlots = 3;

    CCharSelectWnd(const AccountWindowSource& source);
    void DrawContents(const CDrawTarget* target) override;
    int OnLButtonDown(int x, int y) override;
    int OnLButtonUp(int x, int y) override;

    // Slot 0-2's left (side 0) or right (side 1) button.
    CImgButton* GetSlotButton(int slot, int side) const;
    int GetRefresh() const { return m_bRefresh; }
    const CPreviewClock& GetClock() const { return m_Clock; }

private:
    AccountWindowSource m_Source;
    CPreviewClock m_Clock;
    int32_t m_bRefresh = 0;
    CImgButton* m_apSlotButtons[kSlots][2] = {};
};

class CErrorWnd : public CAccountWnd {
public:
    static constexpr int kMessageSize = 256;
    static constexpr int kMaxLines = 6;

    CErrorWnd();
    void DrawContents(const CDrawTarget* target) override;
    // At most 255 bytes are kept.
    void SetMessage(const char* text) override;
    const char* GetMessage() const { return m_szMessage; }
    // The message broken into the lines the window shows (at most 6).
    int BreakLines(char (*lines)[kMessageSize]) const;

private:
    char m_szMessage[kMessageSize] = {};
};

class CProgressWnd : public CAccountWnd {
public:
    CProgressWnd();
    void DrawContents(const CDrawTarget* target) override;
    // The window's sprite and the bar.
    void LoadSprite() override;
    // Frees the bar with the window's sprite.
    void ReleaseSprite(int now) override;
    CSlrSprite& GetBar() { return m_Bar; }

private:
    CSlrSprite m_Bar;
};

// One account window by id (one of the ten), built closed (the title open);
// null for another id.
std::unique_ptr<CAccountWnd> BuildAccountWindow(int id, const AccountWindowSource& source);
// All ten, added to the root in the order the layer keeps them; the number added.
int BuildAccountWindows(CWndContainer& root, const AccountWindowSource& source);
// The ids in that order.
extern const int kAccountWindowOrder[10];
