// The road that drops an older session of the account: the already-connected
// window's OK (UI command 239) while the entry waits for the join in its step 3
// sends the drop request with the character's name and joins again; anywhere
// else the layer's own check sends it with the log-in ID and ends the wait for
// the log-in.
#include "client/net/AccountRequests.h"
#include "client/net/NetDispatch.h"
#include "client/net/Session.h"
#include "client/shell/DunmarkView.h"
#include "client/ui/AccountWindows.h"
#include "client/ui/LoginLayer.h"
#include "client/world/WorldMgr.h"
#include "tests/ui/UiTestUtil.h"

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

using namespace uitest;

namespace {

using Bytes = std::vector<BYTE>;

constexpr int kCmdDropOldSession = 239;
constexpr int kCmdSubmitLogin = 206;

std::vector<Bytes>& Requests()
{
    static std::vector<Bytes> sent;
    return sent;
}
void CatchRequest(const BYTE* data, int length) { Requests().emplace_back(data, data + length); }

// The drop-old-session request: command 99 and a 12-byte text.
Bytes DropRequest(const char* text)
{
    Bytes b = {99};
    for (size_t i = 0; i < 12; ++i)
        b.push_back(i < std::strlen(text) ? BYTE(text[i]) : 0);
    return b;
}
// The join request for the character "Aldric".
Bytes JoinRequest()
{
    Bytes b = {2, 0x01, 0x06};
    const char* name = "Aldric";
    for (size_t i = 0; i < 12; ++i)
        b.push_back(i < std::strlen(name) ? BYTE(name[i]) : 0);
    return b;
}

struct DropCase {
    const char* name;
    int loginState;
    int entryStep;
    std::vector<Bytes> firstFrame;   // sent in the frame that runs command 239
    int stepAfter;                   // the entry step that frame leaves
    int pendingAfter;                // g_bLoginPending after it (1 before)
    std::vector<Bytes> secondFrame;  // sent in the frame after
};

void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

class DropOldSession : public ToolkitTest, public ::testing::WithParamInterface<DropCase> {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        StartText();
        m_savedOnline = g_bOnline;
        g_bOnline = 1;
        g_bOperator = 0;
        g_nJoinState = 0;
        g_nEntryStep = 0;
        g_bLoginPending = 0;
        g_bMyBlockReceived = 0;
        std::memset(g_abyAccountRecord, 0, sizeof g_abyAccountRecord);
        SetAccountSlot(g_abyAccountRecord, 1, 0, 5, "Aldric");
        m_view = std::make_unique<CDunmarkView>();
        m_view->m_pObjLayer = std::make_unique<CObjLayer>(nullptr, nullptr);
        m_mgr = std::make_unique<CWorldMgr>(m_view.get());
        g_pWorldMgr = m_mgr.get();
        m_layer = std::make_unique<CLoginLayer>(m_screen.get());
        Requests().clear();
        g_pfnRequestObserver = CatchRequest;
    }
    void TearDown() override
    {
        g_pfnRequestObserver = nullptr;
        m_layer.reset();
        g_pWorldMgr = nullptr;
        m_mgr.reset();
        m_view.reset();
        g_nJoinState = 0;
        g_nEntryStep = 0;
        g_bLoginPending = 0;
        g_nSelectedSlot = 0;
        g_bOnline = m_savedOnline;
        std::memset(g_anKeyDown, 0, sizeof g_anKeyDown);
        g_nLastKey = 0;
        ToolkitTest::TearDown();
    }
    // One frame of the layer; what it sent.
    std::vector<Bytes> Frame()
    {
        Requests().clear();
        m_layer->Run();
        std::memset(g_anKeyDown, 0, sizeof g_anKeyDown);
        g_nLastKey = 0;
        return Requests();
    }

    std::unique_ptr<CDunmarkView> m_view;
    std::unique_ptr<CWorldMgr> m_mgr;
    std::unique_ptr<CLoginLayer> m_layer;
    int m_savedOnline = 1;
};

TEST_P(DropOldSession, SendsTheDropOnceWithTheNameOrTheLogInId)
{
    const DropCase& c = GetParam();
    Frame();
    // The log-in "tester" went out; slot 1 is chosen.
    CWndBase* login = m_layer->FindWindow(kWndLogin);
    ASSERT_NE(login, nullptr);
    std::strcpy(login->FindChild(kFieldLoginId)->GetEditBuffer(), "tester");
    std::strcpy(login->FindChild(kFieldLoginPassword)->GetEditBuffer(), "test1234");
    g_CommandQueue.PushCommand(kCmdSubmitLogin);
    Frame();
    g_nSelectedSlot = 1;
    m_layer->SetLoginState(c.loginState);
    g_nEntryStep = c.entryStep;
    g_bLoginPending = 1;
    // The join found the account in use: the already-connected window, then its OK.
    m_layer->SetWindowState(kWndCharCut, kWndOpening);
    Frame();
    ASSERT_NE(m_layer->FindWindow(kWndCharCut)->GetState(), kWndClosed);
    g_CommandQueue.PushCommand(kCmdDropOldSession);

    EXPECT_EQ(Frame(), c.firstFrame);
    EXPECT_EQ(g_nEntryStep, c.stepAfter);
    EXPECT_EQ(g_nJoinState, 0) << "the request spends the agreement";
    EXPECT_EQ(g_bLoginPending, c.pendingAfter);
    const int window = m_layer->FindWindow(kWndCharCut)->GetState();
    EXPECT_TRUE(window == kWndClosing || window == kWndClosed) << "the window goes with its OK";
    EXPECT_EQ(Frame(), c.secondFrame);
}

INSTANTIATE_TEST_SUITE_P(
    Roads, DropOldSession,
    ::testing::Values(
        DropCase{"WaitingForTheJoinItDropsByNameAndJoinsAgain", kLoginEntering, 3, {DropRequest("Aldric")}, 2, 1,
                 {JoinRequest()}},
        DropCase{"OnTheAccountScreensItDropsByTheLogInId", kLoginAccountScreens, 0, {DropRequest("tester")}, 0, 0, {}},
        DropCase{"PastTheJoinStepItDropsByTheLogInId", kLoginEntering, 6, {DropRequest("tester")}, 6, 0, {}}),
    [](const ::testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

}  // namespace
