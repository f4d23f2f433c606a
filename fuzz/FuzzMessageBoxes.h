// The client's failure boxes, counted and answered at once instead of laid out
// with the fonts (which would cost more than the code under test). A target links
// with --wrap for both forms of AfxMessageBox and includes this in one source.
#pragma once

#include "platform/Windows.h"

namespace fuzzbox {
// The boxes shown since the target last set it to 0.
inline int g_shown = 0;
}  // namespace fuzzbox

extern "C" int __wrap__Z13AfxMessageBoxPKcjj(const char*, unsigned, unsigned)
{
    ++fuzzbox::g_shown;
    return IDOK;
}
extern "C" int __wrap__Z13AfxMessageBoxjjj(unsigned, unsigned, unsigned)
{
    ++fuzzbox::g_shown;
    return IDOK;
}
