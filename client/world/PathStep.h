// Cell stepping of the characters: the pixel advance of each frame of a cell step,
// the eight cell steps by direction, and the walk and run speeds.
#pragma once

// Walk and run speeds run from 0 (16 frames a cell) to 12 (4 frames a cell).
constexpr int kMaxWalkSpeed = 12;
// Running is this much faster than walking, up to the maximum.
constexpr int kRunSpeedBonus = 4;
// Speed for a definition that leaves the record's speed byte at 0 is still 0: the
// sample definitions write 7.
int ClampWalkSpeed(int speed);
// Frames of one cell step at the speed: 16 - speed, twice that for the two
// directions that cross a whole tile width (3 and 7).
int WalkStepFrames(int speed, int direction);
// The pixel advance (a along the major screen axis, b along the minor one) of
// frame i of a cell step; i counts 0 .. 2n - 1 (n = 16 - speed), others give 0.
// Over n frames a sums to 32 and b to 16.
void GetWalkStep(int speed, int frame, int* a, int* b);

// Cell step of a direction 0-7: 0 (-1, 0), then clockwise to 7 (-1, +1).
void DirectionStep(int direction, int* dx, int* dy);
// The direction of a step with these signs; (0, 0) counts as 0.
int DirectionOf(int dx, int dy);
