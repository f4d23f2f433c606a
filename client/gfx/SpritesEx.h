// The animated sprite sets: characters, items and skills with named animations,
// ".e2f" effect sets, buildings with footprints, shadows and group sets; and the
// sprite section of the object resource files.
#pragma once

#include "client/gfx/SpriteSet.h"

#include <array>
#include <vector>

struct CAniStep {
    int32_t nFrame = 0;
    int32_t nValueA = 0;
    int32_t nValueB = 0;
    char szText[32] = {};
};

struct CAnimation {
    char szName[33] = {};  // NUL-terminated copy of the 32-byte field
    BYTE byFrameDelay = 0;
    int32_t nStepCount = 0;
    std::vector<CAniStep> steps;
};

class CAniSpriteBase : public CSpriteSet {
public:
    virtual int GetStepCount(int animation) { return 0; }
    virtual int GetFrameDelay(int animation) { return 0; }
    virtual void BuildActionTable(const char (*names)[32], int count) {}
    virtual int FindAni(const char* name) { return 0; }
    virtual int GetAction(int action) { return 0; }
};

class CAniSprite : public CAniSpriteBase {
public:
    CAniSprite() { m_nKind = 1; }
    using CSpriteSet::Read;
    int Read(CSpriteStream& in) override;
    int Load(const char* fileName) override;
    // 0 for an animation index outside the set (-1 included).
    int GetStepCount(int animation) override;
    int GetFrameDelay(int animation) override;
    void BuildActionTable(const char (*names)[32], int count) override;
    int FindAni(const char* name) override;
    int GetAction(int action) override;

    // The step's frame index, or -1 when animation or step is outside the set.
    int GetStepFrame(int animation, int step) const;
    const CAnimation* GetAnimation(int animation) const;
    int GetAnimationCount() const { return m_nAniCount; }
    int GetActionCount() const { return m_nActionCount; }

protected:
    // Animation count, then per animation name, [delay,] step count and steps.
    bool ReadAnimations(CSpriteStream& in, bool withDelay);

    std::vector<CAnimation> m_aAnimations;
    int m_nAniCount = 0;
    std::vector<int32_t> m_anActions;
    int m_nActionCount = 0;
    bool m_bActionsBuilt = false;
};

class CE2fSprite : public CAniSprite {
public:
    using CSpriteSet::Read;
    int Read(CSpriteStream& in) override;
    int Load(const char* fileName) override;
    void FreeFrames() override;
    // The ".e2f" frames live in their own array; the base array stays empty.
    CE2fFrame* GetFrame(int index) const;
    // The number of the set's frames, what an effect plays through.
    int GetFrameCount() const { return m_nCount; }

protected:
    std::vector<std::unique_ptr<CSpriteFrame>> m_apE2fFrames;
};

class CBuildingSprite : public CAniSpriteBase {
public:
    CBuildingSprite() { m_nKind = 2; }
    using CSpriteSet::Read;
    int Read(CSpriteStream& in) override;

    // Footprint map i (0-2) of columns x rows bytes, or null.
    const BYTE* GetFootprintMap(int i) const;
    std::array<std::vector<BYTE>, 3> m_aMaps;
    POINT m_ptOrigin{};
    SIZE m_size{};
    int32_t m_nColumns = 0;
    int32_t m_nRows = 0;
};

class CShadowSprite : public CAniSpriteBase {
public:
    using CSpriteSet::Read;
    int Read(CSpriteStream& in) override;
    int Load(const char* fileName) override;
};

struct CAniGroupStep {
    int32_t nFrame = 0;
    int32_t nValueA = 0;
    int32_t nValueB = 0;
};
struct CAniGroupEntry {
    char szName[33] = {};
    std::vector<CAniGroupStep> steps;
};
struct CAniGroup {
    std::vector<CAniGroupEntry> entries;
};

class CAniGroupSprite : public CAniSpriteBase {
public:
    CAniGroupSprite() { m_nKind = 3; }
    // 1 when the group file was read, else 0. A missing member throws.
    int Load(const char* fileName) override;
    int ReadGroups(CSpriteStream& in);
    // Entry count of a group (0 outside the set).
    int GetStepCount(int group) override;
    int GetGroupEntry(int index) const;
    void FreeGroups();

    std::vector<CAniGroup> m_aGroups;
    std::vector<int32_t> m_anTable;
    int32_t m_nHeadValue = 0;
};

// Sprite section of an object resource file: chunk magics and their versions.
// True when the chunk ("CHR", "ITM", "SKL", "BLD", "BLK") accepts the version.
bool SpriteSectionVersionOk(const char* chunk, uint32_t version);
// Reads the 20-byte section header at the member's position; 0 with the number
// of sets, -1 for a short header, a version the chunk refuses, or more sets than
// the member can hold.
int ReadSpriteSection(CResFile& file, const char* chunk, uint32_t* setCount);
