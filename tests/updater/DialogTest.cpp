// The update dialog run in this process, where a test can act while it is up.
#include "UpdaterRun.h"
#include "platform/Headless.h"
#include "platform/Text.h"
#include "updater/Wyx_Wnd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

using namespace updater_test;

std::function<void()> g_Tick;
void OnTick(HWND, UINT, uintptr_t, DWORD) {
    if (g_Tick) g_Tick();
}

class DialogTest : public testing::Test {
protected:
    void SetUp() override {
        platform::SetHeadless(true);
        platform::ResetForTest();
        m_SavedDisk = g_DiskCalls;
        m_Old = OldInstallation();
        Install(m_Dir, m_Old);
        m_Before = TakeSnapshot(m_Dir);
    }
    void TearDown() override {
        g_Tick = nullptr;
        g_DiskCalls = m_SavedDisk;
        ::unsetenv("VELTROP_SERVER");
        platform::ResetForTest();
    }
    // Runs the dialog against the server; `tick` runs every 10 ms while it is up.
    void Run(CUpdateDlg& dialog, const ServerThread& server, std::function<void()> tick = nullptr) {
        ::setenv("VELTROP_SERVER", ("127.0.0.1:" + std::to_string(server.Port())).c_str(), 1);
        dialog.SetFolder(m_Dir.Path().c_str());
        g_Tick = std::move(tick);
        uintptr_t timer = SetTimer(nullptr, 0, 10, OnTick);
        dialog.DoModal();
        KillTimer(nullptr, timer);
        g_Tick = nullptr;
    }
    std::vector<std::string> Boxes() const { return platform::MessageBoxLog(); }

    DiskCalls m_SavedDisk;
    Installation m_Old;
    TempDir m_Dir;
    Snapshot m_Before;
};

TEST_F(DialogTest, CloseBoxDuringADownloadDoesNothingAndCancelEndsIt) {
    patchserver::Content content = SameContent(m_Old);
    content.programs[0] = {"Bramwold.exe", 0x02000000, std::vector<uint8_t>(50, 'b')};
    // Half of the 50 bytes arrive, then the server says nothing more.
    ServerThread stalled(content, patchserver::ListDamage::None, {{2, "stall:25"}});
    CUpdateDlg dialog;
    int step = 0;
    int positionHalfWay = -1;
    Run(dialog, stalled, [&] {
        if (step == 0 && dialog.GetState() == CUpdateDlg::kStateBramwoldFile && dialog.GetProgressPos() == 25) {
            positionHalfWay = dialog.GetProgressPos();
            dialog.PostMessage(WM_CLOSE);
            step = 1;
        } else if (step == 1) {
            EXPECT_EQ(dialog.GetState(), CUpdateDlg::kStateBramwoldFile) << "the close box was refused";
            EXPECT_TRUE(IsWindow(dialog.m_hWnd));
            EXPECT_TRUE(Exists(m_Dir / "Bramwold.exe.vtnew"));
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_UPDATE_CANCEL, 0), 0);
            step = 2;
        }
    });
    EXPECT_EQ(step, 2);
    EXPECT_EQ(positionHalfWay, 25);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find(": 파일 업데이트 작업이 취소 되었습니다."), std::string::npos) << Boxes()[0];
    EXPECT_EQ(TakeSnapshot(m_Dir), m_Before) << "the temporary file is gone";
}

TEST_F(DialogTest, StepPostedOutOfTurnDoesNotInstall) {
    patchserver::Content content = SameContent(m_Old);
    content.programs[0] = {"Bramwold.exe", 0x02000000, std::vector<uint8_t>(50, 'b')};
    ServerThread stalled(content, patchserver::ListDamage::None, {{2, "stall:25"}});
    CUpdateDlg dialog;
    int step = 0;
    Run(dialog, stalled, [&] {
        if (step == 0 && dialog.GetState() == CUpdateDlg::kStateBramwoldFile) {
            // "Done" while the download still runs, as a step left queued by a failure would arrive.
            dialog.PostMessage(WM_UPDATE_DONE);
            step = 1;
        } else if (step == 1) {
            EXPECT_EQ(dialog.GetState(), CUpdateDlg::kStateBramwoldFile);
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_UPDATE_CANCEL, 0), 0);
            step = 2;
        }
    });
    EXPECT_EQ(step, 2);
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(TakeSnapshot(m_Dir), m_Before);
}

TEST_F(DialogTest, FiftyByteDownloadEndsAtPositionFifty) {
    patchserver::Content content = SameContent(m_Old);
    content.programs[0] = {"Bramwold.exe", 0x02000000, std::vector<uint8_t>(50, 'b')};
    ServerThread server(content, patchserver::ListDamage::None, {{2, "chunk:10:2"}});
    CUpdateDlg dialog;
    Run(dialog, server);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(dialog.GetProgressPos(), 50);
    EXPECT_EQ(ReadFile(m_Dir / "Bramwold.exe"), std::string(50, 'b'));
}

// A download of 1000 bytes let through in four pieces of 250: the bar stands at
// a quarter more after each piece, for a program file as for an archive member.
struct PieceCase {
    const char* name;
    int command;  // the download's command
    int state;    // the dialog's state while it runs
};

void PrintTo(const PieceCase& c, std::ostream* out) { *out << c.name; }

class PieceProgressTest : public DialogTest, public testing::WithParamInterface<PieceCase> {};

TEST_P(PieceProgressTest, EveryPieceMovesTheBar) {
    constexpr int kPiece = 250, kPieces = 4;
    patchserver::Content content = SameContent(m_Old);
    std::vector<uint8_t> bytes(kPiece * kPieces, 'p');
    if (GetParam().command == 2)
        content.programs[0] = {"Bramwold.exe", 0x02000000, bytes};
    else
        content.members.push_back({"d.txt", (int32_t)bytes.size(), 4, 4, bytes, {}});
    ServerThread server(content, patchserver::ListDamage::None, {{GetParam().command, "gate:250"}});
    CUpdateDlg dialog;
    int released = 0, ticks = 0;
    std::vector<int> positions;
    Run(dialog, server, [&] {
        // Guards a hang only; a working update takes a few ticks.
        if (++ticks > 3000) {
            ADD_FAILURE() << "the download did not go on";
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_UPDATE_CANCEL, 0), 0);
            return;
        }
        if (dialog.GetState() != GetParam().state || released == kPieces) return;
        // The piece let through last has been taken in: look at the bar, then let the next one go.
        if (dialog.GetReceivedBytes() < (int64_t)released * kPiece) return;
        if (released > 0) positions.push_back(dialog.GetProgressPos());
        server.ReleasePiece();
        ++released;
    });
    EXPECT_EQ(positions, (std::vector<int>{25, 50, 75}));
    EXPECT_EQ(dialog.GetProgressPos(), 100);
    EXPECT_TRUE(Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Downloads, PieceProgressTest,
                         testing::Values(PieceCase{"ProgramFile", 2, CUpdateDlg::kStateBramwoldFile},
                                         PieceCase{"ArchiveMember", 7, CUpdateDlg::kStateMember}),
                         [](const testing::TestParamInfo<PieceCase>& info) { return std::string(info.param.name); });

// Answers the disk questions as a CD-ROM or a full disk would.
UINT CdRom(LPCSTR) { return DRIVE_CDROM; }
BOOL TenBytesFree(LPCSTR, ULONGLONG* freeToCaller, ULONGLONG* total, ULONGLONG* totalFree) {
    *freeToCaller = *totalFree = 10;
    *total = 1000;
    return TRUE;
}

TEST_F(DialogTest, FolderOnACdRomIsRefused) {
    g_DiskCalls.getDriveType = CdRom;
    ServerThread server(SameContent(m_Old));
    CUpdateDlg dialog;
    Run(dialog, server);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("이 프로그램은 CDROM에서는 실행할 수 없습니다."), std::string::npos) << Boxes()[0];
    EXPECT_TRUE(server.Log().empty());
    EXPECT_EQ(TakeSnapshot(m_Dir), m_Before);
}

TEST_F(DialogTest, NotEnoughDiskSpaceShowsTheBytesNeeded) {
    g_DiskCalls.getDiskFreeSpaceEx = TenBytesFree;
    patchserver::Content content = SameContent(m_Old);
    content.programs[1].stamp = 0x01000002;  // Zarn.exe, 100 bytes and more, to download
    content.programs[1].data.assign(100, 'z');
    ServerThread server(content);
    CUpdateDlg dialog;
    Run(dialog, server);
    // Everything that would be written: the new program and the kept members.
    int64_t total = 100 + 5 + 5 + 7;
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("파일을 업데이트 할 디스크 공간이 부족합니다.\\n" + std::to_string(total) +
                              "byte의 여유공간이 필요합니다."),
              std::string::npos)
        << Boxes()[0];
    EXPECT_EQ(server.Log(), (std::vector<std::string>{"cmd 1", "cmd 3", "cmd 5", "cmd 6"}));
    EXPECT_EQ(TakeSnapshot(m_Dir), m_Before);
}

}  // namespace

TEST_F(DialogTest, SystemMenuAboutItemAndMinimisedIcon) {
    patchserver::Content content = SameContent(m_Old);
    content.programs[0] = {"Bramwold.exe", 0x02000000, std::vector<uint8_t>(50, 'b')};
    ServerThread stalled(content, patchserver::ListDamage::None, {{2, "stall:25"}});
    CWinApp app;  // the icon comes from the application
    platform::SetResourceProgram("veltrop");
    CUpdateDlg dialog;
    bool checked = false;
    Run(dialog, stalled, [&] {
        if (checked || dialog.GetState() != CUpdateDlg::kStateBramwoldFile) return;
        checked = true;
        CMenu* menu = dialog.GetSystemMenu(FALSE);
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->GetMenuItemCount(), 2);
        EXPECT_TRUE(menu->Items()[0].flags & MF_SEPARATOR);
        EXPECT_EQ(menu->GetMenuItemID(1), 16u);
        EXPECT_EQ(Cp949ToUtf8(menu->Items()[1].text), "Veltrop 정보(&A)...");

        // The item opens the About box; another system command is not it.
        dialog.SendMessage(WM_SYSCOMMAND, 16, 0);
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0], "message box: Veltrop 정보: Veltrop 버전 1.0\\nCopyright (C) Pelmora");
        dialog.SendMessage(WM_SYSCOMMAND, SC_SCREENSAVE, 0);
        EXPECT_EQ(Boxes().size(), 1u);

        // Painted while shown normally, no icon; minimised, the icon.
        dialog.SendMessage(WM_PAINT);
        EXPECT_EQ(dialog.IconPaints(), 0);
        dialog.ShowWindow(SW_MINIMIZE);
        EXPECT_TRUE(dialog.IsIconic());
        dialog.SendMessage(WM_PAINT);
        EXPECT_EQ(dialog.IconPaints(), 1);
        dialog.ShowWindow(SW_RESTORE);
        EXPECT_FALSE(dialog.IsIconic());

        EXPECT_EQ(reinterpret_cast<HICON>(dialog.SendMessage(WM_QUERYDRAGICON)), AfxGetApp()->LoadIcon(128));
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_UPDATE_CANCEL, 0), 0);
    });
    platform::SetResourceProgram(nullptr);
    EXPECT_TRUE(checked);
}

TEST(UpdateDialogIcon, CentredInTheClientArea) {
    EXPECT_EQ(CUpdateDlg::IconOrigin(RECT{0, 0, 32, 32}).x, 0);
    POINT at = CUpdateDlg::IconOrigin(RECT{0, 0, 255, 100});
    EXPECT_EQ(at.x, 112);  // (255 - 32 + 1) / 2
    EXPECT_EQ(at.y, 34);   // (100 - 32 + 1) / 2
}
