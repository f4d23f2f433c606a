// Direct3D 6 as the client drives it, drawn in software: devices to enumerate, a
// device on a 16-bit render target with render states, one texture stage,
// pre-transformed triangle lists blended onto the 5-6-5 picture, viewports with
// clears, materials and lights.
#pragma once

#include "platform/DDraw.h"

#include <vector>

// ---- Types and constants ---------------------------------------------------------------
typedef float D3DVALUE;
// Packed as 0xAARRGGBB, one byte per channel, so 0x80FF0000 is red at about half opacity.
typedef DWORD D3DCOLOR;
typedef DWORD D3DMATERIALHANDLE;
typedef DWORD D3DTEXTUREHANDLE;
typedef GUID IID;
typedef const GUID& REFCLSID;

struct D3DVECTOR {
    D3DVALUE x, y, z;
};
struct D3DCOLORVALUE {
    D3DVALUE r, g, b, a;
};
struct D3DRECT {
    LONG x1, y1, x2, y2;
};
struct D3DMATRIX {
    D3DVALUE _11, _12, _13, _14;
    D3DVALUE _21, _22, _23, _24;
    D3DVALUE _31, _32, _33, _34;
    D3DVALUE _41, _42, _43, _44;
};

// A pre-transformed, lit vertex (D3DFVF_TLVERTEX).
struct D3DTLVERTEX {
    // sx and sy are already render-target pixels, and rhw is the reciprocal of the w the position
    // was divided by, which perspective-correct texturing needs. The members take 32 bytes. Draw
    // calls receive vertices as void*, so reordering them changes what is read without any compile
    // error.
    D3DVALUE sx, sy, sz, rhw;
    D3DCOLOR color, specular;
    D3DVALUE tu, tv;
};

#define D3DFVF_XYZ 0x002
#define D3DFVF_XYZRHW 0x004
#define D3DFVF_NORMAL 0x010
#define D3DFVF_DIFFUSE 0x040
#define D3DFVF_SPECULAR 0x080
#define D3DFVF_TEX1 0x100
// Works out to 0x1C4. The code only says which members are present; their order is fixed by
// Direct3D, and D3DTLVERTEX has to follow it: position, diffuse, specular, texture pair.
#define D3DFVF_TLVERTEX (D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1)
#define D3DFVF_VERTEX (D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1)

enum D3DPRIMITIVETYPE {
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
};

// The values are Direct3D's own numbers, hence the gaps. SetRenderState takes each value as a
// plain DWORD, so the state decides whether it is read as a flag, a D3DBLEND, a D3DCMPFUNC or a
// colour.
enum D3DRENDERSTATETYPE {
    D3DRENDERSTATE_TEXTUREPERSPECTIVE = 4,
    D3DRENDERSTATE_ZENABLE = 7,
    D3DRENDERSTATE_FILLMODE = 8,
    D3DRENDERSTATE_SHADEMODE = 9,
    D3DRENDERSTATE_ZWRITEENABLE = 14,
    D3DRENDERSTATE_ALPHATESTENABLE = 15,
    D3DRENDERSTATE_SRCBLEND = 19,
    D3DRENDERSTATE_DESTBLEND = 20,
    D3DRENDERSTATE_CULLMODE = 22,
    D3DRENDERSTATE_ZFUNC = 23,
    D3DRENDERSTATE_ALPHAREF = 24,
    D3DRENDERSTATE_ALPHAFUNC = 25,
    D3DRENDERSTATE_DITHERENABLE = 26,
    D3DRENDERSTATE_ALPHABLENDENABLE = 27,
    D3DRENDERSTATE_FOGENABLE = 28,
    D3DRENDERSTATE_SPECULARENABLE = 29,
    D3DRENDERSTATE_FOGCOLOR = 34,
    D3DRENDERSTATE_FOGTABLEMODE = 35,
    // Fog start, end and density are floats whose bit pattern travels in the DWORD: 1.0f is passed
    // as 0x3F800000, not as 1.
    D3DRENDERSTATE_FOGSTART = 36,
    D3DRENDERSTATE_FOGEND = 37,
    D3DRENDERSTATE_FOGDENSITY = 38,
    D3DRENDERSTATE_COLORKEYENABLE = 41,
    D3DRENDERSTATE_LIGHTING = 137,
};
// Larger than the highest state listed, 137, so a table of this many entries can be indexed
// directly by any of them.
constexpr int kD3dRenderStateCount = 256;

// The source and destination colours are each multiplied by their own factor and then added. With
// D3DBLEND_SRCALPHA and D3DBLEND_INVSRCALPHA, a source alpha of 0.25 takes a quarter of the new
// colour and three quarters of the old one. Numbering starts at 1, so a zeroed state is not a
// valid factor.
enum D3DBLEND {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_DESTALPHA = 7,
    D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10,
};

// The incoming value stands on the left: LESSEQUAL passes when new <= stored, or when alpha <= the
// reference. The value minus one is a bit set of less (1), equal (2) and greater (4): GREATEREQUAL
// is 7, and 7 - 1 = 6 = 4 | 2.
enum D3DCMPFUNC {
    D3DCMP_NEVER = 1,
    D3DCMP_LESS = 2,
    D3DCMP_EQUAL = 3,
    D3DCMP_LESSEQUAL = 4,
    D3DCMP_GREATER = 5,
    D3DCMP_NOTEQUAL = 6,
    D3DCMP_GREATEREQUAL = 7,
    D3DCMP_ALWAYS = 8,
};

// Names the winding that is dropped, not the one that is kept.
enum D3DCULL {
    D3DCULL_NONE = 1,
    D3DCULL_CW = 2,
    D3DCULL_CCW = 3,
};

#define D3DZB_FALSE 0
#define D3DZB_TRUE 1

enum D3DTRANSFORMSTATETYPE {
    D3DTRANSFORMSTATE_WORLD = 1,
    D3DTRANSFORMSTATE_VIEW = 2,
    D3DTRANSFORMSTATE_PROJECTION = 3,
};

// D3DLIGHTSTATE_MATERIAL takes a handle obtained from IDirect3DMaterial3::GetHandle, not a pointer
// to the material.
enum D3DLIGHTSTATETYPE {
    D3DLIGHTSTATE_MATERIAL = 1,
    D3DLIGHTSTATE_AMBIENT = 2,
    D3DLIGHTSTATE_COLORMODEL = 3,
    D3DLIGHTSTATE_FOGMODE = 4,
    D3DLIGHTSTATE_FOGSTART = 5,
    D3DLIGHTSTATE_FOGEND = 6,
    D3DLIGHTSTATE_FOGDENSITY = 7,
};

enum D3DTEXTURESTAGESTATETYPE {
    D3DTSS_MAGFILTER = 16,
    D3DTSS_MINFILTER = 17,
};
enum D3DTEXTUREFILTER {
    D3DTFG_POINT = 1,
    D3DTFG_LINEAR = 2,
};

enum D3DLIGHTTYPE {
    D3DLIGHT_POINT = 1,
    D3DLIGHT_SPOT = 2,
    D3DLIGHT_DIRECTIONAL = 3,
    D3DLIGHT_PARALLELPOINT = 4,
};

// Bits for the flags argument of Clear2; they combine, so one call can clear colour and depth
// together.
#define D3DCLEAR_TARGET 0x00000001
#define D3DCLEAR_ZBUFFER 0x00000002
#define D3DCLEAR_STENCIL 0x00000004

#define D3DCOLOR_MONO 1
#define D3DCOLOR_RGB 2

#define D3DPTEXTURECAPS_PERSPECTIVE 0x00000001
#define D3DPTEXTURECAPS_POW2 0x00000002
#define D3DPTEXTURECAPS_ALPHA 0x00000004
// DefaultMachine reports neither this bit nor D3DPRASTERCAPS_ZBUFFERLESSHSR; a machine set through
// SetMachine can, to exercise a client's handling of such a card.
#define D3DPTEXTURECAPS_SQUAREONLY 0x00000020
#define D3DPRASTERCAPS_ZTEST 0x00000010
#define D3DPRASTERCAPS_ZBUFFERLESSHSR 0x00008000

// Set in dwFlags of a D3DFINDDEVICESEARCH to make its guid member a search criterion.
#define D3DFDS_GUID 0x00000004

#define D3DENUMRET_CANCEL DDENUMRET_CANCEL
#define D3DENUMRET_OK DDENUMRET_OK

// ---- Records -------------------------------------------------------------------------------
struct D3DPRIMCAPS {
    // Fourteen DWORDs, 56 bytes. A device description embeds this record twice, for lines and for
    // triangles, so a member added here moves everything after both copies.
    DWORD dwSize;
    DWORD dwMiscCaps;
    DWORD dwRasterCaps;
    DWORD dwZCmpCaps;
    DWORD dwSrcBlendCaps;
    DWORD dwDestBlendCaps;
    DWORD dwAlphaCmpCaps;
    DWORD dwShadeCaps;
    DWORD dwTextureCaps;
    DWORD dwTextureFilterCaps;
    DWORD dwTextureBlendCaps;
    DWORD dwTextureAddressCaps;
    DWORD dwStippleWidth;
    DWORD dwStippleHeight;
};

struct D3DTRANSFORMCAPS {
    DWORD dwSize;
    DWORD dwCaps;
};
struct D3DLIGHTINGCAPS {
    DWORD dwSize;
    DWORD dwCaps;
    DWORD dwLightingModel;
    DWORD dwNumLights;
};

struct D3DDEVICEDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dcmColorModel;
    DWORD dwDevCaps;
    D3DTRANSFORMCAPS dtcTransformCaps;
    BOOL bClipping;
    D3DLIGHTINGCAPS dlcLightingCaps;
    D3DPRIMCAPS dpcLineCaps;
    D3DPRIMCAPS dpcTriCaps;
    DWORD dwDeviceRenderBitDepth;
    DWORD dwDeviceZBufferBitDepth;
    DWORD dwMaxBufferSize;
    DWORD dwMaxVertexCount;
};
// The DirectX 6 size of a device description. The struct above stops earlier, at 172 bytes (16 + 8
// + 4 + 16 + 2 * 56 + 16), so a copy must go by sizeof and not by this number, or it would run
// past the object.
constexpr DWORD kD3dDeviceDescSize = 252;

struct D3DFINDDEVICESEARCH {
    DWORD dwSize;
    DWORD dwFlags;
    BOOL bHardware;
    DWORD dcmColorModel;
    GUID guid;
    DWORD dwCaps;
    D3DPRIMCAPS dpcPrimCaps;
};
struct D3DFINDDEVICERESULT {
    DWORD dwSize;
    GUID guid;
    // Hardware and software capabilities are kept apart, in the same split as the two descriptions
    // passed to the device enumeration callback.
    D3DDEVICEDESC ddHwDesc;
    D3DDEVICEDESC ddSwDesc;
};

struct D3DVIEWPORT2 {
    // The dw members place the viewport on the target in pixels; the dv members give the clip
    // volume that is mapped onto that rectangle.
    DWORD dwSize;
    DWORD dwX;
    DWORD dwY;
    DWORD dwWidth;
    DWORD dwHeight;
    D3DVALUE dvClipX;
    D3DVALUE dvClipY;
    D3DVALUE dvClipWidth;
    D3DVALUE dvClipHeight;
    D3DVALUE dvMinZ;
    D3DVALUE dvMaxZ;
};

struct D3DMATERIAL {
    DWORD dwSize;
    D3DCOLORVALUE diffuse;
    D3DCOLORVALUE ambient;
    D3DCOLORVALUE specular;
    D3DCOLORVALUE emissive;
    D3DVALUE power;
    D3DTEXTUREHANDLE hTexture;
    DWORD dwRampSize;
};

struct D3DLIGHT {
    // SetLight receives a D3DLIGHT* for both records, so this size is what tells it whether
    // dwFlags follows. A D3DLIGHT2 sent with 76 here is taken as the older record and its flags
    // are not consulted.
    DWORD dwSize;
    D3DLIGHTTYPE dltType;
    D3DCOLORVALUE dcvColor;
    D3DVECTOR dvPosition;
    D3DVECTOR dvDirection;
    D3DVALUE dvRange;
    D3DVALUE dvFalloff;
    D3DVALUE dvAttenuation0;
    D3DVALUE dvAttenuation1;
    D3DVALUE dvAttenuation2;
    D3DVALUE dvTheta;
    D3DVALUE dvPhi;
};

// The DirectX 6 light record (dwSize 80): a D3DLIGHT with flags.
struct D3DLIGHT2 : D3DLIGHT {
    DWORD dwFlags;
};
#define D3DLIGHT_ACTIVE 0x00000001
// Inheritance puts dwFlags straight after the base, 76 + 4 = 80, which lets a D3DLIGHT2 be passed
// through a D3DLIGHT pointer. Padding or an added member would break that, so the build stops
// here.
static_assert(sizeof(D3DLIGHT) == 76 && sizeof(D3DLIGHT2) == 80, "the DirectX 6 light layouts");

// A vertex of D3DFVF_VERTEX (0x112): position, normal, one texture coordinate pair.
struct D3DVERTEX {
    D3DVALUE x, y, z;
    D3DVALUE nx, ny, nz;
    D3DVALUE tu, tv;
};
// Eight floats with no padding: the distance from one mesh vertex to the next in a vertex array
// passed as void*.
static_assert(sizeof(D3DVERTEX) == 32, "32-byte mesh vertices");

// Defined in DDraw.cpp, where the default machine lists the RGB and HAL devices under these
// identifiers.
extern const GUID IID_IDirect3DRGBDevice;
extern const GUID IID_IDirect3DHALDevice;
extern const GUID IID_IDirect3DRefDevice;
extern const GUID IID_IDirect3DNullDevice;

// ---- Interfaces ----------------------------------------------------------------------------
class IDirect3DDevice3;
class IDirect3DViewport3;
class IDirect3DMaterial3;
class IDirect3DLight;

// Called once per device; returning D3DENUMRET_CANCEL ends the walk. The strings are LPSTR, so an
// implementation should hand over writable storage.
typedef HRESULT (*LPD3DENUMDEVICESCALLBACK)(GUID* guid, LPSTR description, LPSTR name, D3DDEVICEDESC* hardware,
                                            D3DDEVICEDESC* emulation, void* context);
typedef HRESULT (*LPD3DENUMPIXELFORMATSCALLBACK)(DDPIXELFORMAT* format, void* context);

// Obtained by asking a DirectDraw object for IID_IDirect3D3, which ties it to that object's
// driver.
class IDirect3D3 : public IUnknown {
public:
    virtual HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK callback, void* context) = 0;
    virtual HRESULT FindDevice(D3DFINDDEVICESEARCH* search, D3DFINDDEVICERESULT* result) = 0;
    virtual HRESULT CreateDevice(REFCLSID guid, IDirectDrawSurface4* target, IDirect3DDevice3** out,
                                 IUnknown* outer) = 0;
    virtual HRESULT CreateViewport(IDirect3DViewport3** out, IUnknown* outer) = 0;
    virtual HRESULT CreateMaterial(IDirect3DMaterial3** out, IUnknown* outer) = 0;
    virtual HRESULT CreateLight(IDirect3DLight** out, IUnknown* outer) = 0;
    virtual HRESULT EnumZBufferFormats(REFCLSID device, LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) = 0;
};

// Adds no methods: it serves as a handle for SetTexture. TextureSurface casts it straight to the
// concrete Texture2 of DDraw.cpp, so a pointer passed there must have come from a surface's
// QueryInterface; another implementation of this interface would be misread.
class IDirect3DTexture2 : public IUnknown {};

class IDirect3DMaterial3 : public IUnknown {
public:
    virtual HRESULT SetMaterial(D3DMATERIAL* material) = 0;
    virtual HRESULT GetHandle(IDirect3DDevice3* device, D3DMATERIALHANDLE* handle) = 0;
};

class IDirect3DLight : public IUnknown {
public:
    // A record of dwSize 80 is a D3DLIGHT2 whose flags say whether it is active;
    // the older 76-byte record is always active.
    virtual HRESULT SetLight(D3DLIGHT* light) = 0;
};

class IDirect3DViewport3 : public IUnknown {
public:
    virtual HRESULT SetViewport2(D3DVIEWPORT2* viewport) = 0;
    virtual HRESULT GetViewport2(D3DVIEWPORT2* viewport) = 0;
    // The flags choose which of color, z and stencil are used; count is the number of entries in
    // rects.
    virtual HRESULT Clear2(DWORD count, D3DRECT* rects, DWORD flags, D3DCOLOR color, D3DVALUE z, DWORD stencil) = 0;
    virtual HRESULT AddLight(IDirect3DLight* light) = 0;
    virtual HRESULT DeleteLight(IDirect3DLight* light) = 0;
};

// Direct3D's order of use applies: add a viewport before making it current, and draw between
// BeginScene and EndScene.
class IDirect3DDevice3 : public IUnknown {
public:
    virtual HRESULT GetCaps(D3DDEVICEDESC* hardware, D3DDEVICEDESC* emulation) = 0;
    virtual HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) = 0;
    virtual HRESULT AddViewport(IDirect3DViewport3* viewport) = 0;
    virtual HRESULT DeleteViewport(IDirect3DViewport3* viewport) = 0;
    virtual HRESULT SetCurrentViewport(IDirect3DViewport3* viewport) = 0;
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    virtual HRESULT SetRenderTarget(IDirectDrawSurface4* target, DWORD flags) = 0;
    virtual HRESULT GetRenderTarget(IDirectDrawSurface4** target) = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
    virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) = 0;
    virtual HRESULT SetLightState(D3DLIGHTSTATETYPE state, DWORD value) = 0;
    virtual HRESULT GetLightState(D3DLIGHTSTATETYPE state, DWORD* value) = 0;
    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) = 0;
    virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) = 0;
    virtual HRESULT SetTexture(DWORD stage, IDirect3DTexture2* texture) = 0;
    virtual HRESULT GetTexture(DWORD stage, IDirect3DTexture2** texture) = 0;
    // vertexFormat is the sole description of what vertices points to; count is in vertices, so
    // two separate triangles need 6.
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, void* vertices, DWORD count,
                                  DWORD flags) = 0;
    // D3DFVF_VERTEX triangle lists go through world x view x projection and
    // the viewport's lights; an index at or past vertexCount refuses the draw.
    virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, void* vertices,
                                         DWORD vertexCount, WORD* indices, DWORD indexCount, DWORD flags) = 0;
    virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) = 0;
    virtual HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD* value) = 0;
};

namespace platform::d3d {

// Triangles the device has rasterized since the start (tests and benchmarks).
long TrianglesDrawn();

// While set, every screen triangle that the transform-and-light stage hands to
// the rasterizer is appended (three vertices each) to the list, with the
// texture it was drawn with and the states in force (benchmarks replay them).
struct CapturedBatch {
    IDirect3DTexture2* texture = nullptr;  // not referenced: valid while the texture lives
    // Raw render-state values, so srcBlend and destBlend hold D3DBLEND numbers and alphaFunc a
    // D3DCMPFUNC. The zero defaults are outside both enumerations and mean nothing has been
    // recorded yet.
    DWORD srcBlend = 0, destBlend = 0, alphaBlend = 0, alphaTest = 0, alphaRef = 0, alphaFunc = 0;
    // The size is a multiple of three, with no sharing of vertices between neighbours: two
    // triangles take entries 0 to 2 and 3 to 5.
    std::vector<D3DTLVERTEX> vertices;
};
// The list remains the caller's and has to outlive the capture, because triangles are appended to
// it after this call has returned.
void SetTriangleCapture(std::vector<CapturedBatch>* batches);

}  // namespace platform::d3d
