// The character book's keys and the HUD's book button: each opens the book on its
// page and closes it again with "close.wav"; only the button plays an opening sound.
#include "tests/ingame/GameUiTestUtil.h"

#include "client/ingame/BookWin.h"
#include "client/sound/SoundManager.h"
#include "platform/DSound.h"
#include "tools/sounddata/SoundWriters.h"

#include <ostream>
#include <strings.h>

using uitest::GameUiTest;

namespace {

struct BookKeyCase {
    const char* name;
    int command;
    int page;
    const char* openingSound;  // null: none
};
void PrintTo(const BookKeyCase& c, std::ostream* os) { *os << c.name; }

class BookKeysTest : public GameUiTest, public ::testing::WithParamInterface<BookKeyCase> {
protected:
    void SetUp() override
    {
        GameUiTest::SetUp();
        // The same windows over an archive that also holds the book's sounds.
        m_archive.reset();
        auto members = uitest::InGameMembers();
        for (const char* name : {"Main-open.wav", "close.wav"})
            members[name] = sounddata::MakeSoundEffectWav(name);
        m_archive = std::make_unique<spritetest::TempArchive>(members);
        g_SoundManager.Shutdown();
        platform::SetSoundRecording(true);
        ASSERT_EQ(g_SoundManager.InitSound(nullptr), 1);
        g_SoundManager.SetListenerPos(0, 0);
        platform::ClearRecordedSounds();
        g_nEbookPage = 0;
    }
    void TearDown() override
    {
        g_SoundManager.Shutdown();
        platform::ClearRecordedSounds();
        platform::SetSoundRecording(false);
        GameUiTest::TearDown();
    }
    // The names of the sounds played since the last call, in order.
    static std::vector<std::string> Played()
    {
        std::vector<std::string> out;
        for (const auto& r : platform::RecordedSounds())
            out.push_back(r.tag);
        platform::ClearRecordedSounds();
        return out;
    }
    static bool Named(const std::vector<std::string>& played, const char* name)
    {
        return played.size() == 1 && strcasecmp(played[0].c_str(), name) == 0;
    }
    spritetest::Canvas m_canvas;
};

TEST_P(BookKeysTest, OpensOnItsPageWithItsOwnSoundAndClosesWithCloseWav)
{
    const BookKeyCase& c = GetParam();
    Run({c.command});
    EXPECT_TRUE(Open(kWndBookFrame));
    ASSERT_TRUE(Open(c.page));
    // Drawn, the page tells the book it is the current one.
    m_ui->FindWindow(c.page)->Draw(m_canvas.Target());
    const std::vector<std::string> opening = Played();
    if (c.openingSound)
        EXPECT_TRUE(Named(opening, c.openingSound)) << ::testing::PrintToString(opening);
    else
        EXPECT_TRUE(opening.empty()) << ::testing::PrintToString(opening);

    Run({c.command});
    EXPECT_FALSE(Open(kWndBookFrame));
    EXPECT_FALSE(Open(c.page));
    const std::vector<std::string> closing = Played();
    EXPECT_TRUE(Named(closing, "close.wav")) << ::testing::PrintToString(closing);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, BookKeysTest,
    ::testing::Values(BookKeyCase{"F2OpensTheFirstStatePageSilently", 234, kWndBookState1, nullptr},
                      BookKeyCase{"F3OpensTheSecondStatePageSilently", 235, kWndBookState2, nullptr},
                      BookKeyCase{"AOrF4OpensTheSkillPageSilently", 233, kWndBookSkill, nullptr},
                      BookKeyCase{"HOpensTheHelpPageSilently", 232, kWndBookHelp, nullptr},
                      BookKeyCase{"GOrF5OpensTheGroupPageSilently", 231, kWndGroupPage, nullptr},
                      BookKeyCase{"TheBookButtonOpensTheFirstStatePageWithASound", 192, kWndBookState1,
                                  "Main-open.wav"}),
    [](const ::testing::TestParamInfo<BookKeyCase>& info) { return std::string(info.param.name); });

}  // namespace
