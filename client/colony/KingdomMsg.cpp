/*
 * Turns a kingdom into fixed-size byte messages for the server and rebuilds one from the bytes the
 * server returns. The Build functions only fill a buffer; the Send methods call them and pass the
 * result to the shared socket, and do nothing in view-only mode. On the way in, LoadKingdomState
 * checks the size, empties the kingdom, applies the state body, tries to create a building from
 * each entry and then marks the grid. Both directions share one field layout, with received
 * offsets 4 bytes lower, so a field moved in a builder must move in its reader too.
 */
#include "client/colony/KingdomMsg.h"

#include "client/colony/Building.h"
#include "client/colony/Economy.h"
#include "client/colony/Kingdom.h"
#include "client/colony/Objects.h"
#include "client/net/MySocket.h"
#include "client/net/WireBytes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

CMySocket* g_pKingdomSocket = nullptr;

namespace {

uint32_t FloatBits(float value)
{
    // Copied with memcpy because reading a float through an integer pointer breaks the aliasing
    // rule. 1.0f gives 0x3F800000.
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// A received float; what is not a finite number reads as 0.
float ReadFloat(const CWireReader& in, size_t at)
{
    uint32_t bits = in.U32(at);
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return std::isfinite(value) ? value : 0.0f;
}

// Truncated toward zero into a 16-bit field, saturating; NaN gives 0.
unsigned Trunc16(double value)
{
    // The clamp comes before the mask, so a large value does not wrap: 40000 is sent as 32767, and
    // -1.5 becomes -1, stored as 0xFFFF.
    int v = std::clamp(TruncToInt(value), -32768, 32767);
    return static_cast<unsigned>(v) & 0xFFFF;
}

void SendBytes(const BYTE* data, size_t size)
{
    // With no socket the message is dropped without a word; callers get no result to check.
    if (g_pKingdomSocket)
        g_pKingdomSocket->Send(data, static_cast<int>(size));
}

// Message offset of the state fields; the received body lies 4 bytes earlier.
constexpr size_t kName = 4, kNature = 16, kRegionsAt = 64, kLidium = 128, kReservedPairs = 156, kTaxRate = 196,
                 kProjects = 204, kShares = 228, kReservedBytes = 244, kReservedWord = 252, kFreePopulation = 256,
                 kOpinion = 284, kFactors = 288, kReserved2 = 316, kExpectedTaxRate = 320, kExpectedWage = 324;

}  // namespace

// The fields are written strictly in sequence, so their order here is the layout.
// ApplyKingdomState reads by the offsets above instead, and the two must agree: the six resource
// floats start at 128 and end at 152, reserved1 fills 152 to 155, and the pairs follow at 156.
void BuildKingdomState(BYTE out[kKingdomStateSize], const CKingdom& kingdom, const CKingdomPolicy& p)
{
    std::memset(out, 0, kKingdomStateSize);
    CWireWriter w(out, kKingdomStateSize);
    w.U8(112).U8(50).U16(0).Text(kingdom.GetName(), 12);
    for (int i = 0; i < kNatureSlots; ++i) {
        // An empty slot still writes its 6 zero bytes; skipping it would shift every later field.
        const CNatureObject* nature = kingdom.GetNatureObject(i);
        if (nature)
            w.U16(static_cast<unsigned>(nature->GetX())).U16(static_cast<unsigned>(nature->GetY()))
                .U8(static_cast<unsigned>(nature->GetKind())).U8(0);
        else
            w.U16(0).U16(0).U8(0).U8(0);
    }
    for (int rx = 0; rx < kRegions; ++rx)
        for (int ry = 0; ry < kRegions; ++ry)
            w.U8(kingdom.IsRegionOwned(rx, ry) ? 1 : 0);
    for (float v : {p.lidium, p.letom, p.gas, p.population, p.power, p.force})
        w.U32(FloatBits(v));
    w.U32(static_cast<uint32_t>(p.reserved1)).Bytes(p.reservedPairs, sizeof(p.reservedPairs));
    w.U32(FloatBits(p.taxRate)).U32(FloatBits(p.wage));
    for (const KingdomProject& project : p.project)
        w.U8(project.number).U8(0).U16(0).U32(static_cast<uint32_t>(project.value));
    for (float v : p.share)
        w.U32(FloatBits(v));
    w.Bytes(p.reservedBytes, sizeof(p.reservedBytes)).U16(p.reservedWord).U16(0);
    for (float v : {p.freePopulation, p.jobs, p.populationHundredth, p.security, p.education, p.food, p.water,
                    p.opinion})
        w.U32(FloatBits(v));
    for (float v : p.factor)
        w.U32(FloatBits(v));
    w.U32(FloatBits(p.reserved2)).U32(FloatBits(p.expectedTaxRate)).U32(FloatBits(p.expectedWage));
}

// Less the first 4 bytes, this is the entry CreateReceivedBuilding reads: durability goes out at 8
// and comes in at 4, the building flag goes out at 30 and comes in at 26. The fields end at byte
// 32, and the memset leaves the last three bytes zero.
void BuildBuildingRecord(BYTE out[kBuildingRecordSize], const CColonyObject& o)
{
    std::memset(out, 0, kBuildingRecordSize);
    CWireWriter w(out, kBuildingRecordSize);
    // The id goes out twice, its low byte at 2 and all 16 bits at 4. Id 300 gives 44 and then 300;
    // the reader takes the full one.
    unsigned id = static_cast<unsigned>(o.m_nId) & 0xFFFF;
    w.U8(111).U8(1).U8(id & 0xFF).U8(0).U16(id).U8(o.GetTypeNumber()).U8(0);
    w.U16(Trunc16(o.m_fDurability)).U16(0).U32(FloatBits(o.m_fBuildProgress));
    w.U8(static_cast<unsigned>(o.m_nX) & 0xFF).U8(static_cast<unsigned>(o.m_nY) & 0xFF).U16(0);
    w.U16(Trunc16(o.GetOutput())).U16(Trunc16(o.GetStaff()));
    w.U8(o.m_bStanding).U8(0).U16(static_cast<unsigned>(o.m_nSinkCounter) & 0xFFFF);
    w.U16(static_cast<unsigned>(o.m_nScaffoldBlocks) & 0xFFFF);
    w.U8(o.m_bBuilding).U8(o.m_bRunning).U8(o.m_bRepair);
}

void BuildBuildingRemoval(BYTE out[kBuildingRemovalSize], const CColonyObject& object)
{
    std::memset(out, 0, kBuildingRemovalSize);
    // The id is the only content; bytes 0 and 1 stay zero from the memset.
    PutU16(out + 2, static_cast<unsigned>(object.m_nId) & 0xFFFF);
}

void CKingdom::SendKingdomState()
{
    if (g_KingdomPolicy.viewOnly)
        return;
    BYTE message[kKingdomStateSize];
    BuildKingdomState(message, *this, g_KingdomPolicy);
    SendBytes(message, sizeof(message));
    // The state goes first, then one record for each occupied handle. Handles start at 1, and
    // empty ones are skipped.
    for (int h = 1; h < m_ObjectTable.GetCapacity(); ++h)
        if (const CColonyObject* object = m_ObjectTable.Get(h))
            SendBuildingRecord(*object);
}

void CKingdom::SendBuildingRecord(const CColonyObject& object)
{
    if (g_KingdomPolicy.viewOnly)
        return;
    BYTE message[kBuildingRecordSize];
    BuildBuildingRecord(message, object);
    SendBytes(message, sizeof(message));
}

void CKingdom::SendBuildingRemoval(const CColonyObject& object)
{
    if (g_KingdomPolicy.viewOnly)
        return;
    BYTE message[kBuildingRemovalSize];
    BuildBuildingRemoval(message, object);
    SendBytes(message, sizeof(message));
}

// Overwrites the kingdom's name, nature, regions and policy figures from the body. Floats pass
// through ReadFloat, so a NaN or infinity arrives as 0 and cannot spread through the economy's
// sums.
void CKingdom::ApplyKingdomState(const BYTE* body, size_t size)
{
    // Body offsets are the message's less the 4-byte head.
    auto at = [](size_t messageOffset) { return messageOffset - 4; };
    CWireReader in(body, size);
    char name[12] = {};
    // Only 11 of the 12 bytes are taken; the last stays zero, so the name is terminated even when
    // the sender filled the field.
    for (size_t i = 0; i < 11; ++i)
        name[i] = static_cast<char>(in.U8(at(kName) + i));
    SetName(name);
    for (int i = 0; i < kNatureSlots; ++i) {
        size_t base = at(kNature) + 6 * static_cast<size_t>(i);
        PlaceNature(i, in.I16(base), in.I16(base + 2), static_cast<int>(in.U8(base + 4)));
    }
    // Row by row, as the builder writes them: region (2, 3) is byte 2 * kRegions + 3 of the block.
    for (int rx = 0; rx < kRegions; ++rx)
        for (int ry = 0; ry < kRegions; ++ry)
            SetRegionOwned(rx, ry, in.U8(at(kRegionsAt) + static_cast<size_t>(rx * kRegions + ry)) != 0);

    CKingdomPolicy& p = g_KingdomPolicy;
    float* resources[6] = {&p.lidium, &p.letom, &p.gas, &p.population, &p.power, &p.force};
    for (size_t i = 0; i < 6; ++i)
        *resources[i] = ReadFloat(in, at(kLidium) + 4 * i);
    p.reserved1 = in.I32(at(kLidium) + 24);
    for (size_t i = 0; i < sizeof(p.reservedPairs); ++i)
        p.reservedPairs[i / 2][i % 2] = static_cast<BYTE>(in.U8(at(kReservedPairs) + i));
    p.taxRate = ReadFloat(in, at(kTaxRate));
    p.wage = ReadFloat(in, at(kTaxRate) + 4);
    for (size_t i = 0; i < kProjectSlots; ++i) {
        unsigned number = in.U8(at(kProjects) + 8 * i);
        // Numbers index the project costs: anything else is an empty slot.
        p.project[i].number = number < kProjectCount ? static_cast<BYTE>(number) : kNoProject;
        // The value is not taken from the message, though the builder writes one; a project starts
        // again from 0.
        p.project[i].value = 0;
    }
    // std::clamp needs its upper bound at or above the lower one. A negative or NaN shareCap fails
    // the comparison and becomes 0, which forces the shares to 0.
    float cap = p.shareCap > 0 ? p.shareCap : 0;
    for (size_t i = 0; i < 4; ++i)
        p.share[i] = std::clamp(ReadFloat(in, at(kShares) + 4 * i), 0.0f, cap);
    for (size_t i = 0; i < sizeof(p.reservedBytes); ++i)
        p.reservedBytes[i] = static_cast<BYTE>(in.U8(at(kReservedBytes) + i));
    p.reservedWord = static_cast<uint16_t>(in.U16(at(kReservedWord)));
    float* sums[7] = {&p.freePopulation, &p.jobs, &p.populationHundredth, &p.security, &p.education, &p.food, &p.water};
    for (size_t i = 0; i < 7; ++i)
        *sums[i] = ReadFloat(in, at(kFreePopulation) + 4 * i);
    p.opinion = ReadFloat(in, at(kOpinion));
    for (size_t i = 0; i < kFactorCount; ++i)
        p.factor[i] = ReadFloat(in, at(kFactors) + 4 * i);
    p.reserved2 = ReadFloat(in, at(kReserved2));
    p.expectedTaxRate = ReadFloat(in, at(kExpectedTaxRate));
    p.expectedWage = ReadFloat(in, at(kExpectedWage));

    // Catches up on pending periods, ten to a tick of 600000 units, the amount the scene hands on
    // for one second. A count of 25 asks for two ticks; 1 to 9 asks for none, but the state is
    // still sent.
    if (!p.viewOnly && p.pendingPeriods > 0) {
        for (uint32_t i = 0; i < p.pendingPeriods / 10; ++i)
            EconomyTick(600000);
        SendKingdomState();
    }
}

// Builds one object from a 32-byte entry and puts it in the table under the id the server gave.
// Returns false, adding nothing, when the entry is short, the type or place yields no object, the
// footprint leaves the map or the table refuses the id.
bool CKingdom::CreateReceivedBuilding(const BYTE* entry, size_t size)
{
    if (size < kReceivedEntrySize)
        return false;
    CWireReader in(entry, size);
    int id = in.I16(0);
    int type = static_cast<int>(in.U8(2));
    int x = static_cast<int>(in.U8(12)), y = static_cast<int>(in.U8(13));
    std::unique_ptr<CColonyObject> object = CreateBuilding(type, x, y);
    if (!object)
        return false;
    // A footprint past the map's edge would be marked and drawn off the map.
    if (object->m_nX + object->m_nW > kMapCells || object->m_nY + object->m_nH > kMapCells)
        return false;
    // The raw pointer is taken before the move, since the table owns the object afterwards. It may
    // be used only once InsertAt has succeeded.
    CColonyObject* o = object.get();
    if (!m_ObjectTable.InsertAt(id, std::move(object), 0))
        return false;
    o->m_nId = id;
    // The received values replace whatever CreateBuilding set, so they are written after it.
    o->m_fDurability = static_cast<float>(in.I16(4));
    o->m_fBuildProgress = ReadFloat(in, 8);
    o->SetOutput(static_cast<float>(in.I16(16)));
    o->SetStaff(static_cast<float>(in.I16(18)));
    o->m_bStanding = static_cast<BYTE>(in.U8(20));
    o->m_nSinkCounter = in.I16(22);
    o->m_nScaffoldBlocks = in.I16(24);
    o->m_bBuilding = static_cast<BYTE>(in.U8(26));
    o->m_bRunning = static_cast<BYTE>(in.U8(27));
    o->m_bRepair = static_cast<BYTE>(in.U8(28));
    if (!o->m_bStanding)
        o->m_nSinkTotal = 3000;  // the collapsed draw divides by it; the message does not carry it
    else if (!o->m_bBuilding)
        o->AddStanding();
    return true;
}

bool CKingdom::LoadKingdomState(const BYTE* buffer, size_t size)
{
    // Checked before Empty, so a buffer refused here leaves the current kingdom as it was.
    if (!buffer || size < kReceivedEntriesAt)
        return false;
    CWireReader in(buffer, size);
    int32_t n = in.I32(kReceivedBodySize);
    // The count comes from the message, so it is held to the entries that fit. With 428 bytes
    // there is room for (428 - 328) / 32 = 3, and a count of 10 reads 3; a negative count reads
    // none.
    size_t room = (size - kReceivedEntriesAt) / kReceivedEntrySize;
    size_t count = n > 0 ? std::min(static_cast<size_t>(n), room) : 0;

    Empty();
    ApplyKingdomState(buffer, kReceivedBodySize);
    // The result is ignored on purpose of the loop's flow: one refused entry is left out and the
    // rest still load.
    for (size_t i = 0; i < count; ++i)
        CreateReceivedBuilding(buffer + kReceivedEntriesAt + i * kReceivedEntrySize, kReceivedEntrySize);

    // The grid as placing leaves it: geysers first, then the buildings over them.
    for (int h = 1; h < m_ObjectTable.GetCapacity(); ++h) {
        CColonyObject* o = m_ObjectTable.Get(h);
        if (o && o->GetTypeNumber() == kGeyserType)
            m_pGrid->Fill(o->m_nX, o->m_nY, o->m_nW, o->m_nH, kGeyserType);
    }
    // A second pass, because table order does not put geysers first. Run together, a geyser with a
    // higher handle could overwrite the cells of a building on it.
    for (int h = 1; h < m_ObjectTable.GetCapacity(); ++h) {
        CColonyObject* o = m_ObjectTable.Get(h);
        if (o && o->GetTypeNumber() != kGeyserType)
            MarkBuildingCells(*o, o->GetTypeNumber());
    }
    // A geyser counts as occupied when a building has the same origin cell; overlapping elsewhere
    // does not match.
    for (int g = 1; g <= kGeyserHandles; ++g) {
        CColonyObject* geyser = m_ObjectTable.Get(g);
        if (!geyser)
            continue;
        for (int h = kFirstBuildingHandle; h < m_ObjectTable.GetCapacity(); ++h) {
            CColonyObject* o = m_ObjectTable.Get(h);
            if (o && o->m_nX == geyser->m_nX && o->m_nY == geyser->m_nY)
                geyser->Occupy();
        }
    }
    return true;
}
