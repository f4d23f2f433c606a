// The login layer: the account screens and the steps that enter the world.
#pragma once

#include <string>

#include "platform/Windows.h"
#include "client/gfx/EffectFrame.h"
#include "client/gfx/Layer.h"
#include "client/gfx/SlrSprite.h"
#include "client/ui/AccountCommands.h"
#include "client/ui/AccountWindows.h"
#include "client/ui/Container.h"

#include <memory>

class CGameScreen;

// The account requests' guards while an answer is awaited, and the flag that
// shows the login screen's cursor.
extern int g_bLoginPending;
extern int g_bSignUpPending;
extern int g_bLoginCursor;
// The chosen character slot 1-3, 0 none.
extern int g_nSelectedSlot;
// Per slot: 1 unless a character was created in that slot in this run of the account screens.
extern int g_anSlotNotCreated[3];
// Step 0-9 of the game-entry sequence.
extern int g_nEntryStep;
// 1 between a left press and a left release passed to the account windows.
extern int g_bLoginMouseHeld;

// The operator flag from the account record's grade (70 and above), set and cleared.
void SetOperatorFromGrade();

// Login states.
constexpr int kLoginAccountScreens = -1;
constexpr int kLoginEntering = 1000;
constexpr int kLoginInGame = 0;

class CLoginLayer : public CLayer, private IAccountHost {
public:
    explicit CLoginLayer(CGameScreen* screen);
    virtual ~CLoginLayer();

    // The layer's frame (its draw operation): 0 in the game, else 1.
    int Draw() override;
    int Run() { return Draw(); }
    int GetLoginState() const { return m_nLoginState; }
    int GetLoginState() override { return m_nLoginState; }
    void SetLoginState(int state) override { m_nLoginState = state; }
    // Return to the title with the game screen given.
    void Reset(CGameScreen* screen);
    // The first picture of the title and the account windows (buttons and the
    // character previews included) that cannot be read, or empty: the game cannot
    // start without them. The windows are built into a container of their own.
    static std::string FirstUnreadablePicture();
    void DrawMouseCursor();
    // The game-entry step, once a character is chosen: runs what steps it can in one frame.
    void EnterGame();
    void ProcessCommands();
    // Which masked field has the keyboard focus: 1 log-in password, 2 and 3 the
    // sign-up passwords, 4-6 the password-change fields, 6 also the reset
    // password, else 0 (and always 0 in the game).
    int GetFocusedPasswordField() const;
    // Sets an account window's state (1 opening, 3 closing); window 170 is the
    // ID-in-use window the join reply opens. Nothing in the game.
    void SetWindowState(int windowId, int state) override;

    // The root of the ten account windows.
    CWndContainer& GetRoot() { return m_Root; }
    // The account window with that id inside the root, or null.
    CWndBase* FindWindow(int windowId) { return m_Root.FindChild(windowId); }
    // The animated preview of a class code 0-5; null for any other code.
    CSlrSprite* GetPreview(int classCode);
    // The class code of the character being created or selected, and its sex.
    int GetClassCode() const { return m_Screens.GetClassCode(); }
    int IsMale() const { return m_Screens.IsMale(); }
    CAccountScreens& GetAccountScreens() { return m_Screens; }
    int GetCursorFrame() const { return m_nCursorFrame; }
    int IsFirstFrame() const { return m_bFirstFrame; }

    // Answers of the server (commands 120, 121, 123, 124, 125).
    // The log-in answer with the received record (null unless code 5 came whole).
    void OnLoginAnswer(int code, int subCode, const BYTE* record);
    void OnSignUpAnswer(int code);
    void OnPasswordAnswer(int code);
    void OnCharResetAnswer(int code);
    void OnCharNameAnswer(int code);

private:
    // ---- What the account screens use of the layer ----
    int GetWindowState(int id) override;
    void ShowMessage(const char* text) override;
    void Focus(int id) override;
    void EmptyField(int id) override;
    void CopyField(int id, char* out, size_t size) override;
    void MoveCaret() override;
    void SubmitFocus() override;
    void ReleaseSprites() override;
    void QuitFromLogin() override;
    void QuitGame() override;
    int SendRequest(const BYTE* message, size_t size) override;
    // A window or a field of a window, by id.
    CWndBase* FindAny(int id);

    // The first frame: the windows, the previews, the focus and the title.
    void BuildWindows();
    // The windows are dropped: nothing keeps a pointer into them.
    void DropWindows();
    // Tab inside the focused field's cycle.
    void CycleFocus();
    // The frame's mouse events offered to the windows.
    void RouteMouse();
    // The composer's password mode follows the focused field.
    void UpdatePasswordMode();
    // The pointer quad showing the login cursor's frame; null when the cursor
    // pictures are missing.
    CTexQuad* LoginCursorQuad(int frame);
    // Step 5(a): the own record and block from the slot's class defaults.
    void BuildRecordFromClass(int slot);
    // Step 9: the world's layers join the screen, the own character takes its block.
    void FinishEntry();

    CGameScreen* m_pScreen;
    int m_nLoginState = kLoginAccountScreens;
    // A load of the entry failed: the game is quitting, the steps stop.
    bool m_bEntryFailed = false;
    CWndContainer m_Root;
    CSlrSprite m_aPreviews[6];
    CAccountScreens m_Screens{this};
    int m_bFirstFrame = 1;
    int m_nCursorFrame = 1;
    int m_bCursorFalling = 0;
    // The windows read these, copied from the account screens each frame.
    int m_nClassCode = 0;
    int m_bMale = 1;
    // The two mouse-image sets, loaded on the cursor's first draw; a failed load is not retried.
    std::unique_ptr<CEffectData> m_apCursorSets[2];
    bool m_bCursorLoaded = false;
};

// At most size - 1 bytes of a field's text into out, NUL-filled, never half a
// double-byte character; an empty text for a null one.
void CopyFieldText(const char* text, char* out, size_t size);
