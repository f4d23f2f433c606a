// Direct3D over the software rasterizer: the devices of the machine's drivers,
// a device drawing on a memory surface, viewports, materials and lights.
#include "platform/D3D.h"

#include "platform/DDrawSurface.h"
#include "platform/Raster.h"
#include "platform/Transform.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

namespace platform::ddraw {
namespace {

// Running total of what raster::Queue returns for each list; it grows when a list is queued,
// before its pixels need to be drawn.
long g_triangles = 0;
// Null while nothing is captured. The vector belongs to whoever passed it to SetTriangleCapture
// and must outlive the draws made while it is set.
std::vector<platform::d3d::CapturedBatch>* g_pCapture = nullptr;

// Describes one half of a device, hardware or emulation. The two halves differ in their colour
// model alone; capabilities and depths are shared.
D3DDEVICEDESC MakeDesc(const MachineDevice& d, bool hardware)
{
    D3DDEVICEDESC desc{};
    desc.dwSize = kD3dDeviceDescSize;
    desc.dcmColorModel = hardware ? d.hardwareColorModel : d.emulationColorModel;
    // A colour model of zero marks a half the device does not have: the caller gets a record with
    // its size filled in and no valid fields.
    if (!desc.dcmColorModel)
        return desc;
    desc.dwFlags = 0x7FF;  // every field valid
    desc.dpcTriCaps.dwSize = sizeof(D3DPRIMCAPS);
    desc.dpcTriCaps.dwTextureCaps = d.textureCaps;
    desc.dpcTriCaps.dwRasterCaps = d.rasterCaps;
    // Lines report what triangles report, so this copy has to follow the assignments above.
    desc.dpcLineCaps = desc.dpcTriCaps;
    desc.dwDeviceRenderBitDepth = d.renderDepths;
    desc.dwDeviceZBufferBitDepth = DDBD_16;
    return desc;
}

// Finds a device of one driver by its id, or null for an index out of range or an unknown id. The
// result points into the current machine's own list, so callers copy what they want to keep.
const MachineDevice* FindDevice(int driver, const GUID& guid)
{
    const auto& drivers = CurrentMachine().drivers;
    if (driver < 0 || driver >= static_cast<int>(drivers.size()))
        return nullptr;
    for (const MachineDevice& d : drivers[driver].devices)
        if (d.guid == guid)
            return &d;
    return nullptr;
}

// Holds a light's record. A viewport keeps references to its lights, and the device copies each
// record afresh at every indexed draw, so a change shows from the next draw on.
class Light final : public RefCounted<IDirect3DLight> {
public:
    HRESULT SetLight(D3DLIGHT* light) override
    {
        if (!light)
            return DDERR_INVALIDPARAMS;
        // The size field tells which record the caller passed. The longer one is read only when
        // the caller declares that size; otherwise the read could run past the end of a shorter
        // record.
        if (light->dwSize == sizeof(D3DLIGHT2)) {
            std::memcpy(&m_light, light, sizeof(D3DLIGHT2));
        } else {
            // The shorter record carries no flags, so the light is switched on here; the flags
            // would otherwise keep the value of an earlier call, or zero.
            static_cast<D3DLIGHT&>(m_light) = *light;
            m_light.dwFlags = D3DLIGHT_ACTIVE;
        }
        return DD_OK;
    }
    D3DLIGHT2 m_light{};
};

class Material;
// Material handles name live materials only: a device copies the record when
// the handle is set, and a handle of a material that is gone names nothing.
std::unordered_map<D3DMATERIALHANDLE, Material*>& Materials()
{
    // Never destroyed: a material released during static destruction still finds it.
    static auto* materials = new std::unordered_map<D3DMATERIALHANDLE, Material*>;
    return *materials;
}
// Starts at 1 because SetLightState takes handle 0 to mean the default material.
D3DMATERIALHANDLE g_nextMaterial = 1;

class Material final : public RefCounted<IDirect3DMaterial3> {
public:
    // The handle is entered in the table for the object's whole life and removed by the
    // destructor, which is what lets SetLightState turn down the handle of a released material.
    Material() : m_handle(g_nextMaterial++) { Materials()[m_handle] = this; }
    ~Material() override { Materials().erase(m_handle); }
    // Changes this record alone. A device that has already selected the handle goes on drawing
    // with its copy until the handle is set again through SetLightState.
    HRESULT SetMaterial(D3DMATERIAL* material) override
    {
        if (!material)
            return DDERR_INVALIDPARAMS;
        m_material = *material;
        return DD_OK;
    }
    // The device argument is ignored: a material has one handle, the same for every device.
    HRESULT GetHandle(IDirect3DDevice3*, D3DMATERIALHANDLE* handle) override
    {
        if (!handle)
            return DDERR_INVALIDPARAMS;
        *handle = m_handle;
        return DD_OK;
    }
    D3DMATERIAL m_material{};
    D3DMATERIALHANDLE m_handle;
};

// A rectangle of the render target together with the lights that shine in it. It holds one
// reference for each entry in its light list, and it can clear once it has both a target from a
// device and a rectangle from SetViewport2.
class Viewport final : public RefCounted<IDirect3DViewport3> {
public:
    ~Viewport() override
    {
        for (IDirect3DLight* light : m_lights)
            light->Release();
    }
    HRESULT SetViewport2(D3DVIEWPORT2* viewport) override
    {
        if (!viewport)
            return DDERR_INVALIDPARAMS;
        m_vp = *viewport;
        // Until this is set, Clear2 refuses to work and the device draws over its whole target
        // without lights.
        m_bSet = true;
        return DD_OK;
    }
    HRESULT GetViewport2(D3DVIEWPORT2* viewport) override
    {
        if (!viewport)
            return DDERR_INVALIDPARAMS;
        *viewport = m_vp;
        return DD_OK;
    }
    HRESULT Clear2(DWORD count, D3DRECT* rects, DWORD flags, D3DCOLOR color, D3DVALUE z, DWORD) override;
    // Adding a light twice lists and counts it twice; DeleteLight then takes away one entry at a
    // time.
    HRESULT AddLight(IDirect3DLight* light) override
    {
        if (!light)
            return DDERR_INVALIDPARAMS;
        light->AddRef();
        m_lights.push_back(light);
        return DD_OK;
    }
    HRESULT DeleteLight(IDirect3DLight* light) override
    {
        auto it = std::find(m_lights.begin(), m_lights.end(), light);
        if (it == m_lights.end())
            return DDERR_INVALIDPARAMS;
        (*it)->Release();
        m_lights.erase(it);
        return DD_OK;
    }

    D3DVIEWPORT2 m_vp{};
    bool m_bSet = false;
    // Borrowed, without a reference. AddViewport sets it, SetRenderTarget moves it to the new
    // surface and DeleteViewport clears it.
    Surface* m_pTarget = nullptr;  // the device's render target, while it is current
    std::vector<IDirect3DLight*> m_lights;
};

// Fills the viewport, or the parts of the given rectangles that lie inside it, with a colour, a
// depth or both. Without a rectangle list the count is ignored and the viewport is filled once;
// with a list and a count of 0 nothing is filled.
HRESULT Viewport::Clear2(DWORD count, D3DRECT* rects, DWORD flags, D3DCOLOR color, D3DVALUE z, DWORD)
{
    Record("Clear");
    Surface* target = m_pTarget;
    if (!target || !m_bSet)
        return DDERR_INVALIDOBJECT;
    // The viewport as edges in target pixels: an X of 100 and a width of 600 give left 100 and
    // right 700.
    RECT whole{static_cast<LONG>(m_vp.dwX), static_cast<LONG>(m_vp.dwY), static_cast<LONG>(m_vp.dwX + m_vp.dwWidth),
               static_cast<LONG>(m_vp.dwY + m_vp.dwHeight)};
    // Queued in turn with the triangles, and filled in bands by the rasterizer's threads.
    auto fill = [](Surface* s, const RECT& r, uint16_t value) {
        // The depth buffer is a surface of 16-bit values too, so it is passed in the colour fields
        // and one routine fills both kinds.
        raster::Target t;
        t.color = s->Pixels();
        t.colorPitch = s->Pitch();
        t.width = s->Width();
        t.height = s->Height();
        raster::QueueClear(t, r.left, r.top, r.right, r.bottom, true, value, false, 0);
        s->Touch();
    };
    // The colour is 0xAARRGGBB and its alpha is dropped: 0xFFFF8000 is packed from red 255, green
    // 128 and blue 0.
    uint16_t pixel = raster::Pack565((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
    // Depth 0 to 1 is spread over the 16-bit range and rounded: 0.5 gives 32767.5, plus 0.5 makes
    // 32768, and 1.0 gives 65535. The clamp comes first, as a larger value would not fit the 16
    // bits.
    auto zValue = static_cast<uint16_t>(std::clamp(z, 0.0f, 1.0f) * 65535.0f + 0.5f);
    for (DWORD i = 0; i < (rects ? count : 1); ++i) {
        RECT r = whole;
        if (rects) {
            RECT given{rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2};
            // A rectangle wholly outside the viewport is skipped, and the remaining ones are still
            // filled.
            if (!IntersectRect(&r, &given, &whole))
                continue;
        }
        if (flags & D3DCLEAR_TARGET)
            fill(target, r, pixel);
        // Asking for a depth clear on a target without a depth buffer does nothing and is no
        // error.
        if ((flags & D3DCLEAR_ZBUFFER) && target->ZBuffer())
            fill(target->ZBuffer(), r, zValue);
    }
    return DD_OK;
}

// Without a material the lit colour is the lights' own.
D3DMATERIAL DefaultMaterial()
{
    // White leaves a light's colour as it is when multiplied. The fields not named here stay zero,
    // so this material adds no glow or highlight of its own.
    D3DMATERIAL m{};
    m.dwSize = sizeof(D3DMATERIAL);
    m.diffuse = {1, 1, 1, 1};
    m.ambient = {1, 1, 1, 1};
    return m;
}

// Draws triangle lists on a surface. The setters mostly store values that are read at the next
// draw, so their order among themselves does not matter; the material is the exception, copied at
// the moment its handle is set. The device holds a reference to its target, its texture and each
// listed viewport, and a second one to the current viewport.
class Device final : public RefCounted<IDirect3DDevice3> {
public:
    Device(int driver, const MachineDevice& device, Surface* target) : m_nDriver(driver), m_device(device), m_pTarget(target)
    {
        target->AddRef();
        // Everything starts at zero, and the lines below name the states whose default differs.
        // Alpha blending, alpha testing and dithering are not among them and so start switched
        // off.
        m_states.fill(0);
        m_states[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = TRUE;
        // Decided from the first target alone: SetRenderTarget leaves this state as it is.
        m_states[D3DRENDERSTATE_ZENABLE] = target->ZBuffer() ? D3DZB_TRUE : D3DZB_FALSE;
        m_states[D3DRENDERSTATE_FILLMODE] = 3;   // solid
        m_states[D3DRENDERSTATE_SHADEMODE] = 2;  // Gouraud
        m_states[D3DRENDERSTATE_ZWRITEENABLE] = TRUE;
        m_states[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
        m_states[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
        m_states[D3DRENDERSTATE_CULLMODE] = D3DCULL_CCW;
        m_states[D3DRENDERSTATE_ZFUNC] = D3DCMP_LESSEQUAL;
        m_states[D3DRENDERSTATE_ALPHAFUNC] = D3DCMP_ALWAYS;
        m_states[D3DRENDERSTATE_SPECULARENABLE] = TRUE;
        // Identity matrices, so a transform the program does not set changes nothing.
        for (D3DMATRIX& m : m_transforms)
            m = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        m_stageStates.fill(0);
        m_stageStates[D3DTSS_MAGFILTER] = D3DTFG_POINT;
        m_stageStates[D3DTSS_MINFILTER] = D3DTFG_POINT;
        m_material = DefaultMaterial();
    }
    ~Device() override
    {
        // Queued triangles still refer to the pixels of the target and the texels of the texture,
        // so they are drawn before any reference is given up.
        raster::Flush();
        if (m_pTexture)
            m_pTexture->Release();
        // This gives back the extra reference taken by SetCurrentViewport; the one from
        // AddViewport goes in the loop below.
        if (m_pViewport) {
            m_pViewport->m_pTarget = nullptr;
            m_pViewport->Release();
        }
        for (Viewport* vp : m_viewports)
            vp->Release();
        m_pTarget->Release();
    }

    // Either pointer may be null when the caller wants just one half.
    HRESULT GetCaps(D3DDEVICEDESC* hardware, D3DDEVICEDESC* emulation) override
    {
        if (hardware)
            *hardware = MakeDesc(m_device, true);
        if (emulation)
            *emulation = MakeDesc(m_device, false);
        return DD_OK;
    }
    HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) override
    {
        if (!callback)
            return DDERR_INVALIDPARAMS;
        // The callback receives writable records, so it is given a copy and cannot alter the
        // machine's own list.
        std::vector<DDPIXELFORMAT> formats = CurrentMachine().textureFormats;
        for (DDPIXELFORMAT& f : formats)
            if (callback(&f, context) == D3DENUMRET_CANCEL)
                break;
        return DD_OK;
    }
    // Lists the viewport and gives it the target, after which it can clear. Drawing does not use
    // it until SetCurrentViewport selects it. The casts expect an object made by CreateViewport.
    HRESULT AddViewport(IDirect3DViewport3* viewport) override
    {
        if (!viewport)
            return DDERR_INVALIDPARAMS;
        viewport->AddRef();
        m_viewports.push_back(static_cast<Viewport*>(viewport));
        static_cast<Viewport*>(viewport)->m_pTarget = m_pTarget;
        return DD_OK;
    }
    HRESULT DeleteViewport(IDirect3DViewport3* viewport) override
    {
        auto it = std::find(m_viewports.begin(), m_viewports.end(), static_cast<Viewport*>(viewport));
        if (it == m_viewports.end())
            return DDERR_INVALIDPARAMS;
        // The current viewport's extra reference goes first. The list still holds one, so the
        // object is alive when its target is cleared below.
        if (*it == m_pViewport) {
            m_pViewport->Release();
            m_pViewport = nullptr;
        }
        (*it)->m_pTarget = nullptr;
        (*it)->Release();
        m_viewports.erase(it);
        return DD_OK;
    }
    // Selects a viewport that AddViewport has listed; any other, null included, is refused and the
    // current one stays.
    HRESULT SetCurrentViewport(IDirect3DViewport3* viewport) override
    {
        auto* vp = static_cast<Viewport*>(viewport);
        if (!vp || std::find(m_viewports.begin(), m_viewports.end(), vp) == m_viewports.end())
            return DDERR_INVALIDPARAMS;
        // Counted before the old one is released, so selecting the same viewport again leaves its
        // count unchanged.
        vp->AddRef();
        if (m_pViewport)
            m_pViewport->Release();
        m_pViewport = vp;
        return DD_OK;
    }
    // Scenes do not nest: a second call before EndScene fails, and both draw methods fail outside
    // a scene.
    HRESULT BeginScene() override
    {
        Record("BeginScene");
        if (m_bInScene)
            return DDERR_GENERIC;
        m_bInScene = true;
        return DD_OK;
    }
    HRESULT EndScene() override
    {
        Record("EndScene");
        if (!m_bInScene)
            return DDERR_GENERIC;
        m_bInScene = false;
        // The draw calls of the scene have only queued their triangles; after this the picture is
        // complete in the target's memory.
        raster::Flush();
        return DD_OK;
    }
    HRESULT SetRenderTarget(IDirectDrawSurface4* target, DWORD) override
    {
        // What is queued was meant for the old target, which may be destroyed when its reference
        // is released below.
        raster::Flush();
        Surface* s = AsSurface(target);
        if (!s)
            return DDERR_INVALIDPARAMS;
        // The new target is counted before the old one is released. If both are the same surface
        // and the device holds its last reference, the opposite order would destroy it.
        s->AddRef();
        m_pTarget->Release();
        m_pTarget = s;
        // Each viewport has its own pointer to the target for Clear2, so all listed ones must
        // follow the change.
        for (Viewport* vp : m_viewports)
            vp->m_pTarget = s;
        return DD_OK;
    }
    // The caller receives a reference of its own and has to release it.
    HRESULT GetRenderTarget(IDirectDrawSurface4** target) override
    {
        if (!target)
            return DDERR_INVALIDPARAMS;
        m_pTarget->AddRef();
        *target = m_pTarget;
        return DD_OK;
    }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override
    {
        // Cast to unsigned, a negative state becomes a very large number, so one comparison
        // refuses both ends of the range. The value itself is stored unchecked.
        if (static_cast<unsigned>(state) >= static_cast<unsigned>(kD3dRenderStateCount))
            return DDERR_INVALIDPARAMS;
        m_states[state] = value;
        return DD_OK;
    }
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override
    {
        if (static_cast<unsigned>(state) >= static_cast<unsigned>(kD3dRenderStateCount) || !value)
            return DDERR_INVALIDPARAMS;
        *value = m_states[state];
        return DD_OK;
    }
    // Stores a light state from 1 to 7. For the material state the value is a handle, looked up at
    // once; an unknown handle is refused before anything is stored, so the previous material stays
    // in use.
    HRESULT SetLightState(D3DLIGHTSTATETYPE state, DWORD value) override
    {
        if (state < 1 || state >= static_cast<int>(m_lightStates.size()))
            return DDERR_INVALIDPARAMS;
        if (state == D3DLIGHTSTATE_MATERIAL) {
            if (value == 0) {
                m_material = DefaultMaterial();
            } else {
                auto it = Materials().find(value);
                if (it == Materials().end())
                    return DDERR_INVALIDPARAMS;
                // A copy, so the device can go on drawing after the material has been changed or
                // released.
                m_material = it->second->m_material;
            }
        }
        m_lightStates[state] = value;
        return DD_OK;
    }
    HRESULT GetLightState(D3DLIGHTSTATETYPE state, DWORD* value) override
    {
        if (state < 1 || state >= static_cast<int>(m_lightStates.size()) || !value)
            return DDERR_INVALIDPARAMS;
        *value = m_lightStates[state];
        return DD_OK;
    }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override
    {
        // States 1, 2 and 3 are world, view and projection, kept at index 0, 1 and 2.
        if (state < 1 || state > 3 || !matrix)
            return DDERR_INVALIDPARAMS;
        m_transforms[state - 1] = *matrix;
        return DD_OK;
    }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override
    {
        if (state < 1 || state > 3 || !matrix)
            return DDERR_INVALIDPARAMS;
        *matrix = m_transforms[state - 1];
        return DD_OK;
    }
    // There is a single texture stage, 0. Null takes the texture away. The new texture is counted
    // before the old one is released, so setting the same one again cannot destroy it.
    HRESULT SetTexture(DWORD stage, IDirect3DTexture2* texture) override
    {
        if (stage != 0)
            return DDERR_INVALIDPARAMS;
        if (texture)
            texture->AddRef();
        if (m_pTexture)
            m_pTexture->Release();
        m_pTexture = texture;
        return DD_OK;
    }
    HRESULT GetTexture(DWORD stage, IDirect3DTexture2** texture) override
    {
        if (stage != 0 || !texture)
            return DDERR_INVALIDPARAMS;
        // With no texture set the caller gets null and still a success code.
        if (m_pTexture)
            m_pTexture->AddRef();
        *texture = m_pTexture;
        return DD_OK;
    }
    // Draws vertices that are already in screen coordinates, so transforms, lights and material
    // play no part. The count is of vertices: a quad made of two triangles has 6.
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, void* vertices, DWORD count, DWORD) override
    {
        Record("DrawPrimitive");
        if (!m_bInScene)
            return DDERR_GENERIC;
        if (!vertices)
            return DDERR_INVALIDPARAMS;
        // Transformed meshes (D3DFVF_VERTEX) go through a transform-and-light
        // stage that feeds the same rasterizer; only screen-space lists are drawn here.
        if (vertexFormat != D3DFVF_TLVERTEX || type != D3DPT_TRIANGLELIST)
            return DDERR_UNSUPPORTED;
        const auto* tl = static_cast<const D3DTLVERTEX*>(vertices);
        // Copied because DrawScreenTriangles may overwrite the diffuse colours, and the caller's
        // array has to stay as it was.
        m_screen.resize(count);
        for (DWORD i = 0; i < count; ++i)
            m_screen[i] = {tl[i].sx, tl[i].sy, tl[i].sz, tl[i].rhw, tl[i].color, tl[i].specular, tl[i].tu, tl[i].tv};
        DrawScreenTriangles(m_screen.data(), count);
        return DD_OK;
    }
    // Draws a mesh in model space: tests whether it can be seen, gathers transforms, material and
    // lights into m_tnl, lets tnl::Process turn it into screen vertices, and passes those to
    // DrawScreenTriangles. A mesh that leaves no vertices still counts as a success.
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, void* vertices, DWORD vertexCount,
                                 WORD* indices, DWORD indexCount, DWORD) override
    {
        Record("DrawIndexedPrimitive");
        if (!m_bInScene)
            return DDERR_GENERIC;
        if (!vertices || !indices)
            return DDERR_INVALIDPARAMS;
        if (vertexFormat != D3DFVF_VERTEX || type != D3DPT_TRIANGLELIST)
            return DDERR_UNSUPPORTED;
        // Without a usable viewport the mesh is mapped to the whole target, with a clip box from
        // -1 to 1 in both directions and depths from 0 to 1.
        const bool viewportSet = m_pViewport && m_pViewport->m_bSet;
        const D3DVIEWPORT2 viewport =
            viewportSet ? m_pViewport->m_vp
                        : D3DVIEWPORT2{44, 0, 0, static_cast<DWORD>(m_pTarget->Width()),
                                       static_cast<DWORD>(m_pTarget->Height()), -1, 1, 2, 2, 0, 1};
        // Most meshes of a frame lie off the screen: they go before their
        // material and lights are gathered, and draw nothing.
        if (tnl::OffView(m_transforms[0], m_transforms[1], m_transforms[2], viewport,
                         static_cast<const D3DVERTEX*>(vertices), vertexCount, indices, indexCount))
            return DD_OK;
        m_tnl.world = m_transforms[0];
        m_tnl.view = m_transforms[1];
        m_tnl.projection = m_transforms[2];
        m_tnl.material = m_material;
        m_tnl.ambient = m_lightStates[D3DLIGHTSTATE_AMBIENT];
        m_tnl.viewport = viewport;
        // The setup is kept between draws, so the lights of the last mesh must go or they would
        // add up from draw to draw.
        m_tnl.lights.clear();
        if (viewportSet)
            for (IDirect3DLight* light : m_pViewport->m_lights)
                m_tnl.lights.push_back(static_cast<Light*>(light)->m_light);
        m_screen.clear();
        // Meshes are outside input: an index past the vertices refuses the draw.
        if (!tnl::Process(m_tnl, static_cast<const D3DVERTEX*>(vertices), vertexCount, indices, indexCount,
                          &m_screen))
            return DDERR_INVALIDPARAMS;
        // The capture comes before the drawing because DrawScreenTriangles may turn the diffuse
        // colours white. Lists given to DrawPrimitive are not captured.
        if (g_pCapture && !m_screen.empty()) {
            platform::d3d::CapturedBatch batch;
            batch.texture = m_pTexture;
            batch.srcBlend = m_states[D3DRENDERSTATE_SRCBLEND];
            batch.destBlend = m_states[D3DRENDERSTATE_DESTBLEND];
            batch.alphaBlend = m_states[D3DRENDERSTATE_ALPHABLENDENABLE];
            batch.alphaTest = m_states[D3DRENDERSTATE_ALPHATESTENABLE];
            batch.alphaRef = m_states[D3DRENDERSTATE_ALPHAREF];
            batch.alphaFunc = m_states[D3DRENDERSTATE_ALPHAFUNC];
            batch.vertices.reserve(m_screen.size());
            for (const raster::Vertex& v : m_screen)
                batch.vertices.push_back({v.x, v.y, v.z, v.rhw, v.diffuse, v.specular, v.u, v.v});
            g_pCapture->push_back(std::move(batch));
        }
        if (!m_screen.empty())
            DrawScreenTriangles(m_screen.data(), static_cast<DWORD>(m_screen.size()));
        return DD_OK;
    }
    // Stores a sampling state of stage 0. DrawScreenTriangles reads the two filter entries.
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) override
    {
        if (stage != 0 || static_cast<unsigned>(state) >= m_stageStates.size())
            return DDERR_INVALIDPARAMS;
        m_stageStates[state] = value;
        return DD_OK;
    }
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD* value) override
    {
        if (stage != 0 || static_cast<unsigned>(state) >= m_stageStates.size() || !value)
            return DDERR_INVALIDPARAMS;
        *value = m_stageStates[state];
        return DD_OK;
    }

private:
    // Hands a list of screen vertices to the rasterizer with the target, clip rectangle, states
    // and texture of this moment. The vertices are changed in place, so callers pass their own
    // scratch copy.
    void DrawScreenTriangles(raster::Vertex* v, DWORD count)
    {
        raster::Target target;
        target.color = m_pTarget->Pixels();
        target.colorPitch = m_pTarget->Pitch();
        target.width = m_pTarget->Width();
        target.height = m_pTarget->Height();
        if (Surface* z = m_pTarget->ZBuffer()) {
            // A depth buffer that does not cover the target is left out, since some pixels would
            // have no depth entry: one of 640x480 is not used behind a picture of 800x600.
            if (z->Width() >= target.width && z->Height() >= target.height) {
                target.depth = z->Pixels();
                target.depthPitch = z->Pitch();
            }
        }
        target.clipRight = target.width;
        target.clipBottom = target.height;
        // A viewport that has been set replaces the full-target clip rectangle.
        if (m_pViewport && m_pViewport->m_bSet) {
            const D3DVIEWPORT2& vp = m_pViewport->m_vp;
            target.clipLeft = static_cast<int>(vp.dwX);
            target.clipTop = static_cast<int>(vp.dwY);
            // The sum is unsigned; without the limit a value above 0x7FFFFFFF would turn negative
            // as an int.
            target.clipRight = static_cast<int>(std::min<DWORD>(vp.dwX + vp.dwWidth, 0x7FFFFFFF));
            target.clipBottom = static_cast<int>(std::min<DWORD>(vp.dwY + vp.dwHeight, 0x7FFFFFFF));
        }
        // Blend, compare and cull values go on with their Direct3D numbers, so the rasterizer has
        // to use the same numbering.
        raster::State state;
        state.blend = m_states[D3DRENDERSTATE_ALPHABLENDENABLE] != 0;
        state.srcBlend = static_cast<int>(m_states[D3DRENDERSTATE_SRCBLEND]);
        state.destBlend = static_cast<int>(m_states[D3DRENDERSTATE_DESTBLEND]);
        state.alphaTest = m_states[D3DRENDERSTATE_ALPHATESTENABLE] != 0;
        state.alphaFunc = static_cast<int>(m_states[D3DRENDERSTATE_ALPHAFUNC]);
        state.alphaRef = static_cast<int>(m_states[D3DRENDERSTATE_ALPHAREF]);
        state.zEnable = m_states[D3DRENDERSTATE_ZENABLE] != D3DZB_FALSE;
        state.zWrite = m_states[D3DRENDERSTATE_ZWRITEENABLE] != 0;
        state.zFunc = static_cast<int>(m_states[D3DRENDERSTATE_ZFUNC]);
        state.cull = static_cast<int>(m_states[D3DRENDERSTATE_CULLMODE]);
        // Every filter value other than linear counts as point sampling.
        state.magLinear = m_stageStates[D3DTSS_MAGFILTER] == D3DTFG_LINEAR;
        state.minLinear = m_stageStates[D3DTSS_MINFILTER] == D3DTFG_LINEAR;
        state.dither = m_states[D3DRENDERSTATE_DITHERENABLE] != 0;
        raster::Texture texture;
        raster::Texture* tex = nullptr;
        if (Surface* s = TextureSurface(m_pTexture)) {
            // One diffuse colour for the whole list (every quad): the texels are
            // multiplied by it once and kept, not again for every pixel.
            bool oneColor = true;
            // The whole value is compared, alpha included, and the search stops at the first
            // difference.
            for (DWORD i = 1; i < count && oneColor; ++i)
                oneColor = v[i].diffuse == v[0].diffuse;
            // A white diffuse colour would leave the texels as they are, so it takes the plain
            // texture. The count is tested first because an empty list has no first vertex to
            // read.
            if (count && oneColor && (v[0].diffuse & 0x00FFFFFFu) != 0x00FFFFFFu) {
                texture = {s->ArgbModulated(v[0].diffuse), s->Width(), s->Height()};
                // The colour is now in the texels, so the vertices turn white to keep it from
                // being applied twice, while their alpha stays: 0x80FF0000 becomes 0x80FFFFFF.
                for (DWORD i = 0; i < count; ++i)
                    v[i].diffuse |= 0x00FFFFFFu;
            } else {
                texture = {s->Argb(), s->Width(), s->Height()};
            }
            tex = &texture;
        }
        // Drawn in bands by the rasterizer's threads when the scene ends, or
        // before anything reads or changes the target or a texture.
        g_triangles += raster::Queue(target, state, tex, v, static_cast<int>(std::min<DWORD>(count, 0x7FFFFFFF)));
        m_pTarget->Touch();
    }

    int m_nDriver;
    // A copy, so that GetCaps does not depend on the machine's list staying in place.
    MachineDevice m_device;
    Surface* m_pTarget;
    std::array<DWORD, kD3dRenderStateCount> m_states{};
    // Indexed by the state number; entry 0 is not used, as the setters start at 1.
    std::array<DWORD, 8> m_lightStates{};
    std::array<D3DMATRIX, 3> m_transforms{};
    IDirect3DTexture2* m_pTexture = nullptr;
    std::vector<Viewport*> m_viewports;
    // Null or one of the entries in m_viewports, with a reference of its own.
    Viewport* m_pViewport = nullptr;
    bool m_bInScene = false;
    std::array<DWORD, 32> m_stageStates{};
    // The material of light state 1, copied when set.
    D3DMATERIAL m_material{};
    tnl::Setup m_tnl;
    // Screen vertices of the primitive being drawn (kept to save an allocation a draw).
    std::vector<raster::Vertex> m_screen;
};

// Lists the devices of one driver and makes the objects that draw. Each object it creates starts
// with one reference, which belongs to the caller, and it keeps the DirectDraw object alive for as
// long as it exists itself.
class Direct3D final : public RefCounted<IDirect3D3> {
public:
    Direct3D(IDirectDraw4* dd, int driver) : m_pDD(dd), m_nDriver(driver) { m_pDD->AddRef(); }
    ~Direct3D() override { m_pDD->Release(); }

    HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK callback, void* context) override
    {
        if (!callback)
            return DDERR_INVALIDPARAMS;
        const auto& drivers = CurrentMachine().drivers;
        if (m_nDriver < 0 || m_nDriver >= static_cast<int>(drivers.size()))
            return DDERR_GENERIC;
        // The callback gets writable pointers to the id and the strings, so it works on copies;
        // the machine's records stay unchanged.
        std::vector<MachineDevice> devices = drivers[m_nDriver].devices;
        for (MachineDevice& d : devices) {
            D3DDEVICEDESC hw = MakeDesc(d, true), hel = MakeDesc(d, false);
            std::string description = d.description, name = d.name;
            if (callback(&d.guid, description.data(), name.data(), &hw, &hel, context) == D3DENUMRET_CANCEL)
                break;
        }
        return DD_OK;
    }
    // Searches by id alone: a request without the id flag is refused, and other search criteria
    // are not looked at.
    HRESULT FindDevice(D3DFINDDEVICESEARCH* search, D3DFINDDEVICERESULT* result) override
    {
        if (!search || !result || !(search->dwFlags & D3DFDS_GUID))
            return DDERR_INVALIDPARAMS;
        // The full name is needed because this method hides the function of the same name.
        const MachineDevice* d = platform::ddraw::FindDevice(m_nDriver, search->guid);
        if (!d)
            return DDERR_NOTFOUND;
        result->guid = d->guid;
        result->ddHwDesc = MakeDesc(*d, true);
        result->ddSwDesc = MakeDesc(*d, false);
        return DD_OK;
    }
    HRESULT CreateDevice(REFCLSID guid, IDirectDrawSurface4* target, IDirect3DDevice3** out, IUnknown*) override
    {
        Record("CreateDevice");
        if (!out || !target)
            return DDERR_INVALIDPARAMS;
        *out = nullptr;
        const MachineDevice* d = platform::ddraw::FindDevice(m_nDriver, guid);
        if (!d)
            return DDERR_NOTFOUND;
        *out = new Device(m_nDriver, *d, AsSurface(target));
        return DD_OK;
    }
    // The new viewport has no target and no rectangle, so it can do nothing until it is added to a
    // device and set.
    HRESULT CreateViewport(IDirect3DViewport3** out, IUnknown*) override
    {
        if (!out)
            return DDERR_INVALIDPARAMS;
        *out = new Viewport;
        return DD_OK;
    }
    HRESULT CreateMaterial(IDirect3DMaterial3** out, IUnknown*) override
    {
        if (!out)
            return DDERR_INVALIDPARAMS;
        *out = new Material;
        return DD_OK;
    }
    HRESULT CreateLight(IDirect3DLight** out, IUnknown*) override
    {
        if (!out)
            return DDERR_INVALIDPARAMS;
        *out = new Light;
        return DD_OK;
    }
    // The device id is ignored: every device offers the machine's one list of depth formats.
    HRESULT EnumZBufferFormats(REFCLSID, LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) override
    {
        if (!callback)
            return DDERR_INVALIDPARAMS;
        std::vector<DDPIXELFORMAT> formats = CurrentMachine().zFormats;
        for (DDPIXELFORMAT& f : formats)
            if (callback(&f, context) == D3DENUMRET_CANCEL)
                break;
        return DD_OK;
    }

private:
    IDirectDraw4* m_pDD;
    int m_nDriver;
};

}  // namespace

// Returns null for an unknown driver index or a driver without Direct3D; otherwise a new object
// whose single reference the caller must release.
IDirect3D3* CreateDirect3D(IDirectDraw4* directDraw, int driverIndex)
{
    const auto& drivers = CurrentMachine().drivers;
    if (driverIndex < 0 || driverIndex >= static_cast<int>(drivers.size()) || !drivers[driverIndex].hasDirect3D)
        return nullptr;
    return new Direct3D(directDraw, driverIndex);
}

}  // namespace platform::ddraw

namespace platform::d3d {
long TrianglesDrawn() { return platform::ddraw::g_triangles; }
// Starts capturing into the given vector, adding to what it already holds; null stops the capture.
void SetTriangleCapture(std::vector<CapturedBatch>* batches) { platform::ddraw::g_pCapture = batches; }
}  // namespace platform::d3d
