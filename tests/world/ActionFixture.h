// Characters with every animation of the action machine, over the message fixture
// (requests caught as bytes): a player model of class 1 and a monster of type 112.
// Each image is one frame; the attack's second image is the striking one (its hit
// rectangle has a non-zero left edge).
#pragma once

#include "tests/world/ObjLayerMessageFixture.h"

#include "client/ingame/GameUI.h"
#include "client/ui/ScrollBar.h"
#include "client/world/CarriedItem.h"
#include "client/world/CharObj.h"
#include "client/world/PathStep.h"

#include <string>
#include <vector>

namespace objtest {

constexpr int kActorType = 1;
constexpr int kBeastType = 112;
// Frames per image of the test animations.
constexpr int kWalkDelay = 2;
constexpr int kAttackDelay = 3;
constexpr int kAttackImages = 3;
constexpr int kGetItemImages = 18;
constexpr int kDamagedImages = 2;
constexpr int kDeadImages = 10;

// Frame numbers of the actor set.
enum { kFrameStand, kFrameWalk, kFrameAttack, kFrameStrike, kFrameGetItem, kFrameDamaged, kFrameDead, kFrameCount };

inline Bytes ActorSet(const std::string& name, uint16_t colour, int attackDelay = kAttackDelay)
{
    std::vector<writers::SlrFrame> frames;
    for (int i = 0; i < kFrameCount; ++i)
        frames.push_back(SolidFrame(8, 16, colour));
    frames[kFrameStrike].rects[0] = {3, 1, 6, 8};
    auto anim = [](const std::string& n, int d, int delay, std::vector<int> steps) {
        writers::Animation a;
        a.name = n + "_" + std::to_string(d);
        a.delay = uint8_t(delay);
        for (int s : steps)
            a.steps.push_back({s, 0, 0, ""});
        return a;
    };
    std::vector<writers::Animation> anims;
    for (int d = 0; d < 8; ++d) {
        anims.push_back(anim("STOP", d, 6, {kFrameStand, kFrameStand}));
        anims.push_back(anim("WALK", d, kWalkDelay, {kFrameWalk, kFrameWalk}));
        anims.push_back(anim("RUN", d, kWalkDelay, {kFrameWalk, kFrameWalk}));
        anims.push_back(anim("ATTACK", d, attackDelay, {kFrameAttack, kFrameStrike, kFrameAttack}));
        anims.push_back(anim("GETITEM", d, 1, std::vector<int>(kGetItemImages, kFrameGetItem)));
        anims.push_back(anim("DAMAGED", d, kWalkDelay, {kFrameDamaged, kFrameDamaged}));
        anims.push_back(anim("DEAD", d, 1, std::vector<int>(kDeadImages, kFrameDead)));
    }
    return writers::AnimatedRecord(name, frames, anims);
}

class ActionTest : public MessageTest {
protected:
    void SetUp() override
    {
        MessageTest::SetUp();
        testarchive::Members extra = {
            {"actors.obr", ChrFile({{"actor", "actor", kActorType}, {"beast", "beast", kBeastType}},
                                   {ActorSet("actor", kHeroColour), ActorSet("beast", kSlugColour, 0)})}};
        m_extra.Install(extra);
        ASSERT_EQ(layer->LoadObr("data\\actors.obr"), 0);
        static char names[72][32];
        std::vector<std::string> all = writers::ActionNames();
        for (size_t i = 0; i < all.size() && i < 72; ++i)
            std::strncpy(names[i], all[i].c_str(), 31);
        for (int type : {kActorType, kBeastType})
            layer->FindCharDef(type)->GetAniSprite()->BuildActionTable(names, 72);
        // The own character becomes an actor at (250, 250), walking at speed 12.
        layer->RemoveAllChars();
        hero = EnterAs(kActorType, 250, 250);
        ASSERT_NE(hero, nullptr);
        hero->GetRecord()->SetU8(kRecByte109, 12);
        SentRequests().clear();
    }
    // A monster of the beast type, walking at the speed.
    CCharObj* Beast(int id, int x, int y, int speed = 12)
    {
        CCharObj* c = layer->AddChar(id, x, y, kBeastType, 0, 0, 0);
        if (c)
            c->GetRecord()->SetU8(kRecByte109, speed);
        return c;
    }
    // Ticks until the character stands idle again (at most `limit` ticks); the ticks run.
    int TickUntilIdle(CCharObj* c, int limit = 400)
    {
        int n = 0;
        do {
            c->Tick();
            ++n;
        } while (n < limit && !(c->GetState() == kCharStand && !c->IsStepUnderway()));
        return n;
    }
    // Step requests (command 10) sent so far, as cells.
    std::vector<std::pair<int, int>> SentSteps() const
    {
        std::vector<std::pair<int, int>> out;
        for (const auto& r : SentRequests())
            if (!r.empty() && r[0] == 10 && r.size() >= 6)
                out.emplace_back(r[1] | r[2] << 8, r[3] | r[4] << 8);
        return out;
    }

    CCharObj* hero = nullptr;

private:
    testarchive::Folder m_extra;
};

// An in-game interface with its windows while it lives, for the options window's
// music and sound slide bars.
struct OptionsUi {
    OptionsUi()
    {
        ui.CreateWindows();
        g_pGameUI = &ui;
    }
    ~OptionsUi() { g_pGameUI = saved; }
    OptionsUi(const OptionsUi&) = delete;
    OptionsUi& operator=(const OptionsUi&) = delete;
    CWinSlideBar* Bar(int id)
    {
        CWndBase* options = ui.FindWindow(kOptionsWindowId);
        return options ? dynamic_cast<CWinSlideBar*>(options->FindChild(id)) : nullptr;
    }
    // Where the bar's thumb stands when the bar is set to a volume.
    int ThumbFor(int id, int volume)
    {
        CWinSlideBar* bar = Bar(id);
        const int music = CGameUI::GetMusicVolume(), sound = CGameUI::GetSoundVolume();
        const int before = bar->GetThumbOffset().x;
        bar->SetValue(volume);
        const int x = bar->GetThumbOffset().x;
        bar->SetThumbPos(before);
        CGameUI::SetMusicVolume(music);
        CGameUI::SetSoundVolume(sound);
        return x;
    }

    CGameUI* saved = g_pGameUI;
    CGameUI ui{nullptr};
};

}  // namespace objtest
