// Object resource files for the definition, lookup and formula tests, written byte by
// byte from the file layout (chunk header, definitions, sprite section, set records),
// and a fixture that loads them from a fresh archive into tables on the heap.
#pragma once

#include "client/world/CharObj.h"
#include "client/world/ObjDefs.h"
#include "client/world/ObjLayer.h"
#include "tests/res/ArchiveFixture.h"
#include "tools/writers/SampleWriters.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

namespace objdefs {

using writers::ByteWriter;
using writers::Bytes;

// 20-byte chunk header: magic, 5 bytes, int32 count, 8 bytes.
inline void Header(ByteWriter& w, const char* magic, int32_t count) { w.Raw(magic, 3).Zeros(5).I32(count).Zeros(8); }

// 20-byte sprite section header: 4 bytes, version, set count, 8 bytes.
inline void Section(ByteWriter& w, uint32_t version, uint32_t sets) { w.Zeros(4).U32(version).U32(sets).Zeros(8); }

// A 1 x 1 run-length image: width, height, {skip 0, count 1, pixel, more 0}.
inline Bytes RlePixel(uint16_t pixel)
{
    ByteWriter w;
    w.I32(1).I32(1).U16(0).U16(1).U16(pixel).U16(0);
    return w.Take();
}

// A strip image: width, height, then `rowsWritten` rows of width pixels padded to 4 bytes.
inline Bytes Strip(int width, int height, int rowsWritten, uint16_t pixel)
{
    ByteWriter w;
    w.I32(width).I32(height);
    for (int r = 0; r < rowsWritten; ++r) {
        for (int x = 0; x < width; ++x) w.U16(pixel);
        if (width % 2) w.U16(0);
    }
    return w.Take();
}

// Rect-and-point record: 4 rectangles, 4 points (point 0 = hot spot), size, length, image.
inline void RectPointFrame(ByteWriter& w, const Bytes& image, int width, int height)
{
    w.I32(0).I32(0).I32(width).I32(height).Zeros(48);
    w.I32(width / 2).I32(height).Zeros(24);
    w.I32(width).I32(height).U32(uint32_t(image.size())).Raw(image);
}

// Animated record: name, frame count, frames, animation count 0.
inline void AnimatedSet(ByteWriter& w, const std::string& name, const std::vector<Bytes>& images)
{
    w.Fixed(name, 32).U32(uint32_t(images.size()));
    for (const Bytes& img : images) RectPointFrame(w, img, 1, 1);
    w.U32(0);
}

// 400-byte item record with the fields the tests read; everything else 0.
struct Item {
    std::string spriteSet = "icons";
    int32_t iconFrame = 0, type = 0, reqKind1 = 0, reqKind2 = 0, usable = 1, canDrop = 1;
    int32_t bonusKind[3] = {0, 0, 0};
    int32_t price = 0, level = 0, maxDur = 0, reqValue1 = 0, reqValue2 = 0;
    int32_t bonusValue[3] = {0, 0, 0};
    int32_t weight = 0, tradable = 1, material = 0, upgradedId = 0, upJuno = 0, upExp = 0;
    std::string desc, name;
};
inline void ItemRec(ByteWriter& w, const Item& s)
{
    const size_t start = w.Size();
    w.Fixed(s.spriteSet, 12).I32(s.iconFrame).I32(s.type).I32(s.reqKind1).I32(s.reqKind2).I32(s.usable);
    w.I32(s.canDrop).I32(s.bonusKind[0]).I32(s.bonusKind[1]).I32(s.bonusKind[2]).I32(0).I32(s.price).I32(s.level);
    w.I32(s.maxDur).I32(s.reqValue1).I32(s.reqValue2).I32(s.bonusValue[0]).I32(s.bonusValue[1]).I32(s.bonusValue[2]);
    w.I32(s.weight).I32(s.tradable).I32(0).I32(s.material).I32(s.upgradedId).I32(s.upJuno).I32(s.upExp);
    w.Fixed(s.desc, 255).Fixed(s.name, 33);
    EXPECT_EQ(w.Size() - start, 400u);
}

// 400-byte skill record.
struct Skill {
    std::string spriteSet = "icons";
    int32_t iconFrame = 0, kind = 1, usable = 1, level = 0, item = 0, juno = 0, exp = 0, skill = 0;
    int32_t reqKind1 = 0, reqValue1 = 0, reqKind2 = 0, reqValue2 = 0, range = 0, target = 0, grade = 0;
    int32_t duration = 0, esp = 0;
    std::string name, desc;
};
inline void SkillRec(ByteWriter& w, const Skill& s)
{
    const size_t start = w.Size();
    w.Fixed(s.spriteSet, 12).I32(s.iconFrame).I32(s.kind).I32(s.usable).I32(s.level).I32(s.item).I32(s.juno);
    w.I32(s.exp).I32(s.skill).I32(s.reqKind1).I32(s.reqValue1).I32(s.reqKind2).I32(s.reqValue2).I32(s.range);
    w.I32(s.target).I32(0).I32(0).I32(s.grade).I32(s.duration).Zeros(4).Zeros(8).I32(s.esp).I32(0).I32(0);
    w.Fixed(s.name, 32).Fixed(s.desc, 260);
    EXPECT_EQ(w.Size() - start, 400u);
}

// An ITM file of the items and one icon set "icons" of the given strip images.
inline Bytes ItmFile(const std::vector<Item>& items, const std::vector<Bytes>& icons, uint32_t version = 256)
{
    ByteWriter w;
    Header(w, "ITM", int32_t(items.size()));
    w.I32(int32_t(items.size()));
    for (const Item& i : items) ItemRec(w, i);
    Section(w, version, 1);
    AnimatedSet(w, "icons", icons);
    return w.Take();
}

inline Bytes SklFile(const std::vector<Skill>& skills, const std::vector<Bytes>& icons)
{
    ByteWriter w;
    Header(w, "SKL", int32_t(skills.size()));
    w.I32(int32_t(skills.size()));
    for (const Skill& s : skills) SkillRec(w, s);
    Section(w, 256, 1);
    AnimatedSet(w, "icons", icons);
    return w.Take();
}

// Test name of a parametrised case from its `what` text (letters and digits, '_' elsewhere).
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    std::string s = info.param.what;
    for (char& ch : s)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return s;
}

// Tables on the heap in a fresh archive folder; they are the ones the lookups read.
class DefsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder.Enter();
        m_defs = std::make_unique<CObjDefTables>();
        g_pObjDefs = m_defs.get();
    }
    void TearDown() override
    {
        m_defs.reset();
        g_pObjDefs = nullptr;
        m_folder.Leave();
    }
    // Members are stored by their bare names; the loaders are given archive paths ("data\\x.obr").
    void Install(testarchive::Members members)
    {
        for (auto& m : members) m.first = m.first.substr(m.first.rfind('\\') + 1);
        m_folder.Install(members);
    }

    testarchive::Folder m_folder;
    std::unique_ptr<CObjDefTables> m_defs;
};

// The tables plus an own character (a character object on the heap as g_pMyChar).
class OwnCharTest : public DefsTest {
protected:
    void SetUp() override
    {
        DefsTest::SetUp();
        m_me = std::make_unique<CCharObj>();
        g_pMyChar = m_me.get();
    }
    void TearDown() override
    {
        g_pMyChar = nullptr;
        m_me.reset();
        DefsTest::TearDown();
    }
    CCharRecord& Me() { return *m_me->GetRecord(); }

    std::unique_ptr<CCharObj> m_me;
};

}  // namespace objdefs
