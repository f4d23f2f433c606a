// The economy tick of a kingdom of 1000 finished, staffed buildings, against a
// plain loop over a flat array of the same buildings that makes the same
// neighbourhood distance tests and output sums (the goal: at most twice its time).
#include "client/colony/Building.h"
#include "client/colony/Economy.h"
#include "client/colony/Kingdom.h"
#include "client/colony/Objects.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

// At 51 types in turn, 1000 buildings make 19 full rounds and 31 more, so types 1 to 31 occur 20
// times and the rest 19 times.
constexpr int kBuildings = 1000;

// A building type for slot i: every class of the 51 in turn.
int TypeOf(int i) { return 1 + i % 51; }

// Called again after each tick, so that what one tick spends or earns does not carry over and
// change the work of the next.
void MakeRich()
{
    CKingdomPolicy& p = g_KingdomPolicy;
    p.money = p.force = p.gas = p.lidium = p.letom = 1e12f;
    p.freePopulation = 1e6f;
}

// 1000 buildings four cells apart, finished, running and fully staffed.
std::unique_ptr<CKingdom> MakeKingdom()
{
    auto kingdom = std::make_unique<CKingdom>();
    for (int rx = 0; rx < kRegions; ++rx)
        for (int ry = 0; ry < kRegions; ++ry)
            kingdom->SetRegionOwned(rx, ry, true);
    for (int i = 0; i < kBuildings; ++i) {
        // 32 buildings fill a row, four cells apart: number 999 stands in column 7 of row 31, at
        // cell 28, 124.
        std::unique_ptr<CColonyObject> o = CreateBuilding(TypeOf(i), (i % 32) * 4, (i / 32) * 4);
        // The plain pointer is taken before ownership moves into the table; o is empty after
        // InsertAt, while the object itself stays where it was.
        CColonyObject* b = o.get();
        // Handles run on without gaps, which lets BM_FlatLoop fetch building i as
        // kFirstBuildingHandle + i.
        int handle = kFirstBuildingHandle + i;
        kingdom->GetObjectTable().InsertAt(handle, std::move(o), 0);
        b->m_nId = handle;
        b->m_fBuildProgress = b->m_fBuildTime;
        b->m_bBuilding = 0;
        b->m_fDurability = b->m_fMaxDurability;
        b->SetStaff(b->GetStaffNeeded());
        b->AddStanding();
    }
    MakeRich();
    return kingdom;
}

void BM_EconomyTick(benchmark::State& state)
{
    std::unique_ptr<CKingdom> kingdom = MakeKingdom();
    for (auto _ : state) {
        kingdom->EconomyTick(600000);
        MakeRich();
        benchmark::DoNotOptimize(g_KingdomPolicy.money);
    }
    // The kingdom goes first, then the standing counts that AddStanding raised, so the next
    // benchmark's kingdom does not start from this one's.
    kingdom.reset();
    ResetStandingCounts();
}
BENCHMARK(BM_EconomyTick)->Unit(benchmark::kMicrosecond);

// The same buildings as plain records.
struct FlatBuilding {
    // Centre in cells, from which the neighbourhood distances are measured.
    int cx, cy;
    uint8_t groups;  // neighbourhood flag bits it sets in others
    bool wants;
    bool counts;  // running and finished
    float staffNeeded, upkeepPower;
    // Filled in the order of the getters in BM_FlatLoop, with residents and staff as the last two.
    float outputs[11];
    uint8_t flags;
};

// Builds the same kingdom once to copy its values into flat records, then frees it, so the timed
// loop touches nothing but the array.
void BM_FlatLoop(benchmark::State& state)
{
    std::vector<FlatBuilding> flat;
    {
        std::unique_ptr<CKingdom> kingdom = MakeKingdom();
        for (int i = 0; i < kBuildings; ++i) {
            CColonyObject* o = kingdom->GetObjectTable().Get(kFirstBuildingHandle + i);
            int type = o->GetTypeNumber();
            // A type may set several bits: 20 matches two of the tests below and gets 16 | 32 =
            // 48. A type that matches none keeps 0 and is passed over as a neighbour.
            uint8_t groups = 0;
            if (type >= 8 && type <= 10)
                groups |= 1;
            if (type >= 15 && type <= 17)
                groups |= 4;
            if ((type >= 38 && type <= 44) || type == 46)
                groups |= 8;
            if (type == 18 || type == 20)
                groups |= 16;
            if (type == 19 || type == 20)
                groups |= 32;
            if (type >= 27 && type <= 35)
                groups |= 64;
            if (type == 36 || type == 37)
                groups |= 128;
            // Halving is in whole cells, so a building 3 cells wide at x = 8 has its centre at 9.
            flat.push_back({o->m_nX + o->m_nW / 2, o->m_nY + o->m_nH / 2, groups, o->WantsNeighbourhood(), true,
                            o->GetStaffNeeded(), o->m_fUpkeepPower,
                            {o->GetLidiumOutput(), o->GetGasOutput(), o->GetLetomOutput(), o->GetFoodOutput(),
                             o->GetWaterOutput(), o->GetPowerOutput(), o->GetMoneyOutput(), o->GetEducationOutput(),
                             o->GetSecurityOutput(), o->GetResidents(), o->GetStaff()},
                            0});
        }
        kingdom.reset();
        ResetStandingCounts();
    }
    for (auto _ : state) {
        for (size_t i = 0; i < flat.size(); ++i) {
            FlatBuilding& b = flat[i];
            if (!b.wants)
                continue;
            uint8_t found = 0;
            for (size_t j = 0; j < flat.size(); ++j) {
                // A building is not its own neighbour, and one without groups could add nothing,
                // so both are skipped before the distance is worked out.
                if (j == i || !flat[j].groups)
                    continue;
                long long dx = flat[j].cx - b.cx, dy = flat[j].cy - b.cy;
                // Squares are compared, which avoids a root: the radius is 15 cells, edge
                // included. Offsets of 9 and 12 give 225 and count; 12 and 12 give 288 and do not.
                if (dx * dx + dy * dy <= 225)
                    found |= flat[j].groups;
            }
            b.flags = found;
        }
        // Declared inside the loop so that every iteration sums from zero.
        float jobs = 0, powerUse = 0, sums[11] = {};
        for (const FlatBuilding& b : flat) {
            if (b.counts) {
                jobs += b.staffNeeded;
                powerUse += b.upkeepPower;
            }
            for (int k = 0; k < 11; ++k)
                sums[k] += b.outputs[k];
        }
        // Nothing else reads the totals or the flags, so without these calls the compiler could
        // drop the work being timed.
        benchmark::DoNotOptimize(jobs);
        benchmark::DoNotOptimize(powerUse);
        benchmark::DoNotOptimize(sums);
        benchmark::DoNotOptimize(flat.data());
    }
}
// Same unit as BM_EconomyTick, so the two times can be divided directly to check the goal.
BENCHMARK(BM_FlatLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
