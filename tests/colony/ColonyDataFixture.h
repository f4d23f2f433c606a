// A file source in memory and a headless kingdom display for the mesh, texture
// and camera tests, with the sample colony files at hand.
#pragma once

#include "client/colony/ColonyTextures.h"
#include "client/res/FileSource.h"
#include "tests/gfx/DisplayFixture.h"
#include "tools/mksample/ColonySample.h"

#include <map>
#include <string>
#include <vector>

class MemoryFileSource final : public CFileSource {
public:
    void Put(const std::string& name, std::vector<uint8_t> data) { m_files[name] = std::move(data); }
    bool Exists(const char* name) override { return m_files.count(name) != 0; }
    size_t GetSize(const char* name) override
    {
        auto it = m_files.find(name);
        return it == m_files.end() ? 0 : it->second.size();
    }
    size_t Read(const char* name, void* buffer, size_t n) override
    {
        auto it = m_files.find(name);
        if (it == m_files.end())
            return 0;
        size_t k = std::min(n, it->second.size());
        std::copy_n(it->second.data(), k, static_cast<uint8_t*>(buffer));
        return it->second.size();
    }

private:
    std::map<std::string, std::vector<uint8_t>> m_files;
};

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
