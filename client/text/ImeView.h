// The view base that takes Korean text input from the input method itself: it
// hands composition and result strings to virtual hooks and shows the Hanja
// candidate lists in small popup windows of the class "HanjaCandidate".
#pragma once

#include "platform/Afx.h"
#include "platform/Imm.h"

#include <memory>
#include <string>
#include <vector>

// [0] Hangul input mode (toggled at every open-status notification);
// [1] a composition is in progress.
extern int g_anImeFlags[2];
// The current IME composition: one double-byte character and its NUL.
extern char g_szImeComp[4];

constexpr int kImeCandidateLists = 32;

// Registers the candidate windows' class; 1 when registered.
BOOL RegisterCandidateClass(HINSTANCE hInstance);

class CImeView : public CView {
public:
    CImeView();
    ~CImeView() override;

    // Hooks, in this order after those of CView.
    virtual void OnImeResult();
    virtual void OnImeCompose(LPARAM flags);
    virtual void OnResultText(const char* text) {}
    virtual void OnCompText(const char* text, const BYTE* attributes) {}
    virtual void OnCompStart(LPARAM lParam) {}
    virtual void OnCompEnd(LPARAM lParam) {}

    BOOL SetOpenStatus(BOOL open);
    BOOL SetCompositionFont(const LOGFONT* font);
    BOOL SetCompositionWindow(POINT pt);
    int GetCompCursorPos();
    BOOL CanProcessKeys();

    // Paints one candidate list into a candidate window's device context.
    void DrawCandidates(HWND hWnd, HDC dc, const CANDIDATELIST* list);
    // The list shown in a candidate window (null when that window is not one of ours).
    const CANDIDATELIST* FindCandidateList(HWND hWnd) const;
    // The rows DrawCandidates writes for the list's page ("1 :..."), and which one
    // is the selected candidate (-1 when it is on another page).
    static std::vector<std::string> CandidatePageText(const CANDIDATELIST* list, int* selectedRow);
    // Where the candidate window of that list goes when windowsOpen are already open.
    RECT CandidateRect(int index, int windowsOpen) const;

    // State the view keeps (read by tests).
    int GetStateFlags() const { return m_nState; }
    int GetCompLength() const { return m_nCompLen; }
    HWND GetCandidateWindow(int index) const;
    const CANDIDATELIST* GetCandidateList(int index) const;
    int GetCellWidth() const { return m_nCellWidth; }
    int GetLineHeight() const { return m_nLineHeight; }

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    int OnCreate(CREATESTRUCT* cs) override;
    void OnDestroy() override;

    void InitIme();
    bool HasOwnImeUi() const;
    void OpenCandidates(DWORD mask);
    void CloseCandidates(DWORD mask);
    void ChangeCandidates(DWORD mask);
    void DestroyAllCandidates();
    void DestroyCandidate(int index);
    bool ReadCandidateList(int index);

    HKL m_hKL = nullptr;
    int m_nState = 0;
    int m_nCompLen = 0;
    DWORD m_dwProperty = 0;
    HWND m_ahCandWnd[kImeCandidateLists] = {};
    std::unique_ptr<std::vector<BYTE>> m_apCandList[kImeCandidateLists];
    int m_nCellWidth = 6;
    int m_nLineHeight = 12;

private:
    std::unique_ptr<CWnd> m_apCandWndObj[kImeCandidateLists];
};
