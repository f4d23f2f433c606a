// A table row of the message encoders' tests: a name, the encoding of one message
// and the bytes it must give, written from the message tables.
#pragma once

#include "tools/protocol/GameProtocol.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace encodertest {

struct EncoderCase {
    const char* name;
    std::function<gameproto::Bytes()> encode;
    gameproto::Bytes expected;
};
inline void PrintTo(const EncoderCase& c, std::ostream* os) { *os << c.name; }

// The row's name as the test's name.
inline std::string CaseName(const ::testing::TestParamInfo<EncoderCase>& info) { return info.param.name; }

}  // namespace encodertest
