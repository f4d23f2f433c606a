// The ability tests' scene on the message fixture: a monster three cells east and
// another player three cells south of the own character, and an effect manager on
// the layer.
#pragma once

#include "tests/world/ObjLayerMessageFixture.h"

#include "client/skills/EffectManager.h"

#include <memory>

namespace objtest {

class AbilityScene : public MessageTest {
protected:
    // The end of a set-up: the two characters (the monster with the given id) and the effects.
    void PlaceScene(int monsterId)
    {
        monster = layer->AddChar(monsterId, 253, 250, kSlugType, 0, 0, 0);
        player = layer->AddChar(kOtherPlayer, 250, 253, kHeroType, 0, 0, 0);
        ASSERT_NE(monster, nullptr);
        ASSERT_NE(player, nullptr);
        effects = std::make_unique<CEffectManager>(layer.get());
        layer->SetEffectManager(effects.get());
    }
    // The start of a tear-down: the effects off the layer.
    void DropScene()
    {
        layer->SetEffectManager(nullptr);
        effects.reset();
    }

    CCharObj* monster = nullptr;
    CCharObj* player = nullptr;
    std::unique_ptr<CEffectManager> effects;
};

}  // namespace objtest
