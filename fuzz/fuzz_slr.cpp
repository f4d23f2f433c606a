// ".slr" files: load, then draw and hit-test every frame.
#include "client/gfx/SlrSprite.h"
#include "fuzz/FuzzArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzz::UseMember("f.slr", data, size)) return 0;
    static std::vector<WORD> pixels(800 * 600);
    // The second field is the row pitch in bytes: 800 pixels of 2 bytes each make 1600.
    CDrawTarget target{pixels.data(), 1600};
    SetBlitClipRect(0, 0, 800, 600);
    CSlrSprite s;
    s.LoadSlr("data\\f.slr");
    for (UINT i = 0; i < s.GetCount() && i < 64; ++i) {
        // At x -3 and y 590 a frame can cross the left and bottom edges; the blend at 795, -2
        // tries the right and top.
        s.DrawFrame(int(i), -3, 590, &target, 0, 0, 0);
        s.DrawFrameBlend(int(i), 795, -2, &target, 0, 116, 1);
        s.DrawFrame(int(i), 10, 10, &target, 0, 100000, 5);
        s.DrawFrameTranslucent(int(i), 1, 1, &target, 0);
        s.HitRect(int(i), 5, 5);
    }
    return 0;
}
