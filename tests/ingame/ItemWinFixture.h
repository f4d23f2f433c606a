// The item windows under test: an archive with window, slot and button pictures
// (each frame one colour, its rectangle the frame) and an item table, the own
// character in an object layer without a screen, the in-game interface object
// without windows, and every request caught as bytes.
#pragma once

#include "client/gfx/Blit.h"
#include "client/ingame/GameUI.h"
#include "client/shell/FrameState.h"
#include "client/ui/Window.h"
#include "client/world/CarriedItem.h"
#include "client/net/Session.h"
#include "client/world/CharData.h"
#include "client/world/Formulas.h"
#include "client/world/ItemInfo.h"
#include "client/world/ObjLayer.h"
#include "platform/Headless.h"
#include "platform/Text.h"
#include "tests/ingame/WindowTestUtil.h"
#include "tests/world/ObjDefsFixture.h"
#include "tools/writers/SampleWriters.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace itemwintest {

using namespace objdefs;

inline std::vector<std::vector<BYTE>>& Sent()
{
    static std::vector<std::vector<BYTE>> sent;
    return sent;
}
inline void CatchRequest(const BYTE* data, int length) { Sent().emplace_back(data, data + length); }

using windowtest::DrainCommands;
using windowtest::Frames;

constexpr int kOwnId = 0x0102;
constexpr int kItems = 101;
// Item ids of the test table (every other id: type 0, weight 1, max durability 100).
constexpr int kSword = 22;    // type 6, weight 5, max durability 50, a two-handed kind below
constexpr int kPotion = 40;   // type 11, weight 2
constexpr int kBigSword = 45; // type 15
constexpr int kWide = 60;     // the widest hover texts
constexpr int kPlain = 61;    // no rank title, one requirement
constexpr int kReturn = 94;   // the return item
constexpr int kIconColour = 0x1234;

class ItemWinTest : public OwnCharTest {
protected:
    void SetUp() override
    {
        OwnCharTest::SetUp();
        platform::SetHeadless(true);
        std::vector<Item> items = NumberedItems();
        for (int id = 1; id < kItems; ++id) items[id].desc = "desc" + std::to_string(id);
        items[kSword].type = 6;
        items[kSword].weight = 5;
        items[kSword].maxDur = 50;
        items[kPotion].type = 11;
        items[kPotion].weight = 2;
        items[kBigSword].type = 15;
        // A 31-byte name, a warrior rank title, two requirements at their widest and three bonuses.
        Item& wide = items[kWide];
        wide.name = std::string(K("가나다라마바사아자차")) + "abcdefghijk";
        wide.usable = 2;
        wide.level = 60;
        wide.reqKind1 = 12;
        wide.reqValue1 = 2147483647;
        wide.reqKind2 = 14;
        wide.reqValue2 = -2147483647;
        wide.bonusKind[0] = 19;
        wide.bonusValue[0] = -2147483647;
        wide.bonusKind[1] = 16;
        wide.bonusValue[1] = 1000000;
        wide.bonusKind[2] = 20;
        wide.bonusValue[2] = 7;
        items[kPlain].reqKind1 = 1;
        items[kPlain].reqValue1 = 9;
        Install(Members(items));
        ASSERT_EQ(m_defs->LoadObr("data\\item.obr"), 0);
        m_layer = std::make_unique<CObjLayer>(nullptr, nullptr);
        g_pMyChar = m_me.get();
        m_me->m_pLayer = m_layer.get();
        Me().SetI16(kRecClassCode, 0);
        m_ui = std::make_unique<CGameUI>(nullptr);
        m_ui->SetObjLayer(m_layer.get());
        g_pGameUI = m_ui.get();
        Sent().clear();
        g_pfnRequestObserver = CatchRequest;
        g_nMyObjId = kOwnId;
        ResetCursors();
        g_bSkipDraw = 0;
        g_bInGame = 1;
        SetBlitClipRect(0, 0, 800, 600);
    }
    void TearDown() override
    {
        g_pfnRequestObserver = nullptr;
        ResetCursors();
        g_bInGame = 0;
        g_pGameUI = nullptr;
        m_ui.reset();
        m_me->m_pLayer = nullptr;
        m_layer.reset();
        OwnCharTest::TearDown();
    }
    // Items 1 to kItems - 1: "item<id>", price 10 id, max durability 100, weight 1.
    static std::vector<Item> NumberedItems()
    {
        std::vector<Item> items(kItems);
        for (int id = 1; id < kItems; ++id) {
            items[id].name = "item" + std::to_string(id);
            items[id].price = 10 * id;
            items[id].maxDur = 100;
            items[id].weight = 1;
        }
        return items;
    }
    // Nothing carried, moved, dragged or pointed with.
    static void ResetCursors()
    {
        g_CursorItem.Reset();
        g_PendingMove.Reset();
        g_PendingMove.ClearMove();
        g_CursorSkill.Clear();
        g_nCursorKind = 0;
        g_bWindowDrag = 0;
    }
    // Extra archive members of a test (sprites by bare name).
    virtual void AddMembers(testarchive::Members&) {}

    testarchive::Members Members(std::vector<Item>& items)
    {
        testarchive::Members m;
        m.push_back({"data\\item.obr", ItmFile(items, {Strip(20, 10, 10, kIconColour)})});
        m.push_back({"InventoryMan.slr", Frames(560, 370, {0x2104})});
        m.push_back({"InventoryWoman.slr", Frames(560, 370, {0x2108})});
        m.push_back({"cabinet.slr", Frames(560, 370, {0x2110})});
        m.push_back({"MarketWin.slr", Frames(290, 370, {0x2120})});
        for (const char* part : {"neck", "ear", "shoulder", "breast", "right", "left", "finger1", "finger2", "waist",
                                 "leg", "foot"}) {
            m.push_back({std::string("man") + part + ".slr", Frames(40, 40, {0x4000})});
            m.push_back({std::string("woman") + part + ".slr", Frames(40, 40, {0x4001})});
        }
        for (const char* b : {"specialcancel.slr", "moneybutton.slr", "windowclose.slr", "marketsellbtn.slr",
                              "marketbuybtn.slr", "marketbuybtn2.slr", "marketsellbtn2.slr"})
            m.push_back({b, Frames(30, 20, {0x0010, 0x0020, 0x0030, 0x0040})});
        AddMembers(m);
        return m;
    }
    static void Drain() { DrainCommands(); }
    // A command through the interface's queue, handled at once.
    void Run(int command)
    {
        g_CommandQueue.PushCommand(command);
        m_ui->ProcessUiEvents();
    }
    std::vector<int> SentCommands() const
    {
        std::vector<int> out;
        for (const auto& r : Sent()) out.push_back(r.empty() ? -1 : r[0]);
        return out;
    }

    std::unique_ptr<CObjLayer> m_layer;
    std::unique_ptr<CGameUI> m_ui;
};

}  // namespace itemwintest
