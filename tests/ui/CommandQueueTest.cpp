/*
 * Checks the command queue as a first-in, first-out ring of ints where -1 means empty, each case
 * starting from its own local queue.
 */
#include "client/ui/CommandQueue.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandQueue, EmptyQueuePopsMinusOne)
{
    CCommandQueue q;
    EXPECT_EQ(q.PopCommand(), -1);
}

TEST(CommandQueue, PopsInOrderPosted)
{
    CCommandQueue q;
    EXPECT_EQ(q.PushCommand(3), 3);
    q.PushCommand(7);
    EXPECT_EQ(q.PopCommand(), 3);
    EXPECT_EQ(q.PopCommand(), 7);
    EXPECT_EQ(q.PopCommand(), -1);
}

TEST(CommandQueue, KeepsOrderAcrossTheWrap)
{
    CCommandQueue q;
    // Only one command waits at a time, but 300 pushes exceed the 255 entries the queue holds, so
    // its positions have to wrap.
    for (int i = 0; i < 300; ++i) {
        q.PushCommand(i);
        ASSERT_EQ(q.PopCommand(), i);
    }
    q.PushCommand(1);
    q.PushCommand(2);
    EXPECT_EQ(q.PopCommand(), 1);
    EXPECT_EQ(q.PopCommand(), 2);
}

TEST(CommandQueue, Holds255AndDropsAPushIntoAFullQueue)
{
    CCommandQueue q;
    for (int i = 0; i < 255; ++i)
        q.PushCommand(i);
    q.PushCommand(999);  // full: dropped instead of emptying the ring
    for (int i = 0; i < 255; ++i)
        ASSERT_EQ(q.PopCommand(), i);
    EXPECT_EQ(q.PopCommand(), -1);
}

}  // namespace
