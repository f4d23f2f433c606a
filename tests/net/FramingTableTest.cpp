// The receive assembler against the game protocol's framing, written out here
// row by row (not taken from the client's own table nor from the test peers'):
// every row becomes a message of exactly that framing,
// which must come out as one message, whole, split at any byte or fed byte by
// byte, with the message behind it starting where it should. Every command byte
// and field code outside the tables must end the game as an unframeable line.
#include "NetTestUtil.h"

#include "client/net/MySocket.h"
#include "client/net/NetQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

struct CommandLength {
    int command;
    int fixed;  // bytes after the command byte
};

// Fixed-part lengths, in four columns.
const CommandLength kFixedParts[] = {
    {1, 2},    {15, 9},  {27, 1},  {47, 10},
    {2, 2},    {16, 18}, {30, 4},  {48, 1},
    {3, 11},   {17, 1},  {31, 15}, {49, 10},
    {4, 11},   {18, 5},  {32, 10}, {50, 2},
    {6, 2},    {19, 2},  {36, 10}, {51, 3},
    {7, 17},   {20, 1},  {40, 1},  {60, 14},
    {8, 5},    {21, 7},  {41, 1},  {61, 4},
    {10, 6},   {22, 7},  {42, 1},  {62, 1},
    {11, 6},   {23, 2},  {43, 1},  {63, 2},
    {12, 11},  {24, 6},  {44, 1},  {81, 80},
    {13, 7},   {25, 2},  {45, 1},  {82, 80},
    {14, 6},   {26, 1},  {46, 18}, {83, 14},
    {120, 2},
    {121, 1},  {123, 1}, {124, 1}, {125, 1},
};

// The command bytes the server never sends (0 and everything above 125 among them).
std::set<int> InvalidCommands()
{
    std::set<int> s = {0, 5, 9, 28, 29, 122};
    for (auto [from, to] : {std::pair{33, 35}, {37, 39}, {52, 59}, {64, 80}, {84, 119}, {126, 255}})
        for (int c = from; c <= to; ++c)
            s.insert(c);
    return s;
}

enum class By { Count, Sub, FieldCode };

struct VariablePart {
    int command;
    By by;
    // By::Count: the count's offset and width (1 or 2 bytes), times the record size.
    int at = 0, width = 0, times = 1;
    // By::Sub: the length for each sub listed; any other sub takes `otherwise`.
    std::vector<std::pair<int, int>> subs;
    int otherwise = 0;
};

VariablePart Count(int command, int at, int width, int times = 1)
{
    return {command, By::Count, at, width, times, {}, 0};
}
VariablePart Subs(int command, std::vector<std::pair<int, int>> subs, int otherwise = 0)
{
    return {command, By::Sub, 0, 0, 1, std::move(subs), otherwise};
}
VariablePart FieldCode(int command)
{
    return {command, By::FieldCode, 0, 0, 1, {}, 0};
}

// Variable parts, one line a command; "sub" is the byte at offset 1.
const std::vector<VariablePart>& VariableParts()
{
    static const std::vector<VariablePart> rows = {
        Count(7, 16, 2),
        Count(8, 4, 2),
        Count(10, 5, 2, 11),
        Count(16, 18, 1),
        Subs(17, {{1, 8}, {2, 10}, {3, 10}}),
        Subs(20, {{1, 20}, {3, 6}, {4, 8}}),
        Count(21, 7, 1, 9),
        Count(23, 1, 2, 6),
        Subs(26, {{1, 4}, {2, 9}}),
        Subs(27, {{101, 0}}, 75),
        Count(30, 4, 1),
        Subs(40, {{1, 6}, {2, 12}}),
        Subs(41, {{2, 11}, {3, 10}}),
        Subs(42, {{3, 8}}),
        Count(43, 1, 1, 8),
        Subs(44, {{3, 9}}),
        Subs(48, {{1, 8}, {2, 2}}),
        FieldCode(51),
        Count(61, 4, 1, 22),
        Subs(62, {{2, 2}, {3, 2}, {4, 2}}),
        Subs(120, {{5, 341}}),
    };
    return rows;
}

struct FieldLength {
    std::vector<int> codes;
    int length;
};

// Command 51's field codes (offset 3) and the lengths of their variable parts.
const std::vector<FieldLength>& FieldLengths()
{
    static const std::vector<FieldLength> rows = {
        {{0, 1, 2}, 12},
        {{4, 6, 22, 23, 24, 25, 39, 41, 42, 44, 45, 47}, 2},
        {{5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 19, 20, 32, 33}, 4},
        {{17, 21, 28, 29, 30, 40, 43}, 1},
        {{26, 27}, 32},
        {{31}, 64},
        {{34}, 120},
        {{35}, 44},
        {{36}, 40},
        {{37}, 240},
        {{38}, 80},
        {{46}, 72},
        // The 22-byte record field that its handler reads and the client sends.
        {{48}, 22},
        {{70}, 696},
        {{71}, 204},
    };
    return rows;
}

std::set<int> InvalidFieldCodes()
{
    std::set<int> s = {3};
    for (int c = 49; c <= 69; ++c)
        s.insert(c);
    for (int c = 72; c <= 255; ++c)
        s.insert(c);
    return s;
}

// One message of a documented framing.
struct Framing {
    std::string name;
    int command = 0;
    int fixed = 0;
    std::vector<std::pair<int, BYTE>> set;  // the bytes that decide the length, by offset
    int variable = 0;
};

void PrintTo(const Framing& f, std::ostream* os)
{
    *os << f.name;
}

// Sub values beside the listed ones: 0, 255 and each neighbour not listed.
std::vector<int> OtherSubs(const std::vector<std::pair<int, int>>& listed)
{
    std::set<int> subs = {0, 255};
    for (auto [sub, length] : listed)
        for (int n : {sub - 1, sub + 1})
            if (n >= 0 && n <= 255)
                subs.insert(n);
    for (auto [sub, length] : listed)
        subs.erase(sub);
    return {subs.begin(), subs.end()};
}

std::vector<Framing> Framings()
{
    std::vector<Framing> out;
    for (const CommandLength& row : kFixedParts) {
        std::string base = "Cmd" + std::to_string(row.command);
        auto rule = std::find_if(VariableParts().begin(), VariableParts().end(),
                                 [&](const VariablePart& v) { return v.command == row.command; });
        if (rule == VariableParts().end()) {
            out.push_back({base, row.command, row.fixed, {}, 0});
            continue;
        }
        switch (rule->by) {
        case By::Count:
            for (int count : rule->width == 1 ? std::vector<int>{0, 1, 3, 255} : std::vector<int>{0, 1, 3, 0x0102}) {
                Framing f{base + "_Count" + std::to_string(count), row.command, row.fixed, {}, count * rule->times};
                f.set.emplace_back(rule->at, static_cast<BYTE>(count & 0xFF));
                if (rule->width == 2)
                    f.set.emplace_back(rule->at + 1, static_cast<BYTE>(count >> 8));
                out.push_back(f);
            }
            break;
        case By::Sub:
            for (auto [sub, length] : rule->subs)
                out.push_back({base + "_Sub" + std::to_string(sub), row.command, row.fixed, {{1, static_cast<BYTE>(sub)}}, length});
            for (int sub : OtherSubs(rule->subs))
                out.push_back({base + "_OtherSub" + std::to_string(sub), row.command, row.fixed, {{1, static_cast<BYTE>(sub)}},
                               rule->otherwise});
            break;
        case By::FieldCode:
            for (const FieldLength& field : FieldLengths())
                for (int code : field.codes)
                    out.push_back({base + "_Field" + std::to_string(code), row.command, row.fixed, {{3, static_cast<BYTE>(code)}},
                                   field.length});
            break;
        }
    }
    return out;
}

// The message itself: the bytes that decide its length as the row gives them,
// every other byte a pattern, so that a byte taken from the wrong place shows.
Bytes Build(const Framing& f)
{
    Bytes m(static_cast<size_t>(1 + f.fixed + f.variable));
    for (size_t i = 1; i < m.size(); ++i)
        m[i] = static_cast<BYTE>(0x41 + i * 7);
    m[0] = static_cast<BYTE>(f.command);
    for (auto [at, value] : f.set)
        m[static_cast<size_t>(at)] = value;
    return m;
}

// What follows each message: a character-gone message with recognisable bytes.
const Bytes kNext = {6, 0xC3, 0x3C};

class AssemblerHarness {
public:
    AssemblerHarness()
    {
        nettest::ResetPlatform();
        owner = std::make_unique<nettest::OwnerWnd>();
        socket = std::make_unique<CMySocket>(owner.get(), INVALID_SOCKET);
    }
    ~AssemblerHarness()
    {
        socket.reset();
        owner.reset();
    }
    // Back to no message and an empty queue, after a case that may have failed.
    void Restart()
    {
        ResetNetQueue();
        BYTE scratch[4096];
        int n = sizeof scratch;
        while (socket->Receive(scratch, &n) > 0)
            n = sizeof scratch;
        platform::ClearMessageBoxLog();
        g_bQuitPosted = 0;
    }
    void Feed(const BYTE* data, size_t n)
    {
        if (n > 0)
            socket->QueueReceived(data, static_cast<int>(n));
    }
    // Every message the assembler finishes from what is queued now.
    std::vector<Bytes> Take()
    {
        std::vector<Bytes> got;
        while (ReadNetMessageFrom(socket.get()) == 1) {
            Bytes m(static_cast<size_t>(GetMessageBytesLeft()));
            if (!m.empty())
                ReadMessageBytes(m.data(), static_cast<int>(m.size()));
            got.push_back(std::move(m));
        }
        return got;
    }

    std::unique_ptr<nettest::OwnerWnd> owner;
    std::unique_ptr<CMySocket> socket;
};

TEST(FramingTableFixture, TablesCoverEveryByteOnce)
{
    std::set<int> valid;
    for (const CommandLength& row : kFixedParts)
        EXPECT_TRUE(valid.insert(row.command).second) << "command " << row.command << " twice";
    std::set<int> invalid = InvalidCommands();
    for (int c = 0; c <= 255; ++c)
        EXPECT_NE(valid.count(c), invalid.count(c)) << "command " << c << " must be either valid or invalid";
    for (const VariablePart& v : VariableParts()) {
        auto row = std::find_if(std::begin(kFixedParts), std::end(kFixedParts),
                                [&](const CommandLength& r) { return r.command == v.command; });
        ASSERT_NE(row, std::end(kFixedParts)) << "command " << v.command;
        if (v.by == By::Count) {
            EXPECT_LE(v.at + v.width, 1 + row->fixed) << "the count of command " << v.command << " lies in its fixed part";
        }
    }
    std::set<int> codes;
    for (const FieldLength& f : FieldLengths())
        for (int code : f.codes)
            EXPECT_TRUE(codes.insert(code).second) << "field code " << code << " twice";
    std::set<int> badCodes = InvalidFieldCodes();
    for (int c = 0; c <= 255; ++c)
        EXPECT_NE(codes.count(c), badCodes.count(c)) << "field code " << c;
}

class FramingTableTest : public ::testing::TestWithParam<Framing> {
protected:
    AssemblerHarness h;
};

TEST_P(FramingTableTest, IsOneMessageWholeSplitAnywhereOrByteByByte)
{
    const Bytes m = Build(GetParam());
    ASSERT_LE(m.size(), static_cast<size_t>(kNetBufferSize));
    Bytes stream = m;
    stream.insert(stream.end(), kNext.begin(), kNext.end());
    const std::vector<Bytes> expected = {m, kNext};

    h.Feed(stream.data(), stream.size());
    EXPECT_EQ(h.Take(), expected) << "whole, with the next message behind it";
    EXPECT_TRUE(platform::MessageBoxLog().empty());

    for (size_t split = 1; split < stream.size(); ++split) {
        h.Restart();
        h.Feed(stream.data(), split);
        std::vector<Bytes> got = h.Take();
        if (got.size() != (split >= m.size() ? 1u : 0u)) {
            ADD_FAILURE() << "split after byte " << split << ": " << got.size() << " messages from the first piece";
            break;
        }
        h.Feed(stream.data() + split, stream.size() - split);
        for (Bytes& b : h.Take())
            got.push_back(std::move(b));
        if (got != expected) {
            ADD_FAILURE() << "split after byte " << split << ": framed differently";
            break;
        }
    }

    h.Restart();
    std::vector<Bytes> got;
    for (size_t i = 0; i < stream.size(); ++i) {
        h.Feed(&stream[i], 1);
        for (Bytes& b : h.Take())
            got.push_back(std::move(b));
        if (i + 1 < m.size() && !got.empty()) {
            ADD_FAILURE() << "finished early at byte " << i;
            break;
        }
    }
    EXPECT_EQ(got, expected) << "byte by byte";
    EXPECT_TRUE(platform::MessageBoxLog().empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, FramingTableTest, ::testing::ValuesIn(Framings()),
                         [](const ::testing::TestParamInfo<Framing>& info) { return info.param.name; });

// Hostile lines: every command byte and command-51 field code the tables do not
// hold is a failure (message 40, quit), and nothing behind it is framed.
TEST(FramingTableHostile, EveryByteOutsideTheTablesEndsTheGame)
{
    AssemblerHarness h;
    const Bytes version = {1, 0x95, 0x00};
    auto expectFailure = [&](const Bytes& head, const std::string& what) {
        SCOPED_TRACE(what);
        h.Restart();
        h.Feed(head.data(), head.size());
        h.Feed(version.data(), version.size());
        EXPECT_TRUE(h.Take().empty());
        EXPECT_TRUE(nettest::LogHas(nettest::kTextBadLine));
        EXPECT_EQ(g_bQuitPosted, 1);
        EXPECT_TRUE(h.Take().empty()) << "no resynchronisation";
        EXPECT_EQ(platform::MessageBoxLog().size(), 1u);
    };
    for (int c : InvalidCommands())
        expectFailure(Bytes{static_cast<BYTE>(c)}, "command " + std::to_string(c));
    for (int code : InvalidFieldCodes())
        expectFailure(Bytes{51, 0x22, 0x11, static_cast<BYTE>(code)}, "field code " + std::to_string(code));
}

}  // namespace
