// The login layer: the account screens and the steps that enter the world. The
// windows and the entry steps are not built yet; until they are, the layer keeps
// its login state and its answer handlers are seams.
#pragma once

#include "platform/Windows.h"
#include "client/gfx/Layer.h"

class CGameScreen;

// The account requests' guards while an answer is awaited, and the flag that
// shows the login screen's cursor.
extern int g_bLoginPending;
extern int g_bSignUpPending;
extern int g_bLoginCursor;

// Login states.
constexpr int kLoginAccountScreens = -1;
constexpr int kLoginEntering = 1000;
constexpr int kLoginInGame = 0;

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
    void EnterGame();
    void ProcessCommands();
    int GetFocusedPasswordField() const { return 0; }
    // Sets an account window's state (1 opening, 3 closing); window 170 is the
    // ID-in-use window the join reply opens.
    void SetWindowState(int windowId, int state);

    // Answers of the server (commands 120, 121, 123, 124, 125).
    void OnLoginAnswer(int code, int subCode);
    void OnSignUpAnswer(int code);
    void OnPasswordAnswer(int code);
    void OnCharResetAnswer(int code);
    void OnCharNameAnswer(int code);

private:
    CGameScreen* m_pScreen;
    int m_nLoginState = kLoginAccountScreens;
};
