/*
 * Picks a seed from three sources in order: a test's fixed value, a whole decimal number in the
 * environment, then the clock.
 */
#include "platform/Seed.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace platform {
namespace {

bool g_bTestSeed = false;
unsigned g_nTestSeed = 0;

}  // namespace

unsigned RandomSeed()
{
    if (g_bTestSeed)
        return g_nTestSeed;
    if (const char* text = std::getenv("BRAMWOLD_SEED"); text && *text >= '0' && *text <= '9') {
        char* end = nullptr;
        errno = 0;
        unsigned long value = std::strtoul(text, &end, 10);
        // Trailing characters or a value beyond 32 bits fall through to the clock, as with 12x.
        if (errno == 0 && end && *end == 0 && value <= 0xFFFFFFFFul)
            return static_cast<unsigned>(value);
    }
    return static_cast<unsigned>(std::time(nullptr));
}

void SetTestSeed(bool on, unsigned seed)
{
    g_bTestSeed = on;
    g_nTestSeed = seed;
}

}  // namespace platform
