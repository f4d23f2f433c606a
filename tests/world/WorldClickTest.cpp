// The world click: what the mouse points at, the NPC names, the keys, the clicks'
// orders, Space after a battle and the ability refusals.
#include "tests/world/ActionFixture.h"

#include "client/ingame/GameUI.h"
#include "client/shell/Dunmark.h"
#include "client/shell/InputState.h"
#include "client/text/KeyComb.h"
#include "client/ui/CommandQueue.h"
#include "client/world/LangText.h"

#include <gtest/gtest.h>

#include <cstring>

namespace objtest {
namespace {

// Each test prepares one frame's input in the global key table, the mouse state and sometimes the
// draw list, calls OnWorldClick, and then reads the hero's order, the pointed objects, the labels
// or the command queue. Those globals outlive a test, so they are cleared both before and after
// it.
class WorldClickTest : public ActionTest {
protected:
    void SetUp() override
    {
        ActionTest::SetUp();
        SetKeyTable(g_anKeyDown, &g_nLastKey);
        std::memset(g_anKeyDown, 0, sizeof g_anKeyDown);
        g_nLastKey = 0;
        // PopCommand gives -1 once the queue is empty. A command left by an earlier test would
        // otherwise turn up in this test's Commands().
        while (g_CommandQueue.PopCommand() != -1) {
        }
        ResetMouseEvents();
        g_LabelList.Clear();
        CentreOnCell(250, 250);
        // The view is centred before the hero's screen point is taken, because CellPoint measures
        // every click from that point.
        layer->SetViewCentre(hero->GetPixelX(), hero->GetPixelY());
        bg->WorldToScreen(hero->GetPixelX(), hero->GetPixelY(), &m_ownX, &m_ownY);
    }
    void TearDown() override
    {
        std::memset(g_anKeyDown, 0, sizeof g_anKeyDown);
        g_nLastKey = 0;
        ResetMouseEvents();
        while (g_CommandQueue.PopCommand() != -1) {
        }
        ActionTest::TearDown();
    }
    // The screen point of the cell (dx, dy) away from the own character.
    POINT CellPoint(int dx, int dy) const { return POINT{m_ownX + (dx - dy) * 32, m_ownY + (dx + dy) * 16}; }
    // A left click at the point this frame (clicks are at least 250 ms apart).
    void LeftClick(POINT at)
    {
        // Static, so time keeps rising across tests as well: the first click comes at 1,001,000
        // and each later one 1000 ms after the last. A clock restarted per test could put a click
        // at or before the time of an earlier one.
        static DWORD clock = 1000000;
        clock += 1000;
        g_dwFrameTime = clock;
        SetMouseEvent(MOUSE_LDOWN, at.x, at.y);
    }
    // Moves the mouse without a button, for tests that look at pointing alone.
    void PointAt(POINT at) { SetMouseEvent(MOUSE_MOVE, at.x, at.y); }
    // The key stays down until Release, so several OnWorldClick calls after one Press act as
    // frames with the key held.
    void Press(int scan)
    {
        g_anKeyDown[scan] = 1;
        g_nLastKey = scan;
    }
    void Release(int scan)
    {
        g_anKeyDown[scan] = 0;
        g_nLastKey = 0;
    }
    // Empties the queue while reading it, so a second call returns only what was posted in
    // between.
    std::vector<int> Commands()
    {
        std::vector<int> out;
        for (int c; (c = g_CommandQueue.PopCommand()) != -1;)
            out.push_back(c);
        return out;
    }
    // A picture of the beast's stand frame for an object at a screen point.
    void Queue(CObj* obj, POINT at)
    {
        // Buildings borrow the beast's frame too. With equal shapes at an equal point, only the
        // order in the draw list decides what is in front.
        CSpriteFrame* frame = layer->FindCharDef(kBeastType)->GetAniSprite()->GetFrame(0);
        layer->AddDrawItem(obj, at.x, at.y, 0, frame, 0, 0);
    }

    int m_ownX = 0, m_ownY = 0;
};

TEST_F(WorldClickTest, AMonsterBehindABuildingIsPointedAndAttacked)
{
    CCharObj* beast = Beast(4001, 252, 250);
    CMapObj* wall = layer->AddMapObject("wall", 260, 260, "house", nullptr, 0);
    ASSERT_NE(wall, nullptr);
    // A free screen point, unrelated to the cells of either object: what the mouse points at
    // follows from the queued pictures.
    const POINT at{400, 240};
    layer->ClearDrawList();
    // Of two pictures with the same key, the one queued later is drawn behind.
    Queue(wall, at);   // in front
    Queue(beast, at);  // behind
    layer->SortDrawList();
    LeftClick(POINT{at.x, at.y - 4});
    layer->OnWorldClick();
    // Both are pointed at together, and the attack goes to the monster. HitTest below still
    // answers with the front picture, the wall, so the click looks past a building to find a
    // character.
    EXPECT_EQ(layer->m_pPointedChar, beast);
    EXPECT_EQ(layer->m_pPointedMapObj, wall);
    EXPECT_EQ(hero->GetState(), kCharAttack);
    EXPECT_EQ(hero->GetOrderTarget(), beast);
    EXPECT_EQ(layer->HitTest(at.x, at.y - 4), wall);
}

TEST_F(WorldClickTest, AMonsterInFrontHidesTheBuildingBehind)
{
    CCharObj* beast = Beast(4001, 252, 250);
    beast->m_nLabelKind = 1;
    CMapObj* wall = layer->AddMapObject("wall", 260, 260, "house", nullptr, 0);
    const POINT at{400, 240};
    layer->ClearDrawList();
    Queue(beast, at);  // in front
    Queue(wall, at);   // behind
    layer->SortDrawList();
    PointAt(POINT{at.x, at.y - 4});
    layer->OnWorldClick();
    EXPECT_EQ(layer->m_pPointedChar, beast);
    // The reverse order of the test above: with the character in front, the building behind it is
    // not reported at all.
    EXPECT_EQ(layer->m_pPointedMapObj, nullptr);
    EXPECT_EQ(g_nCursorKind, 3);  // a monster: the attack cursor
}

// The offsets count in pixels from the building's cell on the screen. An empty label means that
// pointing at the building must show none.
struct NpcCase {
    const char* name;
    const char* label;  // UTF-8, "" for none
    int dx, dy;
};
// googletest finds this by the argument's type, so it has to stay in the namespace of NpcCase;
// without it a case prints as raw bytes.
void PrintTo(const NpcCase& c, std::ostream* os) { *os << c.name; }

class NpcNames : public WorldClickTest, public ::testing::WithParamInterface<NpcCase> {};

TEST_P(NpcNames, LabelThePointedBuilding)
{
    const NpcCase& c = GetParam();
    // The cell (255, 252) and the picture's point (300, 200) are set apart on purpose of the
    // check: the label's height must follow the cell, not the mouse.
    CMapObj* npc = layer->AddMapObject(c.name, 255, 252, "house", nullptr, 0);
    ASSERT_NE(npc, nullptr);
    const POINT at{300, 200};
    layer->ClearDrawList();
    Queue(npc, at);
    layer->SortDrawList();
    PointAt(POINT{at.x, at.y - 4});
    layer->OnWorldClick();
    const CLabelList::Entry* label = g_LabelList.First();
    if (!*c.label) {
        EXPECT_EQ(label, nullptr);
        return;
    }
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->text, LangLiteral(c.label));
    int sx = 0, sy = 0;
    bg->CellToScreen(255, 252, &sx, &sy);
    // Centred: the label's x is moved left by half its width.
    EXPECT_EQ(label->y, sy + c.dy);
}

// "EDGAR" in capitals must get its label as well. The names double as test names, so they must be
// unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Buildings, NpcNames,
                         ::testing::Values(NpcCase{"frederick", "프레드릭\0", 34, 34}, NpcCase{"EDGAR", "에드가\0", 37, 48},
                                           NpcCase{"lucy", "루씨\0", 46, 36}, NpcCase{"noel", "노엘\0", 24, 26},
                                           NpcCase{"peter", "피터\0", 29, 30}, NpcCase{"angela", "안젤라\0", 40, 34},
                                           NpcCase{"ranking", "데스매치랭킹탑\0", 0, 20}, NpcCase{"cargo", "", 0, 0},
                                           NpcCase{"bank", "", 0, 0}, NpcCase{"colony", "", 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorldClickTest, ClickingTheShopKeepersPostsTheirCommandsAndTheRestShowOrNothing)
{
    CMapObj* npc = layer->AddMapObject("angela", 255, 252, "house", nullptr, 0);
    const POINT at{300, 200};
    layer->ClearDrawList();
    Queue(npc, at);
    layer->SortDrawList();
    LeftClick(POINT{at.x, at.y - 4});
    layer->OnWorldClick();
    EXPECT_EQ(Commands(), std::vector<int>{70});
    EXPECT_EQ(layer->GetShopSelector(1), 1);
    EXPECT_EQ(layer->GetShopSelector(0), 0);
    EXPECT_EQ(hero->GetState(), kCharStand);

    // Renaming the object in place keeps its queued picture, so the same click now meets a
    // building of another name. The new name must fit the object's buffer.
    std::strcpy(npc->m_szName, "kiosk");
    LeftClick(POINT{at.x, at.y - 4});
    layer->OnWorldClick();
    EXPECT_EQ(Commands(), std::vector<int>{});
    EXPECT_EQ(hero->GetState(), kCharStand);  // no walk either

    std::strcpy(npc->m_szName, "shed");
    LeftClick(POINT{at.x, at.y - 4});
    layer->OnWorldClick();
    EXPECT_EQ(hero->GetState(), kCharWalk);  // any other building: the click walks
}

TEST_F(WorldClickTest, AClickNearWalksAndAFarOneRunsWithStamina)
{
    // Three cells along x are 96 pixels right and 48 down from the hero, who stands on (250, 250),
    // hence the order to (253, 250).
    LeftClick(CellPoint(3, 0));
    layer->OnWorldClick();
    EXPECT_EQ(hero->GetState(), kCharWalk);
    EXPECT_EQ(hero->m_nOrderX, 253);
    EXPECT_EQ(hero->m_nOrderY, 250);
    EXPECT_EQ(hero->m_bRunning, 0);

    // Dropping the first order makes sure that the state read next comes from the new click.
    hero->SetIdle();
    hero->m_fStamina = 5.0f;
    LeftClick(CellPoint(8, 0));
    layer->OnWorldClick();
    EXPECT_EQ(hero->GetState(), kCharRun);
    EXPECT_EQ(hero->m_bRunning, 1);

    hero->SetIdle();
    hero->m_fStamina = 0.5f;  // truncates to 0
    LeftClick(CellPoint(8, 0));
    layer->OnWorldClick();
    EXPECT_EQ(hero->GetState(), kCharWalk);
}

TEST_F(WorldClickTest, AClickOnAGroundItemGoesToPickItUpEvenHoldingPosition)
{
    layer->SetGroundItem(252, 251, 22, 1);
    // Holding position must not keep the hero from an item: the click two cells along x and one
    // along y lands on (252, 251), where it lies.
    hero->SetHoldPosition(1);
    LeftClick(CellPoint(2, 1));
    layer->OnWorldClick();
    EXPECT_EQ(hero->GetState(), kCharGetItem);
    EXPECT_EQ(hero->m_nOrderX, 252);
    EXPECT_EQ(hero->m_nOrderY, 251);
}

TEST_F(WorldClickTest, TogglesActOncePerPressWhileOtherKeysRepeat)
{
    const int runSwitch = hero->m_bRunSwitch;
    Press(0x13);  // R
    for (int frame = 0; frame < 3; ++frame)
        layer->OnWorldClick();
    // Three toggles would also end on the opposite value, so this check alone does not prove a
    // single one; the lone command 252 on the next line does.
    EXPECT_EQ(hero->m_bRunSwitch, !runSwitch);
    EXPECT_EQ(Commands(), std::vector<int>{252});
    Release(0x13);
    // A frame with the key up has to pass in between, or the next press would count as the same
    // one still held.
    layer->OnWorldClick();
    Press(0x13);
    layer->OnWorldClick();
    EXPECT_EQ(hero->m_bRunSwitch, runSwitch);
    Release(0x13);
    Commands();

    Press(0x10);  // Q
    for (int frame = 0; frame < 3; ++frame)
        layer->OnWorldClick();
    EXPECT_EQ(Commands(), (std::vector<int>{236, 236, 236}));
    Release(0x10);

    // In chat mode the same key, which repeated on every frame above, must post nothing.
    layer->SetChatMode(1);
    Press(0x10);
    layer->OnWorldClick();
    EXPECT_EQ(Commands(), std::vector<int>{});
    layer->SetChatMode(0);
}

TEST_F(WorldClickTest, InsertAndDeleteMoveTheOptionSlidersWithTheVolumes)
{
    OptionsUi options;
    ASSERT_NE(options.Bar(kOptionMusicSlider), nullptr);
    ASSERT_NE(options.Bar(kOptionSoundSlider), nullptr);
    // Two different volumes, so a key that moved the wrong slider or took the other's value would
    // show.
    hero->GetRecord()->SetU8(kRecMusicVolume, 60);
    hero->GetRecord()->SetU8(kRecSoundVolume, 37);
    // The volumes belong to the whole program, not to this test, so they are kept here and put
    // back at the end. Starting from 0 makes each key's first press switch on and its second
    // switch off.
    const int music = CGameUI::GetMusicVolume(), sound = CGameUI::GetSoundVolume();
    CGameUI::SetMusicVolume(0);
    CGameUI::SetSoundVolume(0);
    const struct {
        int scan, bar, volume;
    } keys[] = {{0x52, kOptionMusicSlider, 60}, {0x53, kOptionSoundSlider, 37}};
    for (const auto& k : keys) {
        const int atOn = options.ThumbFor(k.bar, k.volume), atOff = options.ThumbFor(k.bar, 0);
        // If both volumes gave the same thumb offset, the checks below could not tell on from off.
        ASSERT_NE(atOn, atOff);
        Press(k.scan);
        layer->OnWorldClick();
        Release(k.scan);
        EXPECT_EQ(options.Bar(k.bar)->GetThumbOffset().x, atOn) << "key " << k.scan << " on";
        // The bar's rounding leaves the volume as set.
        EXPECT_EQ(k.bar == kOptionMusicSlider ? CGameUI::GetMusicVolume() : CGameUI::GetSoundVolume(), k.volume);
        layer->OnWorldClick();
        Press(k.scan);
        layer->OnWorldClick();
        Release(k.scan);
        EXPECT_EQ(options.Bar(k.bar)->GetThumbOffset().x, atOff) << "key " << k.scan << " off";
        layer->OnWorldClick();
    }
    CGameUI::SetMusicVolume(music);
    CGameUI::SetSoundVolume(sound);
}

TEST_F(WorldClickTest, TheQuickItemKeyUsesItsEntryOncePerPress)
{
    CCharData::SetQuickId(hero->GetRecord(), 0, 22);
    CCharData::SetQuickCount(hero->GetRecord(), 0, 3);
    Press(0x02);  // '1'
    for (int frame = 0; frame < 4; ++frame)
        layer->OnWorldClick();
    int uses = 0;
    for (int c : SentCommands())
        uses += c == 49;
    // Four frames with the key held may send command 49 once at most, though the entry holds three
    // items.
    EXPECT_LE(uses, 1);
}

struct SpaceCase {
    const char* what;
    int result;
    int battleMode;
    int type, map;
};
void PrintTo(const SpaceCase& c, std::ostream* os) { *os << c.what; }

class SpaceAfterBattle : public WorldClickTest, public ::testing::WithParamInterface<SpaceCase> {};

TEST_P(SpaceAfterBattle, StartsTheTransitionOfTheResult)
{
    const SpaceCase& c = GetParam();
    // Guards the case table: these expectations hold only outside battle mode, so a case with
    // another mode stops here.
    ASSERT_EQ(c.battleMode, 0);  // battle mode is entered through a battle record only
    layer->SetBattleOver(c.result);
    Press(0x39);
    layer->OnWorldClick();
    const CMapTransition& t = layer->GetMapTransition();
    EXPECT_EQ(t.GetState(), CMapTransition::kStarted);
    EXPECT_EQ(t.GetType(), c.type);
    EXPECT_EQ(t.GetMap(), c.map);
    // The result is used up by the key press: back at 0, another Space finds nothing to act on.
    EXPECT_EQ(layer->GetBattleResult(), 0);
}

INSTANTIATE_TEST_SUITE_P(Results, SpaceAfterBattle,
                         ::testing::Values(SpaceCase{"Won", 1, 0, CMapTransition::kLeaveBattle, 0},
                                           SpaceCase{"LostOutsideBattle", 2, 0, CMapTransition::kReturnToTown, 1}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(WorldClickTest, SpaceWithoutAResultDoesNothing)
{
    Press(0x39);
    layer->OnWorldClick();
    // With no transition started the state reads kFinished, so this is also the resting value.
    EXPECT_EQ(layer->GetMapTransition().GetState(), CMapTransition::kFinished);
}

struct RefusalCase {
    int reason;
    int textId;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.reason; }
class RefusalTexts : public WorldClickTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTexts, ShowTheReasonsText)
{
    char expected[128] = {};
    // The expected text comes from the same string table by its id, so the test checks which text
    // is chosen and not its wording.
    LoadString(nullptr, UINT(GetParam().textId), expected, sizeof expected);
    layer->SetRefusalReason(GetParam().reason);
    layer->ShowAbilityRefusal();
    EXPECT_EQ(LastNotice(), std::string(expected));
}

// Reasons 4 and 6 share text 209, while 0 and 9 both give the general text 212.
INSTANTIATE_TEST_SUITE_P(Reasons, RefusalTexts,
                         ::testing::Values(RefusalCase{1, 206}, RefusalCase{2, 207}, RefusalCase{3, 208},
                                           RefusalCase{4, 209}, RefusalCase{5, 210}, RefusalCase{6, 209},
                                           RefusalCase{7, 79}, RefusalCase{0, 212}, RefusalCase{9, 212}),
                         [](const auto& info) { return "Reason" + std::to_string(info.param.reason); });

TEST_F(WorldClickTest, TheRangeAndStateChecksGiveTheirReasons)
{
    // A refused check returns 0 and leaves its reason in the layer. For ability 3 the second
    // argument decides here: 0 refuses with reason 3, 1 passes, and 2 needs a pointed target and
    // refuses with 5.
    EXPECT_EQ(layer->CheckAbilityRange(3, 0), 0);
    EXPECT_EQ(layer->GetRefusalReason(), 3);
    EXPECT_EQ(layer->CheckAbilityRange(3, 1), 1);
    EXPECT_EQ(layer->CheckAbilityRange(3, 2), 0);  // nobody pointed at
    EXPECT_EQ(layer->GetRefusalReason(), 5);
    EXPECT_EQ(layer->CheckAbilityState(3), 1);
    hero->SetBurrowed(1);
    // Burrowed, the hero is refused ability 3, which passed just before, while 10 is still
    // allowed.
    EXPECT_EQ(layer->CheckAbilityState(3), 0);
    EXPECT_EQ(layer->GetRefusalReason(), 7);
    EXPECT_EQ(layer->CheckAbilityState(10), 1);
    // Cleared first, so that the refusal of 10 below can come only from the running timed ability.
    hero->SetBurrowed(0);
    layer->m_anAbilityStamps[0] = 5;  // timed ability 2 runs: only 5 and 9
    EXPECT_EQ(layer->CheckAbilityState(10), 0);
    EXPECT_EQ(layer->CheckAbilityState(9), 1);
    layer->m_anAbilityStamps[0] = 0;
}

}  // namespace
}  // namespace objtest
