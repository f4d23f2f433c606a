/*
 * Builds the windows of the account screens with their buttons and fields, and draws what each one
 * shows over its frame. BuildAccountWindows creates them in a fixed order and hands each to the
 * root container; from then on Draw loads a sprite when it is first needed, runs the edit window's
 * draw and calls DrawContents for the window's own text, selection and preview. Input travels the
 * other way: buttons and fields only carry command ids, and nothing here acts on them. What is
 * drawn is read afresh in each frame from the account record, the selected slot and the owner's
 * values behind AccountWindowSource, so these must outlive the windows.
 */
#include "client/ui/AccountWindows.h"

#include "client/gfx/GameScreen.h"
#include "client/gfx/SlrSprite.h"
#include "client/ingame/InputFocus.h"
#include "client/net/NetDispatch.h"
#include "client/text/TextLayer.h"
#include "client/ui/LoginLayer.h"

#include <cstdio>
#include <cstring>

int g_nLoginProgress = 0;

// CWndContainer draws its children in the order they were added, so a later id paints over an
// earlier one. The error message comes last and therefore covers the others.
const int kAccountWindowOrder[10] = {kWndSignUp,  kWndTitle,   kWndCharSelect, kWndPasswordChange, kWndProgress,
                                     kWndLogin,   kWndNewChar, kWndCharReset,  kWndCharCut,        kWndErrorMessage};

namespace {
// Small windows open here and wait off the left edge; full-screen ones drop below the screen.
constexpr int kSmallX = 270, kSmallY = 93;
constexpr int kSmallClosedX = -400;
constexpr int kPasswordClosedX = -600;
constexpr int kFullClosedY = 698;
// Where the previews stand.
constexpr int kPreviewX = 495, kPreviewY = 100;
constexpr int kSignUpPreviewX = 62, kSignUpPreviewY = 107;

// The slots of the account record: class codes, names and levels.
constexpr int kRecordClassCodes = 293;
// The three arrays lie back to back for three slots: two-byte class codes from 293 end at 299,
// twelve-byte names end at 335, and the two-byte levels start there. A change to the slot count or
// the name size moves everything after it.
constexpr int kRecordNames = 299;
constexpr int kRecordLevels = 335;
constexpr int kNameSize = 12;

// Joins two bytes, low byte first, into a signed value: 0x2C then 0x01 gives 300. Reading by bytes
// matters because the offsets are odd, so a direct 16-bit read would be misaligned. The offset is
// not checked; the caller keeps both bytes inside the record.
int16_t RecordInt16(int offset)
{
    return static_cast<int16_t>(g_abyAccountRecord[offset] | (g_abyAccountRecord[offset + 1] << 8));
}

void SetWhite()
{
    if (g_pTextLayer)
        g_pTextLayer->SetColor(255, 255, 255);
}

// Compares the pointer as well as the id, since a field elsewhere may carry the same id as one of
// this window's children.
bool IsFocusedChild(CWndBase* window)
{
    CWndBase* focus = g_InputFocus.GetFocus();
    return focus && window && window->FindChild(focus->GetId()) == focus;
}
}  // namespace

// ---- The account window ----

CAccountWnd::CAccountWnd(int id, const char* spriteFile, int openX, int openY, int closedX, int closedY)
    : CEditWnd(id, spriteFile, openX, openY, closedX, closedY, 0)
{
    m_nLimit = 0;
}

void CAccountWnd::Draw(const CDrawTarget* target)
{
    // Without its sprite the window still moves, so its fields and buttons work.
    const bool shown = m_nState != kWndClosed;
    // A load that fails is tried again on the next draw. Update runs here only while there are
    // still no frames, so that the window keeps its motion.
    if (shown && !HasFrames()) {
        if (m_pszSpriteFile)
            LoadSprite();
        if (!HasFrames())
            Update();
    }
    // The shown flag was taken before Update and the base draw, so if either one changes the
    // state, this frame still follows the old one.
    CEditWnd::Draw(target);
    if (shown)
        DrawContents(target);
}

// The window becomes both parent and owner of the button. The returned pointer is only borrowed
// and is valid no longer than the window itself.
CImgButton* CAccountWnd::AddButton(int id, const char* spriteFile, int offsetX, int offsetY, int command,
                                   int dblClkCommand)
{
    return Add(std::make_unique<CImgButton>(id, spriteFile, this, offsetX, offsetY, command, dblClkCommand,
                                            CImgButton::kRepeatDelay));
}

// The limit is one more than the bytes that can be typed, so 11 accepts 10. The window's open
// position is passed along with the offsets, so the window must be constructed with its final open
// position before fields are added.
CEditBox* CAccountWnd::AddTextField(int id, int offsetX, int offsetY, int width, int height, int limit, int command)
{
    return Add(std::make_unique<CTextBox>(id, this, offsetX, offsetY, 0, 0, width, height, limit, m_nOpenX, m_nOpenY,
                                          command));
}

CEditBox* CAccountWnd::AddPasswordField(int id, int offsetX, int offsetY, int width, int height, int limit,
                                        int command)
{
    return Add(std::make_unique<CPasswordBox>(id, this, offsetX, offsetY, 0, 0, width, height, limit, m_nOpenX,
                                              m_nOpenY, command));
}

// ---- Previews ----

bool CPreviewClock::Advance(DWORD now)
{
    // The difference of two stamps, so a wrap of the millisecond clock is harmless.
    if (static_cast<DWORD>(now - m_dwLastStep) <= kPreviewStepMs)
        return false;
    // The stamp is set to now and not moved on by 150, so lost time is not caught up: after a
    // pause of 1000 ms the preview moves one frame, not six.
    m_dwLastStep = now;
    // Frame 23 steps to 24, which becomes 0 and reports the wrap. A step needs at least 151 ms, so
    // a full turn takes at least 3624 ms.
    if (++m_nFrame >= kPreviewFrames) {
        m_nFrame = 0;
        return true;
    }
    return false;
}

// The range check guards the array index, because class codes also come straight from the account
// record; callers pass -1 for no class. A null target falls back to the frame target. The frame
// number is passed on unchecked.
void DrawAccountPreview(const AccountWindowSource& source, int classCode, int frame, int x, int y,
                        const CDrawTarget* target)
{
    if (!source.previews || classCode < 0 || classCode >= kPreviewCount)
        return;
    source.previews[classCode].DrawFrameBlend(frame, x, y, target ? target : g_pFrameTarget, 0, 0, 0);
}

// ---- New character ----

CNewCharWnd::CNewCharWnd(const AccountWindowSource& source)
    : CAccountWnd(kWndNewChar, "data\\newcharwin.slr", 0, 0, 0, kFullClosedY), m_Source(source)
{
    // The buttons that show a choice are kept in members so that DrawContents can mark them. The
    // OK and cancel buttons need no pointer, as nothing changes their look from here.
    m_pEsper = AddButton(0, "data\\charesperbtn.slr", 302, 231, 219);
    m_pWoman = AddButton(kWomanButtonId, "data\\charwomanbtn.slr", 335, 304, 222);
    m_pWarrior = AddButton(0, "data\\charwarriorbtn.slr", 232, 231, 218);
    m_pPriest = AddButton(0, "data\\charmagicbtn.slr", 373, 231, 220);
    m_pMan = AddButton(0, "data\\charmanbtn.slr", 262, 304, 221);
    m_pHair = AddButton(0, "data\\charhairbtn.slr", 302, 372, 223);
    AddButton(0, "data\\loginokbtn.slr", 28, 518, 224);
    AddButton(0, "data\\logincancelbtn.slr", 130, 518, 225);
    // 10 typed bytes, as the name check allows.
    AddTextField(kFieldCharName, 258, 186, 161, 24, 11, 224);
}

void CNewCharWnd::DrawContents(const CDrawTarget* target)
{
    // A button being pressed is left alone. Disabling it would make its OnLButtonUp return early,
    // so the command would never be posted; setting it to normal would wipe the pressed picture.
    auto show = [](CImgButton* button, bool selected) {
        if (button && !button->IsPressed())
            button->SetButtonState(selected ? kButtonDisabled : kButtonNormal);
    };
    // Two neighbouring class codes share one button: code 3 marks the esper button and leaves the
    // other two normal. A code outside 0-5 marks none of them.
    if (m_Source.classCode) {
        const int code = *m_Source.classCode;
        show(m_pWarrior, code == 0 || code == 1);
        show(m_pEsper, code == 2 || code == 3);
        show(m_pPriest, code == 4 || code == 5);
    }
    if (m_Source.male) {
        show(m_pMan, *m_Source.male != 0);
        show(m_pWoman, *m_Source.male == 0);
    }
    // The hair choice is not offered.
    if (m_pHair)
        m_pHair->SetButtonState(kButtonDisabled);
    // The preview is drawn before the clock moves, so a step made now shows in the next draw.
    DrawAccountPreview(m_Source, m_Source.classCode ? *m_Source.classCode : -1, m_Clock.GetFrame(), kPreviewX,
                       kPreviewY, target);
    m_Clock.Advance(timeGetTime());
}

// ---- Sign-up ----

CSignUpWnd::CSignUpWnd(const AccountWindowSource& source)
    : CAccountWnd(kWndSignUp, "data\\newidwin.slr", 0, 0, 0, kFullClosedY), m_Source(source)
{
    // The OK button and all the fields carry the same 227, so a field submits the form exactly as
    // the button does. A new field should carry it too.
    AddButton(0, "data\\loginokbtn.slr", 500, 540, 227);
    AddButton(0, "data\\logincancelbtn.slr", 638, 540, 228);
    // 10 typed bytes, as the hint and the ID check allow.
    AddTextField(kFieldSignUpId, 500, 78, 275, 25, 11, 227);
    AddPasswordField(kFieldSignUpPassword, 500, 125, 275, 25, 9, 227);
    AddPasswordField(kFieldSignUpPasswordAgain, 500, 171, 275, 25, 9, 227);
    AddTextField(kFieldSignUpName, 500, 217, 275, 25, 10, 227);
    // The limits fit the hinted formats: 2000/11/14 is 10 bytes under a limit of 11, and
    // 123456-1234567 is 14 under a limit of 15.
    AddTextField(kFieldSignUpBirthDate, 500, 265, 275, 25, 11, 227);
    AddTextField(kFieldSignUpResident, 500, 313, 275, 25, 15, 227);
    AddTextField(kFieldSignUpPhone, 500, 363, 275, 25, 15, 227);
    AddTextField(kFieldSignUpAddress1, 500, 409, 275, 25, 25, 227);
    AddTextField(kFieldSignUpAddress2, 500, 448, 275, 25, 25, 227);
    // 31 typed bytes, all that the form's copy keeps.
    AddTextField(kFieldSignUpEmail, 500, 492, 275, 25, 32, 227);
}

const char* CSignUpWnd::HintFor(int fieldId)
{
    // CP949, as the text layer draws it.
    switch (fieldId) {
    // A Hangul character takes two bytes in CP949, so 5 of them fill the same 10 bytes as 10 Latin
    // letters.
    case kFieldSignUpId:  // "한글 5자, 영문 10자 이하"
        return "\xC7\xD1\xB1\xDB 5\xC0\xDA, \xBF\xB5\xB9\xAE 10\xC0\xDA \xC0\xCC\xC7\xCF";
    case kFieldSignUpPassword:
    case kFieldSignUpPasswordAgain:  // "영문, 숫자, 특수 문자 포함 8자 이하"
        // A hex escape swallows every hex digit that follows it. Text that puts a digit or a
        // letter from A to F right after an escape needs the literal split there, or the byte
        // comes out wrong.
        return "\xBF\xB5\xB9\xAE, \xBC\xFD\xC0\xDA, \xC6\xAF\xBC\xF6 \xB9\xAE\xC0\xDA \xC6\xF7\xC7\xD4 8\xC0\xDA "
               "\xC0\xCC\xC7\xCF";
    case kFieldSignUpName:
        return "";
    case kFieldSignUpBirthDate:  // "예) 2000/11/14"
        return "\xBF\xB9) 2000/11/14";
    case kFieldSignUpResident:  // "예) 123456-1234567"
        return "\xBF\xB9) 123456-1234567";
    case kFieldSignUpPhone:  // "예) 02-1234-1234"
        return "\xBF\xB9) 02-1234-1234";
    case kFieldSignUpAddress1:
    case kFieldSignUpAddress2:  // "예) 현재 거주지"
        return "\xBF\xB9) \xC7\xF6\xC0\xE7 \xB0\xC5\xC1\xD6\xC1\xF6";
    case kFieldSignUpEmail:  // "예) " and an example address
        return "\xBF\xB9) tester@bramwold.net";
    default:
        return nullptr;
    }
}

void CSignUpWnd::DrawContents(const CDrawTarget* target)
{
    // Only a focus on one of this window's own children gives a hint. The hint and the preview
    // have fixed screen positions, so they do not slide with the window.
    if (CWndBase* focus = g_InputFocus.GetFocus(); focus && IsFocusedChild(this)) {
        if (const char* hint = HintFor(focus->GetId())) {
            SetWhite();
            PrintText(400, 20, hint);
        }
    }
    SetWhite();
    DrawAccountPreview(m_Source, m_nPreview, m_Clock.GetFrame(), kSignUpPreviewX, kSignUpPreviewY, target);
    // The clock reports a wrap once per full turn, so each class is shown for 24 frames before the
    // next one, and class 5 is followed by class 0. The frame is already 0 by then, so the new
    // preview starts from its first frame.
    if (m_Clock.Advance(timeGetTime()))
        m_nPreview = (m_nPreview + 1) % kPreviewCount;
}

// ---- Character selection ----

CCharSelectWnd::CCharSelectWnd(const AccountWindowSource& source)
    : CAccountWnd(kWndCharSelect, "data\\charselectwin.slr", 0, 0, 0, kFullClosedY), m_Source(source)
{
    AddButton(0, "data\\loginokbtn.slr", 178, 497, 213);
    // Both buttons of a row post the same command, so either side selects the slot: slot 2 sits at
    // y 313 and posts 210. A double click posts 213, the same command as the OK button.
    for (int side = 0; side < 2; ++side)
        for (int slot = 0; slot < kSlots; ++slot)
            m_apSlotButtons[slot][side] =
                AddButton(0, "data\\charselectbtn.slr", side ? 240 : 37, 191 + 61 * slot, 208 + slot, 213);
    AddButton(0, "data\\charpasswordbtn.slr", 102, 376, 211);
    AddButton(0, "data\\deletecharbtn.slr", 102, 433, 212);
}

CImgButton* CCharSelectWnd::GetSlotButton(int slot, int side) const
{
    if (slot < 0 || slot >= kSlots || side < 0 || side > 1)
        return nullptr;
    return m_apSlotButtons[slot][side];
}

int CCharSelectWnd::OnLButtonDown(int x, int y)
{
    if (m_nState == kWndClosed)
        return 0;
    CAccountWnd::OnLButtonDown(x, y);
    // While the mouse button is held, DrawContents leaves the slot buttons alone, so the pressed
    // picture survives until the release. The return value is 0 even when a child took the press.
    m_bRefresh = 0;
    return 0;
}

int CCharSelectWnd::OnLButtonUp(int x, int y)
{
    if (m_nState == kWndClosed)
        return 0;
    // The base runs first, so that the button posts its command and drops its press before
    // DrawContents may set its state again. Until the first release reaches the window, no slot
    // button is marked from the selection.
    CAccountWnd::OnLButtonUp(x, y);
    m_bRefresh = 1;
    return 0;
}

void CCharSelectWnd::DrawContents(const CDrawTarget* target)
{
    SetWhite();
    // A level of 0 means a free slot, whatever its name bytes hold.
    for (int i = 0; i < kSlots; ++i) {
        const int y = 215 + 60 * i;
        if (RecordInt16(kRecordLevels + 2 * i) != 0) {
            // The record is the server's: its name need not be terminated.
            char name[kNameSize + 1] = {};
            std::memcpy(name, g_abyAccountRecord + kRecordNames + kNameSize * i, kNameSize);
            // The longest 16-bit value, -32768, needs 7 bytes with its terminator, so 8 are
            // enough.
            char level[8];
            std::snprintf(level, sizeof level, "%d", RecordInt16(kRecordLevels + 2 * i));
            PrintTextCentered(115, y, name);
            PrintTextCentered(329, y, level);
        } else {
            PrintTextCentered(115, y, "NEW");
            PrintTextCentered(329, y, "NEW");
        }
    }
    // The selection counts from 1, and a value outside 1-3 means that no slot is chosen. It has to
    // be checked before it is turned into an index.
    const int selected = g_nSelectedSlot;
    const bool valid = selected >= 1 && selected <= kSlots;
    if (m_bRefresh) {
        for (int slot = 0; slot < kSlots; ++slot) {
            // A free slot is not marked even when it is selected.
            const bool shown = valid && slot == selected - 1 && RecordInt16(kRecordLevels + 2 * slot) != 0;
            for (CImgButton* button : m_apSlotButtons[slot])
                if (button)
                    button->SetButtonState(shown ? kButtonDisabled : kButtonNormal);
        }
    }
    if (valid) {
        // Slot 2 reads its class code at 293 + 2 = 295. The level is not consulted here; only the
        // range check in DrawAccountPreview can suppress the picture. Without a valid selection
        // the clock stands still as well.
        DrawAccountPreview(m_Source, RecordInt16(kRecordClassCodes + 2 * (selected - 1)), m_Clock.GetFrame(),
                           kPreviewX, kPreviewY, target);
        m_Clock.Advance(timeGetTime());
    }
}

// ---- Error message ----

CErrorWnd::CErrorWnd()
    : CAccountWnd(kWndErrorMessage, "data\\errormessagewin.slr", kSmallX, kSmallY, kSmallClosedX, kSmallY)
{
    AddButton(0, "data\\loginokbtn.slr", 88, 173, 226);
}

// The buffer is cleared first and its last byte is never written, so the message stays terminated.
// Null simply clears it.
void CErrorWnd::SetMessage(const char* text)
{
    std::memset(m_szMessage, 0, sizeof m_szMessage);
    if (text)
        std::memcpy(m_szMessage, text, strnlen(text, kMessageSize - 1));
}

// The caller supplies room for kMaxLines lines. A rest of up to 30 bytes becomes the last line
// whole; a longer one is cut at 27 or 28. 70 single-byte characters give lines of 27, 27 and 16.
// An empty message still counts as one empty line. What remains after the sixth line is dropped,
// so single-byte text fits whole up to 5 * 27 + 30 = 165 bytes.
int CErrorWnd::BreakLines(char (*lines)[kMessageSize]) const
{
    constexpr int kLongest = 30, kCutFrom = 27;
    const char* rest = m_szMessage;
    int count = 0;
    while (count < kMaxLines) {
        const int left = static_cast<int>(std::strlen(rest));
        int cut = left;
        if (left > kLongest) {
            cut = 0;
            // A byte from 0x80 up is taken together with its successor, so a two-byte character is
            // not split. The cut can reach 28 at most, which stays inside a rest longer than 30.
            while (cut < kCutFrom)
                cut += static_cast<unsigned char>(rest[cut]) >= 0x80 ? 2 : 1;
        }
        std::memset(lines[count], 0, kMessageSize);
        std::memcpy(lines[count], rest, size_t(cut));
        ++count;
        if (cut == left)
            break;
        rest += cut;
    }
    return count;
}

void CErrorWnd::DrawContents(const CDrawTarget* target)
{
    char lines[kMaxLines][kMessageSize];
    const int count = BreakLines(lines);
    // Six lines start at 80 to 155 below the window's top, above the OK button at 173.
    SetWhite();
    for (int i = 0; i < count; ++i)
        PrintText(m_nX + 50, m_nY + 80 + 15 * i, lines[i]);
}

// ---- Progress ----

CProgressWnd::CProgressWnd()
    : CAccountWnd(kWndProgress, "data\\loginprocess.slr", kSmallX, kSmallY, kSmallClosedX, kSmallY)
{
    g_nLoginProgress = 0;
}

void CProgressWnd::LoadSprite()
{
    CAccountWnd::LoadSprite();
    // The window's sprite may be loaded again while the bar is still held, so the bar is loaded
    // only when it is empty.
    if (m_Bar.GetCount() == 0)
        m_Bar.LoadSlr("data\\loginbar.slr");
}

void CProgressWnd::ReleaseSprite(int now)
{
    CAccountWnd::ReleaseSprite(now);
    // The base decides whether the frames really go. While it keeps them the bar stays too, since
    // the window can still be drawn.
    if (!HasFrames())
        m_Bar.Free();
}

void CProgressWnd::DrawContents(const CDrawTarget* target)
{
    // The bar grows by two pixels per draw and starts over, so it shows activity rather than a
    // measured share, and its speed follows the frame rate.
    g_nLoginProgress += 2;
    // At or past the width: an odd width is never met exactly.
    if (g_nLoginProgress >= m_Bar.GetWidth())
        g_nLoginProgress = 0;
    m_Bar.SetFirstFrameWidth(g_nLoginProgress);
    m_Bar.DrawFrameBlend(0, m_nX + 47, m_nY + 161, target ? target : g_pFrameTarget, 0, 0, 0);
}

// ---- Building ----

std::unique_ptr<CAccountWnd> BuildAccountWindow(int id, const AccountWindowSource& source)
{
    std::unique_ptr<CAccountWnd> w;
    // The command queue carries nothing but an id, so the id alone must tell which window's button
    // was used. In each window with fields, the fields share the OK button's id.
    switch (id) {
    case kWndTitle:
        w = std::make_unique<CAccountWnd>(kWndTitle, "data\\initwin.slr", 0, 0, 0, kFullClosedY);
        w->AddButton(0, "data\\loginbtn.slr", 110, 510, 203);
        w->AddButton(0, "data\\newidbtn.slr", 309, 510, 204);
        w->AddButton(0, "data\\quitbtn.slr", 512, 510, 205);
        // Built open.
        w->SetState(kWndOpen);
        w->SetPos(0, 0);
        break;
    case kWndLogin:
        w = std::make_unique<CAccountWnd>(kWndLogin, "data\\loginwin.slr", kSmallX, kSmallY, kSmallClosedX, kSmallY);
        w->AddButton(0, "data\\loginokbtn.slr", 39, 173, 206);
        w->AddButton(0, "data\\logincancelbtn.slr", 137, 173, 207);
        // 10 typed bytes, as the ID check allows.
        w->AddTextField(kFieldLoginId, 59, 81, 160, 25, 11, 206);
        w->AddPasswordField(kFieldLoginPassword, 59, 141, 160, 25, 9, 206);
        break;
    case kWndNewChar:
        w = std::make_unique<CNewCharWnd>(source);
        break;
    case kWndSignUp:
        w = std::make_unique<CSignUpWnd>(source);
        break;
    case kWndCharSelect:
        w = std::make_unique<CCharSelectWnd>(source);
        break;
    case kWndCharReset:
        w = std::make_unique<CAccountWnd>(kWndCharReset, "data\\chardelwin.slr", kSmallX, kSmallY, kSmallClosedX,
                                          kSmallY);
        w->AddButton(0, "data\\loginokbtn.slr", 66, 212, 214);
        w->AddButton(0, "data\\logincancelbtn.slr", 191, 212, 215);
        w->AddTextField(kFieldResetResident, 164, 129, 111, 21, 15, 214);
        // 8 typed bytes, as sign-up allows.
        w->AddPasswordField(kFieldResetPassword, 164, 166, 111, 21, 9, 214);
        break;
    case kWndPasswordChange:
        w = std::make_unique<CAccountWnd>(kWndPasswordChange, "data\\passwordchangewin.slr", kSmallX, kSmallY,
                                          kPasswordClosedX, kSmallY);
        w->AddButton(0, "data\\loginokbtn.slr", 174, 349, 216);
        w->AddButton(0, "data\\logincancelbtn.slr", 273, 349, 217);
        w->AddTextField(kFieldPwResident, 192, 140, 160, 24, 15, 216);
        w->AddPasswordField(kFieldPwCurrent, 192, 208, 160, 24, 9, 216);
        w->AddPasswordField(kFieldPwNew, 192, 269, 160, 24, 9, 216);
        w->AddPasswordField(kFieldPwNewAgain, 192, 310, 160, 24, 9, 216);
        break;
    case kWndErrorMessage:
        w = std::make_unique<CErrorWnd>();
        break;
    case kWndProgress:
        w = std::make_unique<CProgressWnd>();
        break;
    case kWndCharCut:
        w = std::make_unique<CAccountWnd>(kWndCharCut, "data\\charcutwin.slr", kSmallX, kSmallY, kSmallClosedX,
                                          kSmallY);
        w->AddButton(0, "data\\loginokbtn.slr", 49, 221, 239);
        w->AddButton(0, "data\\logincancelbtn.slr", 192, 221, 240);
        break;
    default:
        // An unknown id leaves the pointer null.
        break;
    }
    return w;
}

int BuildAccountWindows(CWndContainer& root, const AccountWindowSource& source)
{
    int added = 0;
    // A window that the root refuses is not counted, so a result below 10 means that some are
    // absent.
    for (int id : kAccountWindowOrder)
        if (root.Add(BuildAccountWindow(id, source)))
            ++added;
    return added;
}
