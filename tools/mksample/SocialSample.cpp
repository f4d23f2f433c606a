#include "tools/mksample/SocialSample.h"

#include "tools/mksample/GameUiSample.h"
#include "tools/mksample/WorldSample.h"
#include "tools/writers/SampleWriters.h"

#include <algorithm>
#include <string>

namespace sample {

namespace {

using writers::Picture;
using writers::Rgb565;

constexpr uint16_t kLabel = Rgb565(250, 250, 240);

// Sizes that fit the places the windows give them.
constexpr ButtonArt kButtons[] = {
    {"option11on.slr", 30, 22, "ON"},           {"option11off.slr", 30, 22, "OFF"},
    {"optionwallon.slr", 30, 22, "ON"},         {"optionwalloff.slr", 30, 22, "OFF"},
    {"mainoptionbtn.slr", 108, 30, "OPTIONS"},  {"mainquitbtn.slr", 108, 30, "QUIT"},
    {"mainrestartbtn.slr", 108, 30, "LOG OUT"}, {"optionwinyes.slr", 56, 28, "YES"},
    {"optionwinno.slr", 56, 28, "NO"},          {"deathmatchm.slr", 56, 28, "STAKE"},
    {"deathmatchy.slr", 50, 30, "FIGHT"},       {"groupinvitebtn.slr", 50, 30, "INVITE"},
    {"groupungroup.slr", 50, 22, "DISBAND"},    {"groupban.slr", 50, 22, "EXPEL"},
    {"changeleader.slr", 50, 22, "LEADER"},     {"groupleave.slr", 50, 22, "LEAVE"},
    {"slidebarbtn.slr", 14, 14, "="},           {"MailLeft.slr", 50, 24, "PREV"},
    {"MailRight.slr", 50, 24, "NEXT"},          {"MailQuit.slr", 60, 24, "LIST"},
    {"MailUp.slr", 36, 24, "PG UP"},            {"MailDn.slr", 36, 24, "PG DN"},
    // The profile window's invitation and challenge buttons lead to these windows.
    {"deathmatchbtn.slr", 56, 28, "DUEL"},      {"itemexchangebtn.slr", 56, 28, "TRADE"},
    // The bank's two buttons, left of its amount field.
    {"paymentbtn.slr", 56, 22, "WITHDRAW"},     {"depositbtn.slr", 56, 22, "DEPOSIT"},
};

// A slider's groove: the track the thumb runs along (x left..right of the width).
Bytes SliderGroove(int width, int height, int left, int right)
{
    Picture p(width, height, Rgb565(36, 40, 56));
    writers::FillRect(p, left, height / 2 - 2, right + 1, height / 2 + 2, Rgb565(120, 130, 160));
    return writers::OneFrameSlr(p);
}

// A bar brightening to the right, so that its cut shows.
Bytes Bar(int r, int g, int b)
{
    Picture p(kGroupBarWidth, kGroupBarHeight);
    for (int y = 0; y < kGroupBarHeight; ++y)
        for (int x = 0; x < kGroupBarWidth; ++x) {
            const int k = 96 + 159 * x / (kGroupBarWidth - 1);
            p.At(x, y) = Rgb565(r * k / 255, g * k / 255, b * k / 255);
        }
    return writers::OneFrameSlr(p);
}

Bytes EmptyBar()
{
    Picture p(kGroupBarWidth, kGroupBarHeight, Rgb565(30, 30, 34));
    writers::FillRect(p, 0, 0, kGroupBarWidth, 1, Rgb565(70, 70, 80));
    return writers::OneFrameSlr(p);
}

// One face per class code in the class's body colour, the number in its corner.
Bytes GroupFaces()
{
    std::vector<writers::SlrFrame> frames;
    for (int c = 0; c < 6; ++c) {
        Picture p(kGroupFaceWidth, kGroupFaceHeight, Rgb565(26, 30, 44));
        writers::FillRect(p, 8, 24, kGroupFaceWidth - 8, kGroupFaceHeight, SampleBodyColour(c));
        writers::FillRect(p, 15, 5, kGroupFaceWidth - 15, 25, Rgb565(236, 200, 160));
        writers::DrawLabel(p, std::to_string(c), 2, 2, 1, kLabel);
        frames.push_back(writers::SlrFrameOf(p));
    }
    return writers::WriteSlr(frames);
}

}  // namespace

void AddSocialMembers(std::vector<SampleMember>& members)
{
    std::vector<SampleMember> mine;
    for (const ButtonArt& b : kButtons)
        mine.push_back({b.member, [b] { return LookButton(b.width, b.height, b.label, kLabel); }});
    for (const char* s : {"mainoptionslide1.slr", "mainoptionslide2.slr", "mainoptionslide3.slr"})
        mine.push_back({s, [] { return SliderGroove(160, 18, 19, 140); }});
    // The bank's amount slider and the market's quantity slider, sized to their tracks.
    mine.push_back({"bankslide.slr", [] { return SliderGroove(104, 18, 3, 90); }});
    mine.push_back({"slidebar.slr", [] { return SliderGroove(118, 20, 5, 105); }});
    mine.push_back({"groupfacecut.slr", GroupFaces});
    mine.push_back({"hpbar.slr", [] { return Bar(255, 70, 60); }});
    mine.push_back({"espbar.slr", [] { return Bar(70, 120, 255); }});
    mine.push_back({"hpemptybar.slr", EmptyBar});
    mine.push_back({"espemptybar.slr", EmptyBar});
    // A member another window's generator already wrote stays as it is.
    for (SampleMember& m : mine) {
        const bool taken = std::any_of(members.begin(), members.end(),
                                       [&](const SampleMember& other) { return other.name == m.name; });
        if (!taken)
            members.push_back(std::move(m));
    }
}

}  // namespace sample
