// IMM32 as the client's IME view uses it. Two sources feed one input context:
// the desktop's input method (SDL text editing and text input) and a built-in
// Korean composer with Hanja candidates, switched by the Hangul key, Right Alt
// or Shift+Space. Strings are CP949 bytes. The messages (WM_IME_*) go to the
// window that has the focus.
#pragma once

#include "platform/Windows.h"

#include <string>

struct HIMC__;
typedef HIMC__* HIMC;
struct HKL__;
typedef HKL__* HKL;
struct LOGFONT;

#ifndef WM_GETFONT
#define WM_GETFONT 0x0031
#endif
// What the candidate windows need of window styles and classes.
#ifndef WS_DISABLED
#define WS_DISABLED 0x08000000L
#endif
#ifndef SW_SHOWNOACTIVATE
#define SW_SHOWNOACTIVATE 4
#endif
#ifndef CS_VREDRAW
#define CS_VREDRAW 0x0001
#endif
#ifndef CS_HREDRAW
#define CS_HREDRAW 0x0002
#endif
#define WM_IME_CONTROL 0x0283
#define WM_IME_COMPOSITIONFULL 0x0284
#define WM_IME_SELECT 0x0285
#define WM_IME_CHAR 0x0286

// WM_IME_COMPOSITION flags (lParam) and ImmGetCompositionString indices.
#define GCS_COMPREADSTR 0x0001
#define GCS_COMPREADATTR 0x0002
#define GCS_COMPREADCLAUSE 0x0004
#define GCS_COMPSTR 0x0008
#define GCS_COMPATTR 0x0010
#define GCS_COMPCLAUSE 0x0020
#define GCS_CURSORPOS 0x0080
#define GCS_DELTASTART 0x0100
#define GCS_RESULTREADSTR 0x0200
#define GCS_RESULTREADCLAUSE 0x0400
#define GCS_RESULTSTR 0x0800
#define GCS_RESULTCLAUSE 0x1000
#define CS_INSERTCHAR 0x2000
#define CS_NOMOVECARET 0x4000

// Composition attributes.
#define ATTR_INPUT 0x00
#define ATTR_TARGET_CONVERTED 0x01
#define ATTR_CONVERTED 0x02
#define ATTR_TARGET_NOTCONVERTED 0x03

#define IMM_ERROR_NODATA (-1)
#define IMM_ERROR_GENERAL (-2)

// WM_IME_NOTIFY codes (wParam).
#define IMN_CLOSESTATUSWINDOW 0x0001
#define IMN_OPENSTATUSWINDOW 0x0002
#define IMN_CHANGECANDIDATE 0x0003
#define IMN_CLOSECANDIDATE 0x0004
#define IMN_OPENCANDIDATE 0x0005
#define IMN_SETCONVERSIONMODE 0x0006
#define IMN_SETSENTENCEMODE 0x0007
#define IMN_SETOPENSTATUS 0x0008
#define IMN_SETCANDIDATEPOS 0x0009
#define IMN_SETCOMPOSITIONFONT 0x000A
#define IMN_SETCOMPOSITIONWINDOW 0x000B
#define IMN_SETSTATUSWINDOWPOS 0x000C

// WM_IME_SETCONTEXT show bits (lParam).
#define ISC_SHOWUICANDIDATEWINDOW 0x00000001
#define ISC_SHOWUICOMPOSITIONWINDOW 0x80000000
#define ISC_SHOWUIGUIDELINE 0x40000000
#define ISC_SHOWUIALLCANDIDATEWINDOW 0x0000000F
#define ISC_SHOWUIALL 0xC000000F

// ImmGetProperty.
#define IGP_GETIMEVERSION ((DWORD)-4)
#define IGP_PROPERTY 0x00000004
#define IGP_CONVERSION 0x00000008
#define IGP_SENTENCE 0x0000000C
#define IGP_UI 0x00000010
#define IGP_SETCOMPSTR 0x00000014
#define IGP_SELECT 0x00000018
#define IME_PROP_AT_CARET 0x00010000
#define IME_PROP_SPECIAL_UI 0x00020000
#define IME_PROP_CANDLIST_START_FROM_1 0x00040000
#define IME_PROP_UNICODE 0x00080000

// ImmNotifyIME actions and values.
#define NI_OPENCANDIDATE 0x0010
#define NI_CLOSECANDIDATE 0x0011
#define NI_SELECTCANDIDATESTR 0x0012
#define NI_CHANGECANDIDATELIST 0x0013
#define NI_COMPOSITIONSTR 0x0015
#define NI_SETCANDIDATE_PAGESTART 0x0016
#define NI_SETCANDIDATE_PAGESIZE 0x0017
#define CPS_COMPLETE 0x0001
#define CPS_CONVERT 0x0002
#define CPS_REVERT 0x0003
#define CPS_CANCEL 0x0004

// Composition and candidate window forms.
#define CFS_DEFAULT 0x0000
#define CFS_RECT 0x0001
#define CFS_POINT 0x0002
#define CFS_FORCE_POSITION 0x0020
#define CFS_CANDIDATEPOS 0x0040
#define CFS_EXCLUDE 0x0080

// Conversion modes.
#define IME_CMODE_ALPHANUMERIC 0x0000
#define IME_CMODE_NATIVE 0x0001
#define IME_CMODE_HANGUL IME_CMODE_NATIVE

// Candidate list styles.
#define IME_CAND_UNKNOWN 0x0000
#define IME_CAND_READ 0x0001
#define IME_CAND_CODE 0x0002
#define IME_CAND_MEANING 0x0003

// The candidate list as IMM32 lays it out in the caller's buffer: this header,
// dwCount offsets (from the start of the list) and the NUL-terminated strings.
struct CANDIDATELIST {
    DWORD dwSize;
    DWORD dwStyle;
    DWORD dwCount;
    DWORD dwSelection;
    DWORD dwPageStart;
    DWORD dwPageSize;
    DWORD dwOffset[1];
};

struct COMPOSITIONFORM {
    DWORD dwStyle;
    POINT ptCurrentPos;
    RECT rcArea;
};

struct CANDIDATEFORM {
    DWORD dwIndex;
    DWORD dwStyle;
    POINT ptCurrentPos;
    RECT rcArea;
};

HKL GetKeyboardLayout(DWORD threadId);
BOOL ImmIsIME(HKL hkl);
DWORD ImmGetProperty(HKL hkl, DWORD index);
HIMC ImmGetContext(HWND hWnd);
BOOL ImmReleaseContext(HWND hWnd, HIMC himc);
// Byte length of the string (or attributes); with a buffer, copies at most
// bufferLength bytes. GCS_CURSORPOS returns the cursor position itself.
LONG ImmGetCompositionString(HIMC himc, DWORD index, LPVOID buffer, DWORD bufferLength);
#define ImmGetCompositionStringA ImmGetCompositionString
// Size in bytes of the list when bufferLength is 0; else copies the list (when it fits).
DWORD ImmGetCandidateList(HIMC himc, DWORD index, CANDIDATELIST* list, DWORD bufferLength);
#define ImmGetCandidateListA ImmGetCandidateList
BOOL ImmNotifyIME(HIMC himc, DWORD action, DWORD index, DWORD value);
BOOL ImmGetOpenStatus(HIMC himc);
BOOL ImmSetOpenStatus(HIMC himc, BOOL open);
BOOL ImmGetConversionStatus(HIMC himc, DWORD* conversion, DWORD* sentence);
BOOL ImmSetCompositionFont(HIMC himc, const LOGFONT* font);
#define ImmSetCompositionFontA ImmSetCompositionFont
BOOL ImmSetCompositionWindow(HIMC himc, const COMPOSITIONFORM* form);
BOOL ImmGetCompositionWindow(HIMC himc, COMPOSITIONFORM* form);
BOOL ImmGetCandidateWindow(HIMC himc, DWORD index, CANDIDATEFORM* form);
BOOL ImmSetCandidateWindow(HIMC himc, const CANDIDATEFORM* form);
BOOL ImmSetStatusWindowPos(HIMC himc, const POINT* pt);

// The system caret's position in the focus window's client coordinates (the
// candidate windows open below it).
BOOL GetCaretPos(POINT* pt);
BOOL SetCaretPos(int x, int y);

namespace platform {

// The composer's input for a masked password field: while on, nothing is
// composed or offered as candidates; typed ASCII goes on as WM_CHAR.
void SetImePasswordMode(bool on);
bool ImePasswordMode();
// Switches between the desktop's input method and the built-in composer (the
// default where SDL reports no input method, and always headless).
void UseBuiltInComposer(bool on);
bool UsingBuiltInComposer();
// The state of the one input context (tests).
bool ImeIsComposing();
std::string ImeCompositionText();  // CP949
// Forgets the composition and candidates and closes Hangul mode (between tests).
void ResetImeForTest();

}  // namespace platform
