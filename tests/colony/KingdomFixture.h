// Small scripted kingdoms for the kingdom, economy and message tests: a fresh
// record, log, mouse and standing counts, no display, and helpers that place
// geysers and buildings on chosen cells.
#pragma once

#include "client/colony/Building.h"
#include "client/colony/Economy.h"
#include "client/colony/Kingdom.h"
#include "client/colony/MessageLog.h"
#include "client/colony/Objects.h"
#include "client/colony/Panel.h"
#include "client/colony/Picking.h"
#include "platform/Seed.h"

#include <gtest/gtest.h>

#include <memory>

namespace kingdomtest {

// Type numbers the tests use.
constexpr int kHome1 = 1, kSchool = 8, kShop1 = 12, kFactory1 = 15, kLetom1 = 27, kGas1 = 30, kPlant1 = 36,
              kBarricade = 40;

// A fixed seed for the map generator while it lives.
class SeedScope {
public:
    explicit SeedScope(unsigned seed) { platform::SetTestSeed(true, seed); }
    ~SeedScope() { platform::SetTestSeed(false); }
};

inline void ResetKingdomGlobals()
{
    g_KingdomPolicy = CKingdomPolicy();
    g_MessageLog = CMessageLog();
    ResetStandingCounts();
    ConsumeClick(true);
    ConsumeClick(false);
    SetKingdomMouse(0, 0);
}

class KingdomFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetKingdomGlobals();
        kingdom = std::make_unique<CKingdom>();
    }
    void TearDown() override
    {
        kingdom.reset();
        ResetKingdomGlobals();
    }

    // Gives the kingdom more than any building costs.
    static void MakeRich()
    {
        CKingdomPolicy& p = g_KingdomPolicy;
        p.money = p.force = p.gas = p.lidium = p.letom = 1e7f;
    }
    void OwnAll()
    {
        for (int rx = 0; rx < kRegions; ++rx)
            for (int ry = 0; ry < kRegions; ++ry)
                kingdom->SetRegionOwned(rx, ry, true);
    }
    // Places through the cursor with a pending click, as the interface does.
    int Place(int type, int x, int y)
    {
        kingdom->StartPlacement(type);
        kingdom->GetGridView().SetCursorCell(x, y);
        SetClickPending(true);
        return kingdom->PlaceBuilding();
    }
    CColonyObject* Object(int handle) const { return kingdom->GetObjectTable().Get(handle); }
    CColonyObject* Prototype(int type) const { return kingdom->GetPrototype(type); }
    // Inserts a building straight into the table at the first free building
    // handle (9 up: the tick skips the geysers' handles), with no costs and no
    // grid, the handle as its id.
    CColonyObject* Insert(int type, int x, int y)
    {
        CColonyObjectTable& table = kingdom->GetObjectTable();
        for (int h = kFirstBuildingHandle; h < table.GetCapacity(); ++h) {
            if (table.Get(h))
                continue;
            std::unique_ptr<CColonyObject> o = CreateBuilding(type, x, y);
            CColonyObject* raw = o.get();
            if (!table.InsertAt(h, std::move(o), 0))
                return nullptr;
            raw->m_nId = h;
            return raw;
        }
        return nullptr;
    }
    // Finishes construction at once (the building counts as standing).
    static void Finish(CColonyObject* o)
    {
        o->m_fBuildProgress = o->m_fBuildTime;
        o->m_bBuilding = 0;
        o->m_fDurability = o->m_fMaxDurability;
        o->AddStanding();
    }

    std::unique_ptr<CKingdom> kingdom;
};

}  // namespace kingdomtest
