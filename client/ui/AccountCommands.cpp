/*
 * Carries each account form from its button to the server's answer. RunCommand copies the typed
 * fields through the host, and a Check method validates them, builds the message and hands it to
 * Send, which marks the request as out. The matching answer method first passes through Wanted,
 * which takes that mark down, and then moves windows, pending flags and the shared account record
 * on. The selected slot links these steps as a number from 1 to kAccountSlots, with 0 for none.
 * Passwords and resident numbers are wiped as soon as the command that read them has finished.
 */
#include "client/ui/AccountCommands.h"

#include "client/ingame/GameUI.h"
#include "client/net/AccountRequests.h"
#include "client/net/NetDispatch.h"
#include "client/net/Session.h"
#include "client/shell/FrameState.h"
#include "client/ui/LoginLayer.h"
#include "client/ui/Window.h"
#include "platform/Text.h"

#include <cstring>
#include <map>
#include <string>

BYTE g_abySignUpRecord[341];

namespace {

// Windows of the account screens.
constexpr int kTitle = 143, kLogin = 144, kNewChar = 145, kSignUp = 146, kSelect = 147;
constexpr int kReset = 150, kPassword = 151, kError = 162, kIdInUse = 170;
// Fields.
constexpr int kLoginId = 148, kLoginPassword = 149;
// The field ids of a form must stay consecutive, because RunCommand empties the sign-up and
// password forms by counting through them.
constexpr int kSignUpFirst = 152, kSignUpLast = 161;
constexpr int kPwResident = 163, kPwNew2 = 166, kCharName = 167;
constexpr int kResetResident = 171, kResetPassword = 172;

constexpr int kClosed = 0, kOpening = 1, kOpen = 2, kClosing = 3;
constexpr int kResidentLength = 14, kBirthLength = 10;
// These limits lie below what the form buffers hold, so that an overlong entry is reported instead
// of being cut unnoticed. The 12-byte log-in ID buffer takes up to 11 characters: an 11-character
// ID arrives whole and fails the limit of 10.
constexpr size_t kMaxId = 10, kMaxPassword = 8, kMaxName = 10;
constexpr int kClassCodes = 6;

// The system's texts, written here in UTF-8 and shown in CP949.
const char* Cp949(const char* utf8)
{
    // The key is the pointer and not the text behind it, so callers must pass string literals or
    // other text that stays in place unchanged. The map is never destroyed and its nodes do not
    // move, which keeps the returned pointers valid while later texts are added.
    static auto& cache = *new std::map<const char*, std::string>;
    auto it = cache.find(utf8);
    if (it == cache.end())
        it = cache.emplace(utf8, Utf8ToCp949(utf8)).first;
    return it->second.c_str();
}

bool HasSpace(const char* s) { return std::strchr(s, ' ') != nullptr; }

// Taking the array by reference deduces its full size, and a plain pointer does not compile here.
// SecureZeroMemory is used because a compiler may drop an ordinary memset on memory that is not
// read again.
template <size_t N>
void Wipe(char (&text)[N])
{
    SecureZeroMemory(text, N);
}

// Places a text into a record field, NUL-terminated inside it; a cut never
// keeps the first half of a double-byte character.
void PutText(BYTE* at, size_t size, const char* text)
{
    size_t n = 0;
    // Walks in whole characters, counting a byte from 0x80 up as two when another byte follows.
    // With size 12 and ten ASCII letters before a double-byte character, n stands at 10, the next
    // step would reach 12, above the 11 usable bytes, and the copy ends after the letters. The
    // size must be at least 1, since size - 1 is unsigned.
    for (size_t len = std::strlen(text); n < len;) {
        size_t step = static_cast<unsigned char>(text[n]) >= 0x80 && n + 1 < len ? 2 : 1;
        if (n + step > size - 1)
            break;
        n += step;
    }
    // Clearing the whole field first supplies the terminator and leaves no bytes of an earlier,
    // longer text behind the new one.
    std::memset(at, 0, size);
    std::memcpy(at, text, n);
}

// Keeps the global selection and the game interface's copy equal; the interface may not exist yet.
// Change the selection through here, or the two drift apart.
void SetSelectedSlot(int slot)
{
    g_nSelectedSlot = slot;
    if (g_pGameUI)
        g_pGameUI->m_nSelectedSlot = slot;
}

}  // namespace

CAccountScreens::~CAccountScreens() { WipeSecrets(); }

// Shared by the destructor and Reset. A new member that holds a password or resident number
// belongs in this list as well as in the wipes at the end of its command.
void CAccountScreens::WipeSecrets()
{
    Wipe(m_szLoginPassword);
    Wipe(m_szSignUpPassword);
    Wipe(m_szSignUpPassword2);
    Wipe(m_szSignUpResident);
    Wipe(m_szPwResident);
    Wipe(m_szPwCurrent);
    Wipe(m_szPwNew);
    Wipe(m_szPwNew2);
    Wipe(m_szResetResident);
    Wipe(m_szResetPassword);
    SecureZeroMemory(g_abySignUpRecord, sizeof g_abySignUpRecord);
}

// Acts only on a fully open error window; one that is still opening, closing or closed is left as
// it is. Commands call this before their checks, so an error raised by a check reopens the window
// after the old message was dismissed.
void CAccountScreens::CloseError()
{
    if (m_pHost->GetWindowState(kError) == kOpen)
        m_pHost->SetWindowState(kError, kClosing);
}

// Also shows the success messages. The text must be a literal, because Cp949 caches by address.
void CAccountScreens::ShowError(const char* utf8)
{
    m_pHost->SetWindowState(kError, kOpening);
    m_pHost->ShowMessage(Cp949(utf8));
}

// The mark goes up only after the host has accepted a message, so an empty build or a refused send
// leaves the form free for another try. The result tells the caller whether to raise its pending
// flag or remember the slot.
bool CAccountScreens::Send(AccountRequest r, const BYTE* message, size_t size)
{
    if (size == 0 || m_pHost->SendRequest(message, size) <= 0)
        return false;
    m_abOut[r] = true;
    return true;
}

// Makes the slot current and loads its name and class. A level of 0 means the slot is empty, and
// only then does the select window give way to the new character window.
void CAccountScreens::Select(int slot)
{
    SetSelectedSlot(slot);
    char name[kAccountNameSize];
    AccountSlotName(g_abyAccountRecord, slot, name);
    // Copies as many bytes as the destination has, so g_szMyCharName must not be larger than
    // kAccountNameSize.
    std::memcpy(g_szMyCharName, name, sizeof g_szMyCharName);
    m_nClassCode = AccountSlotClass(g_abyAccountRecord, slot);
    if (AccountSlotLevel(g_abyAccountRecord, slot) != 0)
        return;
    // Clears away whatever lies over the select window; windows already closed or closing are
    // skipped so that their closing does not start again.
    for (int id : {kError, kPassword, kReset}) {
        int state = m_pHost->GetWindowState(id);
        if (state == kOpening || state == kOpen)
            m_pHost->SetWindowState(id, kClosing);
    }
    m_pHost->SetWindowState(kSelect, kClosing);
    m_pHost->SetWindowState(kNewChar, kOpening);
    m_pHost->EmptyField(kCharName);
    m_pHost->MoveCaret();
}

// The submitting commands share one order: dismiss the old error, copy the fields, run the check
// unless that request is already out, then wipe the secret copies. The wipe stands outside the
// condition, so it also happens when the check was skipped or failed.
void CAccountScreens::RunCommand(int id)
{
    IAccountHost& h = *m_pHost;
    switch (id) {
    case 29:
        h.SubmitFocus();
        return;
    case 203:
        CloseError();
        // EmptyField takes the focus with it, so the field emptied last keeps it. The password
        // goes first to leave the player in the ID field.
        h.EmptyField(kLoginPassword);
        h.EmptyField(kLoginId);
        h.MoveCaret();
        h.SetWindowState(kLogin, kOpening);
        return;
    case 204:
        CloseError();
        if (h.GetWindowState(kLogin) != kClosed)
            h.SetWindowState(kLogin, kClosing);
        // Counts down so that the focus ends on the first field, 152.
        for (int field = kSignUpLast; field >= kSignUpFirst; --field)
            h.EmptyField(field);
        h.MoveCaret();
        h.SetWindowState(kTitle, kClosing);
        h.SetWindowState(kSignUp, kOpening);
        return;
    case 205:
        h.ReleaseSprites();
        h.QuitFromLogin();
        return;
    case 206:
        CloseError();
        h.CopyField(kLoginId, m_szLoginId, sizeof m_szLoginId);
        h.CopyField(kLoginPassword, m_szLoginPassword, sizeof m_szLoginPassword);
        if (!g_bLoginPending && !m_abOut[kReqLogin])
            CheckLogin();
        // The ID is kept, unlike the password, because GetLoginId hands it out later.
        Wipe(m_szLoginPassword);
        return;
    case 207:
        CloseError();
        h.Focus(kLogin);
        h.SetWindowState(kLogin, kClosing);
        h.SetWindowState(kTitle, kOpening);
        return;
    case 208: case 209: case 210:
        // Commands 208, 209 and 210 become slots 1, 2 and 3.
        Select(id - 207);
        return;
    case 211:
        CloseError();
        // Runs from 166 down to 163, leaving the focus on the resident number.
        for (int field = kPwNew2; field >= kPwResident; --field)
            h.EmptyField(field);
        h.MoveCaret();
        h.SetWindowState(kPassword, kOpening);
        return;
    case 212:
        // Without a selected slot there is no name to reset.
        if (g_nSelectedSlot < 1 || g_nSelectedSlot > kAccountSlots)
            return;
        CloseError();
        h.EmptyField(kResetPassword);
        h.EmptyField(kResetResident);
        h.MoveCaret();
        h.SetWindowState(kReset, kOpening);
        return;
    case 213: {
        CloseError();
        // A select window that is still opening or already closing does not count, so a second
        // press after the first has started the entry does nothing.
        if (h.GetWindowState(kSelect) != kOpen || g_nSelectedSlot < 1 || g_nSelectedSlot > kAccountSlots)
            return;
        // An empty slot has no character to join with.
        if (AccountSlotLevel(g_abyAccountRecord, g_nSelectedSlot) == 0)
            return;
        int classCode = AccountSlotClass(g_abyAccountRecord, g_nSelectedSlot);
        if (classCode < 0 || classCode >= kClassCodes) {
            ShowError("로그인 할 수 없습니다.");
            return;
        }
        // The entry begins at step 0, so the step is set before the login state changes. From then
        // on AnswerWanted turns late account answers away.
        g_nEntryStep = 0;
        h.SetLoginState(kLoginEntering);
        h.SetWindowState(kSelect, kClosing);
        return;
    }
    case 214:
        CloseError();
        h.CopyField(kResetResident, m_szResetResident, sizeof m_szResetResident);
        h.CopyField(kResetPassword, m_szResetPassword, sizeof m_szResetPassword);
        if (!m_abOut[kReqCharReset])
            CheckReset();
        Wipe(m_szResetResident);
        Wipe(m_szResetPassword);
        return;
    case 215:
        CloseError();
        h.Focus(kSelect);
        h.SetWindowState(kReset, kClosing);
        return;
    case 216:
        CloseError();
        h.CopyField(kPwResident, m_szPwResident, sizeof m_szPwResident);
        // Fields 164, 165 and 166 hold the current password, the new one and its repetition.
        h.CopyField(kPwResident + 1, m_szPwCurrent, sizeof m_szPwCurrent);
        h.CopyField(kPwResident + 2, m_szPwNew, sizeof m_szPwNew);
        h.CopyField(kPwResident + 3, m_szPwNew2, sizeof m_szPwNew2);
        if (!m_abOut[kReqPassword])
            CheckPassword();
        Wipe(m_szPwResident);
        Wipe(m_szPwCurrent);
        Wipe(m_szPwNew);
        Wipe(m_szPwNew2);
        return;
    case 217:
        CloseError();
        h.Focus(kSelect);
        h.SetWindowState(kPassword, kClosing);
        h.SetWindowState(kSelect, kOpening);
        return;
    // Each class has a pair of codes, even for male and odd for female: this command gives 0 or 1,
    // the next two give 2 or 3 and 4 or 5.
    case 218: m_nClassCode = m_bMale ? 0 : 1; return;
    case 219: m_nClassCode = m_bMale ? 2 : 3; return;
    case 220: m_nClassCode = m_bMale ? 4 : 5; return;
    case 221:
        m_bMale = 1;
        // Moves to the male code of the same class, for example from 3 to 2. A code that is
        // already even stays, so pressing the button twice changes nothing.
        if (m_nClassCode == 1 || m_nClassCode == 3 || m_nClassCode == 5)
            --m_nClassCode;
        return;
    case 222:
        m_bMale = 0;
        if (m_nClassCode == 0 || m_nClassCode == 2 || m_nClassCode == 4)
            ++m_nClassCode;
        return;
    case 224:
        CloseError();
        h.CopyField(kCharName, m_szNewCharName, sizeof m_szNewCharName);
        if (!m_abOut[kReqCharName])
            CheckName();
        return;
    case 225:
        CloseError();
        // Leaving without a new character drops the empty slot that opened this window, so the
        // join and reset commands find no selection.
        SetSelectedSlot(0);
        h.Focus(kSelect);
        h.SetWindowState(kSelect, kOpening);
        h.SetWindowState(kNewChar, kClosing);
        return;
    case 226:
        h.SetWindowState(kError, kClosing);
        return;
    case 227:
        CloseError();
        h.CopyField(152, m_szSignUpId, sizeof m_szSignUpId);
        h.CopyField(153, m_szSignUpPassword, sizeof m_szSignUpPassword);
        h.CopyField(154, m_szSignUpPassword2, sizeof m_szSignUpPassword2);
        h.CopyField(155, m_szSignUpName, sizeof m_szSignUpName);
        h.CopyField(156, m_szSignUpBirth, sizeof m_szSignUpBirth);
        h.CopyField(157, m_szSignUpResident, sizeof m_szSignUpResident);
        h.CopyField(158, m_szSignUpPhone, sizeof m_szSignUpPhone);
        {
            // The two address lines joined by one space, cut to the text's size.
            char line1[sizeof m_szSignUpAddress] = {}, line2[sizeof m_szSignUpAddress] = {};
            h.CopyField(159, line1, sizeof line1);
            h.CopyField(160, line2, sizeof line2);
            std::string address = std::string(line1) + " " + line2;
            // Two lines of 40 bytes join to 81, of which at most 61 fit beside the terminator.
            PutText(reinterpret_cast<BYTE*>(m_szSignUpAddress), sizeof m_szSignUpAddress, address.c_str());
        }
        h.CopyField(161, m_szSignUpMail, sizeof m_szSignUpMail);
        if (!g_bSignUpPending && !m_abOut[kReqSignUp])
            CheckSignUp();
        Wipe(m_szSignUpPassword);
        Wipe(m_szSignUpPassword2);
        Wipe(m_szSignUpResident);
        return;
    case 228:
        CloseError();
        h.Focus(kLogin);
        h.SetWindowState(kTitle, kOpening);
        h.SetWindowState(kSignUp, kClosing);
        return;
    case 239:
        g_nJoinState = 2;
        h.SetWindowState(kIdInUse, kClosing);
        return;
    case 240:
        h.SetWindowState(kIdInUse, kClosing);
        h.QuitGame();
        return;
    default:
        return;
    }
}

// Stops at the first rule that fails, so the player sees one message at a time.
void CAccountScreens::CheckLogin()
{
    if (!*m_szLoginId || !*m_szLoginPassword)
        return ShowError("모든 내용을 빠짐없이 입력하십시요");
    if (HasSpace(m_szLoginId))
        return ShowError("ID입력이 잘못 되었습니다");
    if (std::strlen(m_szLoginId) > kMaxId || std::strlen(m_szLoginPassword) > kMaxPassword)
        return ShowError("ID나 Password의 크기가 초과 하였습니다.");
    BYTE msg[kLoginRequestSize];
    size_t n = BuildLoginRequest(msg, sizeof msg, m_szLoginId, m_szLoginPassword);
    if (Send(kReqLogin, msg, n))
        g_bLoginPending = 1;
    // The message carries the password, so the stack copy is wiped whether or not it was sent.
    SecureZeroMemory(msg, sizeof msg);
}

void CAccountScreens::CheckSignUp()
{
    const char* texts[] = {m_szSignUpId,       m_szSignUpPassword, m_szSignUpPassword2,
                           m_szSignUpName,     m_szSignUpBirth,    m_szSignUpResident,
                           m_szSignUpPhone,    m_szSignUpAddress,  m_szSignUpMail};
    for (const char* t : texts)
        if (!*t)
            return ShowError("모든 내용을 빠짐없이 입력하시길 바랍니다.");
    if (std::strcmp(m_szSignUpPassword, m_szSignUpPassword2) != 0)
        return ShowError("두 개의 비밀번호가 일치하지 않습니다.");
    if (HasSpace(m_szSignUpId))
        return ShowError("ID입력에 공백이 있습니다.");
    // Measuring one password is enough, because the comparison above has shown that both are
    // equal.
    if (std::strlen(m_szSignUpId) > kMaxId || std::strlen(m_szSignUpPassword) > kMaxPassword)
        return ShowError("ID나 Password의 크기가 초과 하였습니다.");
    // Both fields need their exact length, 14 and 10 characters; shorter entries fail as well.
    if (std::strlen(m_szSignUpResident) != kResidentLength || std::strlen(m_szSignUpBirth) != kBirthLength)
        return ShowError("주민등록번호나 생년월일이 잘못 입력되었습니다.");
    BYTE* r = g_abySignUpRecord;
    // The record is a shared global, so it is zeroed before the fields go in, and bytes between or
    // after them go out as zero. It must stay filled until BuildSignUpRequest has read it.
    std::memset(r, 0, sizeof g_abySignUpRecord);
    PutText(r + kAccountIdAt, kAccountIdSize, m_szSignUpId);
    PutText(r + kAccountHolderAt, kAccountHolderSize, m_szSignUpName);
    PutText(r + kAccountPasswordAt, kAccountPasswordSize, m_szSignUpPassword);
    PutText(r + kAccountResidentAt, kAccountResidentSize, m_szSignUpResident);
    PutText(r + kAccountBirthAt, kAccountBirthSize, m_szSignUpBirth);
    PutText(r + kAccountAddressAt, kAccountAddressSize, m_szSignUpAddress);
    PutText(r + kAccountPhoneAt, kAccountPhoneSize, m_szSignUpPhone);
    PutText(r + kAccountMailAt, kAccountMailSize, m_szSignUpMail);
    BYTE msg[kSignUpRequestSize];
    size_t n = BuildSignUpRequest(msg, sizeof msg, r);
    if (Send(kReqSignUp, msg, n))
        g_bSignUpPending = 1;
    SecureZeroMemory(msg, sizeof msg);
    SecureZeroMemory(g_abySignUpRecord, sizeof g_abySignUpRecord);
}

void CAccountScreens::CheckName()
{
    if (!*m_szNewCharName)
        return ShowError("캐릭터 이름을 입력하십시요");
    if (HasSpace(m_szNewCharName))
        return ShowError("캐릭터 이름에 공백이 있습니다.");
    if (std::strlen(m_szNewCharName) > kMaxName)
        return ShowError("캐릭터 이름의 크기가 10자를 초과 하였습니다.");
    // The answer goes to the slot and class the request was made for.
    if (g_nSelectedSlot < 1 || g_nSelectedSlot > kAccountSlots)
        return;
    BYTE msg[kNewCharNameRequestSize];
    size_t n = BuildNewCharNameRequest(msg, sizeof msg, m_szNewCharName);
    if (Send(kReqCharName, msg, n)) {
        // Remembered because the player may pick another slot or class before the answer arrives.
        // A request sent for slot 2 still fills slot 2 when slot 3 is selected by then.
        m_nCharNameSlot = g_nSelectedSlot;
        m_nCharNameClass = m_nClassCode;
    }
}

void CAccountScreens::CheckReset()
{
    if (!*m_szResetResident || !*m_szResetPassword)
        return ShowError("모든 내용을 빠짐없이 입력하십시요");
    if (std::strlen(m_szResetResident) > kResidentLength || std::strlen(m_szResetPassword) > kMaxPassword)
        return ShowError("Password의 크기가 초과 하였습니다.");
    if (std::strlen(m_szResetResident) != kResidentLength)
        return ShowError("주민번호의 크기가 잘못 입력되었습니다.");
    if (g_nSelectedSlot < 1 || g_nSelectedSlot > kAccountSlots)
        return;
    char name[kAccountNameSize];
    // The name comes from the account record and not from a field, so the request names the
    // character that the slot holds at this moment.
    AccountSlotName(g_abyAccountRecord, g_nSelectedSlot, name);
    BYTE msg[kCharResetFieldSize];
    size_t n = BuildCharResetField(msg, sizeof msg, m_szResetResident, m_szResetPassword, name);
    if (Send(kReqCharReset, msg, n)) {
        // OnCharResetAnswer empties this slot, whatever is selected when the answer comes.
        m_nCharResetSlot = g_nSelectedSlot;
        g_bLoginPending = 1;
    }
    SecureZeroMemory(msg, sizeof msg);
}

void CAccountScreens::CheckPassword()
{
    if (!*m_szPwResident || !*m_szPwCurrent || !*m_szPwNew || !*m_szPwNew2)
        return ShowError("모든 내용을 빠짐없이 입력하십시요");
    if (std::strlen(m_szPwCurrent) > kMaxPassword || std::strlen(m_szPwNew) > kMaxPassword ||
        std::strlen(m_szPwNew2) > kMaxPassword)
        return ShowError("Password의 크기가 초과 하였습니다.");
    if (std::strlen(m_szPwResident) != kResidentLength)
        return ShowError("주민번호의 크기가 잘못 입력되었습니다.");
    if (std::strcmp(m_szPwNew, m_szPwNew2) != 0)
        return ShowError("두 개의 비밀번호가 일치하지 않습니다.");
    // The server holds the typed resident number and current password against the
    // account; the client keeps no copy to compare with.
    char* placed = g_pGameUI ? g_pGameUI->m_szNewPassword : m_szPwNew;
    // Writes sizeof m_szPwNew bytes, 10, into the game interface's buffer, which must be at least
    // that large. Without an interface, placed is m_szPwNew itself and there is nothing to copy.
    if (placed != m_szPwNew)
        PutText(reinterpret_cast<BYTE*>(placed), sizeof m_szPwNew, m_szPwNew);
    BYTE msg[kPasswordChangeFieldSize];
    size_t n = BuildPasswordChangeField(msg, sizeof msg, m_szPwResident, m_szPwCurrent, placed);
    // This has to follow the build, which reads the password from here. When placed is m_szPwNew,
    // RunCommand does the wiping.
    if (placed != m_szPwNew)
        SecureZeroMemory(placed, sizeof m_szPwNew);
    if (Send(kReqPassword, msg, n))
        g_bSignUpPending = 1;
    SecureZeroMemory(msg, sizeof msg);
}

// Only asks and changes nothing, so it may be called at any time, unlike Wanted.
bool CAccountScreens::AnswerWanted(AccountRequest r)
{
    return m_abOut[r] && m_pHost->GetLoginState() == kLoginAccountScreens;
}

// Uses up the mark, so one request accepts one answer and a duplicate is dropped. Call it once per
// answer, before any other effect; a dropped answer leaves the mark as it was.
bool CAccountScreens::Wanted(AccountRequest r, const char* answer)
{
    if (AnswerWanted(r)) {
        m_abOut[r] = false;
        return true;
    }
    TRACE("%s dropped: no request awaits it\n", answer);
    return false;
}

void CAccountScreens::OnLoginAnswer(int code, int, const BYTE* record)
{
    if (!Wanted(kReqLogin, "log-in answer"))
        return;
    // Cleared before the code is looked at, so each refusal below leaves the player able to try
    // again.
    g_bLoginPending = 0;
    switch (code) {
    case 1: return ShowError("없는 사용자 ID입니다.");
    case 2: return ShowError("Password가 틀립니다.");
    case 3: return ShowError("접속 권한이 없습니다.");
    case 4: return ShowError("사용정지 중입니다.");
    case 7: return ShowError("이미 등록된 Quarzo ID입니다.");
    case 9: return ShowError("이미 사용중인 Quarzo ID입니다.");
    case 10: return ShowError("Quarzo ID와 브람월드 ID가 일치하지 않습니다.");
    // Code 5 is the only success and needs its record; without one it falls through to the general
    // refusal.
    case 5:
        if (record)
            break;
        [[fallthrough]];
    default:
        return ShowError("로그인 할 수 없습니다.");
    }
    // The record has to be in place before the select window opens, because Select and the join
    // command read their slots from it.
    StoreAccountRecord(g_abyAccountRecord, record);
    SetOperatorFromGrade();
    m_pHost->Focus(kSelect);
    m_pHost->SetWindowState(kLogin, kClosing);
    m_pHost->SetWindowState(kTitle, kClosing);
    m_pHost->SetWindowState(kSelect, kOpening);
}

void CAccountScreens::OnSignUpAnswer(int code)
{
    if (!Wanted(kReqSignUp, "sign-up answer"))
        return;
    // Success codes differ between the answers: 0 here and for the character name, 1 for the
    // password and the reset, 5 for the log-in.
    if (code == 0) {
        ShowError("등록하셨습니다");
        m_pHost->Focus(kLogin);
        m_pHost->SetWindowState(kSignUp, kClosing);
        m_pHost->SetWindowState(kTitle, kOpening);
        return;
    }
    g_bSignUpPending = 0;
    switch (code) {
    case 1: return ShowError("이미 등록된 ID입니다");
    case 2: return ShowError("이미 등록된 주민등록번호입니다");
    case 3: return ShowError("올바른 주민등록번호가 아닙니다");
    case 4: return ShowError("사용하실수 없는 ID입니다");
    case 5: return ShowError("ID에 특수 문자가 있습니다. 특수문자는 사용하실수 없습니다.");
    default: return ShowError("등록할 수 없습니다");
    }
}

void CAccountScreens::OnPasswordAnswer(int code)
{
    if (!Wanted(kReqPassword, "password answer"))
        return;
    g_bLoginPending = 0;
    // The change request set the sign-up guard; its answer ends it.
    g_bSignUpPending = 0;
    if (code != 1)
        return ShowError("암호가 변경되지 않았습니다.");
    ShowError("새로운 암호로 변경되었습니다.");
    m_pHost->Focus(kSelect);
    m_pHost->SetWindowState(kPassword, kClosing);
    m_pHost->SetWindowState(kSelect, kOpening);
}

void CAccountScreens::OnCharResetAnswer(int code)
{
    if (!Wanted(kReqCharReset, "reset answer"))
        return;
    if (code != 1) {
        g_bLoginPending = 0;
        return ShowError("캐릭터가 초기화되지 않았습니다.");
    }
    // The remembered slot is used, since the selection may have moved after the request.
    int slot = m_nCharResetSlot;
    SetAccountSlot(g_abyAccountRecord, slot, 0, 0, "");
    ShowError("캐릭터가 초기화 되었습니다.");
    m_pHost->Focus(kSelect);
    m_pHost->SetWindowState(kReset, kClosing);
    m_nClassCode = AccountSlotClass(g_abyAccountRecord, slot);
    // The emptied slot is no character to enter with.
    SetSelectedSlot(0);
}

void CAccountScreens::OnCharNameAnswer(int code)
{
    if (!Wanted(kReqCharName, "character name answer"))
        return;
    if (code == 0) {
        int slot = m_nCharNameSlot;
        // Slots count from 1 and this array from 0, so slot 1 is entry 0. The index stays in range
        // because CheckName sends nothing for a slot outside 1 to kAccountSlots, and an answer
        // gets here only after such a send.
        g_anSlotNotCreated[slot - 1] = 0;
        // Updates the client's own record with the class chosen at the time of the request, so the
        // new character can be selected without another log-in.
        SetAccountSlot(g_abyAccountRecord, slot, m_nCharNameClass, 1, m_szNewCharName);
        g_bLoginPending = 1;
        m_pHost->Focus(kSelect);
        m_pHost->SetWindowState(kSelect, kOpening);
        m_pHost->SetWindowState(kNewChar, kClosing);
        return;
    }
    g_bLoginPending = 0;
    switch (code) {
    case 1: return ShowError("이미 등록된 캐릭터 이름 입니다");
    case 2: return ShowError("캐릭터 ID에 특수문자가 있습니다. 특수문자는 사용하실수 없습니다.");
    case 3: return ShowError("사용하실수 없는 캐릭터 ID입니다.");
    default: return ShowError("등록할 수 없습니다");
    }
}

void CAccountScreens::Reset()
{
    // With the marks down, answers still on their way from the earlier session are dropped by
    // Wanted.
    for (bool& out : m_abOut)
        out = false;
    WipeSecrets();
    Wipe(m_szLoginId);
    Wipe(m_szSignUpAddress);
    Wipe(m_szSignUpBirth);
    Wipe(m_szSignUpMail);
    Wipe(m_szSignUpId);
    Wipe(m_szSignUpName);
    Wipe(m_szSignUpPhone);
    Wipe(m_szNewCharName);
    m_nCharNameSlot = m_nCharResetSlot = 0;
    m_nClassCode = 0;
    // Male goes with class code 0 above; the two must agree, as even codes are the male ones.
    m_bMale = 1;
    g_bLoginPending = 0;
    g_bSignUpPending = 0;
    g_bOperator = 0;
    SetSelectedSlot(0);
}
