// The world's pointer whole and headless: mksample's game folder, the local game
// server with a slug standing next to the start, and one real client that logs in
// and plays tools/events/pointer-run.events. Each shot shows the pointer with its
// tip at the mouse, in the colour of its kind: the plain pointer over the ground,
// the attack pointer over the slug, the item pointer while money is carried.
#include "tests/ingame/RunTestUtil.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using runtest::Shot;

struct Point {
    int x, y;
};

// The sample's pointer pictures are arrows with the tip at their top-left corner:
// row y (below 24) is filled from x = 1 to y / 2 + y / 4 - 1, in the kind's colour.
// The block tested lies inside the arrow in every frame.
int InArrow(const Shot& s, Point at, const std::function<bool(int, int, int)>& colour)
{
    return s.CountIf(at.x + 1, at.y + 8, at.x + 6, at.y + 20, colour);
}
constexpr int kArrowBlock = 5 * 12;

// The plain pointer: blue at full, red and green pulsing below it.
bool PlainColour(int r, int g, int b) { return b >= 150 && r <= b && g <= b && r >= 90 && g >= 90; }
// The attack pointer (255, 220, 60): red and green high, blue low.
bool AttackColour(int r, int g, int b) { return r >= 150 && g >= 130 && b <= 80; }
// The item pointer (80, 255, 80): green high, red and blue low.
bool ItemColour(int r, int g, int b) { return g >= 150 && r <= 100 && b <= 100; }

class PointerRun : public runtest::RunFixture {
protected:
    const char* FolderName() const override { return "bramwold-pointer"; }
};

TEST_F(PointerRun, ThePointerStandsAtTheMouseInTheColourOfItsKind)
{
    PlayOne("pointer-run.events", {"--npc", "4001:111:252:251"});
    const struct {
        const char* shot;
        Point mouse;
        bool (*colour)(int, int, int);
        const char* kind;
    } shots[] = {
        {"pointer-plain.png", {600, 150}, PlainColour, "plain"},
        {"pointer-monster.png", {432, 270}, AttackColour, "attack"},
        {"pointer-item.png", {650, 160}, ItemColour, "item"},
    };
    for (const auto& c : shots) {
        SCOPED_TRACE(c.shot);
        const Shot s = ShotOf(c.shot);
        ASSERT_TRUE(s.Valid()) << "no shot";
        EXPECT_GE(InArrow(s, c.mouse, c.colour), kArrowBlock * 9 / 10) << "the " << c.kind << " pointer at the mouse";
        // Left of the tip the picture is clear: the world shows through.
        EXPECT_EQ(s.CountIf(c.mouse.x - 6, c.mouse.y + 8, c.mouse.x - 1, c.mouse.y + 20, c.colour), 0);
        // Nowhere else: not at the other shots' mouse positions.
        for (const auto& other : shots) {
            if (&other != &c) {
                EXPECT_LT(InArrow(s, other.mouse, c.colour), kArrowBlock / 2) << "a pointer where the mouse is not";
            }
        }
    }
}

}  // namespace
