/*
 * Checks how RunGuardedSetUp handles the four outcomes of a set-up callable: a thrown archive
 * exception, a thrown standard exception, a false return and a true one. The first three must
 * return false and close the main window exactly once, and the exceptions must also leave a
 * message. CountingSession counts the closes, while the message box log shows what was reported.
 */
#include "client/res/ResFile.h"
#include "client/shell/Dunmark.h"
#include "client/shell/DunmarkView.h"
#include "platform/Headless.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Apart from the view, every state question is answered with no, which leaves quitting nothing to
// send, only the close.
class CountingSession : public CQuitSession {
public:
    int closes = 0;
    bool HasView() override { return true; }
    bool HasObjLayer() override { return false; }
    bool IsOnMap() override { return false; }
    bool IsInGame() override { return false; }
    bool IsConnected() override { return false; }
    void SendLeaveMap() override {}
    void SendCharField(int) override {}
    void SendSessionState(int) override {}
    void SetInGame(int) override {}
    void RemoveAllChars() override {}
    void RemoveGameLayers() override {}
    void UnloadMap() override {}
    void CloseMainWindow() override { ++closes; }
};

class SetUpGuard : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetHeadless(true);
        platform::UseTestClock(true, 0);
        platform::ClearMessageBoxLog();
        // Quitting is one-shot, so a flag left over from an earlier test could suppress the close
        // counted here.
        g_bQuitPosted = 0;
    }
    void TearDown() override
    {
        g_bQuitPosted = 0;
        platform::UseTestClock(false);
        platform::ClearMessageBoxLog();
    }
    bool Logged(const std::string& part) const
    {
        for (const std::string& line : platform::MessageBoxLog())
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }
    CountingSession session;
};

TEST_F(SetUpGuard, ArchiveExceptionIsReportedAndQuits)
{
    // Thrown as a pointer, so a handler for std::exception would not catch it. The lambda has no
    // return statement and must spell out bool, or its type would be deduced as void.
    EXPECT_FALSE(RunGuardedSetUp([]() -> bool { throw new CRFileException(CRFileException::fileNotFound); },
                                 session));
    EXPECT_TRUE(Logged("화일을 열수가 없습니다."));
    EXPECT_EQ(session.closes, 1);
}

TEST_F(SetUpGuard, StandardExceptionShowsItsMessageAndQuits)
{
    EXPECT_FALSE(RunGuardedSetUp([]() -> bool { throw std::runtime_error("out of sprites"); }, session));
    EXPECT_TRUE(Logged("out of sprites"));
    EXPECT_EQ(session.closes, 1);
}

TEST_F(SetUpGuard, FailedSetUpQuitsWithoutAMessageOfItsOwn)
{
    EXPECT_FALSE(RunGuardedSetUp([] { return false; }, session));
    EXPECT_TRUE(platform::MessageBoxLog().empty());
    EXPECT_EQ(session.closes, 1);
}

TEST_F(SetUpGuard, SuccessfulSetUpRunsTheGame)
{
    EXPECT_TRUE(RunGuardedSetUp([] { return true; }, session));
    EXPECT_EQ(session.closes, 0);
}

}  // namespace
