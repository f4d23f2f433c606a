// Class abilities, whole and headless: mksample's game folder, the local game
// server with one character of each family on the test account (slot 1 the
// warrior, 2 the priest, 3 the esper), monsters standing still and the skill keys
// a run names, and the real client logging in through the account screens,
// picking the class's slot and playing one tools/events/ability-*.events file:
// skill keys '5'-'9' selected, the monster, the own character or a cell
// right-clicked. The checks read the server's log of the requests, the client's
// sound log and the shots. With --start 246,254 the slug (id 4000) stands at
// (244, 252), its foot point at (400, 187) and the own one at (400, 251).
#include "tests/world/RunHarness.h"
#include "tools/mksample/EffectSample.h"
#include "tools/writers/SampleWriters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace runharness;

constexpr int kFootX = 400, kFootY = 251;  // the own character's foot point
constexpr int kSlugX = 400, kSlugY = 187;  // the slug's

// Pixels of `shot` inside the box that hold what an effect of colour (r, g, b)
// drawn additively over `before` gives there: each 565 channel the sum, clamped,
// within one step, one channel at least below its top when `telling` (white
// matches any bright set). Characters that moved between the two shots rarely match.
int CountAdded(const Shot& shot, const Shot& before, Box b, uint8_t r, uint8_t g, uint8_t bl, bool telling = true)
{
    const int add[3] = {r >> 3, g >> 2, bl >> 3}, top[3] = {31, 63, 31}, shift[3] = {11, 5, 0};
    int n = 0;
    for (int y = std::max(b.y0, 0); y < std::min(b.y1, kViewHeight); ++y)
        for (int x = std::max(b.x0, 0); x < std::min(b.x1, kViewWidth); ++x) {
            const uint16_t p = shot.At(x, y), q = before.At(x, y);
            if (p == q)
                continue;
            // A channel the sum leaves below its top tells colours apart; white matches any bright set.
            bool on = true, tells = !telling;
            for (int c = 0; c < 3 && on; ++c) {
                const int got = (p >> shift[c]) & top[c], was = (q >> shift[c]) & top[c];
                on = std::abs(got - std::min(was + add[c], top[c])) <= 1;
                tells = tells || was + add[c] < top[c] - 1;
            }
            n += on && tells;
        }
    return n;
}

// The sets whose colour shows most in the box (for the failure messages).
std::string Strongest(const Shot& shot, const Shot& before, Box b)
{
    std::vector<std::pair<int, std::string>> counts;
    for (const sample::EffectSetLook& look : sample::EffectSetLooks())
        counts.emplace_back(CountAdded(shot, before, b, look.r, look.g, look.b), look.name);
    std::sort(counts.rbegin(), counts.rend());
    std::string s;
    for (size_t i = 0; i < 4 && i < counts.size(); ++i)
        s += counts[i].second + " " + std::to_string(counts[i].first) + "; ";
    return s;
}

class AbilityRunBase : public SampleRun<AbilityRunBase> {
public:
    static constexpr const char* kFolder = "bramwold-ability";

protected:
    // The server with the three characters, the still monsters at --start 246,254 and
    // `serverArgs`; then the client logging in, entering with `slot` and playing `events`.
    RunResult Run(const std::string& name, int slot, const std::string& events,
                  const std::vector<std::string>& serverArgs)
    {
        std::vector<std::string> args = {"--monsters", "still", "--start", "246,254",
                                         "--character", "tester:1:Aldric:0:held",
                                         "--character", "tester:2:Seren:4:held",
                                         "--character", "tester:3:Mira:2:held"};
        args.insert(args.end(), serverArgs.begin(), serverArgs.end());
        std::vector<std::string> lines = LoginEvents(slot);
        for (const std::string& line : ReadLines(kEvents + events))
            lines.push_back(line);
        return PlayRun(s_dir, name, args, lines, 150000);
    }
};

// ---- The runs ----------------------------------------------------------------------------------

// Plain: the colour itself; InvDest: source plus destination × (1 − destination).
enum class Blend { Add, Modulate, InvDest, Plain };
// Caster and Target: the boxes over the own figure and the slug; High: the band
// above the own figure where the sword-energy frames are drawn (140 pixels up).
enum class Where { Caster, Target, High };

// An effect that a shot shows: the colour of its set (`set`, or of an ".e2f" set
// given as r, g, b) drawn as the blend says, in the box over the caster or the target.
struct ShotCheck {
    const char* shot;
    Where where;
    const char* set;
    Blend blend = Blend::Add;
    bool telling = true;  // false: pale sets that saturate to white on the light ground
    int tintRed = 255;    // the red the effect's vertex colour keeps of the set's
    uint8_t r = 0, g = 0, b = 0;
};

struct Case {
    const char* name;  // of the events file "ability-<name>.events" and its shots "ab-<name>-*.png"
    int slot;
    std::vector<std::string> args;
    std::vector<std::string> sounds;   // played in this order
    std::vector<std::string> log;      // server log lines (patterns) in this order
    std::vector<std::string> absent;   // server log patterns that never show
    std::vector<ShotCheck> shots;
    const char* damageShot = nullptr;  // a "-N" damage number above the slug
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const sample::EffectSetLook* LookOf(const std::string& name)
{
    for (const sample::EffectSetLook& look : sample::EffectSetLooks())
        if (name == look.name)
            return &look;
    return nullptr;
}

// Pixels of `shot` in the box that hold what colour (r, g, b) blended over `before`
// gives there (each 565 channel within one step).
int CountBlended(const Shot& shot, const Shot& before, Box box, Blend blend, bool telling, uint8_t r, uint8_t g,
                 uint8_t b)
{
    if (blend == Blend::Add)
        return CountAdded(shot, before, box, r, g, b, telling);
    if (blend == Blend::Plain)
        return Count(shot, box, writers::Rgb565(r, g, b));
    const int colour[3] = {r, g, b}, top[3] = {31, 63, 31}, shift[3] = {11, 5, 0};
    int n = 0;
    for (int y = std::max(box.y0, 0); y < std::min(box.y1, kViewHeight); ++y)
        for (int x = std::max(box.x0, 0); x < std::min(box.x1, kViewWidth); ++x) {
            const uint16_t p = shot.At(x, y), q = before.At(x, y);
            bool on = p != q;
            for (int c = 0; c < 3 && on; ++c) {
                const int got = (p >> shift[c]) & top[c], was = (q >> shift[c]) & top[c];
                const int src = colour[c] * top[c] / 255;
                const int want = blend == Blend::Modulate ? was * colour[c] / 255
                                                          : std::min(src + was * (top[c] - was) / top[c], top[c]);
                on = std::abs(got - want) <= 1;
            }
            n += on;
        }
    return n;
}

// The slug's foot point lies at (400, 187); its damage numbers rise above its head.
const Box kAboveSlug{kSlugX - 60, 0, kSlugX + 60, kSlugY - 60};
const Box kOverCaster{kFootX - 80, kFootY - 170, kFootX + 80, kFootY + 10};
const Box kOverTarget{kSlugX - 80, kSlugY - 170, kSlugX + 80, kSlugY + 10};
const Box kHigh{kFootX - 120, 0, kFootX + 120, kFootY - 100};
constexpr int kEnoughPixels = 40;
constexpr int kRedTint = 121;  // the red of the tinted esper bolts
// The tinted electric hand as it shows: the set's red (90) at the tint, green and blue at full.
constexpr uint8_t kElectHandRed = 90 * kRedTint / 255;

const Case kCases[] = {
    {"esper-1", 3, {"--hotkeys", "29,30,32,34,35", "--monster-hp", "500"},
     {"elechand1.wav", "lighthand1.wav", "eleceye1.wav", "elechand2.wav", "lighthand2.wav"},
     {"ability 29 on-target len=10 own=1 other=4000", "send 30/29 1 id=4000",
      "ability 30 on-target len=10 own=1 other=4000", "ability 32 on-target len=10 own=1 other=4000",
      "ability 34 on-target len=10 own=1 other=4000", "ability 35 on-target len=10 own=1 other=4000"},
     {},
     {{"ab-esper-1-1a.png", Where::Caster, nullptr, Blend::Add, true, 255, kElectHandRed, 255, 255},
      {"ab-esper-1-2a.png", Where::Caster, "lighthandbefore.eff", Blend::Add, false, kRedTint},
      {"ab-esper-1-3a.png", Where::Caster, "electriceyebefore.eff"},
      {"ab-esper-1-4a.png", Where::Caster, "electhandbefore.eff"},
      {"ab-esper-1-5a.png", Where::Caster, "lighthandbefore.eff", Blend::Add, false}},
     "ab-esper-1-1b.png"},
    {"esper-2", 3, {"--hotkeys", "31,36,33,29,30", "--monster-hp", "500"},
     {"doom.wav", "weaken.wav"},
     {"ability 31 at-pos len=9 own=1 other=4000", "ability 36 at-pos len=9 own=1 other=4000"},
     {"ability 33 *"},
     {{"ab-esper-2-1a.png", Where::Target, "doomlight.eff"},
      {"ab-esper-2-2a.png", Where::Caster, "weekenattacker.eff", Blend::Modulate}}},
    {"priest-1", 2, {"--hotkeys", "12,13,14,15,11", "--monster-hp", "500"},
     {"fireball.wav", "iceball.wav", "healing.wav", "healing2.wav", "healing.wav"},
     {"ability 12 on-target len=10 own=1 other=4000", "ability 13 on-target len=10 own=1 other=4000",
      "ability 14 at-pos len=9 own=1 other=0", "ability 15 at-pos len=9 own=1 other=0",
      "ability 11 no-target len=7 own=1 other=0"},
     {"ability * refused*"},
     {{"ab-priest-1-1a.png", Where::Caster, "fireballbefore.eff"},
      {"ab-priest-1-2a.png", Where::Caster, "iceballbefore.eff", Blend::Add, false},
      {"ab-priest-1-3a.png", Where::Caster, "healing.eff", Blend::Add, true, 140},
      {"ab-priest-1-4a.png", Where::Caster, "healing.eff"},
      {"ab-priest-1-5a.png", Where::Caster, "healing.eff"}},
     nullptr},
    {"priest-2", 2, {"--hotkeys", "16,18,17,12,13", "--monster-hp", "500"},
     {"recover.wav", "bantan.wav"},
     {"ability 16 at-pos len=9 own=1 other=0", "ability 17 no-target len=7 own=1 other=0", "ability-end 16 1 id=1",
      "ability-end 17 1 id=1"},
     {"ability 18 *"},
     {{"ab-priest-2-1a.png", Where::Caster, "recovery.eff"}, {"ab-priest-2-3a.png", Where::Caster, "bantan.eff"}}},
    {"warrior-1", 1, {"--hotkeys", "3,4,8,6,7", "--monster-hp", "500"},
     {"gum-gi.wav", "qe-gum.wav"},
     {"ability 3 on-target len=10 own=1 other=4000", "ability 4 on-target len=10 own=1 other=4000",
      "ability 6 on-target len=10 own=1 other=4000", "send 30/6 1 id=4000",
      "ability 7 on-target len=10 own=1 other=4000", "send 30/7 1 id=4000"},
     {"ability 8 *", "recv 10 *"},
     {{"ab-warrior-1-1a.png", Where::High, nullptr, Blend::Plain, true, 255, 200, 220, 255},
      {"ab-warrior-1-2a.png", Where::High, nullptr, Blend::Plain, true, 255, 255, 200, 120}},
     "ab-warrior-1-1b.png"},
    {"warrior-2", 1, {"--hotkeys", "5,10,2,3,4", "--monster-hp", "500"},
     {"burrow.wav", "kihap.wav", "burrow.wav"},
     {"ability 5 no-target len=7 own=1 other=0", "ability 2 no-target len=7 own=1 other=0",
      "ability 5 no-target len=7 own=1 other=0", "ability-end 2 1 id=1", "ability-end 5 1 id=1",
      "ability-end 6 1 id=1"},
     {"ability 10 *"},
     {{"ab-warrior-2-1a.png", Where::Caster, "burrowmain.eff", Blend::InvDest},
      {"ab-warrior-2-3a.png", Where::Caster, "gihap.eff"}}},
    {"refused", 2, {"--hotkeys", "11,14,12,13,15", "--refuse-ability", "11,14"},
     {"healing.wav", "fail.wav", "healing.wav", "fail.wav", "healing2.wav", "healing2.wav", "healing2.wav", "fail.wav"},
     {"ability 11 no-target len=7 own=1 other=0", "ability 11 refused", "ability 14 at-pos len=9 own=1 other=0",
      "ability 14 refused", "ability 15 at-pos len=9 own=1 other=0", "ability 15 at-pos len=9 own=1 other=0",
      "ability 15 at-pos len=9 own=1 other=0", "ability 15 refused: full HP"},
     {},
     {{"ab-refused-1a.png", Where::Caster, "failure.eff", Blend::Modulate},
      {"ab-refused-2a.png", Where::Caster, "failure.eff", Blend::Modulate},
      {"ab-refused-5a.png", Where::Caster, "failure.eff", Blend::Modulate}}},
};

class AbilityRun : public AbilityRunBase, public ::testing::WithParamInterface<Case> {};

TEST_P(AbilityRun, SoundsRequestsAndEffectsInOrder)
{
    const Case& c = GetParam();
    const std::string name = c.name;
    RunResult r = Run(name, c.slot, "ability-" + name + ".events", c.args);
    EXPECT_EQ(r.clientStatus, 0) << r.clientErr;
    EXPECT_EQ(r.clientErr.find("message box:"), std::string::npos) << r.clientErr;
    const std::string log = Joined(r.serverLog);
    EXPECT_TRUE(InOrder(Played(r.soundLog), c.sounds)) << Joined(r.soundLog);
    EXPECT_TRUE(InOrder(r.serverLog, c.log)) << log;
    for (const std::string& pattern : c.absent)
        EXPECT_EQ(CountOf(r.serverLog, pattern), 0) << pattern << "\n" << log;

    // Each effect against the shot before the first use (the own character has not moved yet).
    const Shot& before = r.shots["ab-" + name + "-0.png"];
    ASSERT_TRUE(before.Valid());
    for (const ShotCheck& check : c.shots) {
        const Shot& shot = r.shots[check.shot];
        ASSERT_TRUE(shot.Valid()) << check.shot;
        const sample::EffectSetLook* look = check.set ? LookOf(check.set) : nullptr;
        const uint8_t red = static_cast<uint8_t>((look ? look->r : check.r) * check.tintRed / 255);
        const uint8_t green = look ? look->g : check.g, blue = look ? look->b : check.b;
        const Box box = check.where == Where::Caster ? kOverCaster : check.where == Where::Target ? kOverTarget : kHigh;
        EXPECT_GE(CountBlended(shot, before, box, check.blend, check.telling, red, green, blue), kEnoughPixels)
            << check.shot << ": " << (check.set ? check.set : "the colour given") << "; strongest sets there: "
            << Strongest(shot, before, box);
    }
    // The slug's damage number: "-N" in (255, 120, 120).
    if (c.damageShot) {
        EXPECT_GE(Count(r.shots[c.damageShot], kAboveSlug, writers::Rgb565(255, 120, 120)), 10) << c.damageShot;
    }
}

INSTANTIATE_TEST_SUITE_P(Classes, AbilityRun, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string n = info.param.name;
    n.erase(std::remove(n.begin(), n.end(), '-'), n.end());
    return n;
});

}  // namespace
