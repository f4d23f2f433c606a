// Plain functions on integer points (map cells or screen pixels): facings in 16 and 8
// steps, an angle in degrees, distances, stepping and easing a point towards a target,
// and the walk along a straight cell line. y grows downwards; integer divisions
// truncate toward zero.
#pragma once

#include <functional>

// cos(pi / 6): the vertical scale of IsoDistance.
extern const double g_dIsoScale;

// 16 steps of 22.5 degrees clockwise: 2 up, 6 right, 10 down, 14 left; the same point gives 10.
int GetDirection16(int x1, int y1, int x2, int y2);
// Degrees: right 135, down 225, left 315, up 45; the same point gives 10.
int GetAngle360(int x1, int y1, int x2, int y2);
// 8 steps: 0 left, 1 up-left, 2 up, 3 up-right, 4 right, 5 down-right, 6 down, 7 down-left;
// the same point gives 0.
int GetDirection8(int x1, int y1, int x2, int y2);
int ChebyshevDistance(int x1, int y1, int x2, int y2);
// Rounded Euclidean distance, computed in 64 bits.
int Distance(int x1, int y1, int x2, int y2);
int IsoDistance(int x1, int y1, int x2, int y2);
// The point after step f + 1 of n on the line (n not 0).
void StepPoint(int x1, int y1, int x2, int y2, int n, int f, int* outX, int* outY);
// -1 (outputs untouched) when the target is nearer than e on both axes; else 0 and the
// point moved by e along the major axis.
int MoveTowards(int x1, int y1, int x2, int y2, int e, int* outX, int* outY);
// -1 when f >= n; else moves by e x (T(n) - T(n - f)) / T(n), T(k) = k (k + 1) / 2,
// and returns that distance.
int EaseTowards(int x1, int y1, int x2, int y2, int e, int n, int f, int* outX, int* outY);

// The Bresenham walk of a character's line test: the cells between start and target
// (both excluded); 0 with the last free cell when occupied(x, y) holds for one, else 1
// with the cell before the target. Adjacent cells give the start and 1 at once.
int WalkCellLine(int x1, int y1, int x2, int y2, const std::function<bool(int, int)>& occupied, int* outX,
                 int* outY);
