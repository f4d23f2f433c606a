// The receive assembler as a table: each row is a message as the server sends
// it (the bytes that decide its length written out, the rest zero) with the
// length it must be framed at.
#include "NetTestUtil.h"

#include "client/net/MySocket.h"
#include "client/net/NetQueue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// One message shape. Several rows share a command byte and differ in a later one, because the
// length can hang on a sub-command, a field code or a count inside the message.
struct Row {
    const char* name;
    // Must not be longer than total, since Make resizes to total and would cut it.
    Bytes head;    // the leading bytes, as sent
    // Counts the command byte too: a lone {3} with total 12 stands for that byte and 11 more.
    size_t total;  // the whole message's length
};

// Pads the head with zeros up to the full length. The chat row has 18 head bytes whose last two
// hold 3, low byte first, so three zero text bytes bring it to 21.
Bytes Make(const Row& r)
{
    Bytes b = r.head;
    b.resize(r.total, 0);
    return b;
}

// The table that the whole, bytewise and merged tests walk in the same order. Counted rows can be
// checked by hand: the area refresh is 7 head bytes plus 2 records of 11, giving 29; the battle
// marks are 3 plus 2 times 6, giving 15.
const std::vector<Row>& Rows()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    static const std::vector<Row> rows = {
        {"version", {1, 0x95, 0x00}, 3},
        {"join reply", {2, 0x34, 0x12}, 3},
        {"map-entry reply", {3}, 12},
        {"character in view", {4}, 12},
        {"character gone", {6}, 3},
        {"chat line with three text bytes", {7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0}, 21},
        {"chat command reply with two bytes", {8, 0, 0, 0, 2, 0}, 8},
        {"area refresh with two records", {10, 0, 0, 0, 0, 2, 0}, 29},
        {"ignored command 11", {11}, 7},
        {"character step", {12}, 12},
        {"stats", {13}, 8},
        {"quality raised", {14}, 7},
        {"bank answer", {15}, 10},
        {"profile with five text bytes", {16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5}, 24},
        {"money sub 1", {17, 1}, 10},
        {"money sub 2", {17, 2}, 12},
        {"money sub 3", {17, 3}, 12},
        {"money sub 11", {17, 11}, 2},
        {"money sub 12", {17, 12}, 2},
        {"money other sub", {17, 7}, 2},
        {"skill learned", {18}, 6},
        {"wanted count", {19}, 3},
        {"challenge sub 1", {20, 1}, 22},
        {"battle mark sub 3", {20, 3}, 8},
        {"battle position sub 4", {20, 4}, 10},
        {"command 20 other sub", {20, 2}, 2},
        {"battle announcement with two entries", {21, 0, 0, 0, 0, 0, 0, 2}, 26},
        {"battle step", {22}, 8},
        {"battle marks with two records", {23, 2, 0}, 15},
        {"battle mark gone", {24}, 7},
        {"participant left", {25}, 3},
        {"character dies", {26, 1}, 6},
        {"battle result", {26, 2}, 11},
        {"ranking sub 101 has no rest", {27, 101}, 2},
        {"ranking other sub has 75 bytes", {27, 0}, 77},
        {"battle command length byte 6", {30, 1, 0, 0, 6}, 11},
        {"battle command length byte 0", {30, 5, 0, 0, 0}, 5},
        {"death", {31}, 16},
        {"ability ended", {32}, 11},
        {"character placed", {36}, 11},
        {"upgrade result", {40, 1}, 8},
        {"repair result", {40, 2}, 14},
        {"pick-up answer", {41, 2}, 13},
        {"pick-up notice", {41, 3}, 12},
        {"drop answer", {42, 1}, 2},
        {"ground item", {42, 3}, 10},
        {"items on three cells", {43, 3}, 26},
        {"give answer", {44, 2}, 2},
        {"item received", {44, 3}, 11},
        {"item-move answer", {45, 7}, 2},
        {"bought", {46}, 19},
        {"sold", {47}, 11},
        {"wear", {48, 1}, 10},
        {"ring wear", {48, 2}, 4},
        {"item used", {49}, 11},
        {"session answer", {50, 1, 1}, 3},
        {"field 1 name", {51, 5, 0, 1}, 16},
        {"field 4 class", {51, 5, 0, 4}, 6},
        {"field 5 age", {51, 5, 0, 5}, 8},
        {"field 17 byte", {51, 5, 0, 17}, 5},
        {"field 26 text", {51, 5, 0, 26}, 36},
        {"field 31 from byte 205", {51, 5, 0, 31}, 68},
        {"field 34 inventory", {51, 5, 0, 34}, 124},
        {"field 35 equipment", {51, 5, 0, 35}, 48},
        {"field 36 quick bar", {51, 5, 0, 36}, 44},
        {"field 37 skills", {51, 5, 0, 37}, 244},
        {"field 38 storage", {51, 5, 0, 38}, 84},
        {"field 46 option texts", {51, 5, 0, 46}, 76},
        {"field 48 takes its 22 bytes", {51, 5, 0, 48}, 26},
        {"field 70 whole record", {51, 5, 0, 70}, 700},
        {"field 71 whole block", {51, 5, 0, 71}, 208},
        {"group invitation", {60}, 15},
        {"group joined with one entry", {61, 1, 0, 0, 1}, 27},
        {"group disbanded", {62, 1}, 2},
        {"group left", {62, 2}, 4},
        {"group member to watch", {63}, 3},
        {"group status records", {81}, 81},
        {"group name records", {82}, 81},
        {"challenge notice", {83}, 15},
        {"log-in answer code 5 carries the record", {120, 5, 9}, 344},
        {"log-in refusal code 1", {120, 1, 0}, 3},
        {"log-in refusal code 10", {120, 10, 0}, 3},
        {"sign-up answer", {121, 0}, 2},
        {"password answer", {123, 1}, 2},
        {"reset answer", {124, 1}, 2},
        {"name answer", {125, 0}, 2},
    };
    return rows;
}

// Gives each test a socket object with no connection behind it; bytes enter through Feed instead
// of the network, so a test decides exactly how the stream is split.
class AssemblerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first so that message boxes logged by an earlier test are not counted in this one.
        nettest::ResetPlatform();
        owner = std::make_unique<nettest::OwnerWnd>();
        socket = std::make_unique<CMySocket>(owner.get(), INVALID_SOCKET);
    }
    void TearDown() override
    {
        // The socket holds a raw pointer to the owner window, so it goes first.
        socket.reset();
        owner.reset();
    }
    void Feed(const Bytes& b) { socket->QueueReceived(b.data(), static_cast<int>(b.size())); }
    // Takes what is left of the message that was just finished, command byte included. Call it
    // after ReadNetMessageFrom has returned 1; the two read functions take no socket and work on
    // that current message.
    Bytes ReadAll()
    {
        Bytes out(static_cast<size_t>(GetMessageBytesLeft()));
        // An empty vector's data() may be null, so a message with nothing left is not read at all.
        if (!out.empty())
            ReadMessageBytes(out.data(), static_cast<int>(out.size()));
        return out;
    }

    std::unique_ptr<nettest::OwnerWnd> owner;
    std::unique_ptr<CMySocket> socket;
};

TEST_F(AssemblerTest, EachMessageWholeIsFramedAtItsLength)
{
    for (const Row& r : Rows()) {
        SCOPED_TRACE(r.name);
        Bytes m = Make(r);
        Feed(m);
        // ASSERT, not EXPECT: the rows share one socket, so bytes left over from a wrongly framed
        // row would make the following rows fail too.
        ASSERT_EQ(ReadNetMessageFrom(socket.get()), 1);
        EXPECT_EQ(ReadAll(), m);
        EXPECT_EQ(ReadNetMessageFrom(socket.get()), 0) << "no further message";
    }
}

// Splits every message at every position, including between the two bytes of a count. When the
// chat row's 3 has arrived without the high byte after it, the length is still open and the call
// must return 0.
TEST_F(AssemblerTest, OneByteAtATimeFinishesOnlyWithTheLastByte)
{
    for (const Row& r : Rows()) {
        SCOPED_TRACE(r.name);
        Bytes m = Make(r);
        // Stops before the last byte: a 3-byte message gets two calls that return 0 here, and the
        // third byte below completes it.
        for (size_t i = 0; i + 1 < m.size(); ++i) {
            Feed(Bytes{m[i]});
            ASSERT_EQ(ReadNetMessageFrom(socket.get()), 0) << "finished early at byte " << i;
        }
        Feed(Bytes{m.back()});
        ASSERT_EQ(ReadNetMessageFrom(socket.get()), 1);
        EXPECT_EQ(ReadAll(), m);
    }
}

// Guards against taking too much: each call may consume one message's bytes and must leave the
// rest queued, even though everything is already there.
TEST_F(AssemblerTest, MergedMessagesComeOutOnePerCallInOrder)
{
    Bytes stream;
    for (const Row& r : Rows()) {
        Bytes m = Make(r);
        stream.insert(stream.end(), m.begin(), m.end());
    }
    Feed(stream);
    for (const Row& r : Rows()) {
        SCOPED_TRACE(r.name);
        ASSERT_EQ(ReadNetMessageFrom(socket.get()), 1);
        EXPECT_EQ(ReadAll(), Make(r));
    }
    // A 1 here would mean that some row was framed too short and its tail was taken for a message.
    EXPECT_EQ(ReadNetMessageFrom(socket.get()), 0);
}

TEST_F(AssemblerTest, ReadMessageBytesStopsAtTheMessageEnd)
{
    // Two complete 3-byte messages, commands 1 and 6. The second is there so that a read running
    // past the first would have bytes to return.
    Feed({1, 0x95, 0x00, 6, 7, 0});
    ASSERT_EQ(ReadNetMessageFrom(socket.get()), 1);
    BYTE out[8] = {};
    EXPECT_EQ(ReadMessageBytes(out, 2), 2);
    // Asks for 8 with one byte left; the return value is the number delivered, not the number
    // asked for.
    EXPECT_EQ(ReadMessageBytes(out, 8), 1) << "only the last byte of this message is left";
    EXPECT_EQ(ReadMessageBytes(out, 1), 0);
    EXPECT_EQ(GetLastNetCommand(), 1);
}

// The start of a stream under test, without an expected length, as its two users work that out or
// expect none.
struct BadRow {
    const char* name;
    Bytes bytes;
};

// Covers command bytes without a length and, for command 51, field codes without one. The field
// code is the fourth byte, so those rows need four bytes before they can fail.
TEST_F(AssemblerTest, UnframeableStreamShowsMessage40AndQuits)
{
    const BadRow rows[] = {
        {"command 0", {0}},
        {"command 5", {5}},
        {"command 9", {9}},
        {"command 28", {28}},
        {"command 122", {122}},
        {"command 126", {126}},
        {"command 150", {150, 0, 0, 0, 0, 0, 0}},
        {"command 255", {255}},
        {"field code 3", {51, 1, 0, 3}},
        {"field code 51", {51, 1, 0, 51}},
        {"field code 49", {51, 1, 0, 49}},
        {"field code 72", {51, 1, 0, 72}},
    };
    for (const BadRow& r : rows) {
        SCOPED_TRACE(r.name);
        // A failed stream stays failed, so each row starts with a new socket and an empty box log.
        nettest::ResetPlatform();
        owner = std::make_unique<nettest::OwnerWnd>();
        socket = std::make_unique<CMySocket>(owner.get(), INVALID_SOCKET);
        Feed(r.bytes);
        // A valid version message, which would be framed if the assembler skipped the bad bytes
        // and carried on.
        Feed({1, 0x95, 0x00});
        EXPECT_EQ(ReadNetMessageFrom(socket.get()), 0);
        EXPECT_TRUE(nettest::LogHas(nettest::kTextBadLine));
        EXPECT_EQ(g_bQuitPosted, 1);
        // No resynchronisation: the version behind it is never framed.
        EXPECT_EQ(ReadNetMessageFrom(socket.get()), 0);
        EXPECT_EQ(platform::MessageBoxLog().size(), 1u) << "the failure is shown once";
    }
}

// A message too big for the buffer has a known length, so unlike an unknown command it can be
// skipped exactly and the connection lives on.
TEST_F(AssemblerTest, OversizedMessagesAreReadAndDroppedKeepingTheFraming)
{
    const BadRow rows[] = {
        {"chat line counting 65535 bytes", {7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}},
        {"chat reply counting 65535 bytes", {8, 0, 0, 0, 0xFF, 0xFF}},
        {"area refresh counting 65535 records", {10, 0, 0, 0, 0, 0xFF, 0xFF}},
        {"battle marks counting 9000 records", {23, 0x28, 0x23}},
    };
    for (const BadRow& r : rows) {
        SCOPED_TRACE(r.name);
        nettest::ResetPlatform();
        owner = std::make_unique<nettest::OwnerWnd>();
        socket = std::make_unique<CMySocket>(owner.get(), INVALID_SOCKET);
        Bytes m = r.bytes;
        // The fixed length leaves out the command byte, hence the + 1. The whole fixed part must
        // be present before GetVariableLength reads the count from it: 0x28, 0x23 is 9000 records,
        // which at 6 bytes each makes 54003 in total.
        m.resize(static_cast<size_t>(GetFixedLength(m[0]) + 1), 0);
        long total = static_cast<long>(m.size()) + GetVariableLength(m.data());
        // Keeps the test meaningful: should the buffer grow past a row's size, the row fails here
        // instead of passing as an ordinary message.
        ASSERT_GT(total, kNetBufferSize);
        // The filler differs from the bytes of the version message, so a body byte left behind
        // shows in the comparison below.
        m.resize(static_cast<size_t>(total), 0xAB);
        // Arriving in reads of 4096 bytes as the socket delivers them.
        for (size_t at = 0; at < m.size(); at += 4096)
            Feed(Bytes(m.begin() + static_cast<long>(at), m.begin() + static_cast<long>(std::min(m.size(), at + 4096))));
        Feed({1, 0x95, 0x00});
        int finished = 0;
        // Dropping returns 0, just like having nothing finished yet, so the test keeps calling;
        // the limit ends the loop if no message ever comes.
        for (int i = 0; i < 400 && finished == 0; ++i)
            finished = ReadNetMessageFrom(socket.get());
        ASSERT_EQ(finished, 1);
        EXPECT_EQ(ReadAll(), (Bytes{1, 0x95, 0x00})) << "the next message starts where it should";
        EXPECT_TRUE(platform::MessageBoxLog().empty());
    }
}

TEST_F(AssemblerTest, LostConnectionShowsMessage9AfterTheQueuedBytes)
{
    // A whole join reply followed by the first byte of a version message, which needs two more.
    Feed({2, 0x34, 0x12, 1});
    socket->Close();
    ASSERT_EQ(ReadNetMessageFrom(socket.get()), 1) << "bytes that arrived before the close are still framed";
    EXPECT_EQ(ReadNetMessageFrom(socket.get()), 0) << "half a message, then the end";
    EXPECT_TRUE(nettest::LogHas(nettest::kTextLost));
    EXPECT_EQ(g_bQuitPosted, 1);
}

// The first three bytes of a command 51 message do not give its length yet. Field code 1 then sets
// it to 16, of which 12 are the name.
TEST_F(AssemblerTest, PartialMessageIsKeptAcrossCalls)
{
    Feed({51, 9, 0});
    EXPECT_EQ(ReadNetMessageFrom(socket.get()), 0);
    // A repeated call without new bytes must neither lose nor double what is already held.
    EXPECT_EQ(ReadNetMessageFrom(socket.get()), 0);
    Feed({1});
    EXPECT_EQ(ReadNetMessageFrom(socket.get()), 0);
    Bytes name(12, 'a');
    Feed(name);
    ASSERT_EQ(ReadNetMessageFrom(socket.get()), 1);
    // The four bytes taken in by earlier calls count as well: 3 + 1 + 12.
    EXPECT_EQ(GetMessageBytesLeft(), 16);
}

}  // namespace
