// Two standing animation routines of the ability family that no ability number
// dispatches to: a standing loop, and a standing wait that ends in a map change.
#pragma once

class CCharObj;

namespace ability {

// One frame of the standing pose (6 frames a picture, looping); always 1.
int AnimateStandLoop(CCharObj& character);
// The character's light goes off and it stands for 72 frames; then the light goes
// off again and, for the own character, a map transition of type 2 starts and the
// battle result is cleared. 1 on the frame it ends, else 0.
int AnimateStandAndLeave(CCharObj& character);

}  // namespace ability
