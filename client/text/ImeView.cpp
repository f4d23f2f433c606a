/*
 * Handles the input method's window messages for a view and draws the candidate lists itself.
 * OnWndMsg turns composition messages into hook calls with the text already fetched, and candidate
 * notifications into opening, changing or closing popups. Each of the 32 slots ties together a raw
 * list copy, a window object and its handle, and painting finds the list again through the handle.
 * Bit 1 of m_nState marks a running composition and bit 2 open candidates; CanProcessKeys reads
 * both. InitIme must run once the window exists and again when the input language changes, because
 * the other handlers depend on the property flags it stores.
 */
#include "client/text/ImeView.h"

#include "platform/Gdi.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

// Shared by all views: constructing a CImeView sets [0] back to 1. OnImeCompose sets [1] and
// OnImeResult clears it.
int g_anImeFlags[2] = {1, 0};
char g_szImeComp[4];

namespace {

constexpr int kDefaultPageSize = 5;
constexpr const char* kCandidateClass = "HanjaCandidate";
constexpr COLORREF kListBack = RGB(192, 192, 192);
constexpr COLORREF kSelectedBack = RGB(0, 0, 128);
constexpr COLORREF kSelectedText = RGB(255, 255, 255);

// Reads a DWORD of a candidate list copy by offset (the copy is raw bytes).
DWORD ListWord(const std::vector<BYTE>& list, size_t at) {
    DWORD v = 0;
    // A read past the end of the copy yields 0 instead of touching memory outside it.
    if (at + sizeof v <= list.size()) std::memcpy(&v, list.data() + at, sizeof v);
    return v;
}

// A list from the input method is only used when its offsets and strings lie
// inside the size it was read with.
bool ValidList(const std::vector<BYTE>& list) {
    // Six DWORD fields come before the offset array: size, style, count, selection, page start and
    // page size. The count is therefore read at byte 8 and the first offset at byte 24.
    constexpr size_t kHeader = 6 * sizeof(DWORD);
    if (list.size() < kHeader) return false;
    DWORD count = ListWord(list, 8);
    // Dividing the remaining size avoids the overflow that multiplying a huge count could cause. A
    // 40-byte list has room for (40 - 24) / 4 = 4 offsets, so a count of 5 is rejected.
    if (count > (list.size() - kHeader) / sizeof(DWORD)) return false;
    for (DWORD i = 0; i < count; ++i) {
        DWORD at = ListWord(list, kHeader + i * sizeof(DWORD));
        // The string must begin inside the copy and also end there, because later code runs strlen
        // and %s on it without a limit.
        if (at >= list.size() || !std::memchr(list.data() + at, 0, list.size() - at)) return false;
    }
    return true;
}

const char* ListString(const CANDIDATELIST* list, DWORD i) {
    return reinterpret_cast<const char*>(list) + list->dwOffset[i];
}

// A missing list or a page size of 0 falls back to five rows, so the popup still gets a usable
// height.
int PageSizeOf(const CANDIDATELIST* list) {
    return list && list->dwPageSize ? (int)list->dwPageSize : kDefaultPageSize;
}

// Counts bytes, not characters. A two-byte character counts as two, which fits m_nCellWidth being
// half the width of a Hangul character.
int LongestOf(const CANDIDATELIST* list) {
    size_t longest = 0;
    if (!list) return 0;
    for (DWORD i = 0; i < list->dwCount; ++i) longest = std::max(longest, std::strlen(ListString(list, i)));
    return (int)longest;
}

// The popup that shows one candidate list; it keeps the view that owns it.
class CCandidateWnd : public CWnd {
public:
    explicit CCandidateWnd(CImeView* view) : m_pView(view) {}
    CImeView* GetView() const { return m_pView; }

protected:
    void OnPaint() override;

private:
    CImeView* m_pView;
};

}  // namespace

// ---- Drawing --------------------------------------------------------------------------

namespace {

struct CandidateRow {
    std::string text;
    bool selected;
};

// The rows of the list's current page, numbered from 1.
std::vector<CandidateRow> PageRows(const CANDIDATELIST* list) {
    std::vector<CandidateRow> rows;
    if (!list) return rows;
    DWORD start = list->dwPageStart;
    // The last page may be short: with 8 candidates, page start 5 and page size 5, the rows are
    // candidates 5 to 7, numbered 1 to 3.
    DWORD end = std::min<DWORD>(list->dwCount, start + (DWORD)PageSizeOf(list));
    for (DWORD i = start; i < end; ++i) {
        char line[300];
        // snprintf cuts a long candidate to the buffer and still terminates it.
        std::snprintf(line, sizeof line, "%d :%s", (int)(i - start + 1), ListString(list, i));
        rows.push_back({line, i == list->dwSelection});
    }
    return rows;
}

// Both outputs keep their earlier values when there is no device context or the measurement fails,
// so the defaults of 6 and 12 stay in force.
void MeasureHangulCell(HWND hWnd, int* cellWidth, int* lineHeight) {
    HDC dc = GetDC(hWnd);
    if (!dc) return;
    SIZE size{};
    // "가" in CP949.
    if (GetTextExtentPoint32(dc, "\xB0\xA1", 2, &size) && size.cx > 0 && size.cy > 0) {
        *cellWidth = size.cx / 2;
        *lineHeight = size.cy;
    }
    ReleaseDC(hWnd, dc);
}

// BeginPaint and EndPaint run even when no list is found, because they validate the update region;
// without them Windows would keep sending paint messages.
void CCandidateWnd::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    if (const CANDIDATELIST* list = m_pView->FindCandidateList(m_hWnd)) m_pView->DrawCandidates(m_hWnd, dc, list);
    EndPaint(m_hWnd, &ps);
}

// Draws at once through a window device context, without waiting for the next paint message.
void PaintNow(CImeView* view, HWND hWnd, const CANDIDATELIST* list) {
    HDC dc = GetDC(hWnd);
    if (!dc) return;
    view->DrawCandidates(hWnd, dc, list);
    ReleaseDC(hWnd, dc);
}

}  // namespace

std::vector<std::string> CImeView::CandidatePageText(const CANDIDATELIST* list, int* selectedRow) {
    std::vector<std::string> out;
    // Set before the loop, so an empty page or a selection on another page reports -1.
    if (selectedRow) *selectedRow = -1;
    for (const CandidateRow& row : PageRows(list)) {
        if (row.selected && selectedRow) *selectedRow = (int)out.size();
        out.push_back(row.text);
    }
    return out;
}

void CImeView::DrawCandidates(HWND hWnd, HDC dc, const CANDIDATELIST* list) {
    if (!dc || !list) return;
    RECT client{};
    ::GetClientRect(hWnd, &client);
    HBRUSH back = CreateSolidBrush(kListBack);
    FillRect(dc, &client, back);
    DeleteObject(back);
    // Converted to int before subtracting, so a selection ahead of the page gives a negative row
    // and not a huge unsigned one. Selection 7 with page start 5 is row 2, which at a line height
    // of 12 covers y from 24 to 36.
    int selectedRow = (int)list->dwSelection - (int)list->dwPageStart;
    RECT sel{client.left, selectedRow * m_nLineHeight, client.right, (selectedRow + 1) * m_nLineHeight};
    HBRUSH mark = CreateSolidBrush(kSelectedBack);
    FillRect(dc, &sel, mark);
    DeleteObject(mark);
    // The transparent mode lets the grey or blue fill show behind the text. Mode and colour are
    // put back at the end because the device context belongs to the caller.
    int oldMode = SetBkMode(dc, TRANSPARENT);
    COLORREF oldColor = GetTextColor(dc);
    int n = 0;
    for (const CandidateRow& row : PageRows(list)) {
        SetTextColor(dc, row.selected ? kSelectedText : oldColor);
        TextOut(dc, 2, n * m_nLineHeight, row.text.c_str(), (int)row.text.size());
        ++n;
    }
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
}

// ---- Candidate window class -------------------------------------------------------------

BOOL RegisterCandidateClass(HINSTANCE hInstance) {
    WNDCLASS wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.cbWndExtra = 4;
    wc.hInstance = hInstance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)GetStockObject(LTGRAY_BRUSH);
    wc.lpszClassName = kCandidateClass;
    return RegisterClass(&wc) ? 1 : 0;
}

// ---- CImeView ---------------------------------------------------------------------------

CImeView::CImeView() { g_anImeFlags[0] = 1; }

CImeView::~CImeView() { DestroyAllCandidates(); }

// True when the input method works at the caret and has no special interface of its own. Only then
// do the composition messages reach the hooks.
bool CImeView::HasOwnImeUi() const {
    return (m_dwProperty & IME_PROP_AT_CARET) && !(m_dwProperty & IME_PROP_SPECIAL_UI);
}

int CImeView::OnCreate(CREATESTRUCT* cs) {
    if (CView::OnCreate(cs) == -1) return -1;
    // Comes after the base call because it needs the window handle for the font, the input context
    // and the cell measurement.
    InitIme();
    return 0;
}

// The popups go first, while the view's own window still exists. The destructor's later call then
// finds empty slots and does nothing.
void CImeView::OnDestroy() {
    DestroyAllCandidates();
    CView::OnDestroy();
}

// Refreshes everything that depends on the current keyboard layout: composition font, layout
// handle, property flags and cell size. Open popups are dropped because their lists came from the
// previous state.
void CImeView::InitIme() {
    HFONT font = (HFONT)SendMessage(WM_GETFONT);
    if (font) {
        LOGFONT lf{};
        if (GetObject(font, sizeof lf, &lf)) SetCompositionFont(&lf);
    }
    m_hKL = GetKeyboardLayout(0);
    m_dwProperty = ImmGetProperty(m_hKL, IGP_PROPERTY);
    DestroyAllCandidates();
    MeasureHangulCell(m_hWnd, &m_nCellWidth, &m_nLineHeight);
}

BOOL CImeView::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    LRESULT r = 0;
    switch (message) {
    case WM_INPUTLANGCHANGE: {
        // Read before InitIme, which overwrites both the layout handle and the property flags with
        // those of the new language.
        bool oldAtCaret = ImmIsIME(m_hKL) && (m_dwProperty & IME_PROP_AT_CARET);
        if (oldAtCaret) DestroyAllCandidates();
        InitIme();
        if (!(m_dwProperty & IME_PROP_AT_CARET)) {
            if (HIMC himc = ImmGetContext(m_hWnd)) {
                for (DWORD i = 0; i < kImeCandidateLists; ++i) {
                    CANDIDATEFORM form{};
                    // Only positions that were set explicitly are reset to the default, so an
                    // input method that does not work at the caret places its candidate windows
                    // itself.
                    if (ImmGetCandidateWindow(himc, i, &form) && form.dwStyle) {
                        form.dwIndex = i;
                        form.dwStyle = CFS_DEFAULT;
                        ImmSetCandidateWindow(himc, &form);
                    }
                }
                ImmReleaseContext(m_hWnd, himc);
            }
        }
        r = DefWindowProc(message, wParam, lParam);
        break;
    }
    case WM_IME_SETCONTEXT:
        // With the input method at the caret its own windows stay hidden.
        if (m_dwProperty & IME_PROP_AT_CARET) lParam &= ~(LPARAM)(ISC_SHOWUICOMPOSITIONWINDOW | ISC_SHOWUIALLCANDIDATEWINDOW);
        r = DefWindowProc(message, wParam, lParam);
        break;
    case WM_IME_STARTCOMPOSITION:
        if (HasOwnImeUi()) {
            m_nCompLen = 0;
            m_nState |= 1;
            OnCompStart(lParam);
            r = 1;
        }
        break;
    case WM_IME_COMPOSITION:
        if (HasOwnImeUi()) {
            // The result is tested first: a message carrying both flags is handled as finished
            // text only.
            if (lParam & GCS_RESULTSTR) OnImeResult();
            else if (lParam & GCS_COMPSTR) OnImeCompose(lParam);
        }
        break;
    case WM_IME_ENDCOMPOSITION:
        if (HasOwnImeUi()) {
            m_nCompLen = 0;
            m_nState &= ~1;
            OnCompEnd(lParam);
            r = 1;
        }
        break;
    case WM_IME_NOTIFY:
        switch (wParam) {
        case IMN_SETOPENSTATUS: {
            g_anImeFlags[0] = !g_anImeFlags[0];
            HIMC himc = ImmGetContext(m_hWnd);
            // A missing input context counts as closed.
            bool open = himc && ImmGetOpenStatus(himc);
            if (himc) ImmReleaseContext(m_hWnd, himc);
            if (!open) {
                DestroyAllCandidates();
                m_nCompLen = 0;
                // With the input method closed there is neither a composition nor a candidate list
                // left, so both state bits are cleared together.
                m_nState = 0;
            }
            break;
        }
        // For these three notifications lParam is a bit mask in which bit i stands for candidate
        // list i.
        case IMN_OPENCANDIDATE: OpenCandidates((DWORD)lParam); break;
        case IMN_CLOSECANDIDATE: CloseCandidates((DWORD)lParam); break;
        case IMN_CHANGECANDIDATE: ChangeCandidates((DWORD)lParam); break;
        default: r = DefWindowProc(message, wParam, lParam); break;
        }
        break;
    // Answered with 0 and passed neither to the default procedure nor to CView.
    case WM_IME_COMPOSITIONFULL:
    case WM_IME_CONTROL:
        break;
    default:
        return CView::OnWndMsg(message, wParam, lParam, pResult);
    }
    if (pResult) *pResult = r;
    return TRUE;
}

// Fetches the finished text in two calls, the first for its byte length and the second for the
// bytes. The flag is cleared up front, so the composition counts as over even if the fetch fails.
void CImeView::OnImeResult() {
    g_anImeFlags[1] = 0;
    HIMC himc = ImmGetContext(m_hWnd);
    if (!himc) return;
    LONG length = ImmGetCompositionString(himc, GCS_RESULTSTR, nullptr, 0);
    if (length > 0) {
        std::vector<char> text((size_t)length + 1, 0);
        LONG got = ImmGetCompositionString(himc, GCS_RESULTSTR, text.data(), (DWORD)length);
        if (got > 0) {
            // The return value can be smaller than the announced length, so the terminator follows
            // the bytes actually received. The buffer has one spare byte for it: 2 bytes of text
            // use a buffer of 3.
            text[(size_t)std::min(got, length)] = 0;
            // Released before the hook runs, so an override may open the input context itself or
            // take its time without this one being held.
            ImmReleaseContext(m_hWnd, himc);
            OnResultText(text.data());
            return;
        }
    }
    ImmReleaseContext(m_hWnd, himc);
}

void CImeView::OnImeCompose(LPARAM flags) {
    g_anImeFlags[1] = 1;
    HIMC himc = ImmGetContext(m_hWnd);
    if (!himc) return;
    LONG length = ImmGetCompositionString(himc, GCS_COMPSTR, nullptr, 0);
    // An empty composition, or an error reported as a negative length, ends the composing state
    // without calling the hook.
    if (length <= 0) {
        g_anImeFlags[1] = 0;
        ImmReleaseContext(m_hWnd, himc);
        return;
    }
    std::vector<char> text((size_t)length + 1, 0);
    LONG got = ImmGetCompositionString(himc, GCS_COMPSTR, text.data(), (DWORD)length);
    // A negative error code is clamped to 0, which hands the hook an empty string and avoids an
    // index outside the buffer.
    text[(size_t)std::clamp<LONG>(got, 0, length)] = 0;
    std::vector<BYTE> attr;
    // Attributes are fetched only when the message announces them; otherwise the hook receives
    // null. The array is one byte longer than the data and ends in 0.
    if (flags & GCS_COMPATTR) {
        LONG attrLength = ImmGetCompositionString(himc, GCS_COMPATTR, nullptr, 0);
        if (attrLength > 0) {
            attr.assign((size_t)attrLength + 1, 0);
            ImmGetCompositionString(himc, GCS_COMPATTR, attr.data(), (DWORD)attrLength);
        }
    }
    ImmReleaseContext(m_hWnd, himc);
    // Stored before the hook is called, so an override that asks for GetCompLength sees the new
    // length in bytes.
    m_nCompLen = length;
    OnCompText(text.data(), attr.empty() ? nullptr : attr.data());
}

BOOL CImeView::SetOpenStatus(BOOL open) {
    HIMC himc = ImmGetContext(m_hWnd);
    if (!himc) return FALSE;
    BOOL ok = ImmSetOpenStatus(himc, open);
    ImmReleaseContext(m_hWnd, himc);
    return ok;
}

BOOL CImeView::SetCompositionFont(const LOGFONT* font) {
    HIMC himc = ImmGetContext(m_hWnd);
    if (!himc) return FALSE;
    BOOL ok = ImmSetCompositionFont(himc, font);
    ImmReleaseContext(m_hWnd, himc);
    return ok;
}

BOOL CImeView::SetCompositionWindow(POINT pt) {
    // The position is set only for input methods that neither work at the caret nor bring a
    // special interface. For the others the call returns FALSE and changes nothing.
    if (m_dwProperty & (IME_PROP_AT_CARET | IME_PROP_SPECIAL_UI)) return FALSE;
    HIMC himc = ImmGetContext(m_hWnd);
    if (!himc) return FALSE;
    COMPOSITIONFORM form{};
    form.dwStyle = CFS_POINT;
    form.ptCurrentPos = pt;
    BOOL ok = ImmSetCompositionWindow(himc, &form);
    ImmReleaseContext(m_hWnd, himc);
    return ok;
}

int CImeView::GetCompCursorPos() {
    HIMC himc = ImmGetContext(m_hWnd);
    if (!himc) return 0;
    LONG pos = ImmGetCompositionString(himc, GCS_CURSORPOS, nullptr, 0);
    ImmReleaseContext(m_hWnd, himc);
    // The cursor position is in the low 16 bits of the result.
    return (int)(pos & 0xFFFF);
}

// Keys are held back while candidates are open, and during a composition whose cursor is not at
// position 0. A composition with its cursor at the start lets them through.
BOOL CImeView::CanProcessKeys() {
    if (m_nState & 2) return FALSE;
    if ((m_nState & 1) && GetCompCursorPos() != 0) return FALSE;
    return TRUE;
}

HWND CImeView::GetCandidateWindow(int index) const {
    return index >= 0 && index < kImeCandidateLists ? m_ahCandWnd[index] : nullptr;
}

// The pointer refers to the slot's own storage and is valid only until that slot is read again or
// destroyed.
const CANDIDATELIST* CImeView::GetCandidateList(int index) const {
    if (index < 0 || index >= kImeCandidateLists || !m_apCandList[index]) return nullptr;
    return reinterpret_cast<const CANDIDATELIST*>(m_apCandList[index]->data());
}

const CANDIDATELIST* CImeView::FindCandidateList(HWND hWnd) const {
    for (int i = 0; i < kImeCandidateLists; ++i) {
        // Unused slots hold a null handle, so without the check on hWnd a null argument would
        // match the first of them.
        if (hWnd && m_ahCandWnd[i] == hWnd) return GetCandidateList(i);
    }
    return nullptr;
}

// Reads list index of the input context into its slot; false when there is none.
bool CImeView::ReadCandidateList(int index) {
    HIMC himc = ImmGetContext(m_hWnd);
    if (!himc) return false;
    DWORD size = ImmGetCandidateList(himc, (DWORD)index, nullptr, 0);
    bool ok = false;
    if (size >= 6 * sizeof(DWORD)) {
        // DWORD-aligned storage: the list is read through its header fields.
        auto list = std::make_unique<std::vector<BYTE>>(size, 0);
        // The second call must return the size announced by the first, and the contents must pass
        // ValidList. On failure the slot keeps what it held, so callers empty it beforehand.
        if (ImmGetCandidateList(himc, (DWORD)index, reinterpret_cast<CANDIDATELIST*>(list->data()), size) == size &&
            ValidList(*list)) {
            m_apCandList[index] = std::move(list);
            ok = true;
        }
    }
    ImmReleaseContext(m_hWnd, himc);
    return ok;
}

// Places the popup below the caret line and shifts it right by one cell for each window already
// open. The three extra cells hold the row prefix "1 :". With cell 6, line height 12, a longest
// string of 4 bytes and 5 rows, the size is (4 + 3) * 6 + 4 = 46 by 5 * 12 + 5 = 65.
RECT CImeView::CandidateRect(int index, int windowsOpen) const {
    const CANDIDATELIST* list = GetCandidateList(index);
    POINT caret{};
    GetCaretPos(&caret);
    RECT view{};
    GetWindowRect(&view);
    int x = view.left + caret.x + windowsOpen * m_nCellWidth;
    int y = view.top + caret.y + m_nLineHeight + 2;
    int width = (LongestOf(list) + 3) * m_nCellWidth + 4;
    int height = PageSizeOf(list) * m_nLineHeight + 5;
    return RECT{x, y, x + width, y + height};
}

// Opens a popup for each list named in the mask, stopping at the first failure. The list has to be
// read before the window is created, because CandidateRect takes the size from it.
void CImeView::OpenCandidates(DWORD mask) {
    int open = 0;
    for (HWND h : m_ahCandWnd) open += h != nullptr;
    int index = 0;
    for (; index < kImeCandidateLists; ++index) {
        if (!(mask & (1u << index))) continue;
        DestroyCandidate(index);
        if (!ReadCandidateList(index)) break;
        auto wnd = std::make_unique<CCandidateWnd>(this);
        RECT rect = CandidateRect(index, open);
        if (!wnd->CreateEx(0, kCandidateClass, "CandWindow", WS_POPUP | WS_DISABLED | WS_BORDER, rect, this, 0)) {
            // Removes the list again, so a slot does not hold a list without a window.
            m_apCandList[index].reset();
            break;
        }
        // Until the handle is stored, OnPaint cannot find the list and draws nothing, which is why
        // the first drawing is done explicitly below.
        m_ahCandWnd[index] = wnd->GetSafeHwnd();
        m_apCandWndObj[index] = std::move(wnd);
        // Shown without activation, so the keyboard focus stays where the text is being typed.
        m_apCandWndObj[index]->ShowWindow(SW_SHOWNOACTIVATE);
        PaintNow(this, m_ahCandWnd[index], GetCandidateList(index));
        ++open;
    }
    // The index reaches the end only when no requested list failed; after an early break the bit
    // is left as it was.
    if (index == kImeCandidateLists) m_nState |= 2;
}

void CImeView::CloseCandidates(DWORD mask) {
    for (int i = 0; i < kImeCandidateLists; ++i) {
        if ((mask & (1u << i)) && m_apCandList[i]) DestroyCandidate(i);
    }
    m_nState &= ~2;
}

// Handles only the lowest list in the mask: for 0b0110 that is list 1. A list without a window is
// ignored.
void CImeView::ChangeCandidates(DWORD mask) {
    int index = 0;
    while (index < kImeCandidateLists && !(mask & (1u << index))) ++index;
    if (index == kImeCandidateLists || !m_ahCandWnd[index]) return;
    // Emptied first, so a failed read cannot leave the outdated list on show; the popup is then
    // destroyed as well.
    m_apCandList[index].reset();
    if (!ReadCandidateList(index)) {
        DestroyCandidate(index);
        return;
    }
    RECT now{};
    m_apCandWndObj[index]->GetWindowRect(&now);
    // Only the size of this rectangle is used. The popup keeps its top left corner, so the count
    // of open windows does not matter here, and the move skips repainting because PaintNow
    // follows.
    RECT size = CandidateRect(index, 0);
    m_apCandWndObj[index]->MoveWindow(now.left, now.top, size.right - size.left, size.bottom - size.top, FALSE);
    PaintNow(this, m_ahCandWnd[index], GetCandidateList(index));
}

// The window goes before its list, since painting reads the list through the window handle.
// Calling it on an empty slot is harmless.
void CImeView::DestroyCandidate(int index) {
    if (m_apCandWndObj[index]) {
        m_apCandWndObj[index]->DestroyWindow();
        m_apCandWndObj[index].reset();
    }
    m_ahCandWnd[index] = nullptr;
    m_apCandList[index].reset();
}

void CImeView::DestroyAllCandidates() {
    for (int i = 0; i < kImeCandidateLists; ++i) DestroyCandidate(i);
    m_nState &= ~2;
}
