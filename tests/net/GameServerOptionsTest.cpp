// The local game server's options of one number: a value outside its bounds, not
// a number or missing ends the server at once with the option's own error; a value
// on a bound is taken (the bad port behind it then ends the server instead).
#include "tests/net/ChildProcess.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

const std::string kBin = BRAMWOLD_BIN_DIR;

struct NumberCase {
    const char* name;
    std::vector<std::string> args;
    const char* error;  // all the server writes to its standard error
};

void PrintTo(const NumberCase& c, std::ostream* os)
{
    *os << c.name;
}

class GameServerOptions : public ::testing::TestWithParam<NumberCase> {};

TEST_P(GameServerOptions, EndWithTheOptionsError)
{
    if (!childproc::Exists(kBin + "/gameserver"))
        GTEST_SKIP() << "gameserver must be built in " << kBin;
    std::vector<std::string> args{kBin + "/gameserver"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    childproc::Child server = childproc::Spawn(args, {}, "");
    ASSERT_GT(server.pid, 0);
    std::string out, err;
    EXPECT_EQ(childproc::Finish(server, &out, &err, 10000), 2);
    EXPECT_EQ(err, GetParam().error);
    EXPECT_EQ(out, "");
}

constexpr const char* kBadPort = "gameserver: bad port\n";

INSTANTIATE_TEST_SUITE_P(
    Numbers, GameServerOptions,
    ::testing::Values(
        NumberCase{"SeedBelowZero", {"--seed", "-1"}, "gameserver: --seed wants a number\n"},
        NumberCase{"SeedAtItsTop", {"--seed", "2147483647", "--port", "70000"}, kBadPort},
        NumberCase{"MonsterDamageAboveItsTop", {"--monster-damage", "60001"}, "gameserver: --monster-damage wants a number\n"},
        NumberCase{"EnterDelayNotANumber", {"--enter-delay", "5ms"}, "gameserver: --enter-delay wants a number\n"},
        NumberCase{"EnterDelayAtItsTop", {"--enter-delay", "60000", "--port", "70000"}, kBadPort},
        NumberCase{"EspAboveItsTop", {"--esp", "32768"}, "gameserver: --esp wants a number (0-32767)\n"},
        NumberCase{"EspAtZero", {"--esp", "0", "--port", "70000"}, kBadPort},
        NumberCase{"MoneyMissing", {"--money"}, "gameserver: --money wants a number\n"},
        NumberCase{"MoneyAtZero", {"--money", "0", "--port", "70000"}, kBadPort},
        NumberCase{"LevelZero", {"--level", "0"}, "gameserver: --level wants a number (1-501)\n"},
        NumberCase{"LevelAtItsTop", {"--level", "501", "--port", "70000"}, kBadPort},
        NumberCase{"MonsterHpZero", {"--monster-hp", "0"}, "gameserver: --monster-hp wants a number (1-32767)\n"},
        NumberCase{"MonsterHpAtItsTop", {"--monster-hp", "32767", "--port", "70000"}, kBadPort}),
    [](const ::testing::TestParamInfo<NumberCase>& info) { return std::string(info.param.name); });

}  // namespace
