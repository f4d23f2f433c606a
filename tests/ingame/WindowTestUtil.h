// Pieces the in-game window tests share: sprites whose every frame is one colour over
// the whole frame, and the command queue emptied between steps.
#pragma once

#include "client/ui/CommandQueue.h"
#include "tools/writers/SampleWriters.h"

#include <cstdint>
#include <vector>

namespace windowtest {

// A w x h sprite with one frame of each colour.
inline writers::Bytes Frames(int w, int h, std::vector<uint16_t> colours)
{
    std::vector<writers::SlrFrame> frames;
    for (uint16_t c : colours) frames.push_back(writers::SlrFrameOf(writers::Picture(w, h, c)));
    return writers::WriteSlr(frames);
}

inline void DrainCommands()
{
    while (g_CommandQueue.PopCommand() != -1) {
    }
}

}  // namespace windowtest
