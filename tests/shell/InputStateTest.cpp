/*
 * Checks the mouse state that window messages fill and a frame reads. Event bits gather between
 * frames beside one position, and a pending state decides whether HasMouseEvent and GetMouseEvents
 * show them. Held buttons are kept apart from the events. All of this is global, so the fixture
 * clears both parts before each test.
 */
#include "client/shell/InputState.h"

#include <gtest/gtest.h>

namespace {

class InputState : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetMouseEvents();
        ClearMouseButtons();
    }
};

TEST_F(InputState, PressAndReleaseBetweenFramesLeaveBothBits)
{
    // The release does not cancel the press, so a quick click within one frame is still seen
    // whole. The position is that of the later event.
    SetMouseEvent(MOUSE_LDOWN, 5, 6);
    SetMouseEvent(MOUSE_LUP, 7, 8);
    EXPECT_EQ(GetMouseEvents(), MOUSE_LDOWN | MOUSE_LUP);
    EXPECT_EQ(HasMouseEvent(MOUSE_LDOWN), 1);
    EXPECT_EQ(HasMouseEvent(MOUSE_LUP), 1);
    POINT pos = GetMousePos();
    EXPECT_EQ(pos.x, 7);
    EXPECT_EQ(pos.y, 8);
}

TEST_F(InputState, ConsumingTheOnlyBitEndsThePendingState)
{
    SetMouseEvent(MOUSE_RDOWN, 1, 1);
    ConsumeMouseEvent(MOUSE_RDOWN);
    // Each single bit is asked in turn, from 1 doubling up to MOUSE_MOVE.
    for (int bit = 1; bit <= MOUSE_MOVE; bit <<= 1)
        EXPECT_EQ(HasMouseEvent(bit), 0) << bit;
    EXPECT_EQ(GetMouseEvents(), 0);
}

TEST_F(InputState, ConsumingOneOfTwoBitsKeepsTheOther)
{
    SetMouseEvent(MOUSE_LDOWN, 1, 1);
    SetMouseEvent(MOUSE_MOVE, 2, 2);
    ConsumeMouseEvent(MOUSE_LDOWN);
    EXPECT_EQ(GetMouseEvents(), MOUSE_MOVE);
    // A bit that was not set is not turned on by consuming it.
    ConsumeMouseEvent(MOUSE_RUP);
    EXPECT_EQ(GetMouseEvents(), MOUSE_MOVE);
}

TEST_F(InputState, UnknownBitsAddNothingButMoveThePosition)
{
    SetMouseEvent(128, 40, 50);
    SetMouseEvent(3, 41, 51);  // two bits at once are not one event
    EXPECT_EQ(HasMouseEventFlag(0xFF), 0);
    EXPECT_EQ(GetMousePos().x, 41);
}

TEST_F(InputState, FlagsWithoutPendingAreHiddenFromHasMouseEvent)
{
    SetMouseEvent(MOUSE_LDBLCLK, 0, 0);
    ClearMouseEvent(MOUSE_MOVE, 0, 0);  // clears pending, not the double-click bit
    EXPECT_EQ(HasMouseEvent(MOUSE_LDBLCLK), 0);
    // HasMouseEventFlag looks at the bit alone, so it still finds the double click that the other
    // two calls hide.
    EXPECT_EQ(HasMouseEventFlag(MOUSE_LDBLCLK), 1);
    EXPECT_EQ(GetMouseEvents(), 0);
}

TEST_F(InputState, HeldButtonsOutliveTheFrameReset)
{
    SetMouseButton(MOUSE_BUTTON_LEFT, 1);
    SetMouseButton(MOUSE_BUTTON_RIGHT, 1);
    ResetMouseEvents();
    // The answer is the mask of those asked buttons that are down, not a plain 1, so both together
    // give 3.
    EXPECT_EQ(IsMouseButtonDown(MOUSE_BUTTON_LEFT | MOUSE_BUTTON_RIGHT), 3);
    SetMouseButton(MOUSE_BUTTON_LEFT, 0);
    EXPECT_EQ(IsMouseButtonDown(MOUSE_BUTTON_LEFT), 0);
    ClearMouseButtons();
    EXPECT_EQ(IsMouseButtonDown(MOUSE_BUTTON_RIGHT), 0);
}

}  // namespace
