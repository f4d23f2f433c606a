#include "client/ingame/CellPages.h"

#include <algorithm>

namespace cellpage {

int CellAt(POINT parent, int x, int y)
{
    const int64_t dx = int64_t(x) - (parent.x + 15);
    const int64_t dy = int64_t(y) - (parent.y + 70);
    if (dx < 0 || dy < 0 || dx / kCellWidth >= 2 || dy / kCellHeight >= 2)
        return -1;
    return int(dx / kCellWidth) + int(dy / kCellHeight) * 2;
}

void PageUp(int32_t* first, int* cell)
{
    if (*first <= 0)
        return;
    *first = std::max(*first - 2, 0);
    if (!cell)
        return;
    if (*cell == 2 || *cell == 3)
        *cell = -1;
    else if (*cell == 0 || *cell == 1)
        *cell += 2;
}

void PageDown(int32_t* first, int count, int* cell)
{
    if (*first + 2 > count)
        return;
    *first += 2;
    if (!cell)
        return;
    if (*cell == 0 || *cell == 1)
        *cell = -1;
    else if (*cell == 2 || *cell == 3)
        *cell -= 2;
}

void Ratios(int first, int count, float* top, float* bottom)
{
    float t = 0, b = 0;
    if (count > 0) {
        t = float(first) / float(count);
        b = float(first + 2) / float(count);
        if (b > 1)
            b = 2;
    }
    if (top)
        *top = t;
    if (bottom)
        *bottom = b;
}

int FirstFromRatio(int count, float ratio)
{
    double first = double(count) * double(ratio);
    if (!(first >= 0))
        first = 0;
    return int(std::min(first, double(count))) / 2 * 2;
}

}  // namespace cellpage
