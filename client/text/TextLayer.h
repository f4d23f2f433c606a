// The client's one place for text: GDI text with a one-pixel shadow on the game
// screen's work surface, and the single-line editor behind every edit box.
#pragma once

#include "platform/Windows.h"
#include "client/gfx/Layer.h"

class CGameScreen;

class CTextLayer : public CLayer {
public:
    // Bytes the editor clears in the owner's buffer when an input starts.
    static constexpr int kClearBytes = 255;
    static constexpr DWORD kShadowColor = 0x010101;

    explicit CTextLayer(CGameScreen* screen);
    CGameScreen* GetScreen() const { return m_pScreen; }

    // Output.
    void SetColor(int r, int g, int b);
    // Shadow at (x + 1, y + 1), then the text in the current colour; with
    // composition set, the IME composition is shown at the caret.
    void DrawText(HDC dc, int x, int y, const char* text, int withComposition);

    // Editor state.
    void StartInput(int x, int y, int size);
    void MoveInput(int x, int y, int size);
    void EndInput();
    int IsInputActive() const { return m_bActive; }
    void SetInputBuffer(char* buffer);
    char* GetInputBuffer() const { return m_pInput; }
    void SetText(const char* text);
    void SetInputText(const char* text);
    void ClearInput();
    int GetCaret() const { return m_nCaret; }
    int GetLength() const { return m_nLength; }
    int GetMaxLength() const { return m_nMaxLength; }
    int GetInputX() const { return m_nInputX; }
    int GetInputY() const { return m_nInputY; }
    int GetInsertMode() const { return m_bInsert; }
    int GetCompositionX() const { return m_nCompX; }

    // Input.
    void OnChar(UINT key, const char* text, int isImeText);
    int OnEditKey(UINT virtualKey);
    int PollTabKey();
    static int IsKeyStateDown(WORD keyState) { return (keyState >> 15) & 1; }
    int PollEditKeys();

    // Drawing the input (inside the game screen's frame, with the back buffer locked).
    void DrawInput();
    void DrawPasswordInput();
    int GetCaretPixel(const char* text);

    // 1 when walking the text from its first byte starts a two-byte character
    // exactly at the position.
    static int IsLeadByteAt(const char* text, int position);

private:
    void InsertOne(char byte);
    void InsertTabSpaces();
    void DeleteAtCaret();
    void DeleteBeforeCaret();
    void MoveCaretLeft();
    void MoveCaretRight();
    void DrawInputWith(const char* shown, bool masked);
    int TextWidth(HDC dc, const char* text, int length) const;
    int CharLengthAt(int position) const;

    BYTE m_r = 255, m_g = 255, m_b = 255;
    int m_nCompX = 0;
    CGameScreen* m_pScreen;
    char* m_pInput = nullptr;
    int m_nLength = 0;
    int m_nCaret = 0;
    int m_nMaxLength = 80;
    int m_bInsert = 1;
    int m_nInputX = 0, m_nInputY = 0;
    int m_bActive = 0;
    int m_nBlink = 0;
    // Presses already acted on by the polled keys (one action per press).
    int m_nTabPress = 0;
    int m_anPolled[8] = {};
};

extern CTextLayer* g_pTextLayer;

// Asked before tab spaces are inserted in the world: true when the focused edit
// takes them (not the option window's edits nor the chat main window's). The
// in-game interface installs its answer; without one every edit takes them.
extern bool (*g_pfnFocusTakesTabs)();
// Asked for the tab rule and the password display: true while the player is in
// the world. The game's view installs it; without one the player is not.
extern bool (*g_pfnInGame)();
// Asked before an unmasked input is drawn on the account screens: true while
// the focused field there is a password, whose text never shows. The game's
// view installs it; without one no field is.
extern bool (*g_pfnPasswordFocused)();
