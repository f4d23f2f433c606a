/*
 * Advances the kingdom's economy by one step and keeps the resulting figures in g_KingdomPolicy.
 * EconomyTick charges the projects, refreshes the opinion, updates the objects with flags for what
 * stands near them, lays the barrier posts again and finally adds up what the objects report. The
 * policy methods turn those totals into factors around 1 and average them into the opinion. The
 * order matters, since the sums read what the update loop has just produced.
 */
#include "client/colony/Economy.h"

#include "client/colony/Kingdom.h"
#include "client/colony/Objects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

CKingdomPolicy g_KingdomPolicy;

namespace {
// 0.8, raised by `up` for each unit `value` stands above `expected`, lowered by `down` for each below.
float AroundExpected(float value, float expected, float up, float down)
{
    float f = 0.8f;
    if (expected < value)
        f += (value - expected) * up;
    if (expected > value)
        f -= (expected - value) * down;
    return f;
}

// 1, lowered by `rate` for each unit `have` falls short of `need`.
float LessTheShortfall(float have, float need, float rate)
{
    float f = 1;
    if (have < need)
        f -= (need - have) * rate;
    return f;
}
}  // namespace

CKingdomPolicy::CKingdomPolicy()
{
    std::memset(rateModifier, 0, sizeof(rateModifier));
    lidium = 1000;
    letom = 1000;
    gas = 1000;
    money = 1000;
    population = 0;
    power = 0;
    force = 11120;
    reserved1 = 0;
    std::memset(reservedPairs, 0, sizeof(reservedPairs));
    taxRate = 0.08f;
    wage = 500;
    std::memset(share, 0, sizeof(share));
    shareCap = kDefaultShareCap;
    std::memset(reservedBytes, 0, sizeof(reservedBytes));
    reservedWord = 0;
    freePopulation = 0;
    jobs = 0;
    populationHundredth = 0;
    security = 0;
    education = 0;
    food = 0;
    water = 0;
    viewOnly = 0;
    pendingPeriods = 0;
    opinion = 0;
    std::memset(factor, 0, sizeof(factor));
    reserved2 = 0;
    // The expected values start equal to the actual tax rate and wage, so both factors begin at
    // 0.8.
    expectedTaxRate = 0.08f;
    expectedWage = 500;
}

void CKingdomPolicy::UpdateRateModifiers()
{
    // Cleared first, so repeated calls do not pile the modifiers up.
    std::memset(rateModifier, 0, sizeof(rateModifier));
    for (const KingdomProject& p : project) {
        int group;
        if (p.number <= 2)
            group = kShareDevelopment;
        else if (p.number <= 7)
            group = kShareMilitary;
        else if (p.number <= 11)
            group = kShareTechnology;
        else if (p.number <= 15)
            group = kShareCulture;
        else
            continue;
        // A project favours its own group at the cost of the other three: number 5 gives military
        // +0.1 and the rest -0.1, and a second military project makes that +0.2 and -0.2. Numbers
        // above 15 change nothing.
        for (int g = 0; g < 4; ++g)
            rateModifier[g] += g == group ? 0.1f : -0.1f;
    }
}

float CKingdomPolicy::GetDevelopmentRate()
{
    // Only this getter refreshes the modifiers. The other three are const and read what the last
    // refresh left, so call this one first after a project changes.
    UpdateRateModifiers();
    return share[kShareDevelopment] / 1000 + rateModifier[kShareDevelopment];
}

float CKingdomPolicy::GetMilitaryRate() const { return share[kShareMilitary] / 1000 + rateModifier[kShareMilitary]; }

float CKingdomPolicy::GetTechnologyRate() const
{
    return share[kShareTechnology] / 1000 + rateModifier[kShareTechnology];
}

float CKingdomPolicy::GetCultureRate() const { return share[kShareCulture] / 1000 + rateModifier[kShareCulture]; }

namespace {

float ShareSum(const float share[4]) { return share[0] + share[1] + share[2] + share[3]; }

}  // namespace

// Takes 1 from each share in turn until the sum is no longer above the cap. With a cap of 100,
// shares of 30, 30, 30 and 12 exceed it by 2 and end as 29, 29, 30 and 12.
void CKingdomPolicy::CapShares()
{
    float excess = ShareSum(share) - shareCap;
    if (!(excess > 0))
        return;
    // Above 2^24 a share no longer steps by 1 in f32, and a huge excess takes as
    // many steps: such a share is first lowered to the cap, the bound every share
    // ends within anyway.
    constexpr float kExactSteps = 16777216.0f;
    constexpr float kManySteps = 65536.0f;
    bool huge = excess > kManySteps;
    for (float s : share)
        huge = huge || s > kExactSteps;
    if (huge) {
        // A negative cap counts as 0 here, so no share is lowered below 0.
        float cap = shareCap > 0 ? shareCap : 0;
        for (float& s : share)
            s = std::min(s, cap);
    }
    // Every unit of excess costs at most four turns (shares already at 0 pass
    // their turn); past that budget the steps make no headway.
    excess = std::min(ShareSum(share) - shareCap, kManySteps * 4);
    // The excess was limited to 262144 just above, so the budget is at most 1048584 turns; an
    // excess of 2 gets 16.
    long long budget = 4 * static_cast<long long>(excess) + 8;
    int turn = 0;
    while (ShareSum(share) > shareCap && ShareSum(share) > 0) {
        if (budget-- <= 0) {
            // Out of budget: scale all shares by the same ratio, which keeps their proportions.
            // The loop condition has already established that the sum is above 0, so the division
            // is defined.
            double sum = static_cast<double>(ShareSum(share));
            double cap = shareCap > 0 ? shareCap : 0;
            for (float& s : share)
                s = static_cast<float>(s * (cap / sum));
            break;
        }
        share[turn] -= 1;
        for (float& s : share)
            if (s < 0)
                s = 0;
        turn = (turn + 1) % 4;
    }
}

void CKingdomPolicy::UpdateTaxFactor()
{
    float& f = factor[kFactorTax];
    f = 0.8f;
    if (expectedTaxRate < taxRate) {
        f += (expectedTaxRate - taxRate) * 0.05f;
        f -= (taxRate - expectedTaxRate) * 0.1f;
    }
}

// With 500 expected, a wage of 520 gives 0.8 + 20 * 0.005 = 0.9, while 480 gives 0.8 - 20 * 0.01 =
// 0.6: underpaying costs twice what overpaying gains.
void CKingdomPolicy::UpdateWageFactor() { factor[kFactorWage] = AroundExpected(wage, expectedWage, 0.005f, 0.01f); }

// 3000 jobs for a population of 5000 give 1 - 2000 * 0.0001 = 0.8. Spare jobs earn nothing above
// 1, and there is no floor, so a shortfall over 10000 turns the factor negative.
void CKingdomPolicy::UpdateJobsFactor() { factor[kFactorJobs] = LessTheShortfall(jobs, population, 0.0001f); }

void CKingdomPolicy::UpdateSecurityFactor()
{
    factor[kFactorSecurity] = LessTheShortfall(security, populationHundredth, 0.0001f);
}

void CKingdomPolicy::UpdateEducationFactor()
{
    // One unit of education is expected per hundred people, so a population of 5000 expects 50.
    factor[kFactorEducation] = AroundExpected(education, population * 0.01f, 0.0001f, 0.0001f);
}

// A missing unit weighs half as much as a missing job: 2000 short lowers the factor by 0.1.
void CKingdomPolicy::UpdateFoodFactor() { factor[kFactorFood] = LessTheShortfall(food, population, 0.00005f); }

void CKingdomPolicy::UpdateWaterFactor() { factor[kFactorWater] = LessTheShortfall(water, population, 0.00005f); }

void CKingdomPolicy::UpdateOpinion()
{
    // The shares are capped first because the culture share enters the opinion below.
    CapShares();
    UpdateTaxFactor();
    UpdateWageFactor();
    UpdateJobsFactor();
    UpdateSecurityFactor();
    UpdateEducationFactor();
    UpdateFoodFactor();
    UpdateWaterFactor();
    float sum = 0;
    for (float f : factor)
        sum += f;
    // A culture share of 50 adds 0.1 to the sum before the division.
    opinion = (sum + share[kShareCulture] / 500) / 9;
}

bool CKingdomPolicy::CheckPolicyHigh() const
{
    for (float s : share)
        if (!(s > 60.0f))
            return false;
    return opinion > 50.0f;
}

bool CKingdomPolicy::CheckPolicyLow() const
{
    // The comparison is strict, so a share of exactly 30 fails.
    for (float s : share)
        if (!(s > 30.0f))
            return false;
    return true;
}

namespace {

// The neighbourhood flag bits of a building type (flag 1 is never set).
BYTE NeighbourhoodGroups(int type)
{
    // Bit i becomes flags[i] in ScanWithList. Type 20 carries the bits of both 18 and 19, so one
    // such building nearby satisfies either flag.
    switch (type) {
    case 8: case 9: case 10: return 1 << 0;
    case 15: case 16: case 17: return 1 << 2;
    case 38: case 39: case 40: case 41: case 42: case 43: case 44: case 46: return 1 << 3;
    case 18: return 1 << 4;
    case 19: return 1 << 5;
    case 20: return (1 << 4) | (1 << 5);
    case 27: case 28: case 29: case 30: case 31: case 32: case 33: case 34: case 35: return 1 << 6;
    case 36: case 37: return 1 << 7;
    default: return 0;
    }
}

// The scan's radius: centres at most 15 cells apart. Centres are whole cells, so
// the squared distance decides exactly as the square root would.
constexpr int kNeighbourhoodRadius2 = 15 * 15;

}  // namespace

void CKingdom::BuildNeighbourList()
{
    m_Neighbours.clear();
    for (int h = kGeyserHandles; h < m_ObjectTable.GetCapacity(); ++h) {
        const CColonyObject* o = m_ObjectTable.Get(h);
        if (!o)
            continue;
        BYTE groups = NeighbourhoodGroups(o->GetTypeNumber());
        // Types without a group could not set a flag, so they are left out to keep the scans
        // short.
        if (groups)
            m_Neighbours.push_back({o->GetCentreX(), o->GetCentreY(), h, groups});
    }
}

void CKingdom::ScanWithList(const CColonyObject& object, int handle, BYTE flags[8]) const
{
    int ex = object.GetCentreX(), ey = object.GetCentreY();
    BYTE found = 0;
    for (const Neighbour& n : m_Neighbours) {
        // An object does not count as its own neighbour.
        if (n.handle == handle)
            continue;
        // Offsets of 9 and 12 give 81 + 144 = 225 and are just inside; 10 and 12 give 244 and are
        // outside. The squares are taken in 64 bits so that distant centres do not overflow.
        long long dx = n.cx - ex, dy = n.cy - ey;
        if (dx * dx + dy * dy <= kNeighbourhoodRadius2)
            found |= n.groups;
    }
    for (int i = 0; i < 8; ++i)
        flags[i] = (found >> i) & 1;
}

void CKingdom::ScanNeighbourhood(const CColonyObject& object, BYTE flags[8])
{
    BuildNeighbourList();
    // The handle is found by address, so the object must be the table's own instance to be left
    // out of its scan; 0 means it was not found.
    int handle = 0;
    for (int h = 1; h < m_ObjectTable.GetCapacity() && !handle; ++h)
        if (m_ObjectTable.Get(h) == &object)
            handle = h;
    ScanWithList(object, handle, flags);
}

void CKingdom::EconomyTick(int elapsed)
{
    CKingdomPolicy& p = g_KingdomPolicy;
    for (KingdomProject& project : p.project) {
        if (project.number == kNoProject)
            continue;
        // Clears an out-of-range number before it can reach GetProjectCost.
        if (project.number >= kProjectCount) {
            project.number = kNoProject;
            continue;
        }
        float cost = static_cast<float>(GetProjectCost(project.number));
        // The cost must be strictly below the money: with 1000 in hand a cost of 1000 drops the
        // project, while 999 is paid and leaves 1. Earlier slots pay first, so later ones see the
        // reduced sum.
        if (cost >= p.money)
            project.number = kNoProject;
        else
            p.money -= cost;
    }
    // The totals are replaced only at the end of the tick, so this opinion rests on the jobs,
    // food, water and population of the tick before.
    p.UpdateOpinion();

    // Centres and groups do not change during the tick: one list serves every scan.
    BuildNeighbourList();
    const int capacity = m_ObjectTable.GetCapacity();
    for (int h = kGeyserHandles; h < capacity; ++h) {
        CColonyObject* o = m_ObjectTable.Get(h);
        if (!o)
            continue;
        if (o->WantsNeighbourhood()) {
            BYTE flags[8];
            ScanWithList(*o, h, flags);
            o->SetNeighbourhood(flags);
        }
        // Reset comes before Update, and the totals are read in a later loop, once all objects
        // have been updated.
        o->ResetOutput();
        o->Update(elapsed);
    }

    // The posts are laid afresh each tick, so a barricade that is gone or has fallen below a staff
    // ratio of 0.3 loses its post. The links are marked only after the last post is set.
    m_pGrid->ClearPosts();
    for (int h = kGeyserHandles; h < capacity; ++h) {
        CColonyObject* o = m_ObjectTable.Get(h);
        if (o && o->GetTypeNumber() == kBarricadeType && o->GetStaffRatio() >= 0.3f)
            m_pGrid->SetPost(o->m_nX, o->m_nY, kBarrierPost);
    }
    m_pGrid->MarkBarrierLinks();

    float jobs = 0, powerUse = 0, lidium = 0, gas = 0, letom = 0, food = 0, water = 0, power = 0, money = 0,
          education = 0, security = 0, residents = 0, staff = 0;
    for (int h = kFirstBuildingHandle; h < capacity; ++h) {
        CColonyObject* o = m_ObjectTable.Get(h);
        if (!o)
            continue;
        // Jobs and power upkeep count only for objects that are running and not under
        // construction, whereas the outputs below are added without that test.
        if (o->m_bRunning && !o->m_bBuilding) {
            jobs += o->GetStaffNeeded();
            powerUse += o->m_fUpkeepPower;
        }
        lidium += o->GetLidiumOutput();
        gas += o->GetGasOutput();
        letom += o->GetLetomOutput();
        food += o->GetFoodOutput();
        water += o->GetWaterOutput();
        power += o->GetPowerOutput();
        money += o->GetMoneyOutput();
        education += o->GetEducationOutput();
        security += o->GetSecurityOutput();
        residents += o->GetResidents();
        staff += o->GetStaff();
    }
    p.jobs = jobs;
    p.populationHundredth = residents / 100;
    p.security = security;
    p.education = education;
    p.food = food;
    p.water = water;
    // Lidium, gas, letom and money are stocks that grow by the tick's output; the other totals are
    // replaced.
    p.lidium += lidium;
    p.gas += gas;
    p.letom += letom;
    p.money += money;
    p.population = residents;
    // Net of upkeep, so it goes negative when the running buildings use more than is produced.
    p.power = power - powerUse;
    p.freePopulation = residents - staff;
    // Grows with elapsed time alone, by about 1 for every 3000000 units of it.
    p.force += static_cast<float>(elapsed) * 3.3333333e-7f;
}
