// The layer base: what a layer does that overrides nothing.
#include "client/gfx/Layer.h"

#include <gtest/gtest.h>

namespace {

// Pins down the defaults of a plain CLayer, that both ways to set and read its position agree, and
// that Draw is virtual.
TEST(Layer, BaseDrawReturnsOneAndDrawsNothing)
{
    CLayer layer;
    EXPECT_EQ(layer.Draw(), 1);
    EXPECT_EQ(layer.m_Target.pPixels, nullptr);
    EXPECT_EQ(layer.GetX(), 0);
    EXPECT_EQ(layer.GetY(), 0);
}

TEST(Layer, BothSetPosFormsReturnOneAndAgree)
{
    CLayer a, b;
    EXPECT_EQ(a.SetPos(std::pair<int, int>{-7, 12}), 1);
    EXPECT_EQ(b.SetPos(-7, 12), 1);
    int x = 0, y = 0;
    a.GetPos(&x, &y);
    EXPECT_EQ(x, -7);
    EXPECT_EQ(y, 12);
    EXPECT_EQ(b.GetPos(), (std::pair<int, int>{-7, 12}));
    EXPECT_EQ(a.GetX(), b.GetX());
    EXPECT_EQ(a.GetY(), b.GetY());
}

TEST(Layer, DerivedLayersAreDrawnThroughTheBase)
{
    struct Counting : CLayer {
        int drawn = 0;
        // Counts the call and gives 0; the base would give 1, so the result shows which Draw ran.
        int Draw() override { return ++drawn, 0; }
    } counting;
    CLayer& base = counting;
    EXPECT_EQ(base.Draw(), 0);
    EXPECT_EQ(counting.drawn, 1);
}

}  // namespace
