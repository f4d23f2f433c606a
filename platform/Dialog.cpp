// Modal dialogs from our templates and message boxes: both are panels (a
// dialog window with control windows) run by one modal loop that keeps
// dispatching messages and never runs the application's idle processing.
#include "platform/Afx.h"
#include "platform/Backend.h"
#include "platform/Core.h"
#include "platform/Headless.h"
#include "platform/CommDlg.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstdio>

using namespace platform::core;

namespace platform::core {
namespace {

// Open dialogs in the order they were opened, the innermost last.
std::vector<HWND> g_modals;
// Takes the panels answered while headless and the file dialog requests, one line for each.
std::vector<std::string> g_log;

struct DataExchange {
    CDialog* dialog;
    bool save;
};

// Keeps a log entry on one line. Carriage returns are dropped, so a CR LF pair becomes a single
// written-out \n.
std::string EscapeLines(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '\r') continue;
        if (utf8[i] == '\n') out += "\\n";
        else out.push_back(utf8[i]);
    }
    return out;
}

// What BuildPanel needs for one child window. DoModal fills these from a template,
// MessageBoxDialog::Show from its own layout.
struct PanelControl {
    Kind kind;
    int id;
    RECT rect;  // within the panel
    bool isDefault;
    bool centred;
    std::string text;  // CP949
};

// Makes the dialog's window, centred on the 800x600 screen, and its controls.
bool BuildPanel(CDialog& dlg, const std::string& captionCp949, int width, int height,
                const std::vector<PanelControl>& controls) {
    // A dialog that still has a live window cannot be opened twice; a handle left from a closed
    // one does not count. DoModal turns the refusal into -1, Show into 0.
    if (dlg.m_hWnd && Find(dlg.m_hWnd)) return false;
    int totalH = height + kCaptionHeight;
    // The caption is part of the centred height. A panel 300 wide starts at x = 250.
    int x = (kScreenWidth - width) / 2, y = (kScreenHeight - totalH) / 2;
    Window& w = NewWindow(&dlg, nullptr, Kind::Dialog);
    w.rect = RECT{x, y, x + width, y + totalH};
    w.text = captionCp949;
    w.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    w.className = "#32770";
    HWND h = w.handle;
    for (const PanelControl& c : controls) {
        std::unique_ptr<CWnd> obj;
        // A progress bar needs its real class here, since DDX_Control later reads its range and
        // position through a cast to it.
        if (c.kind == Kind::Progress) obj = std::make_unique<CProgressCtrl>();
        else obj = std::make_unique<CWnd>();
        Window& cw = NewWindow(obj.get(), h, c.kind);
        // The window takes ownership of the placeholder object. The pointer given to NewWindow
        // stays good, as moving the unique_ptr does not move the object.
        cw.ownedWnd = std::move(obj);
        cw.rect = c.rect;
        // Control rectangles are measured below the caption but the window's own begins above it,
        // hence the shift.
        cw.rect.top += kCaptionHeight;
        cw.rect.bottom += kCaptionHeight;
        cw.id = c.id;
        cw.text = c.text;
        cw.isDefault = c.isDefault;
        cw.centred = c.centred;
        cw.style = WS_CHILD | WS_VISIBLE;
        cw.visible = true;
        cw.className = c.kind == Kind::Button ? "Button" : c.kind == Kind::Progress ? "msctls_progress32" : "Static";
    }
    return true;
}

// Falls back to IDOK even when the panel has no such button, so callers must be ready for
// ButtonWithId to return null.
int DefaultButton(HWND dialog) {
    Window* w = Find(dialog);
    if (!w) return IDOK;
    for (HWND c : w->children)
        if (Window* cw = Find(c); cw && cw->kind == Kind::Button && cw->isDefault) return cw->id;
    return IDOK;
}

// The kind is tested along with the id, so a label or icon that shares the id is not taken for the
// button.
HWND ButtonWithId(HWND dialog, int id) {
    Window* w = Find(dialog);
    if (!w) return nullptr;
    for (HWND c : w->children)
        if (Window* cw = Find(c); cw && cw->kind == Kind::Button && cw->id == id) return c;
    return nullptr;
}

// Joins the labels in child order as UTF-8. Icons are skipped because their text names a picture
// and is not meant to be read.
std::string PanelText(HWND dialog) {
    Window* w = Find(dialog);
    std::string text;
    if (!w) return text;
    for (HWND c : w->children) {
        Window* cw = Find(c);
        if (!cw || cw->kind != Kind::Static || cw->text.empty()) continue;
        if (!text.empty()) text += "\n";
        text += Cp949ToUtf8(cw->text);
    }
    return text;
}

void LogPanel(HWND dialog) {
    Window* w = Find(dialog);
    std::string line = "message box: " + EscapeLines(Cp949ToUtf8(w ? w->text : "")) + ": " + EscapeLines(PanelText(dialog));
    g_log.push_back(line);
    // Goes to stderr as well, flushed at once so that the line is out even if the program stops
    // right after.
    fprintf(stderr, "%s\n", line.c_str());
    fflush(stderr);
}

// Esc is the dialog's Cancel; Enter presses its default button. Keys for the
// panel go no further.
bool DialogKey(HWND dialog, const MSG& m) {
    if (m.message != WM_KEYDOWN && m.message != WM_KEYUP && m.message != WM_CHAR) return false;
    // Keys aimed at windows outside this panel are left to the normal dispatch.
    if (m.hwnd != dialog && !IsDescendant(m.hwnd, dialog)) return false;
    // The press has been acted on already, so the release and the character of Esc and Enter are
    // swallowed too. Other keys go on to the focused control.
    if (m.message != WM_KEYDOWN) return m.wParam == VK_ESCAPE || m.wParam == VK_RETURN || m.wParam == 27 || m.wParam == 13;
    // Sent even when there is no Cancel button, with a null button handle then. The dialog's
    // OnCommand decides what it means.
    if (m.wParam == VK_ESCAPE) {
        ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(ButtonWithId(dialog, IDCANCEL)));
        return true;
    }
    if (m.wParam == VK_RETURN) {
        // Without a default push button Enter presses the OK button, when there is one.
        int id = DefaultButton(dialog);
        HWND button = ButtonWithId(dialog, id);
        Window* bw = Find(button);
        // With the button missing or disabled Enter does nothing, yet the key is still used up.
        if (bw && bw->enabled)
            ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        return true;
    }
    return false;
}

// The built-in message box: a panel with the text, an icon and its buttons.
class MessageBoxDialog : public CDialog {
public:
    // The template id is 0 because Show builds the panel itself and does not go through DoModal.
    explicit MessageBoxDialog(UINT type) : CDialog(0), m_type(type) {}
    bool AnswersWhenHeadless() const override { return true; }
    intptr_t Show(const std::string& captionCp949, const std::string& textCp949);

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM) override {
        int id = LOWORD(wParam);
        // Cancel, from the button or from Esc, goes through OnCancel so that the box type decides
        // the answer. The other known ids are themselves the result.
        if (id == IDCANCEL) {
            OnCancel();
            return TRUE;
        }
        if (id == IDOK || id == IDYES || id == IDNO) EndDialog(id);
        return TRUE;
    }
    void OnCancel() override {
        // Esc answers OK in a box with only OK; a Yes/No box has no answer for it.
        UINT buttons = m_type & 0x0F;
        if (buttons == MB_OK) EndDialog(IDOK);
        else if (buttons == MB_OKCANCEL) EndDialog(IDCANCEL);
    }

private:
    UINT m_type;
};

intptr_t MessageBoxDialog::Show(const std::string& captionCp949, const std::string& textCp949) {
    // The low four bits choose the buttons and the next four the icon: 0x24 is a Yes/No box with a
    // question mark.
    UINT buttons = m_type & 0x0F;
    UINT icon = m_type & 0xF0;
    // The order matters: the first label becomes the default button, which Enter and the headless
    // answer use.
    std::vector<std::pair<int, std::string>> labels;
    if (buttons == MB_OKCANCEL) labels = {{IDOK, K("확인")}, {IDCANCEL, K("취소")}};
    else if (buttons == MB_YESNO) labels = {{IDYES, K("예")}, {IDNO, K("아니요")}};
    else labels = {{IDOK, K("확인")}};

    std::string utf8 = Cp949ToUtf8(textCp949);
    // 32 pixels of icon and a gap of 12 before the text.
    int iconW = icon ? 44 : 0;
    int textW = std::clamp(TextWidth(utf8) + 8, 120, 560);
    // Wide enough for the text with 16 on both sides or for the button row, whichever is larger. A
    // short text without an icon asks for 120 + 32 = 152, two buttons for 200, so 200 wins.
    int width = std::max(textW + iconW + 32, static_cast<int>(labels.size()) * 88 + 24);
    // Lines after wrapping at the text width.
    int lines = 0;
    size_t start = 0;
    for (;;) {
        size_t nl = utf8.find('\n', start);
        std::string line = utf8.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        lines += std::max(1, (TextWidth(line) + textW - 1) / std::max(1, textW));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    // A box with an icon is at least as tall as the icon, even for one line of text.
    int textH = std::max(lines * kPanelLineHeight + 4, iconW ? 32 : 16);
    // Top margin, text, gap, button and bottom margin. With 32 of text this is 100, and the
    // buttons, placed at height - 36, start at 64, just below the gap.
    int height = 16 + textH + 16 + 24 + 12;

    std::vector<PanelControl> controls;
    if (icon) {
        const char* tag = icon == MB_ICONERROR ? "error" : icon == MB_ICONWARNING ? "warning"
                          : icon == MB_ICONQUESTION ? "question" : "information";
        controls.push_back({Kind::Icon, -1, RECT{16, 16, 48, 48}, false, false, tag});
    }
    controls.push_back({Kind::Static, 0xFFFF, RECT{16 + iconW, 16, 16 + iconW + textW, 16 + textH}, false, false, textCp949});
    // Buttons are 76 wide and 88 apart, so the row is 12 shorter than count * 88. Two buttons in a
    // width of 200 start at 18 and 106 and leave 18 on the right.
    int bx = (width - static_cast<int>(labels.size()) * 88 + 12) / 2;
    for (size_t i = 0; i < labels.size(); ++i) {
        RECT r{bx + static_cast<int>(i) * 88, height - 36, bx + static_cast<int>(i) * 88 + 76, height - 12};
        controls.push_back({Kind::Button, labels[i].first, r, i == 0, false, labels[i].second});
    }
    if (!BuildPanel(*this, captionCp949, width, height, controls)) return 0;
    // The application's PreTranslateMessage is kept out of message boxes, unlike the template
    // dialogs of DoModal.
    return RunModal(false);
}

}  // namespace

void PushModal(HWND dialog) {
    // The cursor is applied again here and in PopModal because the window on top has changed.
    g_modals.push_back(dialog);
    ReapplyCursor();
}

void PopModal(HWND dialog) {
    // Removes the handle wherever it stands, so dialogs that close out of order do not take
    // another one's entry away.
    g_modals.erase(std::remove(g_modals.begin(), g_modals.end(), dialog), g_modals.end());
    ReapplyCursor();
}

// Drops handles of windows that no longer exist from the end before answering, so this lookup can
// shorten the list.
HWND TopModal() {
    while (!g_modals.empty() && !Find(g_modals.back())) g_modals.pop_back();
    return g_modals.empty() ? nullptr : g_modals.back();
}

const std::vector<HWND>& Modals() { return g_modals; }

// Forgets the entries without closing any window.
void ResetPanels() {
    g_modals.clear();
    g_log.clear();
}

}  // namespace platform::core

// ---- CDialog ----------------------------------------------------------------------------

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nTemplateId(templateId), m_pParentWnd(parent) {}

// Returns the value given to EndDialog, or -1 when the template is unknown or the panel cannot be
// built.
intptr_t CDialog::DoModal() {
    const DialogTemplate* t = FindDialogTemplate(m_nTemplateId);
    if (!t) {
        fprintf(stderr, "dialog %u: no such dialog template\n", m_nTemplateId);
        return -1;
    }
    std::vector<PanelControl> controls;
    for (const ControlTemplate& c : t->controls) {
        // Converts both edges instead of a position and a size, so controls that touch in dialog
        // units also touch in pixels after rounding.
        RECT r{DialogUnitsX(c.x), DialogUnitsY(c.y), DialogUnitsX(c.x + c.cx), DialogUnitsY(c.y + c.cy)};
        // Window text is held in CP949, so the template's UTF-8 is converted; an icon gets the
        // name of its picture instead.
        controls.push_back({c.kind, c.id, r, c.isDefault, c.centred, c.kind == Kind::Icon ? "application" : Utf8ToCp949(c.text)});
    }
    if (!BuildPanel(*this, Utf8ToCp949(t->caption), DialogUnitsX(t->cx), DialogUnitsY(t->cy), controls)) return -1;
    return RunModal(true);
}

intptr_t CDialog::RunModal(bool appSeesMessages) {
    HWND h = m_hWnd;
    // Reset before OnInitDialog, which may itself call EndDialog. IDCANCEL is the result when the
    // loop stops without an answer, as on WM_QUIT or a destroyed window.
    m_bEnded = false;
    m_nResult = IDCANCEL;
    HWND previousFocus = GetFocus();
    // Entered before OnInitDialog so that a box opened from there stacks above this dialog.
    PushModal(h);
    try {
        OnInitDialog();
    } catch (CException* e) {
        // A failed initialisation is shown to the user and the dialog opens all the same. The
        // exception was thrown by pointer and must be deleted here.
        e->ReportError(MB_ICONEXCLAMATION);
        e->Delete();
    }
    // OnInitDialog may have ended the dialog or destroyed its window; then it is not shown at all.
    if (!m_bEnded && IsWindow(h)) {
        ::ShowWindow(h, SW_SHOW);
        ::SetFocus(h);
        if (platform::IsHeadless() && AnswersWhenHeadless()) {
            LogPanel(h);
            // The default button is pressed through WM_COMMAND, so the dialog's own handlers run
            // as they would for a click.
            int id = DefaultButton(h);
            ::SendMessage(h, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(ButtonWithId(h, id)));
            // A dialog that refuses its default answer is ended with it all the same.
            if (!m_bEnded) EndDialog(id);
        } else {
            // Draws the panel before the first GetMessage, which may wait a long time.
            ShowPanels();
            CWinApp* app = AfxGetApp();
            while (!m_bEnded && IsWindow(h)) {
                MSG m{};
                if (!::GetMessage(&m, nullptr, 0, 0)) {
                    // WM_QUIT ends the modal loop and is left for the loop outside.
                    PostQuitMessage(static_cast<int>(m.wParam));
                    break;
                }
                // Esc and Enter are taken first, ahead of the application's PreTranslateMessage,
                // so its shortcuts cannot claim them.
                if (DialogKey(h, m)) {
                } else if (!(appSeesMessages && app && app->PreTranslateMessage(&m))) {
                    ::TranslateMessage(&m);
                    ::DispatchMessage(&m);
                }
                ShowPanels();
            }
        }
    }
    // Off the list before its window goes, so that TopModal already names the dialog beneath.
    PopModal(h);
    int result = m_nResult;
    if (IsWindow(h)) {
        ::ShowWindow(h, SW_HIDE);
        DestroyWindow();
    }
    // The handlers may have destroyed the window that had the focus before.
    if (IsWindow(previousFocus)) ::SetFocus(previousFocus);
    MarkPanelsDirty();
    ShowPanels();
    return result;
}

// Ties the member controls to the windows through DDX_Control. An override that skips this one
// leaves them without handles.
BOOL CDialog::OnInitDialog() {
    DataExchange dx{this, false};
    DoDataExchange(&dx);
    return TRUE;
}

// Just sets the flag and the result. RunModal destroys the window after the current message, so a
// handler may go on using its controls after this call.
void CDialog::EndDialog(int result) {
    m_bEnded = true;
    m_nResult = result;
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM) {
    switch (LOWORD(wParam)) {
    case IDOK: OnOK(); return TRUE;
    case IDCANCEL: OnCancel(); return TRUE;
    default: return FALSE;
    }
}

void DDX_Control(void* pDX, int id, CWnd& control) {
    auto* dx = static_cast<DataExchange*>(pDX);
    if (!dx || !dx->dialog) return;
    Window* dw = Find(dx->dialog->m_hWnd);
    if (!dw) return;
    for (HWND c : dw->children) {
        Window* cw = Find(c);
        if (!cw || cw->id != id) continue;
        // Running the exchange a second time changes nothing.
        if (cw->wnd == &control) return;
        // The member object takes the control over; a progress bar keeps its state.
        if (auto* from = dynamic_cast<CProgressCtrl*>(cw->wnd))
            if (auto* to = dynamic_cast<CProgressCtrl*>(&control)) {
                to->m_nLower = from->m_nLower;
                to->m_nUpper = from->m_nUpper;
                to->m_nStep = from->m_nStep;
                to->m_nPos = from->m_nPos;
            }
        // A window and its object point at each other, so the placeholder must let go before the
        // member takes the handle. The placeholder itself stays owned by the window.
        if (cw->wnd) cw->wnd->m_hWnd = nullptr;
        cw->wnd = &control;
        control.m_hWnd = c;
        return;
    }
    fprintf(stderr, "dialog %u: no control %d\n", dx->dialog->m_nTemplateId, id);
}

// ---- Progress bar ------------------------------------------------------------------------------

void CProgressCtrl::SetRange(short lower, short upper) {
    m_nLower = lower;
    m_nUpper = upper;
    // The range may be given upside down, and std::clamp needs its lower bound first, hence min
    // and max.
    m_nPos = std::clamp<int>(m_nPos, std::min(lower, upper), std::max(lower, upper));
    MarkPanelsDirty();
}

int CProgressCtrl::SetStep(int step) {
    int old = m_nStep;
    m_nStep = step;
    return old;
}

// Returns the position before the change. A value out of range stops at the nearer end; it does
// not wrap as StepIt does.
int CProgressCtrl::SetPos(int pos) {
    int old = m_nPos;
    m_nPos = std::clamp<int>(pos, std::min(m_nLower, m_nUpper), std::max(m_nLower, m_nUpper));
    MarkPanelsDirty();
    return old;
}

int CProgressCtrl::GetPos() const { return m_nPos; }

int CProgressCtrl::StepIt() {
    int old = m_nPos;
    int pos = m_nPos + m_nStep;
    // Past the end the bar starts over from the beginning.
    if (pos > m_nUpper) pos = m_nLower + (pos - m_nUpper);
    // A negative step wraps the other way: 5 with a step of -10 reaches -5 and becomes 95.
    if (pos < m_nLower) pos = m_nUpper - (m_nLower - pos);
    // One wrap is not enough for a step longer than the range, so what is left over stops at the
    // end.
    m_nPos = std::clamp<int>(pos, std::min(m_nLower, m_nUpper), std::max(m_nLower, m_nUpper));
    MarkPanelsDirty();
    return old;
}

// ---- Message boxes -------------------------------------------------------------------------------

int MessageBox(HWND, LPCSTR text, LPCSTR caption, UINT type) {
    // The owner window is ignored. Null strings are replaced, and the result is the id of the
    // answer, or 0 when the panel could not be built.
    MessageBoxDialog box(type);
    return static_cast<int>(box.Show(caption ? caption : "Error", text ? text : ""));
}

int AfxMessageBox(LPCSTR text, UINT type, UINT) {
    // Kept in a local so that the pointer passed on stays valid while the box is open.
    std::string caption = AppName();
    return MessageBox(nullptr, text, caption.c_str(), type);
}

int AfxMessageBox(UINT idPrompt, UINT type, UINT) {
    char text[1024];
    LoadString(nullptr, idPrompt, text, sizeof text);
    return AfxMessageBox(text, type);
}

namespace platform {

// A reference to the live log, so it changes as further boxes are answered.
const std::vector<std::string>& MessageBoxLog() { return core::g_log; }
void ClearMessageBoxLog() { core::g_log.clear(); }

}  // namespace platform

namespace {

// No file picker is shown: the request is logged, as in "file dialog: open: 0x4", and answered as
// if the user had cancelled. A malformed request gets the same answer without a log line, and the
// caller's file buffer is left untouched.
BOOL FileDialogBox(const char* kind, OPENFILENAME* ofn) {
    if (!ofn || ofn->lStructSize != OPENFILENAME_SIZE_VERSION_400 || !ofn->lpstrFile || ofn->nMaxFile == 0) return FALSE;
    char flags[16];
    snprintf(flags, sizeof flags, "0x%lx", static_cast<unsigned long>(ofn->Flags));
    const std::string line = std::string("file dialog: ") + kind + ": " + flags;
    platform::core::g_log.push_back(line);
    fprintf(stderr, "%s\n", line.c_str());
    return FALSE;
}

}  // namespace

BOOL GetOpenFileName(OPENFILENAME* ofn) { return FileDialogBox("open", ofn); }
BOOL GetSaveFileName(OPENFILENAME* ofn) { return FileDialogBox("save", ofn); }
