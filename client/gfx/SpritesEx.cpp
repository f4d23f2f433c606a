/*
 * Reads animated sets, buildings, shadows and group sets from archive members, and checks the
 * header of a sprite section. The readers share a pattern: a head gives name and frame count, the
 * frames follow, then the data of the kind, and a count is compared with the bytes left before a
 * vector is sized by it. The Read methods return 0 or -1. BuildActionTable maps action numbers to
 * animation indices by name, and GetAction returns such an index for use in the step and delay
 * queries.
 */
#include "client/gfx/SpritesEx.h"

#include "client/gfx/SpriteStream.h"

#include <cstring>

namespace {

// Smallest size of each record in the member, with its variable part empty. An animation is a
// 32-byte name, a delay byte and a step count, 37 bytes; the second form has no delay byte, 36.
constexpr size_t kAnimationMin = 32 + 1 + 4;
constexpr size_t kE2fAnimationMin = 32 + 4;
constexpr size_t kStepRecord = 4 + 4 + 4 + 32;
constexpr size_t kSetRecordMin = 32 + 4;
// The action tables index 9 actions in 8 directions; far more is a caller's error.
constexpr int kMaxActions = 4096;

uint32_t Le32(const BYTE* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

bool ReadSteps(CSpriteStream& in, CAnimation& a, uint32_t count)
{
    a.nStepCount = int32_t(count);
    a.steps.resize(count);
    // The member stores the two values ahead of the frame, unlike CAniStep, so the fields are read
    // one by one and this order must stay.
    for (CAniStep& s : a.steps)
        if (!in.I32(s.nValueA) || !in.I32(s.nValueB) || !in.I32(s.nFrame) || !in.Read(s.szText, 32)) return false;
    return true;
}

// Unlike CSpriteSet::FailRead, this keeps the frames read before the exception.
int ReportAndFail(CException* e)
{
    e->ReportError();
    e->Delete();
    return -1;
}

}  // namespace

// ---- Animated sets -------------------------------------------------------------------------

bool CAniSprite::ReadAnimations(CSpriteStream& in, bool withDelay)
{
    uint32_t count;
    m_aAnimations.clear();
    // Reset before the count is read, so that a refused count leaves an empty list and not the old
    // count over a cleared vector.
    m_nAniCount = 0;
    if (!in.Count(count, withDelay ? kAnimationMin : kE2fAnimationMin, 0x7FFFFFFF)) return false;
    m_aAnimations.resize(count);
    m_nAniCount = int(count);
    for (CAnimation& a : m_aAnimations) {
        uint32_t steps;
        if (!in.Read(a.szName, 32)) return false;
        a.szName[32] = 0;
        if (withDelay && !in.U8(a.byFrameDelay)) return false;
        if (!in.Count(steps, kStepRecord, 0x7FFFFFFF)) return false;
        if (!ReadSteps(in, a, steps)) return false;
    }
    return true;
}

int CAniSprite::Read(CSpriteStream& in)
{
    try {
        if (!ReadHead(in, kRectPointRecordMin)) return -1;
        if (!ReadFrames<CSlrFrame>(in, m_apFrames)) return -1;
        return ReadAnimations(in, true) ? 0 : -1;
    } catch (CException* e) {
        return FailRead(e);
    }
}

int CAniSprite::Load(const char* fileName)
{
    try {
        CResFile file(fileName, 1);
        CSpriteStream in(file);
        // The standalone layout has stretches that Read does not expect: 8 bytes before the head,
        // 8 after it and 36 between frames and animations. Dropping one of these skips would shift
        // the fields behind it.
        if (!in.Skip(8) || !ReadHead(in, kRectPointRecordMin) || !in.Skip(8)) return -1;
        if (!ReadFrames<CSlrFrame>(in, m_apFrames)) return -1;
        if (!in.Skip(36) || !ReadAnimations(in, true)) return -1;
        file.Close();
        return 0;
    } catch (CException* e) {
        return FailRead(e);
    }
}

const CAnimation* CAniSprite::GetAnimation(int animation) const
{
    if (animation < 0 || animation >= m_nAniCount || size_t(animation) >= m_aAnimations.size()) return nullptr;
    return &m_aAnimations[size_t(animation)];
}

int CAniSprite::GetStepCount(int animation)
{
    const CAnimation* a = GetAnimation(animation);
    return a ? a->nStepCount : 0;
}

int CAniSprite::GetFrameDelay(int animation)
{
    const CAnimation* a = GetAnimation(animation);
    return a ? a->byFrameDelay : 0;
}

int CAniSprite::GetStepFrame(int animation, int step) const
{
    const CAnimation* a = GetAnimation(animation);
    if (a == nullptr || step < 0 || size_t(step) >= a->steps.size()) return -1;
    return a->steps[size_t(step)].nFrame;
}

int CAniSprite::FindAni(const char* name)
{
    if (name == nullptr) return -1;
    for (int i = 0; i < m_nAniCount; ++i) {
        const CAnimation& a = m_aAnimations[size_t(i)];
        if (a.szName[0] == 0) continue;  // an unnamed animation matches nothing
        if (SpriteNameEquals(a.szName, name)) return i;
    }
    return -1;
}

void CAniSprite::BuildActionTable(const char (*names)[32], int count)
{
    // The table is built once; later calls return here, even with other names. A refused call
    // leaves the flag unset, so a valid one can still follow.
    if (m_bActionsBuilt || names == nullptr || count < 0 || count > kMaxActions) return;
    m_bActionsBuilt = true;
    m_anActions.assign(size_t(count), 0);
    m_nActionCount = count;
    // A name without an animation is stored as -1, for which the step and delay queries answer 0.
    for (int i = 0; i < count; ++i) m_anActions[size_t(i)] = FindAni(names[i]);
}

int CAniSprite::GetAction(int action)
{
    // Out of range gives 0, which is also the index of the first animation; only an action inside
    // the table can yield -1.
    if (action < 0 || action >= m_nActionCount || size_t(action) >= m_anActions.size()) return 0;
    return m_anActions[size_t(action)];
}

// ---- .e2f sets ------------------------------------------------------------------------------

int CE2fSprite::Read(CSpriteStream& in)
{
    if (!ReadHead(in, kRectPointRecordMin)) return -1;
    m_apFrames.clear();
    // These slots stay null, since the frames go to m_apE2fFrames. GetFrame is not virtual, so a
    // call through a CSpriteSet pointer finds null here; the CE2fSprite type is needed to reach
    // the frames.
    m_apFrames.resize(size_t(m_nCount));
    if (!ReadFrames<CE2fFrame>(in, m_apE2fFrames)) return -1;
    return ReadAnimations(in, false) ? 0 : -1;
}

int CE2fSprite::Load(const char* fileName)
{
    try {
        CResFile file(fileName, 1);
        const int result = CSpriteSet::Read(file);
        file.Close();
        return result;
    } catch (CException* e) {
        return ReportAndFail(e);
    }
}

void CE2fSprite::FreeFrames()
{
    // Both arrays go together, because the base call also zeroes the m_nCount that they share.
    m_apE2fFrames.clear();
    CSpriteSet::FreeFrames();
}

CE2fFrame* CE2fSprite::GetFrame(int index) const
{
    if (index < 0 || index >= m_nCount || size_t(index) >= m_apE2fFrames.size()) return nullptr;
    return static_cast<CE2fFrame*>(m_apE2fFrames[size_t(index)].get());
}

// ---- Buildings -----------------------------------------------------------------------------------

int CBuildingSprite::Read(CSpriteStream& in)
{
    try {
        if (!ReadHead(in, kBuildingRecordMin)) return -1;
        if (!ReadFrames<CBuildingFrame>(in, m_apFrames)) return -1;
        if (!in.I32(m_ptOrigin.x) || !in.I32(m_ptOrigin.y) || !in.I32(m_size.cx) || !in.I32(m_size.cy) ||
            !in.I32(m_nColumns) || !in.I32(m_nRows))
            return -1;
        // Checked before the product: a negative side would turn into a huge size_t.
        if (m_nColumns < 0 || m_nRows < 0 || m_nColumns > kMaxImageSide || m_nRows > kMaxImageSide) return -1;
        const size_t mapSize = size_t(m_nColumns) * size_t(m_nRows);
        // Three maps of one byte per cell follow: 40 columns by 30 rows need 3600 bytes.
        if (mapSize * 3 > in.Left()) return -1;
        for (auto& map : m_aMaps) {
            map.resize(mapSize);
            if (!in.Read(map.data(), mapSize)) return -1;
        }
        // Two length-prefixed blocks are not kept, but skipping them leaves the file just behind
        // this record, where a following read starts.
        for (int block = 0; block < 2; ++block) {
            uint32_t length;
            if (!in.U32(length) || !in.Skip(length)) return -1;
        }
        return 0;
    } catch (CException* e) {
        return ReportAndFail(e);
    }
}

const BYTE* CBuildingSprite::GetFootprintMap(int i) const
{
    if (i < 0 || i >= 3 || m_aMaps[size_t(i)].empty()) return nullptr;
    return m_aMaps[size_t(i)].data();
}

// ---- Shadows ----------------------------------------------------------------------------------------

int CShadowSprite::Read(CSpriteStream& in)
{
    try {
        if (!ReadHead(in, kRectPointRecordMin)) return -1;
        return ReadFrames<CShadowFrame>(in, m_apFrames) ? 0 : -1;
    } catch (CException* e) {
        return FailRead(e);
    }
}

int CShadowSprite::Load(const char* fileName)
{
    try {
        CResFile file(fileName, 1);
        CSpriteStream in(file);
        if (!in.Skip(8) || !ReadHead(in, kRectPointRecordMin) || !in.Skip(8)) return -1;
        if (!ReadFrames<CSlrFrame>(in, m_apFrames)) return -1;
        file.Close();
        return 0;
    } catch (CException* e) {
        return FailRead(e);
    }
}

// ---- Group sets -----------------------------------------------------------------------------------------

void CAniGroupSprite::FreeGroups()
{
    m_aGroups.clear();
    m_anTable.clear();
}

int CAniGroupSprite::Load(const char* fileName)
{
    FreeGroups();
    CResFile file(fileName, 1);
    CSpriteStream in(file);
    if (!in.Skip(20) || ReadGroups(in) != 0) return 0;
    file.Close();
    return 1;
}

int CAniGroupSprite::ReadGroups(CSpriteStream& in)
{
    // This head has an extra 32-bit value between name and count, so ReadHead does not fit: name
    // at 0, value at 32, count at 36.
    BYTE head[40];
    if (!in.Read(head, 40)) return -1;
    std::memcpy(m_szName, head, 32);
    m_szName[32] = 0;
    m_nHeadValue = int32_t(Le32(head + 32));
    const uint32_t count = Le32(head + 36);
    if (count > 0x7FFFFFFF || uint64_t(count) * kRectPointRecordMin > in.Left()) return -1;
    m_nCount = int(count);
    if (!ReadFrames<CSlrFrame>(in, m_apFrames)) return -1;
    uint32_t groups;
    // Each nested count is bounded by its smallest record: 4 bytes for a group (its entry count),
    // 36 for an entry, 12 for a step. With 100 bytes left, 2 entries pass and 3 fail.
    if (!in.Count(groups, 4)) return -1;
    m_aGroups.resize(groups);
    for (CAniGroup& g : m_aGroups) {
        uint32_t entries;
        if (!in.Count(entries, 32 + 4)) return -1;
        g.entries.resize(entries);
        for (CAniGroupEntry& e : g.entries) {
            uint32_t steps;
            if (!in.Read(e.szName, 32) || !in.Count(steps, 12)) return -1;
            e.steps.resize(steps);
            for (CAniGroupStep& s : e.steps)
                if (!in.I32(s.nValueA) || !in.I32(s.nValueB) || !in.I32(s.nFrame)) return -1;
        }
    }
    return 0;
}

int CAniGroupSprite::GetStepCount(int group)
{
    if (group < 0 || size_t(group) >= m_aGroups.size()) return 0;
    return int(m_aGroups[size_t(group)].entries.size());
}

int CAniGroupSprite::GetGroupEntry(int index) const
{
    if (index < 0 || size_t(index) >= m_anTable.size()) return 0;
    return m_anTable[size_t(index)];
}

// ---- Sprite sections ----------------------------------------------------------------------------------------

bool SpriteSectionVersionOk(const char* chunk, uint32_t version)
{
    if (chunk == nullptr) return false;
    // Only three characters are compared, so chunk needs three readable bytes but no terminator.
    const auto is = [chunk](const char* m) { return std::memcmp(chunk, m, 3) == 0; };
    if (is("CHR") || is("BLK")) return version >= 256 && version <= 259;
    if (is("ITM") || is("SKL") || is("BLD")) return version == 256;
    return false;
}

int ReadSpriteSection(CResFile& file, const char* chunk, uint32_t* setCount)
{
    CSpriteStream in(file);
    BYTE head[20];
    if (!in.Read(head, 20)) return -1;
    if (!SpriteSectionVersionOk(chunk, Le32(head + 4))) return -1;
    const uint32_t count = Le32(head + 8);
    // At 36 bytes a set, 360 bytes left allow 10 sets and refuse 11. setCount is written only on
    // success, and the file then stands just behind the header.
    if (uint64_t(count) * kSetRecordMin > in.Left()) return -1;
    if (setCount) *setCount = count;
    return 0;
}
