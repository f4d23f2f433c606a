// The seed of the C runtime's random generator where the game would take the
// time: BRAMWOLD_SEED=<n> or a test's fixed seed makes a run repeatable.
#pragma once

namespace platform {

// The test's seed when one is set, else BRAMWOLD_SEED when it holds a number,
// else the current time.
unsigned RandomSeed();
// Tests: fix the seed (on) or go back to the environment and the clock.
void SetTestSeed(bool on, unsigned seed = 0);

}  // namespace platform
