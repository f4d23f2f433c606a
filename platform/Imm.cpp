/*
 * Plays the part of the Windows input method on top of SDL: key and text events become a
 * composition, a result or a candidate list, and the target window hears of them through WM_IME
 * messages. The pre-edit comes either from the built-in composer, fed with letter keys, or from
 * the desktop's input method through text-editing events. Both routes meet in SetComposition and
 * SendResult, which store the text in one shared context before they send. A window can therefore
 * call the Imm functions inside its message handler and read the matching state. Install has to
 * run before any event arrives here.
 */
#include "platform/Imm.h"

#include "platform/Afx.h"
#include "platform/Backend.h"
#include "platform/HangulInput.h"
#include "platform/Text.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The two handles are only compared and passed out, not dereferenced, so any distinct non-null
// values serve.
HIMC__* const kContext = reinterpret_cast<HIMC__*>(uintptr_t{0x1C});
HKL__* const kKoreanLayout = reinterpret_cast<HKL__*>(uintptr_t{0x04120412});
constexpr WPARAM kHangulCharset = 129;
constexpr DWORD kPageSize = 9;
// The six DWORDs ImmGetCandidateList writes ahead of its offset table: size, style, count,
// selection, page start and page size.
constexpr DWORD kCandidateHeader = 6 * sizeof(DWORD);

// The one input context: what the composition, the result and the candidate list
// hold now. Messages are sent to the focus window as the state changes, so the
// window reads exactly the state each message announces.
struct Context {
    bool installed = false;
    bool open = false;      // Hangul mode
    bool builtIn = true;    // the built-in composer, not the desktop's input method
    bool forced = false;    // the built-in composer was chosen explicitly
    bool password = false;
    bool composing = false;
    std::string comp;       // CP949
    std::vector<BYTE> compAttr;
    int cursor = 0;
    // Survives EndComposition, so it stays readable until the next result replaces it.
    std::string result;     // CP949
    bool candOpen = false;
    std::vector<std::string> cands;  // CP949
    // An index into the whole list, not into the page shown.
    DWORD selection = 0;
    DWORD pageStart = 0;
    DWORD pageSize = kPageSize;
    COMPOSITIONFORM compForm{};
    CANDIDATEFORM candForms[4]{};
    POINT statusPos{};
    POINT caret{};
    bool ralt = false;         // a Right Alt press was taken as the mode switch
    // The window last told that the context is active; Send compares the target with it.
    HWND contextWnd = nullptr;
    std::unique_ptr<platform::HangulComposer> composer;
};

// Leaked on purpose: windows may still ask for the context while statics go away.
Context& g = *new Context;

// Made on first use. Code that only wants to reset a composer tests g.composer instead, so as not
// to create one for nothing.
platform::HangulComposer& Composer() {
    if (!g.composer) g.composer = std::make_unique<platform::HangulComposer>();
    return *g.composer;
}

// The focus window; a frame passes the input on to its active view.
HWND Target() {
    CWnd* wnd = CWnd::FromHandle(GetFocus());
    if (!wnd) wnd = AfxGetMainWnd();
    if (!wnd) return GetFocus();
    if (auto* frame = dynamic_cast<CFrameWnd*>(wnd)) {
        if (CView* view = frame->GetActiveView()) return view->GetSafeHwnd();
    }
    return wnd->GetSafeHwnd();
}

// Announces a change of target before the message itself: when focus moves from A to B, A gets
// WM_IME_SETCONTEXT with FALSE, B gets it with TRUE, and then B gets msg. With no target the
// message is dropped, but the caller's change of state stands.
LRESULT Send(UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND target = Target();
    if (!target) return 0;
    if (target != g.contextWnd) {
        // The old window may have been destroyed since the last message.
        if (g.contextWnd && IsWindow(g.contextWnd)) SendMessage(g.contextWnd, WM_IME_SETCONTEXT, FALSE, ISC_SHOWUIALL);
        // Set before B is told, so that a Send made from inside its handler does not announce the
        // change again.
        g.contextWnd = target;
        SendMessage(target, WM_IME_SETCONTEXT, TRUE, (LPARAM)ISC_SHOWUIALL);
    }
    return SendMessage(target, msg, wParam, lParam);
}

// The wParam of WM_IME_COMPOSITION: for a text ending in 한, bytes C7 D1, it is 0xC7D1. Empty text
// gives 0.
WPARAM LastChar(const std::string& cp949) {
    if (cp949.size() >= 2 && ((BYTE)cp949[cp949.size() - 2] & 0x80))
        return (WPARAM)(((BYTE)cp949[cp949.size() - 2] << 8) | (BYTE)cp949.back());
    return cp949.empty() ? 0 : (WPARAM)(BYTE)cp949.back();
}

void StartComposition() {
    if (g.composing) return;
    // Set before sending, so a nested call from the window's handler returns at once instead of
    // starting twice.
    g.composing = true;
    Send(WM_IME_STARTCOMPOSITION, 0, 0);
}

// Clears the state before the message goes out, so the window finds no pre-edit left when it
// handles the end.
void EndComposition() {
    if (!g.composing) return;
    g.composing = false;
    g.comp.clear();
    g.compAttr.clear();
    g.cursor = 0;
    Send(WM_IME_ENDCOMPOSITION, 0, 0);
}

// Shows a pre-edit (CP949); an empty one ends the composition.
void SetComposition(const std::string& cp949, int cursor) {
    if (cp949.empty()) {
        // An empty pre-edit with nothing composing sends no messages at all.
        if (!g.composing) return;
        g.comp.clear();
        g.compAttr.clear();
        g.cursor = 0;
        // The window first sees the text become empty, and only then the end of the composition.
        Send(WM_IME_COMPOSITION, 0, GCS_COMPSTR | GCS_COMPATTR | GCS_CURSORPOS);
        EndComposition();
        return;
    }
    StartComposition();
    g.comp = cp949;
    // One attribute for each byte, not for each character, so a two-byte syllable has two.
    g.compAttr.assign(cp949.size(), ATTR_INPUT);
    // The cursor counts CP949 bytes: for three syllables it may run from 0 to 6.
    g.cursor = std::clamp(cursor, 0, (int)cp949.size());
    Send(WM_IME_COMPOSITION, LastChar(cp949), GCS_COMPSTR | GCS_COMPATTR | GCS_CURSORPOS | CS_INSERTCHAR | CS_NOMOVECARET);
}

// Hands over finished text (CP949) and ends the composition.
void SendResult(const std::string& cp949) {
    if (cp949.empty()) return;
    // A result that arrives with no composition running still gets the full sequence of start,
    // result and end. If one is running, this does nothing.
    StartComposition();
    // The pre-edit is emptied before the result is announced, so the window does not find the same
    // text in both.
    g.comp.clear();
    g.compAttr.clear();
    g.cursor = 0;
    g.result = cp949;
    Send(WM_IME_COMPOSITION, LastChar(cp949), GCS_RESULTSTR);
    EndComposition();
}

// Does nothing when no list is open, so callers need not check. The 1 in the message is a bit mask
// naming list 0, the one list kept here.
void CloseCandidates() {
    if (!g.candOpen) return;
    g.candOpen = false;
    g.cands.clear();
    g.selection = g.pageStart = 0;
    Send(WM_IME_NOTIFY, IMN_CLOSECANDIDATE, 1);
}

void CancelComposition() {
    CloseCandidates();
    // Without this the composer would carry the dropped syllable on into the next key.
    if (g.composer) g.composer->Reset();
    SetComposition("", 0);
}

// Ends a pending built-in composition by handing its pre-edit over as text.
void CommitPending() {
    CloseCandidates();
    if (!g.composing) return;
    if (g.builtIn) {
        // Taken from the composer rather than from g.comp, because flushing also empties it. For
        // the desktop's input method g.comp is the source.
        std::string pending = Composer().Flush();
        if (!pending.empty()) {
            SendResult(Utf8ToCp949(pending));
            return;
        }
    }
    SendResult(g.comp);
}

// Applies what the composer did with the last key.
void ApplyComposer() {
    // The commit goes out before the new pre-edit, keeping the text in typing order. Keys g, k, s
    // build 한; a further k moves the last consonant over, so 하 is committed and 나 becomes the
    // pre-edit. SendResult ends the first composition and SetComposition starts the next.
    auto& c = Composer();
    if (!c.Commit().empty()) SendResult(Utf8ToCp949(c.Commit()));
    SetComposition(Utf8ToCp949(c.Preedit()), 0);
}

void SetOpen(bool open) {
    if (g.open == open) return;
    // Done while the old mode still holds, so the window gets the pending syllable before it hears
    // of the switch.
    CommitPending();
    g.open = open;
    Send(WM_IME_NOTIFY, IMN_SETOPENSTATUS, 0);
}

void SelectCandidate(DWORD index) {
    if (!g.candOpen || g.cands.empty()) return;
    // The check for an empty list above keeps size - 1 from wrapping round. An index past the end
    // selects the last candidate.
    g.selection = std::min<DWORD>(index, (DWORD)g.cands.size() - 1);
    // Rounds down to the start of the page: with nine to a page, index 20 gives 20 - 2 = 18. The
    // page size is never zero, as ImmNotifyIME refuses that.
    g.pageStart = g.selection - g.selection % g.pageSize;
    Send(WM_IME_NOTIFY, IMN_CHANGECANDIDATE, 1);
}

void ChooseCandidate(DWORD index) {
    // A number key beyond the last candidate ends here and leaves the list open.
    if (!g.candOpen || index >= g.cands.size()) return;
    // Copied first, because CloseCandidates clears the list.
    std::string chosen = g.cands[index];
    CloseCandidates();
    // The Hanja replaces the syllable, so the composer must forget it or it would be entered as
    // well.
    if (g.composer) g.composer->Reset();
    SendResult(chosen);
}

// Hanja that CP949 can hold, for the syllable being composed.
void OpenHanja() {
    if (!g.composing || g.candOpen || g.password) return;
    // The lookup wants UTF-8. The composer holds its pre-edit that way already, while g.comp has
    // to be converted.
    std::string key = g.builtIn && g.composer ? g.composer->Preedit() : Cp949ToUtf8(g.comp);
    std::vector<std::string> cands;
    for (const std::string& hanja : platform::HanjaCandidates(key)) {
        std::string cp = Utf8ToCp949(hanja);
        // The round trip drops Hanja that would come back from CP949 changed.
        if (!cp.empty() && Cp949ToUtf8(cp) == hanja) cands.push_back(cp);
    }
    if (cands.empty()) return;
    g.cands = std::move(cands);
    g.candOpen = true;
    g.selection = g.pageStart = 0;
    g.pageSize = kPageSize;
    Send(WM_IME_NOTIFY, IMN_OPENCANDIDATE, 1);
}

// Returns true for every key, known or not, so nothing reaches the window as typing while the list
// is open.
bool CandidateKey(const SDL_Keysym& key) {
    SDL_Keycode sym = key.sym;
    DWORD count = (DWORD)g.cands.size();
    if (sym >= SDLK_1 && sym <= SDLK_9) {
        // Digits count within the page: 3 on a page that starts at 9 chooses candidate 9 + 2 = 11.
        ChooseCandidate(g.pageStart + (DWORD)(sym - SDLK_1));
    } else if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) {
        ChooseCandidate(g.pageStart + (DWORD)(sym - SDLK_KP_1));
    } else if (sym == SDLK_DOWN || sym == SDLK_RIGHT) {
        // The arrows stop at either end of the list; they do not wrap.
        if (g.selection + 1 < count) SelectCandidate(g.selection + 1);
    } else if (sym == SDLK_UP || sym == SDLK_LEFT) {
        if (g.selection > 0) SelectCandidate(g.selection - 1);
    } else if (sym == SDLK_PAGEDOWN) {
        // With 20 candidates, Page Down goes from page start 9 to 18, and from 18 to the last one,
        // 19.
        SelectCandidate(std::min(count - 1, g.pageStart + g.pageSize));
    } else if (sym == SDLK_PAGEUP) {
        // The comparison comes before the subtraction because the values are unsigned: 0 - 9 would
        // become a huge index.
        SelectCandidate(g.pageStart >= g.pageSize ? g.pageStart - g.pageSize : 0);
    } else if (sym == SDLK_RETURN || sym == SDLK_KP_ENTER || sym == SDLK_SPACE) {
        ChooseCandidate(g.selection);
    } else if (sym == SDLK_ESCAPE || sym == SDLK_BACKSPACE) {
        CloseCandidates();
    }
    return true;
}

// True means the key was taken as input method work. The order of the tests matters: the mode
// switch works even with a list open or in a password, an open list comes before composing, and
// shortcuts are sorted out before letters.
bool OnKeyDown(const SDL_KeyboardEvent& e) {
    if (!g.builtIn) return false;
    const SDL_Keysym& key = e.keysym;
    Uint16 mod = key.mod;
    bool shift = (mod & KMOD_SHIFT) != 0;
    bool other = (mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0;
    bool toggle = key.scancode == SDL_SCANCODE_LANG1 || key.sym == SDLK_RALT ||
                  (key.sym == SDLK_SPACE && shift && !other);
    if (toggle) {
        if (key.sym == SDLK_RALT) g.ralt = true;
        // A held key repeats; the repeats are swallowed without flipping the mode back and forth.
        if (!e.repeat) SetOpen(!g.open);
        return true;
    }
    if (g.candOpen) return CandidateKey(key);
    if (g.password || !g.open) return false;
    if ((key.scancode == SDL_SCANCODE_LANG2 || key.sym == SDLK_RCTRL) && g.composing) {
        OpenHanja();
        return true;
    }
    if (other) {
        // A shortcut such as Ctrl with a letter acts on the text, so the pending syllable is
        // handed over before the key goes on.
        CommitPending();
        return false;
    }
    if (key.sym >= SDLK_a && key.sym <= SDLK_z) {
        // Shift and Caps Lock cancel each other out. Case matters to the two-set layout: q is ㅂ
        // and Q is ㅃ.
        bool upper = shift != ((mod & KMOD_CAPS) != 0);
        char ascii = (char)(upper ? std::toupper((int)key.sym) : key.sym);
        if (Composer().Process(ascii)) {
            ApplyComposer();
            return true;
        }
        return false;
    }
    if (key.sym == SDLK_BACKSPACE && g.composing) {
        // Takes back one jamo, not the whole syllable. When none is left the pre-edit is empty and
        // ApplyComposer ends the composition.
        Composer().Backspace();
        ApplyComposer();
        return true;
    }
    // Modifier keys alone leave the composition alone; every other key ends it.
    switch (key.sym) {
    case SDLK_LSHIFT: case SDLK_RSHIFT: case SDLK_CAPSLOCK: case SDLK_LCTRL: case SDLK_LALT:
        return false;
    default:
        // The syllable is handed over before the key itself, so Enter or an arrow acts on finished
        // text.
        CommitPending();
        return false;
    }
}

void OnTextEditing(const char* utf8, int start) {
    if (g.builtIn) {
        // An explicit choice of the built-in composer holds, and an empty event is no sign of a
        // desktop input method.
        if (g.forced || !utf8 || !utf8[0]) return;
        // The desktop has an input method: it composes from now on.
        CommitPending();
        g.builtIn = false;
        // Sent after the switch, so the window already finds the new state when it hears of the
        // language change.
        Send(WM_INPUTLANGCHANGE, kHangulCharset, (LPARAM)kKoreanLayout);
    }
    if (g.password) return;
    std::string text = utf8 ? utf8 : "";
    size_t at = 0;
    // Turns start, counted in characters, into a UTF-8 offset by stepping over continuation bytes.
    // For 한글 with start 1 the offset is 3; the CP949 text up to there is 2 bytes long, so the
    // cursor is 2.
    for (int chars = 0; at < text.size() && chars < start; ++chars) {
        ++at;
        while (at < text.size() && ((BYTE)text[at] & 0xC0) == 0x80) ++at;
    }
    SetComposition(Utf8ToCp949(text), (int)Utf8ToCp949(text.substr(0, at)).size());
}

// Text with Korean in it, typed or finished by an input method (ASCII typed on
// the keyboard arrives as WM_CHAR from its keys instead).
void OnTextInput(const char* utf8) {
    if (!utf8 || !utf8[0]) return;
    // A password takes no Korean and sees no composition.
    if (g.password) return;
    // The finished text stands for the whole pre-edit, so it goes out alone; committing the
    // pre-edit as well would enter it twice.
    if (!g.builtIn && g.composing) {
        SendResult(Utf8ToCp949(utf8));
        return;
    }
    // Otherwise a syllable still pending was typed earlier and has to go out first.
    CommitPending();
    SendResult(Utf8ToCp949(utf8));
}

bool OnSdlEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_KEYDOWN:
        return OnKeyDown(e.key);
    case SDL_KEYUP:
        // Swallows the release only if its press was swallowed, so the window does not see half of
        // a key stroke.
        if (e.key.keysym.sym == SDLK_RALT && g.ralt) {
            g.ralt = false;
            return true;
        }
        return false;
    case SDL_TEXTEDITING:
        OnTextEditing(e.edit.text, e.edit.start);
        return true;
    default:
        return false;
    }
}

int g_hookId = 0;

// Called from several entry points; only the first call has an effect until ResetImeForTest clears
// the flag.
void Install() {
    if (g.installed) return;
    g.installed = true;
    const char* choice = std::getenv("BRAMWOLD_IME");
    if (choice && std::strcmp(choice, "builtin") == 0) g.forced = true;
    // On a second installation the old hook goes first, or each key could be handled twice.
    if (g_hookId) platform::RemoveSdlEventHook(g_hookId);
    g_hookId = platform::AddSdlEventHook(OnSdlEvent);
    platform::SetTextInputHandler(OnTextInput);
}

bool Valid(HIMC himc) { return himc == kContext; }

// Follows the Windows convention: with no buffer or no length it returns the bytes needed,
// otherwise it copies what fits and returns that count. A text of 4 bytes into a buffer of 3
// returns 3. No NUL is added, so the caller has to go by the count.
LONG CopyOut(const void* data, size_t size, LPVOID buffer, DWORD length) {
    if (!buffer || length == 0) return (LONG)size;
    size_t n = std::min<size_t>(size, length);
    if (n) std::memcpy(buffer, data, n);
    return (LONG)n;
}

}  // namespace

HKL GetKeyboardLayout(DWORD) {
    Install();
    return kKoreanLayout;
}

BOOL ImmIsIME(HKL hkl) { return hkl == kKoreanLayout; }

DWORD ImmGetProperty(HKL hkl, DWORD index) {
    if (hkl != kKoreanLayout) return 0;
    switch (index) {
    case IGP_PROPERTY: return IME_PROP_AT_CARET;
    case IGP_CONVERSION: return IME_CMODE_HANGUL;
    case IGP_SETCOMPSTR: return 0;
    case IGP_SELECT: return 0;
    case IGP_UI: return 0;
    default: return 0;
    }
}

// Every window shares the one context; the handle only has to be non-null. Releasing it frees
// nothing.
HIMC ImmGetContext(HWND hWnd) {
    Install();
    return hWnd ? kContext : nullptr;
}

BOOL ImmReleaseContext(HWND, HIMC himc) { return Valid(himc); }

LONG ImmGetCompositionString(HIMC himc, DWORD index, LPVOID buffer, DWORD bufferLength) {
    if (!Valid(himc)) return IMM_ERROR_GENERAL;
    switch (index) {
    case GCS_COMPSTR: return CopyOut(g.comp.data(), g.comp.size(), buffer, bufferLength);
    case GCS_COMPATTR: return CopyOut(g.compAttr.data(), g.compAttr.size(), buffer, bufferLength);
    case GCS_RESULTSTR: return CopyOut(g.result.data(), g.result.size(), buffer, bufferLength);
    // The position is the return value itself; the buffer is not touched.
    case GCS_CURSORPOS: return g.cursor;
    case GCS_DELTASTART: return 0;
    default: return 0;
    }
}

// Returns the size needed when asked without a buffer. Two candidates of 2 bytes take 24 for the
// header, 8 for the offsets and 3 each with the NUL, 38 in all, with the strings at offsets 32 and
// 35.
DWORD ImmGetCandidateList(HIMC himc, DWORD index, CANDIDATELIST* list, DWORD bufferLength) {
    if (!Valid(himc) || index != 0 || !g.candOpen) return 0;
    DWORD count = (DWORD)g.cands.size();
    DWORD size = kCandidateHeader + count * (DWORD)sizeof(DWORD);
    for (const std::string& c : g.cands) size += (DWORD)c.size() + 1;
    if (!list || bufferLength == 0) return size;
    // A buffer that is too small gets nothing, not a part of the list.
    if (bufferLength < size) return 0;
    // Laid out byte by byte: the caller's buffer is raw memory of the size asked.
    BYTE* out = reinterpret_cast<BYTE*>(list);
    auto put = [out](DWORD at, DWORD v) { std::memcpy(out + at, &v, sizeof v); };
    put(0, size);
    put(4, IME_CAND_READ);
    put(8, count);
    put(12, g.selection);
    put(16, g.pageStart);
    put(20, g.pageSize);
    DWORD at = kCandidateHeader + count * (DWORD)sizeof(DWORD);
    for (DWORD i = 0; i < count; ++i) {
        // Offsets count from the start of the structure, not from the end of the table.
        put(kCandidateHeader + i * 4, at);
        std::memcpy(out + at, g.cands[i].c_str(), g.cands[i].size() + 1);
        at += (DWORD)g.cands[i].size() + 1;
    }
    return size;
}

BOOL ImmNotifyIME(HIMC himc, DWORD action, DWORD index, DWORD value) {
    if (!Valid(himc)) return FALSE;
    switch (action) {
    case NI_OPENCANDIDATE:
        OpenHanja();
        // Also TRUE if a list was open before the call, as OpenHanja then leaves it alone.
        return g.candOpen;
    case NI_CLOSECANDIDATE:
        CloseCandidates();
        return TRUE;
    case NI_SELECTCANDIDATESTR:
        if (!g.candOpen || index != 0 || value >= g.cands.size()) return FALSE;
        SelectCandidate(value);
        return TRUE;
    case NI_SETCANDIDATE_PAGESTART:
        if (!g.candOpen || index != 0 || value >= g.cands.size()) return FALSE;
        // Taken as given, without rounding to a page boundary, and the selection stays put. The
        // next SelectCandidate works out the page anew.
        g.pageStart = value;
        Send(WM_IME_NOTIFY, IMN_CHANGECANDIDATE, 1);
        return TRUE;
    case NI_SETCANDIDATE_PAGESIZE:
        // Zero is refused because SelectCandidate takes a remainder by the page size.
        if (!g.candOpen || index != 0 || value == 0) return FALSE;
        g.pageSize = value;
        Send(WM_IME_NOTIFY, IMN_CHANGECANDIDATE, 1);
        return TRUE;
    case NI_COMPOSITIONSTR:
        if (index == CPS_COMPLETE) {
            // With a list open, completing means taking the highlighted Hanja; otherwise the
            // pre-edit is handed over as it stands.
            if (g.candOpen) ChooseCandidate(g.selection);
            else CommitPending();
            return TRUE;
        }
        if (index == CPS_CANCEL) {
            CancelComposition();
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

BOOL ImmGetOpenStatus(HIMC himc) { return Valid(himc) && g.open; }

BOOL ImmSetOpenStatus(HIMC himc, BOOL open) {
    if (!Valid(himc)) return FALSE;
    SetOpen(open != FALSE);
    return TRUE;
}

BOOL ImmGetConversionStatus(HIMC himc, DWORD* conversion, DWORD* sentence) {
    if (!Valid(himc)) return FALSE;
    if (conversion) *conversion = g.open ? IME_CMODE_HANGUL : IME_CMODE_ALPHANUMERIC;
    if (sentence) *sentence = 0;
    return TRUE;
}

// The pre-edit is drawn by the game in its own font: the font is only accepted.
BOOL ImmSetCompositionFont(HIMC himc, const LOGFONT* font) { return Valid(himc) && font; }

// The position is only stored for ImmGetCompositionWindow to give back; nothing is sent or drawn.
BOOL ImmSetCompositionWindow(HIMC himc, const COMPOSITIONFORM* form) {
    if (!Valid(himc) || !form) return FALSE;
    g.compForm = *form;
    return TRUE;
}

BOOL ImmGetCompositionWindow(HIMC himc, COMPOSITIONFORM* form) {
    if (!Valid(himc) || !form) return FALSE;
    *form = g.compForm;
    return TRUE;
}

BOOL ImmGetCandidateWindow(HIMC himc, DWORD index, CANDIDATEFORM* form) {
    if (!Valid(himc) || !form || index >= 4) return FALSE;
    *form = g.candForms[index];
    // A slot that was not set yet holds zeros, so the index is filled in here: asking for slot 2
    // returns 2.
    form->dwIndex = index;
    return TRUE;
}

BOOL ImmSetCandidateWindow(HIMC himc, const CANDIDATEFORM* form) {
    if (!Valid(himc) || !form || form->dwIndex >= 4) return FALSE;
    g.candForms[form->dwIndex] = *form;
    return TRUE;
}

BOOL ImmSetStatusWindowPos(HIMC himc, const POINT* pt) {
    if (!Valid(himc) || !pt) return FALSE;
    g.statusPos = *pt;
    return TRUE;
}

// Gives back what SetCaretPos last stored, or 0, 0 before that.
BOOL GetCaretPos(POINT* pt) {
    if (!pt) return FALSE;
    *pt = g.caret;
    return TRUE;
}

BOOL SetCaretPos(int x, int y) {
    g.caret = POINT{x, y};
    return TRUE;
}

namespace platform {

void SetImePasswordMode(bool on) {
    Install();
    // Setting the same mode again leaves a running composition alone.
    if (on == g.password) return;
    // A composition begun elsewhere must not reach the password.
    if (on) CancelComposition();
    g.password = on;
}

bool ImePasswordMode() { return g.password; }

void UseBuiltInComposer(bool on) {
    Install();
    // Must come before the assignment, since CommitPending picks the source of the text by
    // g.builtIn.
    if (g.builtIn != on) CommitPending();
    g.builtIn = on;
    // Passing false also lifts the explicit choice, so a later text-editing event may switch to
    // the desktop's input method.
    g.forced = on;
}

bool UsingBuiltInComposer() { return g.builtIn; }
bool ImeIsComposing() { return g.composing; }
std::string ImeCompositionText() { return g.comp; }

// Clears the fields directly instead of through CloseCandidates and EndComposition, so no window
// gets a message. The explicit composer choice, the stored window positions and the caret are
// kept.
void ResetImeForTest() {
    if (g.composer) g.composer->Reset();
    g.open = false;
    g.builtIn = true;
    g.password = false;
    g.composing = false;
    g.comp.clear();
    g.compAttr.clear();
    g.cursor = 0;
    g.result.clear();
    g.candOpen = false;
    g.cands.clear();
    g.selection = g.pageStart = 0;
    g.pageSize = kPageSize;
    g.ralt = false;
    g.contextWnd = nullptr;
    // The platform's test reset drops every hook: put ours back.
    g.installed = false;
    Install();
}

}  // namespace platform
