/*
 * Draws the game's HUD, windows, faces, bars and buttons and registers them as ".slr" members.
 * AddGameUiMembers walks the window table and picks a drawing function by member name, with a
 * plain titled window for names that have no drawing of their own; the small labels and the button
 * table follow. The tables are built on first use and then shared by reference, while the pictures
 * are drawn only when a member's function is called.
 */
#include "tools/mksample/GameUiSample.h"

#include "tools/mksample/WorldSample.h"
#include "tools/writers/SampleWriters.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace sample {

namespace {

using writers::Picture;
using writers::Rgb565;

// Also the background of the small label pictures, so the two match when a label lies on the HUD
// panel.
constexpr uint16_t kPanel = Rgb565(40, 44, 60);
constexpr uint16_t kPanelEdge = Rgb565(90, 96, 120);
constexpr uint16_t kSlotFill = Rgb565(20, 22, 30);

// The placeholders' windows, at the sizes their open positions leave on the screen.
const std::vector<GameUiArt>& PlaceholderArts()
{
    // None of these names has a branch in AddGameUiMembers, so each becomes a titled window of the
    // size given here.
    static const std::vector<GameUiArt> kArts = {
        {"cabinet.slr", 300, 300},          {"bankwindow.slr", 334, 240},       {"blacksmithrepair.slr", 334, 300},
        {"blacksmithupgrade.slr", 334, 300}, {"InventoryMan.slr", 300, 380},    {"InventoryWoman.slr", 300, 380},
        {"MarketWin.slr", 284, 350},        {"rankingwin.slr", 460, 300},       {"skilltrainwin.slr", 334, 300},
        {"profilewin.slr", 400, 300},       {"deathmatch1.slr", 334, 240},      {"junowin.slr", 200, 100},
        {"dmback.slr", 200, 50},            {"groupback.slr", 200, 50},         {"mainoption.slr", 334, 240},
        {"optionwinquit.slr", 334, 160},    {"optionwinrest.slr", 334, 160},    {"optionwin.slr", 334, 300},
        {"ebookmainwin.slr", 334, 380},     {"ebookstate1.slr", 318, 300},      {"ebookstate2.slr", 318, 300},
        {"ebookskill.slr", 318, 300},       {"ebookskilldetail.slr", 318, 300}, {"ebookhelpdetail.slr", 318, 300},
        {"ebookhelp.slr", 318, 300},        {"groupmain.slr", 318, 300},        {"charqualityup.slr", 284, 300},
    };
    return kArts;
}

// The HUD panel: the face, labels and gauge at the left, the bars' troughs, the
// quick bar's ten slots, and the chat window's strip left open.
Picture HudPicture()
{
    Picture p(800, 98, kPanel);
    writers::FillRect(p, 0, 0, 800, 2, kPanelEdge);
    // The frame leaves a two-pixel margin around a face-sized square at 8, 12; the gauge's frame
    // below does the same around 112, 11.
    writers::Outline(p, 6, 10, 8 + kFaceSize + 2, 12 + kFaceSize + 2, kPanelEdge);
    writers::Outline(p, 110, 9, 112 + kRunBarWidth + 2, 11 + kRunBarHeight + 2, kPanelEdge);
    for (int y : {51, 76}) {
        // The edge colour is filled first and the trough over it, which leaves a two-pixel rim. In
        // the other order the trough would be covered.
        writers::FillRect(p, 146, y - 2, 148 + kHudBarWidth + 2, y + kHudBarHeight + 2, kPanelEdge);
        writers::FillRect(p, 148, y, 148 + kHudBarWidth, y + kHudBarHeight, kSlotFill);
    }
    for (int c = 0; c < 10; ++c) {
        // Slots are 36 pixels wide at a pitch of 37, so one pixel of panel shows between them. The
        // last slot spans 651 - 36 = 615 to 651.
        writers::FillRect(p, 282 + 37 * c, 50, 318 + 37 * c, 86, kSlotFill);
        writers::Outline(p, 282 + 37 * c, 50, 318 + 37 * c, 86, kPanelEdge);
    }
    // Comes last so that it also overwrites the bright strip along the panel's top edge; drawn
    // earlier, that strip would cross the opening.
    writers::FillRect(p, kHudChatLeft, 0, kHudChatRight, kHudChatBottom, writers::kSlrKeyMagenta);
    return p;
}

// A class's face: its body colour with a head in front.
Picture FacePicture(int classCode)
{
    const uint16_t body = SampleBodyColour(classCode);
    Picture p(kFaceSize, kFaceSize, Rgb565(30, 34, 50));
    for (int y = 0; y < kFaceSize; ++y)
        for (int x = 0; x < kFaceSize; ++x) {
            const double bx = (x - 27) / 22.0, by = (y - 60) / 24.0;
            const double hx = (x - 27) / 13.0, hy = (y - 22) / 15.0;
            // The body is tested before the head because their ellipses meet around rows 36 and
            // 37, where the head has to win.
            if (bx * bx + by * by <= 1.0)
                p.At(x, y) = body;
            if (hx * hx + hy * hy <= 1.0)
                p.At(x, y) = Rgb565(236, 200, 160);
        }
    // The class number, so that no two frames are alike even in grey.
    writers::DrawLabel(p, std::to_string(classCode), 2, 2, 1, kWindowLabel);
    return p;
}

Picture LabelPicture(const char* text)
{
    // Six pixels per character plus a one-pixel margin at each side: "LV" gives a picture 14 wide.
    Picture p(6 * int(std::strlen(text)) + 2, 11, kPanel);
    writers::DrawLabel(p, text, 1, 2, 1, kWindowLabel);
    return p;
}

// A bar whose brightness grows from left to right (or, for the gauge, upwards).
Picture BarPicture(int width, int height, int r, int g, int b, bool vertical)
{
    Picture p(width, height);
    const int steps = vertical ? height : width;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int t = vertical ? height - 1 - y : x;
            // Brightness runs from 64 at the dim end to 255 at the other, so the start of a bar is
            // dark but not black. With 101 steps, t = 50 gives 64 + 95 = 159. The max avoids
            // dividing by zero when a bar is one pixel long.
            const int k = 64 + 191 * t / std::max(1, steps - 1);
            p.At(x, y) = Rgb565(r * k / 255, g * k / 255, b * k / 255);
        }
    return p;
}

Bytes TitledWindow(const GameUiArt& art)
{
    const std::string member = art.member;
    // The title is the member name up to its first dot, "cabinet" for "cabinet.slr"; a name
    // without a dot is used whole.
    return writers::OneFrameSlr(
        TitledWindowPicture(art.member, art.width, art.height, member.substr(0, member.find('.'))));
}

Bytes HelpPicture()
{
    Picture p(800, 600, Rgb565(24, 40, 70));
    writers::Outline(p, 20, 20, 780, 580, Rgb565(200, 200, 120));
    writers::DrawLabel(p, "HELP", 340, 60, 5, Rgb565(250, 230, 150));
    const char* lines[] = {"CLICK THE GROUND TO WALK, FAR AWAY TO RUN", "CLICK A MONSTER TO FIGHT IT",
                           "CLICK AN ITEM ON THE GROUND TO TAKE IT", "ENTER: CHAT   F12: CHAT WINDOW",
                           "1-4: QUICK ITEMS   5-9: SKILLS", "F1: THIS PICTURE"};
    int y = 160;
    // The six lines start at 160 and step by 40, so the last is at 360, well inside the frame.
    for (const char* line : lines) {
        writers::DrawLabel(p, line, 80, y, 2, kWindowLabel);
        y += 40;
    }
    return writers::OneFrameSlr(p);
}

}  // namespace

Bytes LookButton(int width, int height, const char* label, uint16_t labelColour)
{
    std::vector<writers::SlrFrame> frames;
    // The frame's index is the look's number, the same one ButtonLookColour takes, so the order of
    // the frames matters.
    for (int look = 0; look < 4; ++look) {
        Picture p(width, height, ButtonLookColour(look));
        writers::Outline(p, 0, 0, width, height, Rgb565(20, 20, 24));
        // The light looks (hover, pressed) take a dark label, so that it reads in every look.
        const uint16_t ink = look == 1 || look == 2 ? kButtonDarkLabel : labelColour;
        writers::DrawLabelCentred(p, label, -1, 1, ink);
        frames.push_back(writers::SlrFrameOf(p));
    }
    return writers::WriteSlr(frames);
}

uint16_t ButtonLookColour(int look)
{
    static const uint16_t kLooks[4] = {Rgb565(60, 110, 200), Rgb565(90, 200, 230), Rgb565(230, 150, 40),
                                       Rgb565(110, 110, 110)};
    // The mask keeps the index inside the table: 5 gives look 1.
    return kLooks[look & 3];
}

uint16_t GameUiWindowAccent(const char* member)
{
    // The colour depends on the name alone, so a window keeps its accent from run to run and gets
    // another if renamed. Each channel takes different bits of the hash and lands in 60..229,
    // never fully dark or bright. A hash of 0x00010203 would give 151, 148, 61.
    const uint32_t h = writers::Fnv1a(member);
    return Rgb565(60 + int(h % 170), 60 + int((h >> 8) % 170), 60 + int((h >> 16) % 170));
}

Picture TitledWindowPicture(const char* member, int width, int height, const std::string& title)
{
    Picture p = writers::WindowPicture(width, height, GameUiWindowAccent(member));
    // Drawn after the window picture, which would otherwise cover it.
    writers::DrawLabel(p, title, 8, 8, 1, kWindowLabel);
    return p;
}

const std::vector<GameUiArt>& GameUiWindowArts()
{
    static const std::vector<GameUiArt> kArts = [] {
        std::vector<GameUiArt> arts = {
            {"main02.slr", 800, 98},       {"facecut.slr", kFaceSize, kFaceSize},
            {"healthbar.slr", kHudBarWidth, kHudBarHeight}, {"magicbar.slr", kHudBarWidth, kHudBarHeight},
            {"runbar.slr", kRunBarWidth, kRunBarHeight},   {"chating02.slr", kHudChatRight - kHudChatLeft, kHudChatBottom},
            {"chatmain01.slr", 530, 203}, {"wantedwindow.slr", 280, 125},
            {"help.slr", 800, 600},
        };
        // Both calls return the same static vector, so the two iterators belong to one container.
        arts.insert(arts.end(), PlaceholderArts().begin(), PlaceholderArts().end());
        return arts;
    }();
    return kArts;
}

// Sizes that fit their places: the HUD's run button covers 110-129 by 574-594 on
// the screen, the side buttons sit 42 pixels apart, the chat tabs 25. The wanted
// window's "ok" button only closes it; its "no" button answers the notice.
const std::vector<ButtonArt>& GameUiButtonArts()
{
    // The marks too small for a word are named in the README's table.
    static const std::vector<ButtonArt> kArts = {
        {"expbtn.slr", 52, 18, "QUALITY"},      {"runbtn.slr", 20, 20, "R"},
        {"mainbattlebtn.slr", 32, 38, "ITEM"},  {"mainchatbtn.slr", 32, 38, "CHAT"},
        {"maininfobtn.slr", 32, 38, "HOLD"},    {"mainsysbtn.slr", 32, 38, "MENU"},
        {"mainebookbtn.slr", 38, 40, "BOOK"},   {"chatgnlbtn.slr", 24, 20, "ALL"},
        {"chatgroupbtn.slr", 24, 20, "GRP"},    {"chatwallbtn.slr", 24, 20, "WAL"},
        {"chatearbtn.slr", 24, 20, "WSP"},      {"windowclose.slr", 16, 16, "X"},
        {"mainscrupbtn.slr", 10, 10, "^"},      {"mainscrdwbtn.slr", 10, 10, "_"},
        {"mainscrpnt.slr", 8, 12, "="},         {"wantedwinok.slr", 56, 28, "CLOSE"},
        {"wantedwinno.slr", 56, 28, "OK"},
    };
    return kArts;
}

void AddGameUiMembers(std::vector<SampleMember>& members)
{
    // The names here must match the table exactly; a row renamed only there falls through to the
    // titled window. Only that last branch uses the row's width and height. The other drawings
    // take their sizes from constants or literals, so a size change has to be made in both places.
    for (const GameUiArt& art : GameUiWindowArts()) {
        const std::string name = art.member;
        std::function<Bytes()> make;
        if (name == "main02.slr")
            make = [] { return writers::OneFrameSlr(HudPicture()); };
        else if (name == "facecut.slr")
            make = [] {
                // One frame per class code, 0 to 5, in that order, so the frame's index is the
                // code.
                std::vector<writers::SlrFrame> frames;
                for (int c = 0; c < 6; ++c)
                    frames.push_back(writers::SlrFrameOf(FacePicture(c)));
                return writers::WriteSlr(frames);
            };
        else if (name == "healthbar.slr")
            make = [] { return writers::OneFrameSlr(BarPicture(kHudBarWidth, kHudBarHeight, 255, 60, 50, false)); };
        else if (name == "magicbar.slr")
            make = [] { return writers::OneFrameSlr(BarPicture(kHudBarWidth, kHudBarHeight, 60, 110, 255, false)); };
        else if (name == "runbar.slr")
            make = [] { return writers::OneFrameSlr(BarPicture(kRunBarWidth, kRunBarHeight, 90, 255, 90, true)); };
        else if (name == "help.slr")
            make = HelpPicture;
        else
            make = [art] { return TitledWindow(art); };
        members.push_back({name, std::move(make)});
    }
    // These three aren't in the window table, so code that walks GameUiWindowArts doesn't meet
    // them. Their size follows from the text.
    members.push_back({"facecutx.slr", [] { return writers::OneFrameSlr(LabelPicture("X")); }});
    members.push_back({"facecuty.slr", [] { return writers::OneFrameSlr(LabelPicture("Y")); }});
    members.push_back({"facecutlv.slr", [] { return writers::OneFrameSlr(LabelPicture("LV")); }});
    // The row is copied into the function, which may run long after this loop. Its label comes
    // from a string literal, so it is still valid then.
    for (const ButtonArt& b : GameUiButtonArts())
        members.push_back({b.member, [b] { return LookButton(b.width, b.height, b.label, kHudButtonLabel); }});
}

}  // namespace sample
