// The kingdom's three messages byte for byte, a kingdom sent and loaded back,
// and received kingdoms that do not hold what they should.
#include "KingdomFixture.h"

#include "client/colony/KingdomMsg.h"
#include "client/colony/Prerequisites.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

using namespace kingdomtest;

namespace {

using Bytes = std::vector<BYTE>;

// A zeroed message with the given bytes written at their offsets.
struct Patch {
    size_t offset;
    std::initializer_list<int> bytes;
};
// Starts from zeros and overlays the patches in order, so a byte no patch names is still checked,
// as zero. Writing through at() makes a patch that runs past the message throw instead of writing
// beyond it.
Bytes Expected(size_t size, std::initializer_list<Patch> patches)
{
    Bytes out(size, 0);
    for (const Patch& p : patches) {
        size_t at = p.offset;
        for (int b : p.bytes)
            out.at(at++) = static_cast<BYTE>(b);
    }
    return out;
}

void PutFloat(Bytes& b, size_t at, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    for (int i = 0; i < 4; ++i)
        b.at(at + i) = static_cast<BYTE>(bits >> (8 * i));
}

// Shifting the unsigned form gives a negative number its two's complement bytes: -5 lands as FB FF
// FF FF.
void PutI32(Bytes& b, size_t at, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.at(at + i) = static_cast<BYTE>(static_cast<uint32_t>(v) >> (8 * i));
}

// A received kingdom from a state message and building records as the client sends them.
Bytes Received(const Bytes& state, const std::vector<Bytes>& records, int32_t count)
{
    // The state's first four bytes are left out, so a field sits four bytes earlier in the
    // received buffer than in the message the client sends.
    Bytes out(state.begin() + 4, state.end());
    // Brings the body to a fixed length, so that the count and the first entry sit where the
    // loader reads them, however long the state is.
    out.resize(kReceivedEntriesAt);
    // The count is the caller's and need not match the records, which lets a test announce more or
    // fewer entries than the buffer holds.
    PutI32(out, kReceivedBodySize, count);
    // A record loses its first four bytes as well: 36 bytes sent become an entry of 32.
    for (const Bytes& r : records)
        out.insert(out.end(), r.begin() + 4, r.end());
    return out;
}

// Reads the global policy together with the kingdom, so changes to g_KingdomPolicy must be made
// before the call to appear in the bytes.
Bytes StateOf(const CKingdom& kingdom)
{
    Bytes b(kKingdomStateSize);
    BuildKingdomState(b.data(), kingdom, g_KingdomPolicy);
    return b;
}

Bytes RecordOf(const CColonyObject& o)
{
    Bytes b(kBuildingRecordSize);
    BuildBuildingRecord(b.data(), o);
    return b;
}

// One entry of a received kingdom (32 bytes).
Bytes Entry(int id, int type, int x, int y, int standing = 1, int building = 1)
{
    // Offsets here are those of a building record less four: the type is byte 6 of a record and
    // byte 2 of an entry, x is byte 16 there and byte 12 here. Bytes not set stay zero, among them
    // durability, build progress and the sink counter.
    Bytes e(kReceivedEntrySize, 0);
    // The id takes two bytes, low one first: 2048 becomes 00 08 and -1 becomes FF FF, which lets
    // tests send ids outside the table.
    e[0] = static_cast<BYTE>(id);
    e[1] = static_cast<BYTE>(id >> 8);
    e[2] = static_cast<BYTE>(type);
    e[12] = static_cast<BYTE>(x);
    e[13] = static_cast<BYTE>(y);
    e[20] = static_cast<BYTE>(standing);
    e[26] = static_cast<BYTE>(building);
    // The running flag, byte 31 of a record.
    e[27] = 1;
    return e;
}


}  // namespace

// Neighbouring fields get different values, so two swapped fields change the bytes. The floats are
// all exact in binary (0.25, 0.0625, 4.5), so the expected patterns involve no rounding.
TEST_F(KingdomFixture, StateMessageByteForByte)
{
    // The arguments are slot, x, y and kind. A slot takes six bytes from byte 16 on, so slot 1
    // starts at 22, where x = 96 is 60 00.
    ASSERT_TRUE(kingdom->PlaceNature(0, 16, 32, 1));
    ASSERT_TRUE(kingdom->PlaceNature(1, 96, 0, 3));
    // Ownership is one byte per region at 64 + rx * 8 + ry: region (2, 5) is byte 64 + 21 and
    // region (7, 7) byte 64 + 63.
    kingdom->SetRegionOwned(0, 0, true);
    kingdom->SetRegionOwned(2, 5, true);
    kingdom->SetRegionOwned(7, 7, true);
    CKingdomPolicy& p = g_KingdomPolicy;
    p.lidium = 1000, p.letom = 2, p.gas = 0.5f, p.population = 1, p.power = -1, p.force = 4;
    p.reserved1 = 0x01020304;
    for (int i = 0; i < 40; ++i)
        p.reservedPairs[i / 2][i % 2] = static_cast<BYTE>(0x50 + i);
    p.taxRate = 0.25f, p.wage = 8;
    // Project 1 keeps its default, which must go out as number 127 with value 0. The value -1 of
    // project 2 goes out as four FF bytes.
    p.project[0] = {3, 0x11223344};
    p.project[2] = {15, -1};
    p.share[0] = 16, p.share[1] = 32, p.share[2] = 64, p.share[3] = 128;
    for (int i = 0; i < 8; ++i)
        p.reservedBytes[i] = static_cast<BYTE>(0xA0 + i);
    p.reservedWord = 0xBEEF;
    p.freePopulation = 10, p.jobs = 3, p.populationHundredth = 0.75f, p.security = 5, p.education = 6, p.food = 7,
    p.water = 9, p.opinion = 0.125f;
    const float factors[7] = {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f};
    std::memcpy(p.factor, factors, sizeof(factors));
    p.reserved2 = 12, p.expectedTaxRate = 0.0625f, p.expectedWage = 500;
    p.money = 777;  // not in the message

    // The forty bytes of reservedPairs, built by the same rule as above instead of being spelled
    // out in the patch list.
    Bytes pairs(40);
    for (int i = 0; i < 40; ++i)
        pairs[i] = static_cast<BYTE>(0x50 + i);
    // Offsets count from the start of the message as sent, with its first four bytes included.
    Bytes expected = Expected(
        kKingdomStateSize,
        {{0, {112, 50, 0, 0}},
         {4, {'B', 'r', 'a', 'm', 'w', 'o', 'l', 'd', 0, 0, 0, 0}},
         {16, {0x10, 0x00, 0x20, 0x00, 0x01, 0x00}},
         {22, {0x60, 0x00, 0x00, 0x00, 0x03, 0x00}},
         {64 + 0, {1}},
         {64 + 21, {1}},
         {64 + 63, {1}},
         {128, {0x00, 0x00, 0x7A, 0x44, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x3F}},
         {140, {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0xBF, 0x00, 0x00, 0x80, 0x40}},
         {152, {0x04, 0x03, 0x02, 0x01}},
         {196, {0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x00, 0x41}},
         {204, {3, 0, 0, 0, 0x44, 0x33, 0x22, 0x11}},
         {212, {127, 0, 0, 0, 0, 0, 0, 0}},
         {220, {15, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
         {228, {0x00, 0x00, 0x80, 0x41, 0x00, 0x00, 0x00, 0x42, 0x00, 0x00, 0x80, 0x42, 0x00, 0x00, 0x00, 0x43}},
         {244, {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xEF, 0xBE, 0, 0}},
         {256, {0x00, 0x00, 0x20, 0x41, 0x00, 0x00, 0x40, 0x40, 0x00, 0x00, 0x40, 0x3F, 0x00, 0x00, 0xA0, 0x40}},
         {272, {0x00, 0x00, 0xC0, 0x40, 0x00, 0x00, 0xE0, 0x40, 0x00, 0x00, 0x10, 0x41, 0x00, 0x00, 0x00, 0x3E}},
         {288, {0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x20, 0x40, 0x00, 0x00, 0x60, 0x40, 0x00, 0x00, 0x90, 0x40}},
         {304, {0x00, 0x00, 0xB0, 0x40, 0x00, 0x00, 0xD0, 0x40, 0x00, 0x00, 0xF0, 0x40}},
         {316, {0x00, 0x00, 0x40, 0x41, 0x00, 0x00, 0x80, 0x3D, 0x00, 0x00, 0xFA, 0x43}}});
    // The pairs fill bytes 156 to 195, between the reserved number at 152 and the tax rate at 196.
    std::copy(pairs.begin(), pairs.end(), expected.begin() + 156);
    EXPECT_EQ(StateOf(*kingdom), expected);
}

// The name field is bytes 4 to 15, which leaves room for eleven characters and the closing zero.
TEST_F(KingdomFixture, ElevenCharacterNameEndsWithItsZeroAtByteFifteen)
{
    // Fourteen letters go in; L, M and N must be cut off without reaching the byte of the zero.
    kingdom->SetName("ABCDEFGHIJKLMN");
    Bytes state = StateOf(*kingdom);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&state[4]), 11), "ABCDEFGHIJK");
    EXPECT_EQ(state[15], 0);
}

TEST_F(KingdomFixture, BuildingRecordAndRemovalByteForByte)
{
    CColonyObject* school = Insert(kSchool, 40, 50);
    // An id above 255 puts something in both bytes: 300 is 2C 01. It no longer equals the table
    // handle, so the record is shown to carry m_nId.
    school->m_nId = 300;
    // Fractions are cut towards zero when sent: 12.9 goes out as 12, the output 7.9 as 7 and the
    // staff -0.5 as 0.
    school->m_fDurability = 12.9f;
    school->m_fBuildProgress = 2;
    school->SetOutput(7.9f);
    school->SetStaff(-0.5f);
    school->m_bStanding = 1;
    school->m_nSinkCounter = 3000;
    school->m_nScaffoldBlocks = 48;
    school->m_bBuilding = 1;
    school->m_bRunning = 0;
    school->m_bRepair = 1;
    // Durability, output and staff are two-byte integers at 8, 20 and 22, while build progress
    // stays a float at 12, where 2.0 is 00 00 00 40. The sink counter 3000 is B8 0B at byte 26.
    Bytes expected = {111, 1,    0x2C, 0,    0x2C, 0x01, 8, 0, 12, 0, 0, 0, 0x00, 0x00, 0x00, 0x40, 40, 50,
                      0,   0,    7,    0,    0,    0,    1, 0, 0xB8, 0x0B, 48, 0, 1, 0, 1, 0, 0, 0};
    EXPECT_EQ(RecordOf(*school), expected);
    // A removal is four bytes, with the id in the last two.
    Bytes removal(kBuildingRemovalSize);
    BuildBuildingRemoval(removal.data(), *school);
    EXPECT_EQ(removal, (Bytes{0, 0, 0x2C, 0x01}));
}

// The float put into a field, and the two bytes it must be sent as, low byte first.
struct SaturateCase {
    const char* name;
    float value;
    int low, high;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const SaturateCase& c, std::ostream* os) { *os << c.name; }

// KingdomFixture already derives from ::testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would add a second Test base.
class RecordSaturateTest : public KingdomFixture, public ::testing::WithParamInterface<SaturateCase> {};

// Puts one value into durability, output and staff alike. The limits are those of a signed 16-bit
// number: 32767 is FF 7F and -32768 is 00 80.
TEST_P(RecordSaturateTest, NumbersOutOfRangeSaturateAndNotANumberSendsZero)
{
    const SaturateCase& c = GetParam();
    CColonyObject* school = Insert(kSchool, 1, 1);
    school->m_fDurability = c.value;
    school->SetOutput(c.value);
    school->SetStaff(c.value);
    Bytes r = RecordOf(*school);
    // The record offsets of durability, output and staff; the offset is printed on failure to tell
    // which of them went wrong.
    for (size_t at : {8u, 20u, 22u}) {
        EXPECT_EQ(r[at], c.low) << at;
        EXPECT_EQ(r[at + 1], c.high) << at;
    }
}

// -2.7 must become -2 (FE FF), cut and not rounded to -3. The case names also become test names,
// so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Fields, RecordSaturateTest,
                         ::testing::Values(SaturateCase{"NotANumber", std::numeric_limits<float>::quiet_NaN(), 0, 0},
                                           SaturateCase{"Huge", 1e9f, 0xFF, 0x7F},
                                           SaturateCase{"HugeNegative", -1e9f, 0x00, 0x80},
                                           SaturateCase{"Infinite", std::numeric_limits<float>::infinity(), 0xFF,
                                                        0x7F},
                                           SaturateCase{"MinusTwoPointSeven", -2.7f, 0xFE, 0xFF}),
                         [](const auto& info) { return std::string(info.param.name); });

// Has no expectation after the calls: it passes when both return without a socket to write to.
TEST_F(KingdomFixture, WithoutASocketNothingIsSentAndNothingBreaks)
{
    ASSERT_EQ(g_pKingdomSocket, nullptr);
    CColonyObject* school = Insert(kSchool, 1, 1);
    kingdom->SendKingdomState();
    kingdom->SendBuildingRemoval(*school);
}

// A generated kingdom with three buildings, one a letom over geyser 1.
TEST(KingdomRoundTripTest, StateSentAndLoadedBackRecreatesTheKingdom)
{
    // A plain TEST without the fixture, so it resets the globals itself, here and at its end.
    ResetKingdomGlobals();
    Bytes received;
    // What the sent kingdom looked like is copied out, because that kingdom is gone by the time
    // the loaded one is compared with it.
    int geyserCells[8][2];
    int natureKinds[8];
    std::vector<int32_t> sentGrid;
    {
        // The fixed seed gives the same map each run. The sent kingdom lives in this block only,
        // so its destruction takes its buildings out of the global standing counts before the
        // second kingdom loads.
        SeedScope seed(4242);
        CKingdom sent;
        // The loops below count on eight geysers at handles 1 to 8 and on eight nature objects.
        sent.GenerateMap(2, 2, 2, 2);
        for (int rx = 0; rx < kRegions; ++rx)
            for (int ry = 0; ry < kRegions; ++ry)
                sent.SetRegionOwned(rx, ry, true);
        // One region is left unowned, so both states of ownership make the trip.
        sent.SetRegionOwned(7, 7, false);
        CKingdomPolicy& p = g_KingdomPolicy;
        p.money = p.force = p.gas = p.lidium = p.letom = 1e7f;
        CColonyObject* g1 = sent.GetObjectTable().Get(1);
        // Returns PlaceBuilding's result, 1 for a placed building and 0 for a refused one, so that
        // calls can be summed.
        auto place = [&](int type, int x, int y) {
            sent.StartPlacement(type);
            sent.GetGridView().SetCursorCell(x, y);
            SetClickPending(true);
            return sent.PlaceBuilding();
        };
        ASSERT_EQ(place(kLetom1, g1->m_nX, g1->m_nY), 1);
        // Two more on free cells somewhere on the map.
        int placed = 0;
        // Tries every seventh cell and adds up the successes. The sum also picks the type: a home
        // until one is placed, then a school.
        for (int y = 0; y < 120 && placed < 2; y += 7)
            for (int x = 0; x < 120 && placed < 2; x += 7)
                placed += place(placed == 0 ? kHome1 : kSchool, x, y);
        ASSERT_EQ(placed, 2);
        // The letom took handle 9 and the home 10, so the school is at 11.
        CColonyObject* school = sent.GetObjectTable().Get(11);
        ASSERT_NE(school, nullptr);
        // Finishes the school by hand, with a durability that has a fraction, to show below that
        // it arrives as 12.
        school->m_fBuildProgress = school->m_fBuildTime;
        school->m_bBuilding = 0;
        school->m_fDurability = 12.9f;
        school->AddStanding();
        p.project[0] = {2, 5000};
        std::vector<Bytes> records;
        // Collects the occupied handles in rising order: eight geysers and three buildings make
        // the eleven records.
        for (int h = 1; h < sent.GetObjectTable().GetCapacity(); ++h)
            if (CColonyObject* o = sent.GetObjectTable().Get(h))
                records.push_back(RecordOf(*o));
        ASSERT_EQ(records.size(), 11u);
        received = Received(StateOf(sent), records, static_cast<int32_t>(records.size()));
        for (int h = 1; h <= 8; ++h) {
            geyserCells[h - 1][0] = sent.GetObjectTable().Get(h)->m_nX;
            geyserCells[h - 1][1] = sent.GetObjectTable().Get(h)->m_nY;
        }
        for (int s = 0; s < 8; ++s)
            natureKinds[s] = sent.GetNatureObject(s)->GetKind();
        // x is the outer loop here and in the loaded grid's copy below; the two lists can be
        // compared only while the orders agree.
        for (int x = 0; x < kMapCells; ++x)
            for (int y = 0; y < kMapCells; ++y)
                sentGrid.push_back(sent.GetGrid().Get(x, y));
    }
    // Destroying the sent kingdom must have given back its standing school, or the count of 1
    // expected after loading would prove nothing.
    ASSERT_EQ(GetStandingCountOfType(kSchool), 0);
    // Neither number is in the message, so both must still be here after the load.
    g_KingdomPolicy.money = 1234;
    g_KingdomPolicy.shareCap = 600;
    CKingdom loaded;
    ASSERT_TRUE(loaded.LoadKingdomState(received.data(), received.size()));
    const CColonyObjectTable& t = loaded.GetObjectTable();
    for (int h = 1; h <= 8; ++h) {
        // The cast gives null both for an empty handle and for an object of another class, so one
        // check covers both.
        auto* g = dynamic_cast<CGeyser*>(t.Get(h));
        ASSERT_NE(g, nullptr) << h;
        EXPECT_EQ(g->m_nX, geyserCells[h - 1][0]);
        EXPECT_EQ(g->m_nY, geyserCells[h - 1][1]);
        // Only geyser 1 lies under a building, the letom, and must load as covered.
        EXPECT_EQ(g->IsFree(), h != 1) << h;
        if (h != 1) {
            EXPECT_EQ(loaded.GetGrid().Get(g->m_nX + 5, g->m_nY + 3), kGeyserType);
        }
    }
    ASSERT_NE(t.Get(9), nullptr);
    EXPECT_EQ(t.Get(9)->GetTypeNumber(), kLetom1);
    EXPECT_EQ(t.Get(9)->m_nId, 9);
    // The letom's type number has replaced the geyser's in the shared cells.
    EXPECT_EQ(loaded.GetGrid().Get(geyserCells[0][0], geyserCells[0][1]), kLetom1);
    EXPECT_EQ(t.Get(10)->GetTypeNumber(), kHome1);
    CColonyObject* home = t.Get(10);
    // Geysers, nature, footprints and margins marked as placing left them.
    std::vector<int32_t> loadedGrid;
    for (int x = 0; x < kMapCells; ++x)
        for (int y = 0; y < kMapCells; ++y)
            loadedGrid.push_back(loaded.GetGrid().Get(x, y));
    EXPECT_EQ(loadedGrid, sentGrid);
    EXPECT_EQ(t.Get(11)->GetTypeNumber(), kSchool);
    EXPECT_EQ(t.Get(11)->m_fDurability, 12.0f);
    EXPECT_EQ(t.Get(11)->m_bBuilding, 0);
    EXPECT_EQ(t.Get(12), nullptr);
    // Loading counts the finished school as standing, while the home, still under construction,
    // loads beside it.
    EXPECT_EQ(GetStandingCountOfType(kSchool), 1);
    for (int s = 0; s < 8; ++s) {
        ASSERT_NE(loaded.GetNatureObject(s), nullptr);
        EXPECT_EQ(loaded.GetNatureObject(s)->GetKind(), natureKinds[s]);
    }
    EXPECT_TRUE(loaded.IsRegionOwned(0, 0));
    EXPECT_FALSE(loaded.IsRegionOwned(7, 7));
    EXPECT_EQ(g_KingdomPolicy.money, 1234);
    EXPECT_EQ(g_KingdomPolicy.shareCap, 600);
    EXPECT_EQ(g_KingdomPolicy.project[0].number, 2);
    // The project's number survives, but the 5000 sent with it does not: the value starts again
    // from 0.
    EXPECT_EQ(g_KingdomPolicy.project[0].value, 0);
    EXPECT_STREQ(loaded.GetName(), "Bramwold");
    // Loaded cells are taken: nothing is built over the home.
    loaded.SetRegionOwned(home->m_nX / 16, home->m_nY / 16, true);
    loaded.StartPlacement(kHome1);
    loaded.GetGridView().SetCursorCell(home->m_nX, home->m_nY);
    SetClickPending(true);
    EXPECT_EQ(loaded.PlaceBuilding(), 0);
    ResetKingdomGlobals();
}

// Refusal must come before the kingdom is emptied, so the school has to be the same object
// afterwards. The buffer is one byte short of where entries begin; the second call has a size but
// no data.
TEST_F(KingdomFixture, AShortBufferIsRefusedAndChangesNothing)
{
    CColonyObject* school = Insert(kSchool, 10, 10);
    Bytes buffer(kReceivedEntriesAt - 1, 0);
    EXPECT_FALSE(kingdom->LoadKingdomState(buffer.data(), buffer.size()));
    EXPECT_FALSE(kingdom->LoadKingdomState(nullptr, 4000));
    EXPECT_EQ(Object(school->m_nId), school);
}

// The count written into the buffer, and how many of the two entries present must load.
struct CountCase {
    const char* name;
    int32_t count;
    int loaded;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class EntryCountTest : public KingdomFixture, public ::testing::WithParamInterface<CountCase> {};

TEST_P(EntryCountTest, TheCountIsBoundedByTheBuffer)
{
    const CountCase& c = GetParam();
    // The state of an empty kingdom, with no geysers, so that the objects in use afterwards are
    // the loaded entries alone.
    Bytes buffer = Received(StateOf(*kingdom), {}, c.count);
    for (int i = 0; i < 2; ++i) {
        Bytes e = Entry(20 + i, kSchool, 10 + 10 * i, 10);
        buffer.insert(buffer.end(), e.begin(), e.end());
    }
    buffer.push_back(0xAA);  // a stray byte is no entry
    ASSERT_TRUE(kingdom->LoadKingdomState(buffer.data(), buffer.size()));
    EXPECT_EQ(kingdom->GetObjectTable().GetUsed(), c.loaded);
}

// The smaller of the announced count and the whole entries present wins, and a negative count
// loads none: 1000000 gives 2 and -5 gives 0.
INSTANTIATE_TEST_SUITE_P(Counts, EntryCountTest,
                         ::testing::Values(CountCase{"Exact", 2, 2}, CountCase{"One", 1, 1},
                                           CountCase{"FarTooMany", 1000000, 2}, CountCase{"MaxInt", INT32_MAX, 2},
                                           CountCase{"Negative", -5, 0}, CountCase{"Zero", 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A bad entry must not stop the entries after it, nor make the load fail.
TEST_F(KingdomFixture, BadEntriesAreSkippedOneByOne)
{
    std::vector<Bytes> entries = {
        Entry(20, 0, 10, 10),        // type 0
        Entry(21, 53, 10, 10),       // type 53
        Entry(0, kSchool, 10, 10),   // handle 0 is never used
        Entry(2048, kSchool, 10, 10),
        Entry(-1, kSchool, 10, 10),
        Entry(22, kHome1, 125, 10),  // 4 x 4 from 125 leaves the map
        Entry(23, kHome1, 10, 125),
        Entry(24, kHome1, 124, 124),  // the last cell: fits
        Entry(30, kSchool, 40, 40),
        Entry(30, kHome1, 60, 60),   // taken
    };
    Bytes buffer = Received(StateOf(*kingdom), {}, static_cast<int32_t>(entries.size()));
    for (const Bytes& e : entries)
        buffer.insert(buffer.end(), e.begin(), e.end());
    ASSERT_TRUE(kingdom->LoadKingdomState(buffer.data(), buffer.size()));
    // Of ten entries, only the home at 124 and the first use of handle 30 remain.
    EXPECT_EQ(kingdom->GetObjectTable().GetUsed(), 2);
    ASSERT_NE(Object(24), nullptr);
    ASSERT_NE(Object(30), nullptr);
    // The first entry for a handle keeps it; the later home is dropped.
    EXPECT_EQ(Object(30)->GetTypeNumber(), kSchool);
    // The home covers cells 124 to 127 both ways, so it reaches the map's last cell.
    EXPECT_EQ(kingdom->GetGrid().Get(127, 127), kHome1);
}

// The last two arguments of an entry are the standing and building flags: 0 and 1 make a ruin, 1
// and 0 a finished building, 1 and 1 one under construction.
TEST_F(KingdomFixture, RuinsAndFinishedBuildingsLoadAsTheyStand)
{
    Bytes ruin = Entry(20, kSchool, 10, 10, 0, 1);
    Bytes finished = Entry(21, kSchool, 40, 40, 1, 0);
    Bytes building = Entry(22, kSchool, 70, 70, 1, 1);
    Bytes buffer = Received(StateOf(*kingdom), {}, 3);
    for (const Bytes* e : {&ruin, &finished, &building})
        buffer.insert(buffer.end(), e->begin(), e->end());
    ASSERT_TRUE(kingdom->LoadKingdomState(buffer.data(), buffer.size()));
    // The entry's own sink counter is zero, so the ruin's 3000 comes from its standing flag being
    // off.
    EXPECT_EQ(Object(20)->m_nSinkTotal, 3000);
    EXPECT_EQ(Object(21)->m_nSinkTotal, 0);
    // Of the three schools only the finished one counts; the ruin and the one under construction
    // do not.
    EXPECT_EQ(GetStandingCountOfType(kSchool), 1);
    // Loading again empties the kingdom first: the count stays true.
    ASSERT_TRUE(kingdom->LoadKingdomState(buffer.data(), buffer.size()));
    EXPECT_EQ(GetStandingCountOfType(kSchool), 1);
}

// Starts from a valid state and spoils single fields, so each result can be traced to one field.
// Offsets are those of the message before Received drops its first four bytes.
TEST_F(KingdomFixture, HostileStateFieldsAreBounded)
{
    Bytes state = StateOf(*kingdom);
    // Nature: kind 4, a corner past the edge, a negative corner, one good.
    const int nature[4][3] = {{0, 0, 4}, {120, 0, 1}, {-16, 0, 2}, {32, 32, 3}};
    // Slot i starts at 16 + 6 * i, so slot 3 is at 34. The corner -16 is written as F0 FF.
    for (int i = 0; i < 4; ++i) {
        size_t at = 16 + 6 * static_cast<size_t>(i);
        state[at] = static_cast<BYTE>(nature[i][0]);
        state[at + 1] = static_cast<BYTE>(nature[i][0] >> 8);
        state[at + 2] = static_cast<BYTE>(nature[i][1]);
        state[at + 3] = static_cast<BYTE>(nature[i][1] >> 8);
        state[at + 4] = static_cast<BYTE>(nature[i][2]);
    }
    // The three project numbers, eight bytes apart: 16 and 200 must load as no project, while 15
    // is still accepted.
    state[204] = 16;
    state[212] = 200;
    state[220] = 15;
    // In order: lidium, wage, the first two shares and the opinion.
    PutFloat(state, 128, std::numeric_limits<float>::quiet_NaN());
    PutFloat(state, 200, std::numeric_limits<float>::infinity());
    PutFloat(state, 228, 1e30f);
    PutFloat(state, 232, -5);
    PutFloat(state, 284, -std::numeric_limits<float>::infinity());
    g_KingdomPolicy.viewOnly = 0;
    Bytes buffer = Received(state, {}, 0);
    ASSERT_TRUE(kingdom->LoadKingdomState(buffer.data(), buffer.size()));
    EXPECT_EQ(kingdom->GetNatureObject(0), nullptr);
    EXPECT_EQ(kingdom->GetNatureObject(1), nullptr);
    EXPECT_EQ(kingdom->GetNatureObject(2), nullptr);
    ASSERT_NE(kingdom->GetNatureObject(3), nullptr);
    // The good object starts at 32 and covers 16 cells, so 47 is its last cell both ways.
    EXPECT_EQ(kingdom->GetGrid().Get(47, 47), kNatureCell);
    CKingdomPolicy& p = g_KingdomPolicy;
    EXPECT_EQ(p.project[0].number, kNoProject);
    EXPECT_EQ(p.project[1].number, kNoProject);
    EXPECT_EQ(p.project[2].number, 15);
    // Not a number and both infinities load as 0, while a finite number is brought into range: the
    // share 1e30 becomes shareCap and -5 becomes 0.
    EXPECT_EQ(p.lidium, 0);
    EXPECT_EQ(p.wage, 0);
    EXPECT_EQ(p.share[0], p.shareCap);
    EXPECT_EQ(p.share[1], 0);
    EXPECT_EQ(p.opinion, 0);
}

TEST_F(KingdomFixture, NotANumberBuildProgressLoadsAsZero)
{
    Bytes e = Entry(20, kSchool, 10, 10);
    uint32_t nan = 0x7FC00000;
    // Build progress is the float at byte 8 of an entry. The bits of a quiet not-a-number are
    // copied in directly.
    std::memcpy(&e[8], &nan, 4);
    Bytes buffer = Received(StateOf(*kingdom), {}, 1);
    buffer.insert(buffer.end(), e.begin(), e.end());
    ASSERT_TRUE(kingdom->LoadKingdomState(buffer.data(), buffer.size()));
    EXPECT_EQ(Object(20)->m_fBuildProgress, 0);
}
