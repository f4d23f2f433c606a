// The socket windows' byte queue keeps the count of its bytes through every way
// bytes come and go, and hands them out oldest first.
#include "platform/SockBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

// What a step does to the queue. PushNull stands apart from Push because it offers a null pointer
// with a positive length, which must be refused just as a length of zero or less is.
enum class Op { Push, PushNull, ConsumeHead, Take, Clear };

// The expected counts are the queue's whole state after the step, not a change, so a step put into
// a case means recounting those behind it.
struct Step {
    Op op;
    int n;               // bytes pushed, consumed or asked for
    int taken;           // for Take: the bytes it copies
    size_t bytesAfter;   // GetByteCount afterwards
    int buffersAfter;    // GetCount afterwards
};

struct QueueCase {
    const char* name;
    std::vector<Step> steps;
};

// GoogleTest finds this overload by the argument's type and shows a failing case by its name.
void PrintTo(const QueueCase& c, std::ostream* os) { *os << c.name; }

// In TakingAcrossBuffers the pushes hold bytes 0-2, 3-7 and 8-9. Taking 6 uses up the first buffer
// and three bytes of the second, leaving 6-7 and 8-9: 4 bytes in 2 buffers. Asking for 10 then
// copies just those 4.
const QueueCase kCases[] = {
    {"PushesAddTheirLengths", {{Op::Push, 3, 0, 3, 1}, {Op::Push, 5, 0, 8, 2}}},
    {"RefusedPushesAddNothing", {{Op::Push, 0, 0, 0, 0}, {Op::Push, -4, 0, 0, 0}, {Op::PushNull, 5, 0, 0, 0}}},
    {"PartOfTheHeadThenTheRest", {{Op::Push, 10, 0, 10, 1}, {Op::ConsumeHead, 4, 0, 6, 1}, {Op::ConsumeHead, 6, 0, 0, 0}}},
    {"ConsumingPastTheHeadDropsOnlyTheHead",
     {{Op::Push, 3, 0, 3, 1}, {Op::Push, 5, 0, 8, 2}, {Op::ConsumeHead, 100, 0, 5, 1}}},
    {"ConsumingNothingKeepsAll", {{Op::Push, 3, 0, 3, 1}, {Op::ConsumeHead, 0, 0, 3, 1}, {Op::ConsumeHead, -2, 0, 3, 1}}},
    {"ConsumingAnEmptyQueue", {{Op::ConsumeHead, 5, 0, 0, 0}}},
    {"TakingAcrossBuffers",
     {{Op::Push, 3, 0, 3, 1},
      {Op::Push, 5, 0, 8, 2},
      {Op::Push, 2, 0, 10, 3},
      {Op::Take, 6, 6, 4, 2},
      {Op::Take, 10, 4, 0, 0},
      {Op::Take, 1, 0, 0, 0}}},
    {"ClearForgetsEverything", {{Op::Push, 3, 0, 3, 1}, {Op::Push, 5, 0, 8, 2}, {Op::Clear, 0, 0, 0, 0}, {Op::Push, 1, 0, 1, 1}}},
};

class SockBufferQueueTest : public ::testing::TestWithParam<QueueCase> {};

TEST_P(SockBufferQueueTest, CountsItsBytesAndHandsThemOutInOrder) {
    CSockBufferQueue q;
    // Every byte pushed is the next of a running sequence, so order shows.
    unsigned char next = 0, expected = 0;
    for (size_t i = 0; i < GetParam().steps.size(); ++i) {
        const Step& s = GetParam().steps[i];
        // At least one byte, so that a push of 0 or -4 still passes a real pointer and is refused
        // for its length alone.
        std::vector<unsigned char> bytes(s.n > 0 ? static_cast<size_t>(s.n) : 1u);
        switch (s.op) {
        case Op::Push:
            for (auto& b : bytes) b = next++;
            // A refused push takes its numbers back, or the next accepted byte would seem to skip
            // some. For n = -4 the loop used one number, and bytes.size() is 1.
            if (!q.PushCopy(bytes.data(), s.n)) next = static_cast<unsigned char>(next - bytes.size());
            break;
        case Op::PushNull: EXPECT_FALSE(q.PushCopy(nullptr, s.n)); break;
        case Op::ConsumeHead: {
            // Read before the call, which may drop the head. Consuming 100 from a head of 3 moves
            // the sequence on by 3, not 100.
            int head = q.Head() ? q.Head()->GetLength() : 0;
            q.ConsumeHead(s.n);
            if (s.n > 0) expected = static_cast<unsigned char>(expected + std::min(s.n, head));
            break;
        }
        case Op::Take: {
            EXPECT_EQ(q.TakeBytes(bytes.data(), s.n), s.taken) << "step " << i;
            for (int k = 0; k < s.taken; ++k) EXPECT_EQ(bytes[static_cast<size_t>(k)], expected++) << "step " << i;
            break;
        }
        case Op::Clear:
            q.Clear();
            // The dropped bytes never come out, so the next byte to expect is the next one pushed.
            expected = next;
            break;
        }
        EXPECT_EQ(q.GetByteCount(), s.bytesAfter) << "step " << i;
        EXPECT_EQ(q.GetCount(), s.buffersAfter) << "step " << i;
        EXPECT_EQ(q.IsEmpty(), s.buffersAfter == 0) << "step " << i;
        // The head's data must start at the oldest unread byte, also after part of it was
        // consumed.
        if (q.Head()) {
            EXPECT_EQ(q.Head()->GetData()[0], expected) << "step " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SockBufferQueueTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<QueueCase>& info) { return std::string(info.param.name); });

}  // namespace
