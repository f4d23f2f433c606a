// What the account screens do with the commands their buttons and fields post,
// the checks of their forms, the requests they send and the server's answers.
// The login layer embeds one CAccountScreens and lends it its windows through
// IAccountHost, so the logic runs (and is tested) without any window.
#pragma once

#include "platform/Windows.h"

#include <cstddef>

// What the account screens need of the login layer and its windows.
class IAccountHost {
public:
    virtual ~IAccountHost() = default;
    // A window's state (0 closed, 1 opening, 2 open, 3 closing); -1 for an unknown id.
    virtual int GetWindowState(int id) = 0;
    virtual void SetWindowState(int id, int state) = 0;
    // Window 162 opens with the CP949 text.
    virtual void ShowMessage(const char* text) = 0;
    // The keyboard focus to the window (a field or a window itself).
    virtual void Focus(int id) = 0;
    // Focus to the field and clear its text (and its secret copies).
    virtual void EmptyField(int id) = 0;
    // At most size - 1 bytes of the field, NUL-terminated, never half a double-byte character.
    virtual void CopyField(int id, char* out, size_t size) = 0;
    virtual void MoveCaret() = 0;
    // The focused window's OnEnter; nothing without one.
    virtual void SubmitFocus() = 0;
    // 205: the sprites of the account windows, the previews and window 169's sprite go.
    virtual void ReleaseSprites() = 0;
    virtual void QuitFromLogin() = 0;
    virtual void QuitGame() = 0;
    virtual int GetLoginState() = 0;
    virtual void SetLoginState(int state) = 0;
    // A built request; the result of the socket's Send (0 refused).
    virtual int SendRequest(const BYTE* message, size_t size) = 0;
};

// The requests whose answers the account screens wait for.
enum AccountRequest { kReqLogin, kReqSignUp, kReqPassword, kReqCharReset, kReqCharName, kReqCount };

class CAccountScreens {
public:
    explicit CAccountScreens(IAccountHost* host) : m_pHost(host) {}
    ~CAccountScreens();
    CAccountScreens(const CAccountScreens&) = delete;
    CAccountScreens& operator=(const CAccountScreens&) = delete;

    // One UI command of the account screens; ids they do not know are ignored.
    void RunCommand(int id);

    // The answers (commands 120, 121, 123, 124, 125). Each acts only while its
    // request is out and the account screens are up; else it is dropped with a trace.
    // `record` is the received 341-byte record of a log-in answer with code 5.
    void OnLoginAnswer(int code, int subCode, const BYTE* record);
    void OnSignUpAnswer(int code);
    void OnPasswordAnswer(int code);
    void OnCharResetAnswer(int code);
    void OnCharNameAnswer(int code);

    // The return to the title: texts (except the reset form's), marks and selection go.
    void Reset();
    bool IsOutstanding(AccountRequest r) const { return m_abOut[r]; }
    // Whether an answer to the request would act now.
    bool AnswerWanted(AccountRequest r);

    int GetClassCode() const { return m_nClassCode; }
    void SetClassCode(int code) { m_nClassCode = code; }
    int IsMale() const { return m_bMale; }
    // The log-in ID (the drop-old-session request outside the entry's join step takes it).
    const char* GetLoginId() const { return m_szLoginId; }

private:
    void CloseError();
    void ShowError(const char* utf8);
    void Select(int slot);
    bool Send(AccountRequest r, const BYTE* message, size_t size);
    void CheckLogin();
    void CheckSignUp();
    void CheckName();
    void CheckReset();
    void CheckPassword();
    bool Wanted(AccountRequest r, const char* answer);
    void WipeSecrets();

    IAccountHost* m_pHost;
    bool m_abOut[kReqCount] = {};
    // The slot each slot request was sent for.
    int m_nCharNameSlot = 0;
    int m_nCharResetSlot = 0;
    int m_nCharNameClass = 0;
    int m_nClassCode = 0;
    int m_bMale = 1;

    char m_szLoginId[12] = {};
    char m_szLoginPassword[10] = {};
    char m_szSignUpAddress[62] = {};
    char m_szSignUpBirth[12] = {};
    char m_szSignUpMail[32] = {};
    char m_szSignUpId[12] = {};
    char m_szSignUpName[12] = {};
    char m_szSignUpPassword[10] = {};
    char m_szSignUpPassword2[10] = {};
    char m_szSignUpResident[15] = {};
    char m_szSignUpPhone[21] = {};
    char m_szNewCharName[12] = {};
    char m_szPwResident[15] = {};
    char m_szPwCurrent[10] = {};
    char m_szPwNew[10] = {};
    char m_szPwNew2[13] = {};
    char m_szResetResident[15] = {};
    char m_szResetPassword[13] = {};
};

// The sign-up record the sign-up check fills; wiped once sent.
extern BYTE g_abySignUpRecord[341];
