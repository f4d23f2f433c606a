// The places of the 696-byte character record and the 204-byte block that the
// test game reads and changes, with bounded little-endian access: an offset
// outside the bytes reads 0 and writes nothing.
#pragma once

#include "tools/protocol/GameProtocol.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace gameproto::rec {

constexpr size_t kName = 0, kDefName = 24, kClass = 56, kAge = 60, kLevel = 64, kHp = 68, kEsp = 72,
                 kQualities = 76, kExp = 100, kBattleExp = 104, kRank = 108, kByte109 = 109, kColour = 112,
                 k116 = 116, kMoney = 120, kBank = 124, kRating = 130, kWins = 132, kLosses = 134, kSound = 202,
                 kMusic = 203, kInventory = 252, kEquipment = 372, kQuick = 416, kSkills = 456;
constexpr size_t kStorage = 0;  // in the block
constexpr int kInventorySlots = 30, kEquipmentSlots = 11, kQuickSlots = 10, kSkillSlots = 60, kStorageSlots = 20;
// Qualities in record order: strength, dexterity, wisdom, sinew, blessing, concentration.
constexpr size_t kDexterity = kQualities + 4, kWisdom = kQualities + 8, kSinew = kQualities + 12,
                 kBlessing = kQualities + 16, kConcentration = kQualities + 20;

inline unsigned Get16(const Bytes& b, size_t at) { return at + 2 <= b.size() ? b[at] | (b[at + 1] << 8) : 0; }
inline int GetI16(const Bytes& b, size_t at) { return static_cast<int16_t>(Get16(b, at)); }
inline int32_t Get32(const Bytes& b, size_t at)
{
    return static_cast<int32_t>(Get16(b, at) | (static_cast<uint32_t>(Get16(b, at + 2)) << 16));
}
inline void Put16(Bytes& b, size_t at, unsigned v)
{
    if (at + 2 <= b.size()) {
        b[at] = static_cast<uint8_t>(v);
        b[at + 1] = static_cast<uint8_t>(v >> 8);
    }
}
inline void Put32(Bytes& b, size_t at, int64_t v)
{
    auto u = static_cast<uint32_t>(v);
    Put16(b, at, u & 0xFFFF);
    Put16(b, at + 2, u >> 16);
}
inline void PutText(Bytes& b, size_t at, const std::string& s, size_t size)
{
    if (at + size > b.size() || size == 0)
        return;
    std::fill(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + size), 0);
    std::copy_n(s.begin(), std::min(s.size(), size - 1), b.begin() + static_cast<long>(at));
}

// A slot of one of the {i16 id, i16 count} tables.
struct Slot {
    int id = 0, count = 0;
    bool Empty() const { return id <= 0; }
};
inline Slot GetSlot(const Bytes& b, size_t table, int n) { return {GetI16(b, table + 4 * n), GetI16(b, table + 4 * n + 2)}; }
inline void SetSlot(Bytes& b, size_t table, int n, Slot s)
{
    Put16(b, table + 4 * n, static_cast<unsigned>(s.id));
    Put16(b, table + 4 * n + 2, static_cast<unsigned>(s.count));
}

// The bar maxima the client computes from the record.
inline int MaxHp(const Bytes& r) { return static_cast<int>(Get32(r, kSinew) * 0.25 + 200 + Get32(r, kBlessing) * 0.25); }
inline int MaxEsp(const Bytes& r) { return static_cast<int>(Get32(r, kWisdom) * 0.25 + 100 + Get32(r, kBlessing) * 0.25); }

}  // namespace gameproto::rec
