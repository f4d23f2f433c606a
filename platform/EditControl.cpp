// The single-line "EDIT" window: its text, typed characters (ASCII and the CP949
// bytes of finished IME text), backspace, WM_GETTEXT / WM_SETTEXT, and the
// subclassing of its window procedure.
#include "platform/Afx.h"
#include "platform/Core.h"
#include "platform/Imm.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

using namespace platform::core;

namespace {

// Enough for any chat line the game takes; further characters are dropped.
constexpr size_t kMaxEditText = 4095;

// Holds the text of an edit window and answers the messages that read or change it. A message
// enters at WindowProc, which hands it to the procedure in m_proc if another one was installed;
// that procedure gets back to the control's own handling by calling EditDefProc. Each change to
// the text ends in Sync, which copies it to the base window. The functions at the end find the
// control by its handle.
LRESULT EditDefProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

class CEditControl final : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // A subclassing procedure sees every message first; it hands them on
        // through CallWindowProc to the control's own.
        if (m_proc != EditDefProc)
            return m_proc(m_hWnd, message, wParam, lParam);
        return Own(message, wParam, lParam);
    }

    // The end of the chain: it must not go back through WindowProc, or a subclassing procedure
    // that passes a message on would be called again without end.
    LRESULT Own(UINT message, WPARAM wParam, LPARAM lParam)
    {
        switch (message) {
        case WM_CHAR:
            Type(static_cast<unsigned>(wParam));
            return 0;
        case WM_IME_CHAR:
            // A double-byte character: lead byte in the high half.
            if (wParam > 0xFF)
                Append(static_cast<char>((wParam >> 8) & 0xFF));
            Append(static_cast<char>(wParam & 0xFF));
            Sync();
            return 0;
        case WM_SETTEXT:
            m_text = lParam ? reinterpret_cast<const char*>(lParam) : "";
            if (m_text.size() > kMaxEditText)
                m_text.resize(kMaxEditText);
            Sync();
            return TRUE;
        case WM_GETTEXT: {
            char* out = reinterpret_cast<char*>(lParam);
            if (!out || wParam == 0)
                return 0;
            // wParam counts the terminating zero. With "abcdef" and a size of 5, four bytes are
            // copied, the zero goes to out[4] and 4 is returned.
            const size_t n = std::min(m_text.size(), static_cast<size_t>(wParam) - 1);
            std::memcpy(out, m_text.data(), n);
            out[n] = 0;
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(m_text.size());
        default:
            return CWnd::WindowProc(message, wParam, lParam);
        }
    }

    WNDPROC m_proc = EditDefProc;

private:
    void Type(unsigned ch)
    {
        // 8 is backspace. Other control codes, such as Enter (13), add nothing, while bytes from
        // 0x80 up pass, so a CP949 pair may come as two messages.
        if (ch == 8) {
            Backspace();
        } else if (ch >= 0x20 && ch != 0x7F && ch <= 0xFF) {
            Append(static_cast<char>(ch));
        }
        Sync();
    }
    void Append(char c)
    {
        if (m_text.size() < kMaxEditText)
            m_text.push_back(c);
    }
    // Removes the last character: two bytes when they form a CP949 pair.
    void Backspace()
    {
        if (m_text.empty())
            return;
        // Walks from the start because a trail byte can look like a lead byte when read from the
        // end. For 41 B0 A1, i goes 0, 1, 3 and last stays at 1, so "A" remains. A lead byte with
        // nothing after it counts as one.
        size_t i = 0, last = 0;
        while (i < m_text.size()) {
            last = i;
            const auto lead = static_cast<unsigned char>(m_text[i]);
            i += (lead >= 0x81 && lead <= 0xFE && i + 1 < m_text.size()) ? 2 : 1;
        }
        m_text.erase(last);
    }
    // The window record's text follows, for GetWindowText.
    void Sync() { CWnd::WindowProc(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(m_text.c_str())); }

    std::string m_text;
};

CEditControl* EditOf(HWND hWnd)
{
    Window* w = Find(hWnd);
    // The cast gives null for a window of another class, so callers treat it like an unknown
    // handle.
    return w ? dynamic_cast<CEditControl*>(w->wnd) : nullptr;
}

LRESULT EditDefProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CEditControl* edit = EditOf(hWnd);
    return edit ? edit->Own(msg, wParam, lParam) : 0;
}

}  // namespace

HWND CreateEditControl(HWND parent, int x, int y, int width, int height, int id)
{
    if (parent && !Find(parent))
        return nullptr;
    auto edit = std::make_unique<CEditControl>();
    Window& w = NewWindow(edit.get(), parent, Kind::Generic);
    // The window record takes ownership here; NewWindow above needs the raw pointer while edit
    // still holds it.
    w.ownedWnd = std::move(edit);
    // A negative size becomes 0: x 10 with width -5 gives a right edge of 10.
    w.rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    w.id = id;
    w.style = parent ? WS_CHILD : WS_POPUP;
    w.visible = false;
    w.className = "EDIT";
    return w.handle;
}

LONG_PTR GetWindowLongPtr(HWND hWnd, int index)
{
    CEditControl* edit = EditOf(hWnd);
    if (!edit || index != GWLP_WNDPROC)
        return 0;
    return reinterpret_cast<LONG_PTR>(edit->m_proc);
}

LONG_PTR SetWindowLongPtr(HWND hWnd, int index, LONG_PTR value)
{
    CEditControl* edit = EditOf(hWnd);
    // Zero is refused because WindowProc calls m_proc without a null check.
    if (!edit || index != GWLP_WNDPROC || !value)
        return 0;
    const WNDPROC previous = edit->m_proc;
    edit->m_proc = reinterpret_cast<WNDPROC>(value);
    // The caller needs this value to pass messages on; the first call returns EditDefProc.
    return reinterpret_cast<LONG_PTR>(previous);
}

LRESULT CallWindowProc(WNDPROC proc, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(hWnd, msg, wParam, lParam) : 0;
}

int GetWindowTextA(HWND hWnd, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    // Leaves an empty string if nothing answers the message.
    buffer[0] = 0;
    return static_cast<int>(SendMessage(hWnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

BOOL SetWindowTextA(HWND hWnd, LPCSTR text)
{
    return static_cast<BOOL>(SendMessage(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")));
}
