/*
 * Advances the pointer by one step per call and draws it. The animation lives entirely in the
 * caller's int array, so the same array must be passed in every frame. The position check comes
 * first and restarts the swing on a move, the swing draws before it steps, and the still pointer
 * takes over at the end once the swing is done.
 */
#include "client/gfx/MousePointer.h"

#include "client/gfx/TexQuad.h"

namespace {

// One pointer picture at the mouse: the quad takes the texture of the list's entry.
void DrawPointerTexture(CTexQuad* quad, const int* handles, int index, POINT at)
{
    const int handle = handles && index >= 0 && index < kPointerFrameListSize ? handles[index] : 0;
    if (!quad || !handle)
        return;
    quad->SetTexture(handle);
    quad->DrawAlphaBlend(at.x, at.y);
}

}  // namespace

void DrawMousePointer(int32_t* s, POINT at, int kind, const PointerPictures& pictures)
{
    enum { F, Falling, Still, LastX, LastY, Reset, Moving, IdleDrawn, Base, Wrap };
    // While Still is 0 the stored position is overwritten first, so a move is noticed only when
    // the call before had set Still.
    if (!s[Still]) {
        s[LastX] = at.x;
        s[LastY] = at.y;
    }
    if (at.x == s[LastX] && at.y == s[LastY]) {
        s[Still] = 1;
    } else {
        s[LastX] = at.x;
        s[LastY] = at.y;
        s[Still] = 0;
        s[Moving] = 1;
        s[Reset] = 1;
        s[IdleDrawn] = 0;
    }
    if (!s[IdleDrawn]) {
        if (kind == 0) {
            if (s[Base] == 8) {
                s[Moving] = 0;
                s[F] -= 2;
            }
            DrawPointerTexture(pictures.plain, pictures.plainFrames, s[F], at);
            if (s[Reset])
                s[F] = s[Base];
            s[IdleDrawn] = 0;
            s[Reset] = 0;
            s[Wrap] = 0;
            if (!s[Falling])
                s[F] += 1;
            if (s[F] >= 20 - s[Base])
                s[Falling] = 1;
            if (s[Falling])
                s[F] -= 1;
            // With Base 0 the frames rise to 19 and fall back to 0; the next step gives -1, so
            // Base becomes 2 and F goes on from -1 + 2 = 1.
            if (s[F] < s[Base]) {
                s[Falling] = 0;
                s[Wrap] = 1;
            }
            if (s[Wrap]) {
                s[Base] += 2;
                s[F] += s[Base];
            }
        } else if (kind >= 1 && kind <= 4) {
            // Hold, item, attack and not walkable: one texture each, in that order.
            DrawPointerTexture(pictures.kinds, pictures.kindFrames, kind - 1, at);
        }
    }
    if (!s[Moving] && s[Still]) {
        DrawPointerTexture(pictures.plain, pictures.plainFrames, kStillPointerFrame, at);
        s[IdleDrawn] = 1;
        s[Base] = 0;
    }
}
