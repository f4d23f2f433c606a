// ".eff" files: colour (and, by the first byte, alpha from the same bytes),
// then quads for a full table and the frames freed.
#include "client/gfx/EffectFrame.h"
#include "client/gfx/EffectFrameQuad.h"
#include "fuzz/FuzzArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || !fuzz::UseMember("f.eff", data + 1, size - 1)) return 0;
    try {
        CEffectData d;
        if (d.Load("data\\f.eff", (data[0] & 1) ? "data\\f.eff" : nullptr) == 1) {
            for (int n = 0; n < CEffectData::kTableCapacity[0]; ++n) d.CreateQuad(d.GetSlot(0, n), n);
            d.FreeFrames();
        }
        d.Load("data\\f.eff", nullptr);
    } catch (CException* e) {
        e->Delete();
    }
    return 0;
}
