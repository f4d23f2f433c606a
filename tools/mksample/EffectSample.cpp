/*
 * Draws the effect animations pixel by pixel and registers each as a named member whose bytes are
 * made when its function is called. An ".eff" set takes its row from the look table through
 * MakeEffectSet, which draws one square picture per frame. The ".e2f" sets go through E2fSet
 * instead, which lays all directions end to end in one animation. Nothing is drawn while
 * registering.
 */
#include "tools/mksample/EffectSample.h"

#include "tools/mksample/MemberLists.h"
#include "tools/writers/SampleWriters.h"

#include <algorithm>
#include <cmath>

namespace sample {

namespace {

// A frame of the look: the shape grows with the frame, so the steps show.
writers::Picture LookFrame(const EffectSetLook& look, int i)
{
    const int n = look.frames, size = look.size;
    writers::Picture p(size, size, 0);
    const uint16_t colour = writers::Rgb565(look.r, look.g, look.b);
    // Runs from 1/n up to 1, so a one-frame set shows the full shape. With size 96 and 10 frames,
    // the disc's radius goes from 19.5 to 47. The cross and the flat shape don't use it, so their
    // frames are all alike.
    const double c = size / 2.0, grow = double(i + 1) / n;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // The half pixel measures from pixel centres, which keeps the shape symmetric in an
            // even-sized picture.
            const double dx = x + 0.5 - c, dy = y + 0.5 - c, d = std::hypot(dx, dy);
            bool on = false;
            switch (look.shape) {
            case 0: on = std::abs(d - (c - 2) * (0.3 + 0.7 * grow)) <= std::max(2.0, size / 14.0); break;
            case 1: on = d <= (c - 1) * (0.35 + 0.65 * grow); break;
            case 2: on = (std::abs(dx - dy) <= size / 10.0 || std::abs(dx + dy) <= size / 10.0) && d <= c - 2; break;
            default: on = true; break;
            }
            if (on)
                p.At(x, y) = colour;
        }
    return p;
}

// A sword-energy or hole frame for an ".e2f" set: an arc or ring of the colour.
writers::SlrFrame E2fFrame(int direction, int step, uint16_t colour, bool hole)
{
    const int w = hole ? 96 : 80, h = hole ? 48 : 80;
    writers::Picture p(w, h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Both axes are scaled to -1..1, so the 96 x 48 hole becomes an ellipse. r is the
            // squared radius: the hole ends at 0.96 on step 19, still inside the picture.
            const double dx = (x - w / 2.0) / (w / 2.0), dy = (y - h / 2.0) / (h / 2.0);
            const double r = dx * dx + dy * dy;
            if (hole) {
                if (r <= 0.2 + 0.04 * step)
                    p.At(x, y) = colour;
            } else {
                const double a = std::atan2(dy, dx) + 3.14159265 - direction * 0.785398;
                // fmod keeps the sign of its input, so two full turns are added first; direction 7
                // could otherwise give a negative angle that passes the test below. The arc widens
                // from 0.4 radians on step 0 to 2.65 on step 9.
                const double wrapped = std::fmod(a + 6.2831853 * 2, 6.2831853);
                if (r <= 1.0 && r >= 0.55 && wrapped <= 0.4 + 0.25 * step)
                    p.At(x, y) = colour;
            }
        }
    return writers::RleFrameOf(p, 0, {w / 2, h / 2});
}

Bytes E2fSet(const std::string& name, int directions, int steps, uint16_t colour, bool hole)
{
    std::vector<writers::SlrFrame> frames;
    writers::Animation anim;
    anim.name = "0";
    for (int d = 0; d < directions; ++d)
        for (int s = 0; s < steps; ++s) {
            // Must come before the push: the current size is the index of the frame about to be
            // added. With 10 steps, direction 2 step 3 is frame 23.
            anim.steps.push_back({int(frames.size()), 0, 0, ""});
            frames.push_back(E2fFrame(d, s, colour, hole));
        }
    return writers::E2fFile(name, frames, {anim});
}

}  // namespace

const std::vector<EffectSetLook>& EffectSetLooks()
{
    static const std::vector<EffectSetLook> kLooks = {
        {"gihap.eff", 20, 128, 255, 210, 60, 0},
        {"burrowmain.eff", 20, 128, 150, 100, 50, 1},
        {"healing.eff", 20, 128, 60, 230, 80, 0},
        {"fireballbefore.eff", 10, 96, 255, 140, 30, 1},
        {"fireballafter.eff", 10, 128, 255, 110, 20, 0},
        {"iceballbefore.eff", 10, 96, 170, 220, 255, 1},
        {"iceballafter.eff", 10, 128, 150, 200, 255, 0},
        {"recovery.eff", 25, 128, 120, 255, 200, 0},
        {"bantan.eff", 14, 128, 250, 250, 170, 0},
        {"electhandbefore.eff", 10, 96, 90, 120, 255, 1},
        {"electhandmiddle.eff", 1, 64, 130, 150, 255, 1},
        {"electhandafter.eff", 10, 128, 70, 100, 255, 0},
        {"lighthandbefore.eff", 10, 96, 255, 255, 220, 1},
        {"lighthandafter.eff", 10, 128, 255, 240, 160, 0},
        {"doomdark.eff", 20, 128, 150, 60, 200, 1},
        {"doomlight.eff", 20, 128, 200, 120, 255, 0},
        {"electriceyebefore.eff", 10, 96, 40, 240, 240, 1},
        {"electriceyeafter.eff", 10, 128, 40, 200, 220, 0},
        {"sparkred.eff", 3, 32, 255, 40, 40, 1},
        {"weekenattacker.eff", 20, 128, 130, 30, 40, 1},
        {"weekendefender.eff", 20, 128, 255, 120, 160, 0},
        {"failure.eff", 6, 96, 130, 130, 130, 2},
        {"night.eff", 1, 64, 90, 90, 140, 3},
    };
    return kLooks;
}

Bytes MakeEffectSet(const EffectSetLook& look)
{
    std::vector<writers::Picture> frames;
    for (int i = 0; i < look.frames; ++i)
        frames.push_back(LookFrame(look, i));
    return writers::EffFile(look.size, look.size, frames);
}

void AddEffectMembers(std::vector<SampleMember>& members)
{
    NewMembers added(members);
    // Each function captures its own copy of the row, so it doesn't depend on the loop variable.
    for (const EffectSetLook& look : EffectSetLooks())
        added.Add(look.name, [look] { return MakeEffectSet(look); });
    added.Add("gumgi.e2f", [] { return E2fSet("gumgi", 8, 10, writers::Rgb565(200, 220, 255), false); });
    added.Add("kaegum.e2f", [] { return E2fSet("kaegum", 8, 10, writers::Rgb565(255, 200, 120), false); });
    added.Add("burrowhole.e2f", [] { return E2fSet("burrowhole", 1, 20, writers::Rgb565(90, 60, 30), true); });
}

}  // namespace sample
