// A small ring of recent ability numbers with mutually exclusive groups. One is a
// member of the object layer; nothing in the client adds to it.
#pragma once

#include <cstdint>

class CEffectManager;

class CAbilityRing {
public:
    static constexpr int kSize = 6;

    // 1 when the ability is in none of the entries and shares no exclusive group with one.
    int CanAdd(int ability) const;
    // The ability, or 0 when it may not be added; a full ring gives up its oldest entry.
    // The manager's hooks hear of both (none without a manager).
    int Add(int ability, CEffectManager* manager = nullptr);
    int PopOldest();
    void Reset() { m_nRead = m_nWrite = 0; }
    void Clear() { m_nRead = m_nWrite; }
    int GetReadIndex() const { return m_nRead; }
    int GetWriteIndex() const { return m_nWrite; }
    const int32_t* GetEntries() const { return m_anEntries; }

private:
    int32_t m_anEntries[kSize] = {};
    int32_t m_nRead = 0;
    int32_t m_nWrite = 0;
};
