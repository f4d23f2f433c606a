// The in-game interface's members of the sample archive, read from mksample's game
// folder byte by byte: each ".slr" is a 40-byte header, a frame count, 8 bytes,
// then per frame four rectangles and four points (96 bytes), width, height, image
// length and a strip image (width, height, rows padded to 4 bytes).
#include "updater/archive/ResFileMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Runs the mksample program once to build an archive in a temporary folder, then checks the
// pictures and the word list stored in it. Each test reopens that archive through the fixture and
// takes a member's bytes from Member. Picture bytes go on through Frames, which yields 16-bit
// pixels, or an empty list when the layout does not add up. Two size tables drive the bulk checks,
// and a frame count of 4 is what marks a row as a button. The remaining tests look at chosen
// pixels or at the raw text.
struct Frame {
    int width = 0, height = 0;
    std::vector<uint16_t> pixels;
    // Row by row from the top left, with no range check, so callers must stay inside width and
    // height. In a picture 54 wide, At(1, 1) reads index 55.
    uint16_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Low byte first. Every byte passes through uint8_t because char may be signed, and a byte such as
// 0xF0 would otherwise set all the higher bits. Nothing is checked here: the caller makes sure
// that four bytes exist from at onwards.
uint32_t Le32(const std::string& b, size_t at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

// The frames of a one-image-per-frame strip ".slr"; empty when the bytes do not hold them.
std::vector<Frame> Frames(const std::string& b)
{
    std::vector<Frame> frames;
    // 40 bytes of header, 4 of frame count and 8 more come before the first frame, so anything
    // shorter has no count that could be read.
    if (b.size() < 52)
        return frames;
    const uint32_t count = Le32(b, 40);
    size_t at = 52;
    // A count of 1000 or more skips the loop altogether. The result is then empty too, so an
    // absurd count is refused without walking the data.
    for (uint32_t i = 0; i < count && count < 1000; ++i) {
        // 108 is the 96 bytes of rectangles and points plus three 4-byte numbers: width, height
        // and image length.
        if (at + 108 > b.size())
            return {};
        Frame f;
        f.width = int(Le32(b, at + 96));
        f.height = int(Le32(b, at + 100));
        const size_t length = Le32(b, at + 104);
        at += 108;
        // Rounds a row of 2-byte pixels up to a multiple of 4. Width 117 gives 234 bytes and a
        // stride of 236, while width 54 gives 108 and stays as it is.
        const size_t stride = (size_t(f.width) * 2 + 3) & ~size_t(3);
        // The length counts the strip's own 8 bytes of width and height as well, so a 20 x 20
        // frame must say 8 + 40 x 20 = 808. Both copies of the size have to agree. All this comes
        // before the pixel loops, which then index b without further checks.
        if (f.width <= 0 || f.height <= 0 || length != 8 + stride * size_t(f.height) || at + length > b.size() ||
            int(Le32(b, at)) != f.width || int(Le32(b, at + 4)) != f.height)
            return {};
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) {
                // Steps by stride and not by width, so the padding at the end of a row is never
                // taken for a pixel.
                const size_t p = at + 8 + size_t(y) * stride + size_t(x) * 2;
                f.pixels.push_back(uint16_t(uint8_t(b[p]) | uint8_t(b[p + 1]) << 8));
            }
        // Moves by the stated length, which the check above has tied to the size, so the next
        // frame header starts right behind this image.
        at += length;
        frames.push_back(std::move(f));
    }
    // The frames must use up the bytes exactly. A count that is too small, or even one surplus
    // byte at the end, makes the whole picture invalid.
    return at == b.size() ? frames : std::vector<Frame>{};
}

// Red and blue have 5 bits and green has 6, so the first two are doubled to weigh about the same.
// The result runs from 0 to 62 + 63 + 62 = 187.
int Brightness(uint16_t c) { return (c >> 11) * 2 + ((c >> 5) & 63) + (c & 31) * 2; }

// One expected picture. Rows are filled by position, so the order of the fields must match the
// tables.
struct Size {
    const char* member;
    int width, height, frames;
};

// The folder belongs to the whole suite and the archive manager to a single test. Tests may only
// read the archive, since the next one opens the same file.
class GameUiSample : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // mkdtemp writes the chosen name over the six X's, so this has to be a writable array and
        // not a pointer to a literal.
        char tmpl[] = "/tmp/mksample-ui-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        s_dir = tmpl;
        // Only standard output is dropped, so error messages from the program still show up in the
        // test log.
        const std::string cmd = std::string(BRAMWOLD_BIN_DIR) + "/mksample '" + s_dir + "/game' --client /dev/null > /dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    static void TearDownTestSuite() { std::system(("rm -rf '" + s_dir + "'").c_str()); }
    // A fatal failure here keeps the test body from running, so tests can take an open archive for
    // granted.
    void SetUp() override { ASSERT_EQ(m_mgr.Open((s_dir + "/game/Bramwold.dat").c_str()), 1); }

    // Sizes the buffer from the member's record and lets the manager fill it. A missing member is
    // reported and gives an empty string. The checks are EXPECT because ASSERT needs a function
    // that returns void.
    std::string Member(const std::string& name)
    {
        const int h = m_mgr.FindEntry(name.c_str());
        EXPECT_NE(h, -1) << name;
        if (h == -1)
            return {};
        std::string data(size_t(m_mgr.GetRecord(h)->nSize), '\0');
        // An empty member has nothing to read and is returned as it is.
        if (!data.empty()) {
            EXPECT_EQ(m_mgr.ReadEntry(data.data(), int(data.size()), 1, h), 1) << name;
        }
        return data;
    }
    // Turns the empty result of Frames into a failure that names the member. The test goes on
    // after it, so a caller must check the count before it indexes a frame.
    std::vector<Frame> SlrFrames(const std::string& name)
    {
        std::vector<Frame> f = Frames(Member(name));
        EXPECT_FALSE(f.empty()) << name << " is no strip picture";
        return f;
    }
    // The member holds s.frames frames, each s.width x s.height.
    void ExpectSize(const Size& s)
    {
        const std::vector<Frame> frames = SlrFrames(s.member);
        // Ends only this helper, not the test, so the loops over the tables still get to the rows
        // after a bad one.
        ASSERT_EQ(int(frames.size()), s.frames) << s.member;
        for (const Frame& f : frames) {
            EXPECT_EQ(f.width, s.width) << s.member;
            EXPECT_EQ(f.height, s.height) << s.member;
        }
    }

    static std::string s_dir;
    CResFileMgr m_mgr;
};
std::string GameUiSample::s_dir;

// The pictures whose sizes the interface's positions fix, and the placeholders'.
const Size kSizes[] = {
    {"main02.slr", 800, 98, 1},       {"help.slr", 800, 600, 1},         {"facecut.slr", 54, 54, 6},
    {"healthbar.slr", 117, 10, 1},    {"magicbar.slr", 117, 10, 1},      {"runbar.slr", 12, 58, 1},
    {"chatmain01.slr", 530, 203, 1},  {"chating02.slr", 400, 38, 1},     {"wantedwindow.slr", 280, 125, 1},
    {"runbtn.slr", 20, 20, 4},        {"expbtn.slr", 52, 18, 4},         {"mainbattlebtn.slr", 32, 38, 4},
    {"mainchatbtn.slr", 32, 38, 4},   {"maininfobtn.slr", 32, 38, 4},    {"mainsysbtn.slr", 32, 38, 4},
    {"mainebookbtn.slr", 38, 40, 4},  {"chatgnlbtn.slr", 24, 20, 4},     {"chatgroupbtn.slr", 24, 20, 4},
    {"chatwallbtn.slr", 24, 20, 4},   {"chatearbtn.slr", 24, 20, 4},     {"windowclose.slr", 16, 16, 4},
    {"mainscrupbtn.slr", 10, 10, 4},  {"mainscrdwbtn.slr", 10, 10, 4},   {"mainscrpnt.slr", 8, 12, 4},
    {"wantedwinok.slr", 56, 28, 4},   {"wantedwinno.slr", 56, 28, 4},    {"facecutx.slr", 8, 11, 1},
    {"facecuty.slr", 8, 11, 1},       {"facecutlv.slr", 14, 11, 1},      {"InventoryMan.slr", 545, 365, 1},
    {"rankingwin.slr", 290, 200, 1},  {"charqualityup.slr", 284, 370, 1}, {"dmback.slr", 200, 50, 1},
};

TEST_F(GameUiSample, PicturesHaveTheSizesTheirPlacesLeave)
{
    for (const Size& s : kSizes)
        ExpectSize(s);
    // Every placeholder the window table names is there.
    for (const char* name : {"cabinet.slr", "bankwindow.slr", "blacksmithrepair.slr", "blacksmithupgrade.slr",
                             "InventoryWoman.slr", "MarketWin.slr", "skilltrainwin.slr", "profilewin.slr",
                             "deathmatch1.slr", "junowin.slr", "groupback.slr", "mainoption.slr", "optionwinquit.slr",
                             "optionwinrest.slr", "optionwin.slr", "ebookmainwin.slr", "ebookstate1.slr",
                             "ebookstate2.slr", "ebookskill.slr", "ebookskilldetail.slr", "ebookhelpdetail.slr",
                             "ebookhelp.slr", "groupmain.slr"})
        EXPECT_EQ(SlrFrames(name).size(), 1u) << name;
}

TEST_F(GameUiSample, ButtonsShowTheirLookInOneColourEach)
{
    for (const Size& s : kSizes) {
        if (s.frames != 4)
            continue;
        const std::vector<Frame> frames = SlrFrames(s.member);
        ASSERT_EQ(frames.size(), 4u);
        std::set<uint16_t> looks;
        for (const Frame& f : frames) {
            // Inside the edge, beside the centred label.
            const uint16_t c = f.At(1, 1);
            // Counts the pixels that share the sampled colour. A 24 x 20 button has 480 pixels, so
            // more than 240 must match, which leaves the rest for edge and label.
            int same = 0;
            for (uint16_t p : f.pixels)
                same += p == c;
            EXPECT_GT(same, int(f.pixels.size()) / 2) << s.member << ": the look fills the button";
            looks.insert(c);
        }
        // A set drops duplicates, so two frames with the same face colour would leave fewer than
        // four entries.
        EXPECT_EQ(looks.size(), 4u) << s.member;
    }
}

// The other windows' and the account screens' buttons, whose sizes the windows'
// offsets fix: their labels change only their pixels.
const Size kWindowButtons[] = {
    {"MailDn.slr", 36, 24, 4}, {"MailLeft.slr", 50, 24, 4}, {"MailQuit.slr", 60, 24, 4}, {"MailRight.slr", 50, 24, 4},
    {"MailUp.slr", 36, 24, 4}, {"cancelwin.slr", 28, 20, 4}, {"changeleader.slr", 50, 22, 4},
    {"charesperbtn.slr", 64, 32, 4}, {"charhairbtn.slr", 64, 32, 4}, {"charmagicbtn.slr", 64, 32, 4},
    {"charmanbtn.slr", 64, 32, 4}, {"charpasswordbtn.slr", 180, 48, 4}, {"charselectbtn.slr", 190, 50, 4},
    {"charwarriorbtn.slr", 64, 32, 4}, {"charwomanbtn.slr", 64, 32, 4}, {"deathmatchbtn.slr", 56, 28, 4},
    {"deathmatchm.slr", 56, 28, 4}, {"deathmatchy.slr", 50, 30, 4}, {"deletecharbtn.slr", 180, 48, 4},
    {"depositbtn.slr", 56, 22, 4}, {"ebkattackbtn.slr", 56, 20, 4}, {"ebkcommonbtn.slr", 18, 18, 4},
    {"ebkdetailbtn.slr", 18, 18, 4}, {"ebksupportbtn.slr", 56, 20, 4}, {"ebookquitbtn.slr", 18, 18, 4},
    {"groupban.slr", 50, 22, 4}, {"groupbutton.slr", 34, 30, 4}, {"groupinvitebtn.slr", 50, 30, 4},
    {"groupleave.slr", 50, 22, 4}, {"groupungroup.slr", 50, 22, 4}, {"helpbutton.slr", 34, 30, 4},
    {"helpchatbtn.slr", 50, 36, 4}, {"helpcombatbtn.slr", 50, 36, 4}, {"helpconstbtn.slr", 50, 36, 4},
    {"helpebookbtn.slr", 50, 36, 4}, {"helpetcbtn.slr", 50, 36, 4}, {"helpgroupbtn.slr", 50, 36, 4},
    {"helphotkeybtn.slr", 50, 36, 4}, {"helpitembtn.slr", 50, 36, 4}, {"helpleftarrow.slr", 30, 18, 4},
    {"helpmovebtn.slr", 50, 36, 4}, {"helprightarrow.slr", 30, 18, 4}, {"helptrainbtn.slr", 50, 36, 4},
    {"itemexchangebtn.slr", 56, 28, 4}, {"loginbtn.slr", 180, 40, 4}, {"logincancelbtn.slr", 88, 28, 4},
    {"loginokbtn.slr", 88, 28, 4}, {"mainoptionbtn.slr", 108, 30, 4}, {"mainquitbtn.slr", 108, 30, 4},
    {"mainrestartbtn.slr", 108, 30, 4}, {"marketbuybtn.slr", 90, 30, 4}, {"marketbuybtn2.slr", 76, 24, 4},
    {"marketsellbtn.slr", 90, 30, 4}, {"marketsellbtn2.slr", 76, 24, 4}, {"minuswin.slr", 22, 20, 4},
    {"moneybutton.slr", 56, 24, 4}, {"newidbtn.slr", 180, 40, 4}, {"okwin.slr", 28, 20, 4},
    {"option11off.slr", 30, 22, 4}, {"option11on.slr", 30, 22, 4}, {"optionwalloff.slr", 30, 22, 4},
    {"optionwallon.slr", 30, 22, 4}, {"optionwinno.slr", 56, 28, 4}, {"optionwinyes.slr", 56, 28, 4},
    {"paymentbtn.slr", 56, 22, 4}, {"pluswin.slr", 22, 20, 4}, {"qualityupbtn.slr", 26, 26, 4},
    {"questbutton.slr", 34, 30, 4}, {"quitbtn.slr", 180, 40, 4}, {"rankingdownbtn.slr", 30, 40, 4},
    {"rankingupbtn.slr", 30, 40, 4}, {"repairdn.slr", 110, 40, 4}, {"repairup.slr", 90, 24, 4},
    {"skillbutton.slr", 34, 30, 4}, {"skilllearnbtn.slr", 90, 18, 4}, {"slidebarbtn.slr", 14, 14, 4},
    {"specialcancel.slr", 56, 26, 4}, {"state1button.slr", 34, 30, 4}, {"state2button.slr", 34, 30, 4},
    {"upgradedn.slr", 110, 40, 4}, {"upgradeup.slr", 90, 24, 4},
};

TEST_F(GameUiSample, WindowButtonsKeepTheirSizesAndFourFrames)
{
    for (const Size& s : kWindowButtons)
        ExpectSize(s);
}

// Every button says what it does in each of its four looks: pixels unlike its face
// inside its edge, spread evenly about its middle.
TEST_F(GameUiSample, EveryButtonShowsItsLabelCentredInEveryFrame)
{
    std::vector<Size> buttons(std::begin(kWindowButtons), std::end(kWindowButtons));
    for (const Size& s : kSizes)
        if (s.frames == 4)
            buttons.push_back(s);
    // 81 window buttons and the 17 four-frame rows of kSizes. Adding a button to either table
    // means raising this number.
    ASSERT_EQ(buttons.size(), 98u);
    for (const Size& s : buttons) {
        const std::vector<Frame> frames = SlrFrames(s.member);
        ASSERT_EQ(frames.size(), 4u) << s.member;
        for (size_t look = 0; look < frames.size(); ++look) {
            const Frame& f = frames[look];
            const uint16_t face = f.At(1, 1);
            // The start values lie outside the picture, so the first label pixel sets both ends.
            // Without any label they give equal margins (width - width = 0), so only the ink check
            // below fails.
            int ink = 0, left = f.width, right = -1;
            // Leaves out the outermost pixel on each side, so the edge is not counted as label.
            for (int y = 1; y + 1 < f.height; ++y)
                for (int x = 1; x + 1 < f.width; ++x)
                    if (f.At(x, y) != face) {
                        ++ink;
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            EXPECT_GE(ink, 5) << s.member << " look " << look << ": no label";
            // Odd widths and glyphs' blank columns leave up to two pixels; a pressed label may sink by one more.
            const int slack = look == 2 ? 3 : 2;
            // Compares the free columns on both sides. With a width of 36 and ink from column 10
            // to 24, the margins are 10 and 11, a difference of 1.
            EXPECT_LE(std::abs(left - (f.width - 1 - right)), slack) << s.member << " look " << look << ": off centre";
        }
    }
}

TEST_F(GameUiSample, FacesDifferAndBarsShowWhereTheyAreCut)
{
    const std::vector<Frame> faces = SlrFrames("facecut.slr");
    ASSERT_EQ(faces.size(), 6u);
    // Compares each pair once, 15 pairs for six faces, so no two portraits can be the same
    // picture.
    for (size_t i = 0; i < faces.size(); ++i)
        for (size_t j = i + 1; j < faces.size(); ++j)
            EXPECT_NE(faces[i].pixels, faces[j].pixels) << i << " " << j;
    for (const char* bar : {"healthbar.slr", "magicbar.slr"}) {
        // at(0) throws on an empty list, which fails the test instead of reading past the end.
        const Frame f = SlrFrames(bar).at(0);
        // On whole numbers this means "not darker than the column to the left". Equal neighbours
        // are allowed, because a smooth ramp over 117 columns repeats values.
        for (int x = 1; x < f.width; ++x)
            EXPECT_GT(Brightness(f.At(x, 5)), Brightness(f.At(x - 1, 5)) - 1) << bar << " " << x;
        // The step check alone would accept a flat bar, so the last column must also be clearly
        // brighter than the first.
        EXPECT_GT(Brightness(f.At(116, 5)), Brightness(f.At(0, 5)) + 20) << bar;
    }
    const Frame gauge = SlrFrames("runbar.slr").at(0);
    // Row 0 is the top and row 57 the last of 58, so the brighter end has to be the upper one.
    EXPECT_GT(Brightness(gauge.At(6, 0)), Brightness(gauge.At(6, 57)) + 20) << "the gauge brightens upwards";
    // The HUD panel leaves the chat window's input line to show through.
    const Frame hud = SlrFrames("main02.slr").at(0);
    // Full red and blue without green, the colour expected where the panel is open. The next two
    // points, one further left at the same height and one further down in the same column, must be
    // solid.
    EXPECT_EQ(hud.At(300, 12), 0xF81F);
    EXPECT_NE(hud.At(60, 12), 0xF81F);
    EXPECT_NE(hud.At(300, 60), 0xF81F);
}

TEST_F(GameUiSample, FilterWordsHoldKoreanAndShortAsciiWords)
{
    const std::string text = Member("insult.txt");
    std::vector<std::string> words;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "every line ends in CR LF";
        words.push_back(text.substr(at, end - at));
        // Skips the CR LF pair. The loop ends only when the text is used up, so the last word
        // needs its line end too.
        at = end + 2;
    }
    ASSERT_EQ(words.size(), 82u);
    // "바보" in CP949.
    EXPECT_EQ(words[0], "\xB9\xD9\xBA\xB8");
    int korean = 0, ascii3 = 0, ascii2 = 0;
    for (const std::string& w : words) {
        // In CP949 the common Hangul syllables have lead bytes 0xB0 to 0xC8 and take two bytes
        // each, so a length of 4 means two syllables. The first word, starting with 0xB9, is one
        // of them.
        const bool lead = !w.empty() && uint8_t(w[0]) >= 0xB0 && uint8_t(w[0]) <= 0xC8;
        korean += lead && w.size() == 4;
        // isalpha is undefined for negative values, hence the cast before a byte above 0x7F can
        // reach it.
        ascii3 += w.size() == 3 && std::isalpha(uint8_t(w[0]));
        ascii2 += w.size() == 2 && std::isalpha(uint8_t(w[0]));
    }
    EXPECT_GE(korean, 2);
    EXPECT_EQ(ascii3, 1);
    EXPECT_EQ(ascii2, 1);
}

}  // namespace
