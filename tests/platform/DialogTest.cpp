// Dialogs from our templates and message boxes: the headless log and answer,
// the modal loop of a dialog that works while it is up, its keys and clicks.
#include "Fixture.h"

#include "platform/Text.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

class DialogTest : public PlatformTest {};

TEST_F(DialogTest, HeadlessMessageBoxIsLoggedOnOneLineAndAnsweredWithItsDefault) {
    testing::internal::CaptureStderr();
    int r = MessageBox(nullptr, K("파일 서버와 연결이 끊겼습니다..\n몇 분후에 다시 접속하세요."), "Veltrop", MB_OK | MB_ICONWARNING);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r, IDOK);
    const std::string line = "message box: Veltrop: 파일 서버와 연결이 끊겼습니다..\\n몇 분후에 다시 접속하세요.";
    ASSERT_EQ(platform::MessageBoxLog().size(), 1u);
    EXPECT_EQ(platform::MessageBoxLog()[0], line);
    EXPECT_EQ(err, line + "\n");
}

TEST_F(DialogTest, DefaultAnswersByButtons) {
    struct Row {
        const char* what;
        UINT type;
        int answer;
    } rows[] = {{"ok box", MB_OK, IDOK}, {"ok-cancel box answers ok", MB_OKCANCEL, IDOK}, {"yes-no box answers yes", MB_YESNO, IDYES}};
    for (const Row& row : rows) EXPECT_EQ(MessageBox(nullptr, "t", "c", row.type), row.answer) << row.what;
}

TEST_F(DialogTest, AfxMessageBoxByIdShowsTheStringTableText) {
    AfxMessageBox(9);
    ASSERT_EQ(platform::MessageBoxLog().size(), 1u);
    EXPECT_NE(platform::MessageBoxLog()[0].find(": 접속이 끊어졌습니다. 다시 접속하십시오."), std::string::npos);
}

// The reset confirmation: shows the cursor while it is up.
class ResetDlg : public CDialog {
public:
    ResetDlg() : CDialog(141) {}
    int shown = 0;
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        shown = ShowCursor(TRUE);
        return TRUE;
    }
    BOOL DestroyWindow() override {
        ShowCursor(FALSE);
        return CDialog::DestroyWindow();
    }
};

TEST_F(DialogTest, HeadlessTemplateDialogIsLoggedAndAnsweredWithItsDefaultButton) {
    ShowCursor(FALSE);
    ResetDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.shown, 0);
    EXPECT_EQ(ShowCursor(TRUE), 0);  // hidden again (-1) once the dialog is gone
    ASSERT_EQ(platform::MessageBoxLog().size(), 1u);
    EXPECT_EQ(platform::MessageBoxLog()[0],
              "message box: System: 이 캐릭터의 데이터는 초기화 됩니다.\\n 초기화된 데이터는 어떤 경우에도 복구가 "
              "불가능 합니다 \\n 그래도 하시겠습니까?");
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

// A game that hides the system pointer still gets one on a panel over it: a message
// box or dialog is worked with the mouse. The changes go to the pointer log.
TEST_F(DialogTest, APanelShowsTheSystemPointerWhileItIsUpOverAGameThatHidesIt) {
    const std::string log = ::testing::TempDir() + "dialog-pointer.log";
    std::remove(log.c_str());
    setenv("BRAMWOLD_POINTER_LOG", log.c_str(), 1);
    struct Probe : CDialog {
        Probe() : CDialog(141) {}
        bool seen = false;
        BOOL OnInitDialog() override {
            CDialog::OnInitDialog();
            seen = platform::SystemPointerShown();
            return TRUE;
        }
    } dlg;
    EXPECT_TRUE(platform::SystemPointerShown());
    ShowCursor(FALSE);
    EXPECT_FALSE(platform::SystemPointerShown());
    dlg.DoModal();
    EXPECT_TRUE(dlg.seen);
    EXPECT_FALSE(platform::SystemPointerShown());
    // The game's null cursor hides it too, whatever the count.
    ShowCursor(TRUE);
    EXPECT_TRUE(platform::SystemPointerShown());
    SetCursor(nullptr);
    EXPECT_FALSE(platform::SystemPointerShown());
    unsetenv("BRAMWOLD_POINTER_LOG");
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"frame 0: system pointer hidden", "frame 0: system pointer shown",
                                               "frame 0: system pointer hidden", "frame 0: system pointer shown",
                                               "frame 0: system pointer hidden"}));
    std::remove(log.c_str());
}

// The system pointer the platform shows is the arrow, not SDL's default (the window
// system's root pointer): where the arrow is selected, and on a panel over a game
// that hides the pointer or hands the null cursor. A hidden pointer is left as it was.
TEST_F(DialogTest, TheSystemPointerIsTheArrowWhereItIsSelectedOrAPanelIsUp) {
    using platform::SystemCursor;
    struct Probe : CDialog {
        Probe() : CDialog(141) {}
        SystemCursor seen = SystemCursor::none;
        BOOL OnInitDialog() override {
            CDialog::OnInitDialog();
            seen = platform::SystemPointerCursor();
            return TRUE;
        }
    };
    enum class Panel { none, dialog, messageBox };
    const struct {
        const char* what;
        void (*game)();
        Panel panel;
        SystemCursor after;
    } cases[] = {
        {"the arrow selected", [] { SetCursor(LoadCursor(nullptr, IDC_ARROW)); }, Panel::none, SystemCursor::arrow},
        {"the null cursor", [] { SetCursor(nullptr); }, Panel::none, SystemCursor::none},
        {"the pointer hidden", [] { ShowCursor(FALSE); }, Panel::none, SystemCursor::none},
        {"the arrow selected while the pointer is hidden",
         [] {
             ShowCursor(FALSE);
             SetCursor(LoadCursor(nullptr, IDC_ARROW));
         },
         Panel::none, SystemCursor::none},
        {"a dialog over the null cursor", [] { SetCursor(nullptr); }, Panel::dialog, SystemCursor::arrow},
        {"a dialog over the pointer hidden", [] { ShowCursor(FALSE); }, Panel::dialog, SystemCursor::arrow},
        {"a message box over the null cursor", [] { SetCursor(nullptr); }, Panel::messageBox, SystemCursor::arrow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::ResetForTest();
        EXPECT_EQ(platform::SystemPointerCursor(), SystemCursor::none);
        c.game();
        if (c.panel == Panel::dialog) {
            Probe dlg;
            dlg.DoModal();
            EXPECT_EQ(dlg.seen, SystemCursor::arrow) << "while the dialog is up";
        } else if (c.panel == Panel::messageBox) {
            MessageBox(nullptr, "t", "c", MB_OK);
        }
        // The arrow stays set under a pointer hidden again once the panel is gone.
        EXPECT_EQ(platform::SystemPointerCursor(), c.after);
    }
}

TEST_F(DialogTest, MissingTemplateFails) {
    CDialog dlg(999);
    testing::internal::CaptureStderr();
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("999"), std::string::npos);
}

// Works while it is up, as the updater's dialog does: it is not answered
// headless, its progress bar and status line change, Esc and the close box are
// its own to handle, and a click on its button ends it.
class WorkDlg : public CDialog {
public:
    WorkDlg() : CDialog(139) {}
    bool AnswersWhenHeadless() const override { return false; }
    CProgressCtrl progress;
    CWnd status;
    std::vector<std::string> seen;
    std::function<void(WorkDlg&, int)> step;

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        progress.SetRange(0, 100);
        progress.SetStep(1);
        PostMessage(WM_USER + 213);
        return TRUE;
    }
    void OnCancel() override { seen.push_back("cancel refused"); }
    void OnClose() override { seen.push_back("close refused"); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message >= WM_USER + 213 && message <= WM_USER + 223 && step) step(*this, static_cast<int>(message - WM_USER));
        return CDialog::WindowProc(message, wParam, lParam);
    }

protected:
    void DoDataExchange(void* pDX) override {
        DDX_Control(pDX, 1026, progress);
        DDX_Control(pDX, 1075, status);
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (LOWORD(wParam) == 1076) {
            seen.push_back("cancel button");
            EndDialog(77);
            return TRUE;
        }
        return CDialog::OnCommand(wParam, lParam);
    }
};

POINT Centre(CWnd* w) {
    RECT r;
    w->GetWindowRect(&r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

TEST_F(DialogTest, WorkingDialogRunsItsLoopAndEndsByAClickOnItsButton) {
    WorkDlg dlg;
    dlg.step = [](WorkDlg& d, int code) {
        if (code == 213) {
            d.progress.SetPos(50);
            d.status.SetWindowText(K("새로운 파일을 업데이트중 입니다."));
            d.seen.push_back("status " + Cp949ToUtf8(d.GetDlgItem(1075)->GetWindowText()));
            platform::InjectEvent("key down Escape");
            platform::InjectEvent("key up Escape");
            // Without a default button or an OK button, Enter presses nothing.
            platform::InjectEvent("key down Return");
            d.SendMessage(WM_SYSCOMMAND, SC_CLOSE);
            d.PostMessage(WM_USER + 214);
        } else if (code == 214) {
            d.seen.push_back("progress " + std::to_string(d.progress.GetPos()));
            POINT c = Centre(d.GetDlgItem(1076));
            platform::InjectEvent("mouse move " + std::to_string(c.x) + " " + std::to_string(c.y));
            platform::InjectEvent("mouse ldown " + std::to_string(c.x) + " " + std::to_string(c.y));
            platform::InjectEvent("mouse lup " + std::to_string(c.x) + " " + std::to_string(c.y));
        }
    };
    EXPECT_EQ(dlg.DoModal(), 77);
    EXPECT_EQ(dlg.seen, (std::vector<std::string>{"status 새로운 파일을 업데이트중 입니다.", "close refused", "progress 50",
                                                   "cancel refused", "cancel button"}));
    EXPECT_TRUE(platform::MessageBoxLog().empty());
    EXPECT_EQ(dlg.progress.m_hWnd, nullptr);
}

TEST_F(DialogTest, ReleasingTheMouseOffTheButtonIsNoClick) {
    WorkDlg dlg;
    dlg.step = [](WorkDlg& d, int code) {
        if (code != 213) return;
        POINT c = Centre(d.GetDlgItem(1076));
        platform::InjectEvent("mouse ldown " + std::to_string(c.x) + " " + std::to_string(c.y));
        platform::InjectEvent("mouse lup 10 10");
        d.PostMessage(WM_USER + 215);
        d.seen.push_back("released off");
    };
    auto inner = dlg.step;
    dlg.step = [inner](WorkDlg& d, int code) {
        inner(d, code);
        if (code == 215) d.EndDialog(5);
    };
    EXPECT_EQ(dlg.DoModal(), 5);
    EXPECT_EQ(dlg.seen, (std::vector<std::string>{"released off"}));
}

TEST_F(DialogTest, ProgressBarClampsAndStepsAround) {
    CProgressCtrl p;
    p.SetRange(0, 100);
    p.SetStep(30);
    EXPECT_EQ(p.SetPos(150), 0);
    EXPECT_EQ(p.GetPos(), 100);
    p.SetPos(80);
    EXPECT_EQ(p.StepIt(), 80);
    EXPECT_EQ(p.GetPos(), 10);  // past the end it starts over
}

TEST_F(DialogTest, TemplatesOfTheTwoProgramsShareIdOneHundred) {
    platform::SetResourceProgram("veltrop");
    CDialog about(100);
    about.DoModal();
    platform::SetResourceProgram("zarn");
    CDialog about2(100);
    about2.DoModal();
    platform::SetResourceProgram(nullptr);
    ASSERT_EQ(platform::MessageBoxLog().size(), 2u);
    EXPECT_EQ(platform::MessageBoxLog()[0].rfind("message box: Veltrop 정보: Veltrop 버전 1.0", 0), 0u);
    EXPECT_EQ(platform::MessageBoxLog()[1].rfind("message box: About Dunmark: ", 0), 0u);
}

}  // namespace
