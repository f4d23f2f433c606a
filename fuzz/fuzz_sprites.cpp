// Sprite sets: the first byte picks the reader, the rest is the member.
#include "client/gfx/SpritesEx.h"
#include "fuzz/FuzzArchive.h"

#include <vector>

namespace {

// Tries each drawing routine on up to 64 frames, skipping null ones. The corner positions force
// clipping: -5, -5 starts outside the top left, and 790, 590 leaves 10 pixels before the right and
// bottom edges.
void DrawAll(CSpriteSet& set, const CDrawTarget* t)
{
    for (int i = 0; i < set.GetCount() && i < 64; ++i)
        if (CSpriteFrame* f = set.GetFrame(i)) {
            f->Draw(-5, -5, t);
            f->DrawShadowKey(790, 590, t);
            f->DrawTranslucent(300, 200, t, 0);
            f->DrawSinking(100, 500, t, 0);
            f->DrawStripBlend(0, 0, t);
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || !fuzz::UseMember("f.bin", data + 1, size - 1)) return 0;
    static std::vector<WORD> pixels(800 * 600);
    const CDrawTarget target{pixels.data(), 1600};
    SetBlitClipRect(0, 0, 800, 600);
    try {
        // Remainders 0 to 6 have their own case and 7 goes to the default, so a first byte of 15
        // reads a section.
        switch (data[0] % 8) {
        case 0: {
            CTileSet s;
            if (s.Load("f.bin") == 0) DrawAll(s, &target);
            break;
        }
        case 1: {
            CAniSprite s;
            CResFile f("f.bin", 1);
            if (s.Read(f) == 0) DrawAll(s, &target);
            // Runs even when the read failed, and passes on whatever FindAni returns, found or
            // not.
            s.GetStepCount(s.FindAni("WALK_0"));
            break;
        }
        case 2: {
            CAniSprite s;
            if (s.Load("f.bin") == 0) DrawAll(s, &target);
            break;
        }
        case 3: {
            CE2fSprite s;
            s.Load("f.bin");
            for (int i = 0; i < s.GetCount() && i < 64; ++i)
                if (CE2fFrame* fr = s.GetFrame(i)) fr->Draw(0, 0, &target);
            break;
        }
        case 4: {
            CBuildingSprite s;
            CResFile f("f.bin", 1);
            if (s.Read(f) == 0) DrawAll(s, &target);
            break;
        }
        case 5: {
            CShadowSprite s;
            CResFile f("f.bin", 1);
            if (s.Read(f) == 0) DrawAll(s, &target);
            break;
        }
        case 6: {
            CAniGroupSprite s;
            s.Load("f.bin");
            break;
        }
        default: {
            CResFile f("f.bin", 1);
            uint32_t n = 0;
            // The sprites are read one after another from the same open file, so a failed read
            // ends the loop: the next one would have no known start. The count comes from the
            // input, hence the cap of 16.
            if (ReadSpriteSection(f, "CHR", &n) == 0)
                for (uint32_t i = 0; i < n && i < 16; ++i) {
                    CAniSprite s;
                    if (s.Read(f) != 0) break;
                    DrawAll(s, &target);
                }
            break;
        }
        }
    } catch (CException* e) {
        // An exception thrown by pointer belongs to the catcher, so it is deleted here, and the
        // input counts as handled.
        e->Delete();
    }
    return 0;
}
