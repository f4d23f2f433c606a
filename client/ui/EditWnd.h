// Edit windows: containers with a 256-byte edit buffer the text layer types
// into while they hold the keyboard focus, an optional ring of coloured text
// lines, and a sprite loaded when first shown and freed after a while closed.
// The one-line fields of the account screens and the in-game windows derive
// from the edit box.
#pragma once

#include "client/ui/Container.h"

#include <memory>
#include <vector>

class CEditWnd : public CWndContainer {
public:
    static constexpr int kBufferSize = 256;
    static constexpr int kLineSize = 255;
    static constexpr int kLineLimit = 80;
    // Draws a closed window may still take before its sprite is freed.
    static constexpr int kUnloadFrames = 250;

    CEditWnd(int id, const char* spriteFile, int openX, int openY, int closedX, int closedY, int lineCount);
    ~CEditWnd() override;

    void Toggle() override;
    int OnLButtonDown(int x, int y) override;
    int OnRButtonDown(int x, int y) override;
    int OnMouseMove(int x, int y) override;
    int OnRButtonUp(int x, int y) override;
    int OnLButtonUp(int x, int y) override;
    void Draw(const CDrawTarget* target) override;
    // The chat line's Enter: a slash command, else chat while chat mode is on.
    CWndBase* OnEnter() override;
    char** GetLines() override { return m_apLines.empty() ? nullptr : m_apLines.data(); }
    int32_t* GetLineColors() override { return m_anLineColors.empty() ? nullptr : m_anLineColors.data(); }
    char* GetEditBuffer() override { return m_szEdit; }
    int OnChatPacket(const BYTE* packet) override { return FormatChatMessage(packet); }
    int GetLimit() override { return m_nLimit; }
    int CanTakeFocus() override { return m_bCanFocus; }
    void SetCanTakeFocus(int flag) override { m_bCanFocus = flag; }
    // Newest first; a text longer than the limit wraps, never inside a double-byte character.
    void AddLine(const char* text, int color) override;
    void LoadSprite() override;
    void ReleaseSprite(int now) override;

    // A received chat packet is held in a buffer of this size: the 17-byte head
    // (u16 sender id, 12-byte name, u8 kind, u16 text length), then the text;
    // bytes beyond those delivered are zero.
    static constexpr int kChatPacketSize = 276;
    static constexpr int kChatPacketHead = 17;
    // A display line of a chat packet.
    static constexpr int kChatLineSize = 308;

    // The chat sender (command 7) of a typed line: trimmed, filtered, its kind
    // chosen from its markers and the chat tab. Sends at most one request.
    void SendChat(const char* line);
    // The display line of a chat packet (a buffer of kChatPacketSize bytes):
    // balloon, line and refresh. 1: the packet is taken.
    int FormatChatMessage(const BYTE* packet);

    int GetLineCount() const { return m_nLineCount; }
    RECT GetEditRect() const { return m_rcEdit; }
    int GetUnloadCounter() const { return m_nUnloadCounter; }
    bool HasSpriteCopy() const { return m_pSpriteCopy != nullptr; }
    // Zeroes the edit buffer so that no typed secret lingers.
    void WipeEditBuffer();

protected:
    // Inclusive bounds, relative to the current position.
    bool InEditRect(int x, int y) const;

    std::unique_ptr<CSlrSprite> m_pSpriteCopy;
    char m_szEdit[kBufferSize] = {};
    std::vector<char> m_LineStorage;
    std::vector<char*> m_apLines;
    std::vector<int32_t> m_anLineColors;
    int32_t m_nLineCount;
    RECT m_rcEdit = {0, 0, 0, 0};
    int32_t m_nLimit = 0;
    int32_t m_bCanFocus = 1;
    const char* m_pszSpriteFile;
    int32_t m_nUnloadCounter = 0;
};

// A one-line field inside a parent window.
class CEditBox : public CEditWnd {
public:
    CEditBox(int id, CWndBase* parent, int offsetX, int offsetY, int left, int top, int right, int bottom, int limit,
             int command);

    int OnLButtonDown(int x, int y) override;
    void Draw(const CDrawTarget* target) override;
    void GetCaretPos(POINT* out) override;
    // Posts the field's command.
    CWndBase* OnEnter() override;
    int OnChatPacket(const BYTE* packet) override { return 0; }
    CWndBase* TakeFocus() override;
    void Clear() override;

    CWndBase* GetParent() const { return m_pParent; }
    int GetCommand() const { return m_nCommand; }

protected:
    CWndBase* m_pParent;
    int32_t m_nOffsetX, m_nOffsetY;
    int32_t m_nCommand;
};

// Shows its text as stars: one per byte up to 8, nine beyond; the text itself is never drawn.
class CPasswordBox : public CEditBox {
public:
    static constexpr int kCopySize = 12;

    CPasswordBox(int id, CWndBase* parent, int offsetX, int offsetY, int left, int top, int right, int bottom,
                 int limit, int extraX, int extraY, int command);
    ~CPasswordBox() override;

    void Draw(const CDrawTarget* target) override;
    void GetCaretPos(POINT* out) override;

    // The stars shown for a text of that many bytes.
    static const char* MaskFor(int length);
    const char* GetCopy() const { return m_szCopy; }
    // Zeroes the edit buffer and the copy.
    void WipeText();

private:
    char m_szCopy[kCopySize] = {};
    int32_t m_nCaretX, m_nCaretY;
};

// Shows its text plainly at its caret position.
class CTextBox : public CEditBox {
public:
    CTextBox(int id, CWndBase* parent, int offsetX, int offsetY, int left, int top, int right, int bottom, int limit,
             int extraX, int extraY, int command);

    void Draw(const CDrawTarget* target) override;
    void GetCaretPos(POINT* out) override;

private:
    int32_t m_nCaretX, m_nCaretY;
};

// The options window's edit field: command 0, caret at its offsets; its drawing
// belongs to the options window.
class COptionEdit : public CEditBox {
public:
    COptionEdit(int id, CWndBase* parent, int offsetX, int offsetY, int left, int top, int right, int bottom, int limit);

    void GetCaretPos(POINT* out) override;

protected:
    int32_t m_nCaretX, m_nCaretY;
};

// Bytes of text that fit in size - 1 bytes without splitting a double-byte character.
int FitWholeChars(const char* text, int size);
