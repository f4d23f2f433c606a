// The profile window: which whispers it takes into its lines, the shown fields cut
// to their size, the edit band and Escape.
#include "client/ingame/ProfileWin.h"

#include "tests/ingame/GameUiTestUtil.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <cstring>
#include <string>

using uitest::GameUiTest;

namespace {

// Exercises the profile window with raw chat packets, mouse presses and a profile file on disk.
// The whisper tests set a name in m_Profile, which shares its storage with the profile globals,
// hand a packet to OnChatPacket and look at the result and at the newest line. A closed window
// refuses packets, so SetUp first draws the window until it is open. The file tests add a
// temporary working directory, because Profile.sav is reached by a relative name.
constexpr int kPartnerId = 0x0777;

// A received chat line: sender id and name, kind, stated length, text.
std::array<BYTE, CEditWnd::kChatPacketSize> ChatPacket(const char* sender, int kind, const std::string& text)
{
    std::array<BYTE, CEditWnd::kChatPacketSize> p{};
    // The id goes low byte first: 0x0777 becomes 0x77, 0x07.
    p[0] = kPartnerId & 0xFF;
    p[1] = kPartnerId >> 8;
    // The name field takes at most 12 bytes, and a name that fills it has no terminator.
    std::memcpy(&p[2], sender, strnlen(sender, 12));
    p[14] = BYTE(kind);
    p[15] = BYTE(text.size() & 0xFF);
    p[16] = BYTE(text.size() >> 8);
    // The text starts at byte 17 and is cut at the packet's end, while the stated length above
    // keeps the full size.
    std::memcpy(&p[17], text.data(), std::min<size_t>(text.size(), p.size() - 17));
    return p;
}

class ProfileWinTest : public GameUiTest {
protected:
    void SetUp() override
    {
        GameUiTest::SetUp();
        auto members = uitest::InGameMembers();
        members["profilewin.slr"] = uitest::Frames(290, 290, {0x4444});
        // Ends the old archive before the new one is built; a plain assignment would construct the
        // new one while the old still existed.
        m_archive.reset();
        m_archive = std::make_unique<spritetest::TempArchive>(members);
        std::strcpy(m_ui->m_Profile.szName, "peer");
        m_ui->OpenWindow(kWndProfile);
        // Opening advances by drawing. The limit of three keeps a window that never opens from
        // hanging the test, and the check below then reports it.
        for (int i = 0; i < 3 && Win()->GetState() != kWndOpen; ++i)
            Win()->Draw(m_canvas.Target());
        ASSERT_EQ(Win()->GetState(), kWndOpen);
    }
    CProfileWin* Win() { return dynamic_cast<CProfileWin*>(m_ui->FindWindow(kWndProfile)); }
    std::string NewestLine()
    {
        // Line 0 is the empty slot the next line goes into.
        char** lines = Win()->GetLines();
        // Either the line table or the slot itself may be null, and both count as no line.
        return lines && lines[1] ? lines[1] : "";
    }

    spritetest::Canvas m_canvas;
};

TEST_F(ProfileWinTest, IsSwappedIn) { ASSERT_NE(Win(), nullptr); }

TEST_F(ProfileWinTest, ThePortraitShowsAFrameOfTheImageItWasGiven)
{
    auto* face = dynamic_cast<CProfileFace*>(Win()->FindChild(CProfileFace::kId));
    ASSERT_NE(face, nullptr);
    CProfileImage* image = face;
    auto pixel = [&] {
        // The frame's update places the child at the window.
        face->Update();
        Win()->Draw(m_canvas.Target());
        const POINT at = face->GetPos();
        return m_canvas.At(at.x + 25, at.y + 25);
    };
    // Nothing set: nothing drawn but the window.
    EXPECT_NE(pixel(), uitest::kFaceColours[2]);
    // The call goes through the base class, to show that it reaches the face's own SetImage.
    CWndBase& slots = *face;
    EXPECT_EQ(slots.SetImage("data\\facecut.slr", "portrait"), face);
    EXPECT_EQ(image->GetSpriteSet()->GetCount(), 6u);
    EXPECT_STREQ(image->GetCaption(), "portrait");
    // A new image starts with no frame chosen, so nothing is drawn until SetFrame is called.
    EXPECT_EQ(image->GetFrame(), -1);
    EXPECT_NE(pixel(), uitest::kFaceColours[2]);
    image->SetFrame(2, "second");
    EXPECT_EQ(pixel(), uitest::kFaceColours[2]);
    EXPECT_STREQ(image->GetCaption(), "second");
    // Frames past 11 are not drawn.
    image->SetFrame(12, "");
    EXPECT_NE(pixel(), uitest::kFaceColours[2]);
}

// taken is the result of OnChatPacket and shown tells whether a line was added. They differ for an
// empty text, which is taken but adds no line.
struct WhisperCase {
    const char* name;
    const char* sender;
    int kind;
    const char* text;
    int taken;
    bool shown;
};
void PrintTo(const WhisperCase& c, std::ostream* os) { *os << c.name; }
class WhisperTest : public ProfileWinTest, public ::testing::WithParamInterface<WhisperCase> {};

TEST_P(WhisperTest, TakesOnlyTheShownPlayersWhispers)
{
    const WhisperCase& c = GetParam();
    const auto packet = ChatPacket(c.sender, c.kind, c.text);
    EXPECT_EQ(Win()->OnChatPacket(packet.data()), c.taken);
    EXPECT_EQ(!NewestLine().empty(), c.shown) << NewestLine();
}

// A whisper counts if its sender is the shown player, or if "me" sent it and the text up to the
// first blank is that player's name. Names are compared whole: "peers" and "peerless" do not match
// "peer".
INSTANTIATE_TEST_SUITE_P(
    Whispers, WhisperTest,
    ::testing::Values(WhisperCase{"FromThePlayer", "peer", 1, "hello there", 1, true},
                      WhisperCase{"ToThePlayer", "me", 1, "peer hello", 1, true},
                      WhisperCase{"NoBlankComparedWhole", "me", 1, "peer", 1, true},
                      WhisperCase{"NoBlankOther", "me", 1, "peers", 0, false},
                      WhisperCase{"ThirdPlayer", "other", 1, "hello there", 0, false},
                      WhisperCase{"EmptyTextTaken", "other", 1, "", 1, false},
                      WhisperCase{"NotAWhisper", "peer", 0, "hello", 0, false},
                      WhisperCase{"NameAsPrefixOnly", "peerless", 1, "hi", 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfileWinTest, AThirdPlayersWhisperGoesOnToTheChat)
{
    const auto packet = ChatPacket("other", 1, "hello there");
    m_ui->ShowChatPacket(packet.data());
    EXPECT_TRUE(NewestLine().empty());
}

TEST_F(ProfileWinTest, TheShownPlayerIsTheProfileGlobalsTheAnswerFills)
{
    // The answer's block and the globals are one store.
    EXPECT_EQ(&m_ui->m_Profile.nCharId, &g_nProfileCharId);
    // Comparing arrays this way compares their addresses, so it proves shared storage and not
    // merely equal text.
    EXPECT_EQ(m_ui->m_Profile.szName, g_szProfileCharName);
    EXPECT_EQ(m_ui->m_Profile.szRankName, g_szProfileRankTitle);
    EXPECT_EQ(&m_ui->m_Profile.nNumber, &g_nProfileNumber);
    EXPECT_EQ(m_ui->m_Profile.szText, g_szProfileText);
    // Written through the global only; the packet below is taken because the window reads the same
    // bytes.
    std::strcpy(g_szProfileCharName, "other");
    const auto packet = ChatPacket("other", 1, "hello there");
    EXPECT_EQ(Win()->OnChatPacket(packet.data()), 1);
    // A new interface shows nobody.
    CGameUI fresh(nullptr);
    // Constructing a second interface clears the shared store, which is why this step comes last.
    EXPECT_STREQ(g_szProfileCharName, "");
    EXPECT_EQ(g_nProfileCharId, 0);
}

TEST_F(ProfileWinTest, AClosedWindowTakesNothing)
{
    Win()->SetState(kWndClosed);
    const auto packet = ChatPacket("peer", 1, "hello");
    EXPECT_EQ(Win()->OnChatPacket(packet.data()), 0);
}

TEST_F(ProfileWinTest, FullFieldsWithoutTerminatorAreCutToTheirSize)
{
    ProfileData& p = m_ui->m_Profile;
    // Fills every byte, so no terminator is left and the readers must stop at the field sizes of
    // 12, 28 and 40.
    std::memset(p.szName, 'n', sizeof p.szName);
    std::memset(p.szRankName, 'r', sizeof p.szRankName);
    std::memset(p.szText, 't', sizeof p.szText);
    char out[64];
    // The buffer is larger than each field, so the cut comes from the field's size and not from
    // the buffer's.
    CProfileWin::ShownName(out, sizeof out);
    EXPECT_EQ(std::string(out), std::string(12, 'n'));
    CProfileWin::ShownRankTitle(out, sizeof out);
    EXPECT_EQ(std::string(out), std::string(28, 'r'));
    CProfileWin::ShownText(out, sizeof out);
    EXPECT_EQ(std::string(out), std::string(40, 't'));
    Win()->Draw(m_canvas.Target());
    // A whisper naming the full 12-byte name is still recognised.
    const auto packet = ChatPacket("nnnnnnnnnnnn", 1, "hi");
    EXPECT_EQ(Win()->OnChatPacket(packet.data()), 1);
}

TEST_F(ProfileWinTest, PressesInTheEditBandAreTakenWithoutADrag)
{
    const POINT at = Win()->GetPos();
    g_bWindowDrag = 0;
    EXPECT_EQ(Win()->OnLButtonDown(at.x + 100, at.y + 148), 1);
    EXPECT_EQ(g_bWindowDrag, 0);
    EXPECT_EQ(Win()->OnLButtonDown(at.x + 100, at.y + 40), 1);
    EXPECT_EQ(g_bWindowDrag, 1);
    // Resets the global drag flag that the second press, outside the band, has set.
    g_bWindowDrag = 0;
}

TEST_F(ProfileWinTest, EscapePostsTheToggle)
{
    EXPECT_EQ(Win()->OnEscape(), kWndProfile);
    EXPECT_EQ(Posted(), std::vector<int>{12});
}

// The profile file operations in a folder of their own.
class ProfileFileTest : public ProfileWinTest {
protected:
    void SetUp() override
    {
        // The base runs first, so the archive and the window are made before the working directory
        // changes.
        ProfileWinTest::SetUp();
        char dir[] = "/tmp/profilewinXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_dir = dir;
        m_old = std::filesystem::current_path();
        std::filesystem::current_path(m_dir);
    }
    void TearDown() override
    {
        // The old directory is restored before the folder is removed, so the process never stands
        // in a deleted one.
        std::filesystem::current_path(m_old);
        std::filesystem::remove_all(m_dir);
        ProfileWinTest::TearDown();
    }
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // a test loads it. Older content is replaced.
    static void Write(const std::string& bytes) { std::ofstream("Profile.sav", std::ios::binary) << bytes; }
    static std::string Read()
    {
        std::ifstream in("Profile.sav", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string Line(int n) { return Win()->GetRecord().aszLines[n]; }

    std::filesystem::path m_dir, m_old;
};

TEST_F(ProfileFileTest, WithoutTheFileTheLinesAreEmpty)
{
    // A leftover line shows that loading without a file clears the record instead of leaving it
    // alone.
    std::strcpy(Win()->GetRecord().aszLines[0], "old");
    Win()->LoadProfile();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Line(i), "");
}

TEST_F(ProfileFileTest, LoadsThreeLinesWithoutTheirLineFeeds)
{
    // The empty second line keeps its place, and the fourth is ignored.
    Write("first\n\nthird\nfourth\n");
    Win()->LoadProfile();
    EXPECT_EQ(Line(0), "first");
    EXPECT_EQ(Line(1), "");
    EXPECT_EQ(Line(2), "third");
}

TEST_F(ProfileFileTest, AFullLineKeepsItsLastCharacter)
{
    // 29 characters fill the field: the read stops before the line feed.
    Write(std::string(29, 'x') + "\nend\n");
    Win()->LoadProfile();
    EXPECT_EQ(Line(0), std::string(29, 'x'));
    EXPECT_EQ(Line(1), "");
    EXPECT_EQ(Line(2), "end");
}

TEST_F(ProfileFileTest, SavesTheOwnLinesByteForByte)
{
    Win()->LoadProfile();
    ProfileRecord& r = Win()->GetRecord();
    std::strcpy(r.aszLines[0], "a");
    std::memset(r.aszLines[2], 'z', sizeof r.aszLines[2]);  // no terminator
    ASSERT_TRUE(Win()->SaveProfile());
    // The unterminated line is written at its full 30 bytes, and the empty middle line leaves a
    // bare line feed.
    EXPECT_EQ(Read(), "a\n\n" + std::string(30, 'z') + "\n");
    EXPECT_FALSE(std::filesystem::exists("Profile.sav.tmp"));
}

TEST_F(ProfileFileTest, AnothersProfileIsNotSaved)
{
    Write("mine\n");
    // Any id other than the player's own makes this another's profile; SaveProfile then returns
    // false and leaves the file as it was.
    Win()->InitProfile(int(g_CharData.GetMyObjId()) + 1);
    std::strcpy(Win()->GetRecord().aszLines[0], "theirs");
    EXPECT_FALSE(Win()->SaveProfile());
    EXPECT_EQ(Read(), "mine\n");
    EXPECT_STREQ(Win()->GetRecord().szAge, "");
}

}  // namespace
