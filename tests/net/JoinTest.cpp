// Both ways into the world, frame by frame, against the test game: the log-in
// through the account screens, the entry steps of the login layer and the
// dispatcher, one message a frame, over the sample archive. What the client
// sends in each frame is what the server has received before the next one.
#include "EntryFrames.h"

#include "client/ui/AccountWindows.h"
#include "client/world/CharObj.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class JoinFrames : public nettest::EntryFrames<JoinFrames> {
public:
    static constexpr const char* kFolder = "bramwold-join";

protected:
    using Sent = std::vector<std::string>;

    // The default account typed into the log-in window and submitted: the first
    // frame builds the windows, the second sends the log-in, the third takes the
    // answer and opens the selection.
    void LogIn()
    {
        CLoginLayer* layer = view->GetLoginLayer();
        ASSERT_EQ(Frame(), Sent{}) << "the title";
        CWndBase* window = layer->FindWindow(kWndLogin);
        ASSERT_NE(window, nullptr);
        std::strcpy(window->FindChild(kFieldLoginId)->GetEditBuffer(), "tester");
        std::strcpy(window->FindChild(kFieldLoginPassword)->GetEditBuffer(), "test1234");
        g_CommandQueue.PushCommand(206);
        ASSERT_EQ(Frame(), Sent{"120"}) << "the log-in, once";
        ASSERT_EQ(Frame(), Sent{}) << "answer 5: the selection opens";
        ASSERT_NE(layer->FindWindow(kWndCharSelect)->GetState(), kWndClosed);
        EXPECT_EQ(layer->GetLoginState(), kLoginAccountScreens);
    }
};

TEST_F(JoinFrames, AHeldCharacterWaitsForItsRecordAndBlock)
{
    ASSERT_NO_FATAL_FAILURE(LogIn());
    Choose(1);
    EXPECT_EQ(Frame(), (Sent{"1"})) << "slot 1 chosen, the entry starts";
    EXPECT_EQ(view->GetLoginLayer()->GetLoginState(), kLoginEntering);
    EXPECT_STREQ(g_szMyCharName, "Aldric");
    EXPECT_EQ(Frame(), (Sent{"2"})) << "version checked: the character sprites, then the join";
    EXPECT_EQ(Frame(), (Sent{"50/1"})) << "joined";
    EXPECT_EQ(Frame(), (Sent{"51 field 70", "51 field 71"})) << "the server holds the character";
    EXPECT_EQ(Frame(), (Sent{})) << "the record";
    EXPECT_EQ(g_bMyBlockReceived, 0);
    EXPECT_EQ(Frame(), (Sent{"3"})) << "the block: map 0 is loaded and entered";
    EXPECT_EQ(g_bMyBlockReceived, 1);
    EXPECT_EQ(view->GetBgLayer()->GetSharedTileSetCount(), 77);
    EXPECT_EQ(Frame(), (Sent{})) << "the map-entry reply";
    EXPECT_EQ(view->GetLoginLayer()->GetLoginState(), kLoginInGame);
    CCharObj* own = view->GetObjLayer()->GetMyChar();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetCellX(), 250);
    EXPECT_EQ(own->GetCellY(), 250);
    EXPECT_EQ(own->GetHp(), 150) << "the record the server held";
    EXPECT_EQ(view->GetObjLayer()->IsInGame(), 1);
    EXPECT_EQ(view->GetObjLayer()->IsOnMap(), 1);
}

TEST_F(JoinFrames, ACharacterWithoutARecordIsBuiltFromItsClassInTheAnswersFrame)
{
    ASSERT_NO_FATAL_FAILURE(LogIn());
    Choose(2);
    EXPECT_EQ(Frame(), (Sent{"1"}));
    EXPECT_STREQ(g_szMyCharName, "Seren");
    EXPECT_EQ(Frame(), (Sent{"2"}));
    EXPECT_EQ(Frame(), (Sent{"50/1"}));
    EXPECT_EQ(Frame(), (Sent{"50/3", "52/60", "3"})) << "answer 0: all in the frame it arrives";
    EXPECT_EQ(Frame(), (Sent{})) << "the map-entry reply";
    EXPECT_EQ(view->GetLoginLayer()->GetLoginState(), kLoginInGame);
    CCharObj* own = view->GetObjLayer()->GetMyChar();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetClassCode(), 5);
    EXPECT_STREQ(reinterpret_cast<const char*>(own->GetRecord()->aby), "Seren");
    // The entering state carried the class code.
    std::vector<gameproto::Bytes> all = server.Requests(0);
    bool entering = false;
    for (const auto& r : all)
        entering = entering || r == gameproto::Bytes{50, 3, 5, 0};
    EXPECT_TRUE(entering);
}

TEST_F(JoinFrames, EscapeQuitsOnceACharacterIsChosenOnly)
{
    g_anKeyDown[1] = 1;
    g_nLastKey = 1;
    ASSERT_NO_FATAL_FAILURE(LogIn());
    EXPECT_EQ(g_bQuitPosted, 0) << "Escape at the title and over the selection does nothing";
    Choose(1);
    EXPECT_EQ(Frame(), (Sent{})) << "the character is chosen: Escape quits before the version request";
    EXPECT_EQ(g_bQuitPosted, 1);
    g_anKeyDown[1] = 0;
    g_nLastKey = 0;
}

}  // namespace
