// Small character sets for the world files' target and its seeds: two 6 x 10
// frames and the first `actions` actions (all nine by default) in every direction
// animated over them, so that a figure takes little of an input yet draws.
#pragma once

#include "tools/writers/ObrWriters.h"
#include "tools/writers/SampleWriters.h"

#include <string>
#include <vector>

namespace fuzz {

inline writers::Bytes SmallFigureSet(const std::string& name, uint16_t colour, size_t actions = 9)
{
    std::vector<writers::SlrFrame> frames;
    for (int i = 0; i < 2; ++i) {
        writers::Picture p(6, 10, colour);
        p.At(i, 0) = writers::kSlrKeyMagenta;
        frames.push_back(writers::RleFrameOf(p, writers::kSlrKeyMagenta, {3, 9}));
    }
    std::vector<writers::Animation> anims;
    const std::vector<std::string> names = writers::ActionNames();
    for (size_t i = 0; i < names.size() && i < 8 * actions; ++i)
        anims.push_back({names[i], 2, {{0, 0, 0, ""}, {1, 0, 0, ""}}});
    return writers::AnimatedRecord(name, frames, anims);
}

// A character file of the definitions, each with its own small set of its sprite-set name.
inline writers::Bytes SmallCharFile(const std::vector<writers::ChrDef>& defs, uint16_t colour, size_t actions = 9)
{
    std::vector<writers::Bytes> sets;
    for (const writers::ChrDef& d : defs) sets.push_back(SmallFigureSet(d.spriteSet, colour, actions));
    return writers::ChrFile(defs, sets);
}

}  // namespace fuzz
