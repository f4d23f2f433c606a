// The login layer: the account screens and the steps that enter the world. The
// account windows are not built yet; until they are, the test log-in (the
// ZARN_TEST_LOGIN setting) stands in for them, and the answer handlers of the
// account screens are seams.
#pragma once

#include "platform/Windows.h"
#include "client/gfx/Layer.h"

#include <string>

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

// Login states.
constexpr int kLoginAccountScreens = -1;
constexpr int kLoginEntering = 1000;
constexpr int kLoginInGame = 0;

// The test log-in that runs in place of the account screens: "ID:PASSWORD:SLOT"
// (slot 1-3). The password is a test value; it is never traced or shown.
struct TestLogin {
    std::string id;
    std::string password;
    int slot = 0;
};
// False for a text that is not of that form.
bool ParseTestLogin(const char* text, TestLogin* out);

class CLoginLayer : public CLayer {
public:
    explicit CLoginLayer(CGameScreen* screen);
    virtual ~CLoginLayer();

    // The layer's frame (its draw operation): 0 in the game, else 1.
    int Draw() override;
    int Run() { return Draw(); }
    int GetLoginState() const { return m_nLoginState; }
    void SetLoginState(int state) { m_nLoginState = state; }
    // Return to the title with the game screen given.
    void Reset(CGameScreen* screen);
    void DrawMouseCursor();
    // The game-entry step, once a character is chosen: runs what steps it can in one frame.
    void EnterGame();
    void ProcessCommands();
    int GetFocusedPasswordField() const { return 0; }
    // Sets an account window's state (1 opening, 3 closing); window 170 is the
    // ID-in-use window the join reply opens.
    void SetWindowState(int windowId, int state);

    // The test log-in in place of the account screens (by default from
    // ZARN_TEST_LOGIN); the log-in request goes out once, at the title.
    void SetTestLogin(const TestLogin& login);
    bool HasTestLogin() const { return m_bTestLogin; }

    // Answers of the server (commands 120, 121, 123, 124, 125).
    void OnLoginAnswer(int code, int subCode);
    void OnSignUpAnswer(int code);
    void OnPasswordAnswer(int code);
    void OnCharResetAnswer(int code);
    void OnCharNameAnswer(int code);

private:
    void RunTestLogin();
    // Step 5(a): the own record and block from the slot's class defaults.
    void BuildRecordFromClass(int slot);
    // Step 9: the world's layers join the screen, the own character takes its block.
    void FinishEntry();

    CGameScreen* m_pScreen;
    int m_nLoginState = kLoginAccountScreens;
    bool m_bTestLogin = false;
    bool m_bTestLoginSent = false;
    // A load of the entry failed: the game is quitting, the steps stop.
    bool m_bEntryFailed = false;
    TestLogin m_TestLogin;
};
