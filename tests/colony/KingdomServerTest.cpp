// The local game server's side of the kingdom messages: their framing on any
// connection and the kingdom file in the layout the colony program loads.
#include "tools/protocol/GameProtocol.h"
#include "tools/protocol/KingdomRecorder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using gameproto::Bytes;
using gameproto::FrameStatus;

// Builds a whole 328-byte state message: 112 and 50 in front, the name field in bytes 4 to 15, and
// the fill value from byte 16 on.
Bytes State(const char* name, uint8_t fill)
{
    Bytes m(328, fill);
    m[0] = 112;
    m[1] = 50;
    m[2] = m[3] = 0;
    // The name field is cleared first, or the fill value would follow a short name. At most 11
    // characters are copied, so byte 15 stays 0 and ends the name.
    for (int i = 0; i < 12; ++i)
        m[4 + i] = 0;
    for (int i = 0; name[i] && i < 11; ++i)
        m[4 + i] = static_cast<uint8_t>(name[i]);
    return m;
}

// Builds a whole 36-byte record message. The id stands little-endian in bytes 4 and 5, and its low
// byte also in byte 2: id 10 with type 27 starts 111, 1, 10, 0, 10, 0, 27, 0.
Bytes Record(unsigned id, unsigned type, uint8_t x)
{
    Bytes m(36, 0);
    const uint8_t head[8] = {111, 1, static_cast<uint8_t>(id), 0, static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8),
                             static_cast<uint8_t>(type), 0};
    std::copy(std::begin(head), std::end(head), m.begin());
    m[16] = x;
    return m;
}

struct FrameCase {
    const char* name;
    Bytes bytes;
    FrameStatus status;
    size_t length;
};
// GoogleTest finds this overload by the argument's type; without it a failure would dump the raw
// bytes of the case.
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class KingdomFraming : public ::testing::TestWithParam<FrameCase> {};

TEST_P(KingdomFraming, FramesByTheFirstTwoBytes)
{
    const FrameCase& c = GetParam();
    const gameproto::Frame f = gameproto::FrameClientRequest(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(f.status, c.status);
    // The length is compared only for complete and incomplete frames; the 0 in the invalid cases
    // is just a filler.
    if (c.status != FrameStatus::Invalid) {
        EXPECT_EQ(f.length, c.length);
    }
}

// Two bytes settle the full length, so the 4-byte StateHalf already reports 328. A single byte
// does not, so OneByte is incomplete with length 0.
INSTANTIATE_TEST_SUITE_P(
    Messages, KingdomFraming,
    ::testing::Values(FrameCase{"StateWhole", Bytes(State("a", 0)), FrameStatus::Complete, 328},
                      FrameCase{"StateHalf", Bytes{112, 50, 0, 0}, FrameStatus::Incomplete, 328},
                      FrameCase{"RecordWhole", Record(9, 27, 3), FrameStatus::Complete, 36},
                      FrameCase{"RemovalWhole", Bytes{0, 0, 9, 0}, FrameStatus::Complete, 4},
                      FrameCase{"OneByte", Bytes{112}, FrameStatus::Incomplete, 0},
                      FrameCase{"StateOfAnotherKind", Bytes{112, 51, 0, 0}, FrameStatus::Invalid, 0},
                      FrameCase{"RecordOfAnotherKind", Bytes{111, 2, 0, 0}, FrameStatus::Invalid, 0},
                      FrameCase{"ZeroThenNonZero", Bytes{0, 1, 0, 0}, FrameStatus::Invalid, 0}),
    [](const auto& info) { return std::string(info.param.name); });

class KingdomRecorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test's name in the path keeps the tests of this fixture from sharing one file.
        path = std::filesystem::temp_directory_path() /
               ("kingdom-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin");
        log = std::tmpfile();
    }
    void TearDown() override
    {
        // Removing a path that does not exist is no error, which matters for the test that never
        // gets a file.
        std::filesystem::remove(path);
        std::fclose(log);
    }
    Bytes ReadFile() const
    {
        // A missing file gives an empty result, so the size checks fail before a byte is indexed.
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    std::string Log() const
    {
        // The recorder writes to this same stream, so it has to be repositioned before it can be
        // read from the start.
        std::rewind(log);
        std::string s;
        for (int c; (c = std::fgetc(log)) != EOF;)
            s += static_cast<char>(c);
        return s;
    }

    std::filesystem::path path;
    std::FILE* log = nullptr;
};

TEST_F(KingdomRecorderTest, WritesTheStateWithTheRecordsThatFollowIt)
{
    gameproto::KingdomRecorder recorder(path.string(), log);
    ASSERT_TRUE(recorder.OnMessage(State("old", 7)));
    ASSERT_TRUE(recorder.OnMessage(Record(5, 1, 1)));
    // A second state starts over: record 5, sent after the first state, must not show up in the
    // file.
    ASSERT_TRUE(recorder.OnMessage(State("king", 9)));
    ASSERT_TRUE(recorder.OnMessage(Record(10, 27, 44)));
    ASSERT_TRUE(recorder.OnMessage(Record(9, 52, 33)));
    const Bytes file = ReadFile();
    // Each message is stored without its first 4 bytes: 328 - 4 for the state, 4 for the count and
    // 36 - 4 for each of the two records.
    ASSERT_EQ(file.size(), 324u + 4 + 2 * 32);
    // The state from its byte 4: the name first, then the body.
    EXPECT_EQ(file[0], 'k');
    EXPECT_EQ(file[4], 0);
    // Message byte 16, the first one after the name field, lands at file offset 12.
    EXPECT_EQ(file[12], 9);
    EXPECT_EQ(file[323], 9);
    // Count 2, little-endian, then the records from their byte 4, by id.
    EXPECT_EQ((Bytes(file.begin() + 324, file.begin() + 328)), (Bytes{2, 0, 0, 0}));
    EXPECT_EQ((Bytes(file.begin() + 328, file.begin() + 332)), (Bytes{9, 0, 52, 0}));
    EXPECT_EQ(file[328 + 12], 33);
    EXPECT_EQ((Bytes(file.begin() + 360, file.begin() + 364)), (Bytes{10, 0, 27, 0}));
    EXPECT_EQ(file[360 + 12], 44);
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));
    const std::string lines = Log();
    EXPECT_NE(lines.find("kingdom: state \"king\"\n"), std::string::npos);
    EXPECT_NE(lines.find("kingdom: record id 10 type 27\n"), std::string::npos);
}

TEST_F(KingdomRecorderTest, ARemovalDropsTheRecordAndALaterRecordReplacesIt)
{
    gameproto::KingdomRecorder recorder(path.string(), log);
    recorder.OnMessage(State("k", 0));
    recorder.OnMessage(Record(9, 1, 1));
    recorder.OnMessage(Record(9, 1, 2));
    recorder.OnMessage(Record(11, 1, 3));
    recorder.OnMessage(Bytes{0, 0, 11, 0});
    const Bytes file = ReadFile();
    // Three records went in, but the two with id 9 share one place and id 11 was removed, so one
    // record of 32 bytes is left.
    ASSERT_EQ(file.size(), 328u + 32);
    EXPECT_EQ(file[328 + 12], 2);
    EXPECT_NE(Log().find("kingdom: removal id 11\n"), std::string::npos);
}

TEST_F(KingdomRecorderTest, RecordsBeforeAnyStateWriteNothingAndOddMessagesAreRefused)
{
    gameproto::KingdomRecorder recorder(path.string(), log);
    // The record is accepted although no state has come yet; only the writing of the file waits
    // for a state.
    EXPECT_TRUE(recorder.OnMessage(Record(9, 1, 1)));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(recorder.OnMessage(Bytes{112, 50, 0}));
    EXPECT_FALSE(recorder.OnMessage(Bytes{7, 1, 2, 3}));
    // A message must have exactly its framed length: 37 bytes that begin with a valid 36-byte
    // record are refused.
    Bytes longer = Record(9, 1, 1);
    longer.push_back(0);
    EXPECT_FALSE(recorder.OnMessage(longer));
}

}  // namespace
