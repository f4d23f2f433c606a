// A file source in memory and a headless kingdom display for the mesh, texture
// and camera tests, with the sample colony files at hand.
#pragma once

#include "client/colony/ColonyTextures.h"
#include "tests/colony/MemoryFileSource.h"
#include "tests/gfx/DisplayFixture.h"
#include "tools/mksample/ColonySample.h"

#include <map>
#include <string>
#include <vector>

// The real display as the kingdom display, reading from memory.
class KingdomDisplayTest : public DisplayTest {
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        PrepareMachine();
        display = MakeDisplay();
        ASSERT_TRUE(display->IsReady());
        g_pKingdomDisplay = display.get();
        g_pKingdomFileSource = &files;
    }
    void TearDown() override
    {
        g_pKingdomDisplay = nullptr;
        g_pKingdomFileSource = nullptr;
        display.reset();
        DisplayTest::TearDown();
    }
    // Changes the machine the display is made on (before it is made).
    virtual void PrepareMachine() {}
    void PutSample()
    {
        for (sample::ColonyFile& f : sample::ColonyFiles())
            files.Put(f.name, std::move(f.data));
    }

    MemoryFileSource files;
    std::unique_ptr<CDisplay> display;
};
