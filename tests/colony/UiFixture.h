// The kingdom screen on the real display, headless, with the sample colony
// files: a fresh kingdom record and mouse, a test clock, the interface with a
// minimap stand-in that records what it is handed.
#pragma once

#include "ColonyDataFixture.h"
#include "KingdomFixture.h"

#include "client/colony/EconomyWindows.h"
#include "client/colony/KingdomInterface.h"
#include "client/colony/KingdomWindows.h"
#include "client/colony/MenuBar.h"
#include "platform/Headless.h"

#include <memory>

namespace uitest {

class RecordingMinimap final : public CMinimapControl {
public:
    int GetX() const override { return 662; }
    int GetY() const override { return 462; }
    void SetClick(int dx, int dy) override
    {
        ++clicks;
        lastDx = dx;
        lastDy = dy;
    }
    void SetMinimapMode(int m) override { mode = m; }
    void RedrawMinimap() override { ++redraws; }

    int clicks = 0, lastDx = -1, lastDy = -1, mode = 0, redraws = 0;
};

class UiFixture : public KingdomDisplayTest {
protected:
    void SetUp() override
    {
        KingdomDisplayTest::SetUp();
        PutSample();
        kingdomtest::ResetKingdomGlobals();
        platform::UseTestClock(true, 100000);
        kingdom = std::make_unique<CKingdom>();
        ui = std::make_unique<CKingdomInterface>(kingdom.get(), &minimap);
    }
    void TearDown() override
    {
        ui.reset();
        kingdom.reset();
        kingdomtest::ResetKingdomGlobals();
        platform::UseTestClock(false);
        KingdomDisplayTest::TearDown();
    }

    static void MouseAt(int x, int y) { SetKingdomMouse(x, y); }
    // The mouse on the middle of a button.
    static void MouseOn(const CKingdomImgButton& b) { SetKingdomMouse(b.GetX() + b.GetWidth() / 2, b.GetY() + b.GetHeight() / 2); }
    static void LeftClickAt(int x, int y)
    {
        SetKingdomMouse(x, y);
        SetClickPending(true);
    }
    static void LeftClickOn(const CKingdomImgButton& b)
    {
        MouseOn(b);
        SetClickPending(true);
    }
    static void RightClick() { SetClickPending(false); }
    static bool AnyClickPending() { return IsLeftClickPending() || IsRightClickPending() || GetDoubleClickPending(); }
    // Owns every region.
    void OwnAll()
    {
        for (int rx = 0; rx < kRegions; ++rx)
            for (int ry = 0; ry < kRegions; ++ry)
                kingdom->SetRegionOwned(rx, ry, true);
    }
    static void MakeRich()
    {
        CKingdomPolicy& p = g_KingdomPolicy;
        p.money = p.force = p.gas = p.lidium = p.letom = 1e7f;
    }
    // Places a building through the cursor with a pending click, as the
    // interface does; it is then the selection. Null when refused.
    CColonyObject* PlaceSelected(int type, int x, int y)
    {
        kingdom->StartPlacement(type);
        kingdom->GetGridView().SetCursorCell(x, y);
        SetClickPending(true);
        if (kingdom->PlaceBuilding() != 1)
            return nullptr;
        return kingdom->GetObjectTable().Get(kingdom->GetSelectedHandle());
    }

    RecordingMinimap minimap;
    std::unique_ptr<CKingdom> kingdom;
    std::unique_ptr<CKingdomInterface> ui;
};

}  // namespace uitest
