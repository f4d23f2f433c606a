#include "client/colony/KingdomPointer.h"

#include "client/gfx/Display.h"
#include "client/gfx/EffectFrame.h"
#include "client/gfx/TexQuad.h"
#include "client/res/ResFile.h"

namespace {
// The table of the data object that holds the pointer's quads.
constexpr int kPointerTable = 23;
}  // namespace

CKingdomPointer::CKingdomPointer() = default;
CKingdomPointer::~CKingdomPointer() = default;

CKingdomPointer::LoadResult CKingdomPointer::Load()
{
    m_pPictures.reset();
    m_anFrames.fill(0);
    // Without an archive a member's open would end the program: the pointer is not worth it.
    if (!g_pResFile || FindResEntry(kPictures) < 0)
        return LoadResult::absent;
    auto pictures = std::make_unique<CEffectData>();
    int loaded = -1;
    try {
        loaded = pictures->Load(kPictures, nullptr);
    } catch (CRFileException* e) {
        e->Delete();
    }
    if (loaded != 1)
        return LoadResult::damaged;
    for (int i = 0; i < pictures->GetFrameCount() && i < kPointerFrameListSize; ++i) {
        pictures->CreateQuad(pictures->GetSlot(kPointerTable, i), i);
        m_anFrames[size_t(i)] = pictures->GetQuad(kPointerTable, i) ? pictures->GetTextureHandle(i) : 0;
    }
    pictures->FreeFrames();
    if (!pictures->GetQuad(kPointerTable, 0))
        return LoadResult::damaged;
    m_pPictures = std::move(pictures);
    return LoadResult::loaded;
}

bool CKingdomPointer::IsLoaded() const { return m_pPictures != nullptr; }

void CKingdomPointer::Draw(CDisplay* display, int x, int y)
{
    CTexQuad* quad = m_pPictures ? m_pPictures->GetQuad(kPointerTable, 0) : nullptr;
    if (!display || !quad || !display->BeginScene())
        return;
    DWORD dither = 0;
    display->GetRenderState(D3DRENDERSTATE_DITHERENABLE, &dither);
    display->SetRenderState(D3DRENDERSTATE_DITHERENABLE, FALSE);
    display->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_POINT);
    display->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFG_POINT);
    DrawMousePointer(m_anState, POINT{x, y}, 0, PointerPictures{quad, m_anFrames.data(), nullptr, nullptr});
    // Each quad releases the texture it holds at the end: the first one its own again.
    quad->SetTexture(m_anFrames[0]);
    // The scene samples linearly and dithers as it set up.
    display->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    display->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFG_LINEAR);
    display->SetRenderState(D3DRENDERSTATE_DITHERENABLE, dither);
    display->EndScene();
}
