// Effects on a recording display: every quad drawn is noted with its texture
// handle, its blend factors and its top-left corner, frame by frame; a test
// clock drives the 10 ms steps.
#pragma once

#include "tests/gfx/DisplayFixture.h"
#include "tests/gfx/SpriteTestUtil.h"

#include "client/gfx/EffectFrame.h"
#include "client/gfx/EffectFrameQuad.h"
#include "client/gfx/TexQuad.h"
#include "client/gfx/SpriteFrame.h"
#include "client/gfx/SpritesEx.h"
#include "client/gfx/Texture.h"
#include "client/world/ObjDefs.h"
#include "client/skills/EffectManager.h"
#include "client/world/CharObj.h"
#include "client/world/ObjLayer.h"
#include "tools/mksample/EffectSample.h"

#include <map>
#include <memory>
#include <vector>

namespace effecttest {

struct Drawn {
    int handle = 0;
    DWORD src = 0, dest = 0;
    float x = 0, y = 0;
    D3DCOLOR colour = 0;
};

class EffectTest : public DisplayTest {
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        m_display = MakeDisplay();
        ASSERT_TRUE(m_display->IsReady());
        m_savedDisplay = g_pDisplay;
        g_pDisplay = m_display.get();
        platform::UseTestClock(true, 100000);
        m_layer = std::make_unique<CObjLayer>(nullptr, nullptr);
        m_mgr = std::make_unique<CEffectManager>(m_layer.get());
        platform::ddraw::SetCallRecorder([this](const char* call) {
            if (std::string(call) == "DrawPrimitive")
                Note();
        });
    }
    void TearDown() override
    {
        platform::ddraw::SetCallRecorder(nullptr);
        m_mgr.reset();
        m_layer.reset();
        g_pDisplay = m_savedDisplay;
        platform::UseTestClock(false);
        DisplayTest::TearDown();
    }

    // Loads every slot's set from an archive of the sample sets (with changes).
    void LoadSets(std::map<std::string, writers::Bytes> changes = {}, const std::vector<std::string>& drop = {})
    {
        std::map<std::string, writers::Bytes> members;
        for (const sample::EffectSetLook& look : sample::EffectSetLooks())
            members[look.name] = sample::MakeEffectSet(look);
        members["mouseimage.eff"] = writers::MakeMouseImageEff();
        members["mouseimage2.eff"] = writers::MakeMouseImage2Eff();
        for (auto& [name, bytes] : changes)
            members[name] = bytes;
        for (const std::string& name : drop)
            members.erase(name);
        spritetest::TempArchive archive(members);
        m_mgr->LoadEffectSprites();
    }

    // A quad of its own with n frames: the quad and a list of n handles.
    struct OwnSet {
        std::vector<std::unique_ptr<CTexQuad>> quads;
        int list[kFrameListSize] = {};
        CTexQuad* First() const { return quads.empty() ? nullptr : quads[0].get(); }
    };
    std::unique_ptr<OwnSet> MakeSet(int n, int size = 16)
    {
        auto set = std::make_unique<OwnSet>();
        std::vector<WORD> pixels(size_t(size) * size, 0xFFFF);
        for (int i = 0; i < n; ++i) {
            set->quads.push_back(MakeEffectQuad(size, size, size * 2, pixels.data(), 0, nullptr));
            set->list[i] = set->quads.back()->GetTextureHandle();
        }
        Watch(set->First());
        return set;
    }
    void Watch(CTexQuad* quad)
    {
        if (quad)
            m_watched.push_back(quad);
    }
    void WatchSlots()
    {
        for (int s = 0; s < CEffectManager::kSlotCount; ++s)
            Watch(m_mgr->GetSlotQuad(s));
    }

    // A character standing at a pixel position (no background layer: world = screen).
    CCharObj* Char(int id, int x, int y)
    {
        auto c = std::make_unique<CCharObj>();
        c->m_nObjId = id;
        c->m_nPixelX = x;
        c->m_nPixelY = y;
        c->m_bActive = 1;
        m_chars.push_back(std::move(c));
        return m_chars.back().get();
    }

    // One game frame of an effect inside the scene: what it drew.
    template <class F>
    std::vector<Drawn> Frame(F&& step, DWORD ms = 41)
    {
        m_drawn.clear();
        EXPECT_TRUE(m_display->BeginScene());
        step();
        m_display->EndScene();
        platform::AdvanceTestClock(ms);
        return m_drawn;
    }

    // What a frame drew besides the mouse pointer, which the pass draws every frame.
    std::vector<Drawn> WithoutPointer(std::vector<Drawn> drawn) const
    {
        std::erase_if(drawn, [&](const Drawn& d) {
            return IndexIn(m_mgr->GetMouseFrames(), d.handle) >= 0 ||
                   IndexIn(m_mgr->GetCursorKindFrames(), d.handle) >= 0;
        });
        return drawn;
    }

    // The index of the handle in a list, -1 when it is not in it.
    static int IndexIn(const int* list, int handle)
    {
        for (int i = 0; i < kFrameListSize; ++i)
            if (list[i] == handle && handle != 0)
                return i;
        return -1;
    }

    std::unique_ptr<CDisplay> m_display;
    CDisplay* m_savedDisplay = nullptr;
    std::unique_ptr<CObjLayer> m_layer;
    std::unique_ptr<CEffectManager> m_mgr;
    std::vector<std::unique_ptr<CCharObj>> m_chars;
    std::vector<CTexQuad*> m_watched;
    std::vector<Drawn> m_drawn;

private:
    // The quad being drawn is the watched one whose texture the device holds.
    void Note()
    {
        IDirect3DDevice3* device = m_display->GetFramework() ? m_display->GetFramework()->GetDevice() : nullptr;
        IDirect3DTexture2* tex = nullptr;
        if (device)
            device->GetTexture(0, &tex);
        if (tex)
            tex->Release();
        Drawn d;
        m_display->GetRenderState(D3DRENDERSTATE_SRCBLEND, &d.src);
        m_display->GetRenderState(D3DRENDERSTATE_DESTBLEND, &d.dest);
        for (CTexQuad* q : m_watched) {
            CTexture* t = m_display->GetTexture(q->GetTextureHandle());
            if (t && t->GetTexture() == tex) {
                d.handle = q->GetTextureHandle();
                const D3DTLVERTEX* v = q->GetVertices();
                d.x = v[5].sx;
                d.y = v[5].sy;
                d.colour = v[0].color;
                break;
            }
        }
        m_drawn.push_back(d);
    }
};

}  // namespace effecttest
