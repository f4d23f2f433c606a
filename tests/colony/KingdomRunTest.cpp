// A kingdom run on the real display, headless, with the sample colony files: a
// generated map, two regions owned, buildings placed through the placement
// cursor with a pending click, one-second ticks that each send the state and a
// record per object to a loopback peer, and frames checked at a few places.
#include "KingdomFixture.h"

#include "client/colony/BuildingClasses.h"
#include "client/colony/Camera.h"
#include "client/colony/ColonyTextures.h"
#include "client/colony/KingdomMsg.h"
#include "client/colony/Marker.h"
#include "client/colony/Mesh.h"
#include "client/gfx/Display.h"
#include "client/gfx/Math3D.h"
#include "client/net/MySocket.h"
#include "client/res/FileSource.h"
#include "client/shell/FrameState.h"
#include "platform/Afx.h"
#include "platform/DDraw.h"
#include "platform/Headless.h"
#include "platform/Seed.h"
#include "tools/mksample/ColonySample.h"
#include "tools/protocol/LoopbackServer.h"
#include "tests/colony/TargetFrame.h"
#include "tests/net/NetTestUtil.h"

#include <chrono>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using namespace kingdomtest;
namespace fs = std::filesystem;

namespace {

class RunWindow : public CWnd {
public:
    // A borderless popup of 800 x 600, the frame size that the pixel helpers below assume.
    bool Make() { return CreateEx(0, "Test", "kingdom", WS_POPUP | WS_VISIBLE, RECT{0, 0, 800, 600}, nullptr, 1) != FALSE; }
};

// Handed to the sample writer as its way of saving a file. A failed open or write leaves the
// stream in a failed state, which comes back as false.
bool WriteWhole(const fs::path& target, const std::vector<uint8_t>& data)
{
    std::ofstream out(target, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

using nettest::PumpUntil;

using Frame = std::vector<uint16_t>;

// A corner and a size in pixels. It may reach past the frame, since the helpers that take it clip
// it.
struct Rect {
    int x, y, w, h;
};

// Counts the pixels that differ inside the rectangle, clipped to 800 x 600, so a box around a
// projected point near the edge stays inside both frames. Both frames must be full size.
int Differing(const Frame& a, const Frame& b, Rect r)
{
    int n = 0;
    for (int y = std::max(r.y, 0); y < std::min(r.y + r.h, 600); ++y)
        for (int x = std::max(r.x, 0); x < std::min(r.x + r.w, 800); ++x)
            n += a[static_cast<size_t>(y * 800 + x)] != b[static_cast<size_t>(y * 800 + x)];
    return n;
}

// The sum of red, green and blue (each 0-255) over a rectangle, per pixel.
double Brightness(const Frame& f, Rect r)
{
    // A pixel has five bits of red, six of green and five of blue, shifted up to a common scale:
    // white gives 248 + 252 + 248 = 748.
    double sum = 0;
    int n = 0;
    for (int y = std::max(r.y, 0); y < std::min(r.y + r.h, 600); ++y)
        for (int x = std::max(r.x, 0); x < std::min(r.x + r.w, 800); ++x) {
            uint16_t p = f[static_cast<size_t>(y * 800 + x)];
            sum += ((p >> 11) << 3) + (((p >> 5) & 63) << 2) + ((p & 31) << 3);
            ++n;
        }
    // A rectangle wholly outside the frame has no pixels and gives 0 instead of dividing by zero.
    return n ? sum / n : 0;
}

// One flag for each possible 16-bit colour, so a single pass over the frame is enough.
int DistinctColours(const Frame& f)
{
    std::vector<bool> seen(65536);
    int n = 0;
    for (uint16_t p : f)
        if (!seen[p]) {
            seen[p] = true;
            ++n;
        }
    return n;
}

// Keeps the window, display, files and picker alive around one kingdom, and publishes the display,
// file source and picker through the globals. The kingdom itself comes later, from MakeKingdom.
class KingdomRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The platform's state is reset and headless mode chosen before the first window and
        // display are made.
        platform::ResetForTest();
        platform::SetHeadless(true);
        // From here time advances through AdvanceTestClock, so animation and ticks are the same in
        // each run.
        platform::UseTestClock(true, 1000);
        platform::ClearMessageBoxLog();
        platform::ddraw::ResetMachine();
        ResetKingdomGlobals();
        ASSERT_TRUE(m_window.Make());
        m_dir = fs::path(::testing::TempDir()) / "kingdomrun";
        // Empties the folder first, so the files read are the ones written now and not those of an
        // earlier run.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        ASSERT_TRUE(sample::WriteColonyFolder(m_dir, WriteWhole));
        // BRAMWOLD_SHOT_DIR keeps the frames for a look.
        const char* shotDir = std::getenv("BRAMWOLD_SHOT_DIR");
        m_shots = shotDir ? fs::path(shotDir) / "kingdom" : m_dir / "shots";
        fs::create_directories(m_shots);
        m_display = std::make_unique<CDisplay>();
        m_display->Create(m_window.GetSafeHwnd(), 800, 600, false, nullptr);
        // Create's outcome is read here, before anything draws with the display.
        ASSERT_TRUE(m_display->IsReady());
        m_files = std::make_unique<ZFileFolder>(m_window.GetSafeHwnd(), (m_dir / "colony").string().c_str());
        // The globals borrow these objects; the fixture owns them, and TearDown clears the
        // pointers before the owners go.
        g_pKingdomDisplay = m_display.get();
        g_pKingdomFileSource = m_files.get();
        SetUpDevice();
        m_picker = std::make_unique<CRayPicker>();
        g_pRayPicker = m_picker.get();
    }

    void TearDown() override
    {
        // The order matters. The socket pointer is cleared before the socket is destroyed, so
        // nothing sends through it afterwards. The kingdom, ground and clouds then go while the
        // display and file source still exist, and the window goes after the display that was
        // created on it.
        g_pKingdomSocket = nullptr;
        m_socket.reset();
        m_server.Stop();
        g_bOnline = 0;
        m_ground.reset();
        m_cloud.reset();
        m_kingdom.reset();
        g_pRayPicker = nullptr;
        m_picker.reset();
        g_pKingdomDisplay = nullptr;
        g_pKingdomFileSource = nullptr;
        m_files.reset();
        m_display.reset();
        m_owner.reset();
        m_window.DestroyWindow();
        ResetKingdomGlobals();
        platform::UseTestClock(false);
    }

    // The scene's one-time device set-up: material, projection, filters, render
    // states and the two lights.
    void SetUpDevice()
    {
        CDisplay* d = m_display.get();
        SetMaterialColour(1.0f, 0.6f, 1.0f);
        // The projection is kept in a member because SetView combines it again with each new view.
        MakeSceneProjection(&m_projection, 0.75f, 30, 100000, static_cast<float>(d->GetViewHeight()),
                            static_cast<float>(d->GetViewWidth()));
        d->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &m_projection);
        d->SetTextureStageState(0, D3DTSS_MAGFILTER, 2);
        d->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(17), 2);
        d->SetRenderState(D3DRENDERSTATE_DITHERENABLE, 1);
        d->SetRenderState(static_cast<D3DRENDERSTATETYPE>(29), 0);
        d->SetRenderState(D3DRENDERSTATE_ZENABLE, 1);
        // Light 0 is a point light that Render moves to the eye for each frame; light 1 stays
        // where it is set here.
        for (int i = 0; i < 2; ++i) {
            D3DLIGHT2& l = m_lights[i];
            // Cleared first, so the fields not named below, such as the other two attenuation
            // factors, are zero. With only the constant factor at 1, the light does not weaken
            // with distance.
            l = D3DLIGHT2{};
            l.dwSize = sizeof(D3DLIGHT2);
            l.dltType = i == 0 ? D3DLIGHT_POINT : D3DLIGHT_PARALLELPOINT;
            l.dcvColor = {0.7f, 0.7f, 0.7f, 0};
            l.dvPosition = {0, 0, 300};
            l.dvDirection = {0, 0, -1};
            // The square root of the largest float, the greatest range Direct3D takes for a light.
            l.dvRange = std::sqrt(3.402823466e38f);
            l.dvFalloff = 1;
            l.dvAttenuation0 = 1;
            l.dvTheta = 1;
            l.dvPhi = 1;
            l.dwFlags = D3DLIGHT_ACTIVE;
            // The handle is kept so that a frame can update light 0 in place.
            m_lightHandles[i] = d->AddLight();
            d->SetLight(m_lightHandles[i], &l);
        }
    }

    void MakeKingdom()
    {
        // Made after SetUp has filled the display and file globals, and released by TearDown
        // before they are cleared.
        m_kingdom = std::make_unique<CKingdom>();
        m_ground = std::make_unique<CSeasonGround>();
        m_cloud = std::make_unique<CCloudAnim>();
    }

    // The view and the combined matrix of the kingdom camera, as a frame sets them.
    void SetView()
    {
        // Must run after a camera change and before Project, which reads the combined matrix; with
        // the old matrix a point would land where the previous view had it.
        D3DMATRIX view;
        m_kingdom->GetCamera().BuildView(&view);
        m_display->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
        D3DMATRIX world;
        // The world matrix is the identity because points are given in map units already, 100 to a
        // cell.
        MakeIdentityMatrix(&world);
        MakeWorldViewProjection(world, view, m_projection);
    }

    // The screen pixel of a world point, as the picker projects it.
    bool Project(float x, float y, float z, int* sx, int* sy)
    {
        D3DVECTOR out;
        // On failure the outputs are left unset, so callers must look at the result before using
        // them.
        if (FAILED(TransformPoint(&out, D3DVECTOR{x, y, z}, g_KingdomViewProj)))
            return false;
        *sx = static_cast<int>(std::lround(400 + out.x * 400));
        *sy = static_cast<int>(std::lround(300 - out.y * 300));
        // A point off the screen still fills the outputs but returns false, so a test does not
        // compare pixels that are not there.
        return *sx >= 0 && *sx < 800 && *sy >= 0 && *sy < 600;
    }

    // Draws one frame as the scene does and returns the picture of the render target.
    Frame Render(const std::string& shot = {})
    {
        CDisplay* d = m_display.get();
        // Sets the matrices first, so a camera moved since the last frame takes effect in this
        // one.
        SetView();
        d->Clear(3);
        // The interface and the picker each get the same mouse position. Tests set m_mouseX and
        // m_mouseY, since a position given to SetKingdomMouse alone is overwritten here.
        SetKingdomMouse(m_mouseX, m_mouseY);
        SetFrameCameraAngle(m_kingdom->GetCamera().GetAngle());
        m_picker->SetMouse(static_cast<float>(m_mouseX), static_cast<float>(m_mouseY));
        // Light 0 follows the eye, so what faces the camera is lit from whichever side it is
        // viewed. The light must be set again for the new position, or a changed colour, to reach
        // the device.
        m_lights[0].dvPosition = *m_kingdom->GetCamera().GetEye();
        d->SetLight(m_lightHandles[0], &m_lights[0]);
        d->BeginScene();
        // The ground comes first and the kingdom on it. Drawing the kingdom queues clouds, which
        // DrawQueue then paints over the world, and the panels go on top of everything.
        DrawSeasonGround(*m_ground, GetSeason());
        m_kingdom->Draw();
        m_cloud->DrawQueue();
        if (m_kingdom->IsSelected())
            m_kingdom->DrawSelectedInfo();
        if (m_kingdom->IsPreviewing())
            m_kingdom->DrawBuildInfo();
        d->EndScene();
        // The picture is read after EndScene, when the frame is complete.
        Frame f = TargetFrame(*d);
        // The file is written only for a named frame; 1600 is the length of a row in bytes, 800
        // pixels of two bytes.
        if (!shot.empty())
            platform::WritePng565((m_shots / shot).string(), f.data(), 800, 600, 1600);
        return f;
    }

    // Places a building through the cursor: the mouse over the cell's centre,
    // the cursor moved there by the grid view, a pending left click.
    int PlaceAt(int type, int x, int y)
    {
        // The matrices have to match the camera before the cell can be projected to a pixel.
        SetView();
        int sx, sy;
        // A cell is 100 units wide, so +50 is its centre: cell 10 aims at 1050. A cell off the
        // screen counts as not placed.
        if (!Project(x * 100.0f + 50, y * 100.0f + 50, 0, &sx, &sy))
            return 0;
        m_kingdom->StartPlacement(type);
        m_mouseX = sx, m_mouseY = sy;
        SetKingdomMouse(sx, sy);
        // The cursor is moved by pixel, not by cell, so the checks below also show that projecting
        // and picking agree on the cell.
        m_kingdom->GetGridView().MoveCursor(sx, sy);
        int cx, cy;
        m_kingdom->GetGridView().GetCursorCell(&cx, &cy);
        // EXPECT and not ASSERT, because an ASSERT can only be used in a function that returns
        // nothing.
        EXPECT_EQ(cx, x) << "type " << type;
        EXPECT_EQ(cy, y) << "type " << type;
        SetClickPending(true);
        int placed = m_kingdom->PlaceBuilding();
        // Drops a click that is still pending after a refusal, so it cannot act in a later step.
        ConsumeClick(true);
        return placed;
    }

    // The first free place for a type in the owned area, scanning rows.
    bool FindPlace(int type, int* outX, int* outY)
    {
        // The prototype gives the footprint's size, which keeps the whole building inside the area
        // of 32 x 16 cells: a building 4 cells deep is tried in rows 0 to 12 of it.
        CColonyObject* proto = m_kingdom->GetPrototype(type);
        for (int y = m_areaY; y + proto->m_nH <= m_areaY + 16; ++y)
            for (int x = m_areaX; x + proto->m_nW <= m_areaX + 32; ++x) {
                // Placement of this type must be active, since CellsSuit judges the cells under
                // the cursor for the type being placed. The cursor is set by cell, so the camera
                // does not matter here.
                m_kingdom->StartPlacement(type);
                m_kingdom->GetGridView().SetCursorCell(x, y);
                if (m_kingdom->GetGridView().CellsSuit()) {
                    *outX = x, *outY = y;
                    return true;
                }
            }
        // The outputs are untouched when nothing fits.
        return false;
    }

    void Look(float x, float y, float distance)
    {
        // Sets the target on the ground and the distance, but leaves the angle, so a test that
        // turns the camera has to turn it back.
        m_kingdom->GetCamera().SetTarget(x, y, 0);
        m_kingdom->GetCamera().SetDistance(distance);
    }

    // Selects a building by picking it under the mouse.
    void ToggleSelect(int handle)
    {
        CColonyObject* o = m_kingdom->GetObjectTable().Get(handle);
        SetView();
        int sx, sy;
        // Aims at the middle of the building: half its footprint, and half its height at 100 units
        // a level.
        ASSERT_TRUE(Project(o->m_nX * 100.0f + o->m_nW * 50, o->m_nY * 100.0f + o->m_nH * 50, o->m_nLevels * 50.0f,
                            &sx, &sy));
        m_mouseX = sx, m_mouseY = sy;
        SetKingdomMouse(sx, sy);
        m_picker->SetMouse(static_cast<float>(sx), static_cast<float>(sy));
        m_kingdom->PickObject();
        // An ASSERT in a helper ends the helper alone; the test goes on with the failure recorded.
        ASSERT_EQ(m_kingdom->GetSelectedHandle(), handle);
    }

    // One tick as the scene runs it: a second of play, then the state sent.
    void Tick()
    {
        // The clock moves before the tick, and the state goes out after it, so the records carry
        // what the tick changed. Each call sends one state and one record for each object in the
        // table.
        platform::AdvanceTestClock(1000);
        m_kingdom->EconomyTick(1000 * 600);
        m_kingdom->SendKingdomState();
    }

    size_t BytesAtPeer(size_t atLeast)
    {
        // Waits for at least the expected number but returns the real total, so the caller's
        // comparison catches surplus bytes as well as missing ones. If the wait runs out, the
        // smaller total comes back.
        PumpUntil([&] { return m_server.BytesReceived(m_client) >= atLeast; });
        return m_server.BytesReceived(m_client);
    }

    RunWindow m_window;
    fs::path m_dir, m_shots;
    std::unique_ptr<CDisplay> m_display;
    std::unique_ptr<ZFileFolder> m_files;
    std::unique_ptr<CRayPicker> m_picker;
    D3DMATRIX m_projection{};
    D3DLIGHT2 m_lights[2]{};
    int m_lightHandles[2] = {};
    std::unique_ptr<CKingdom> m_kingdom;
    std::unique_ptr<CSeasonGround> m_ground;
    std::unique_ptr<CCloudAnim> m_cloud;
    // The mouse position Render applies to each frame, at first the middle of the screen.
    int m_mouseX = 400, m_mouseY = 300;
    // The corner, in cells, of the two owned regions in which FindPlace searches.
    int m_areaX = 0, m_areaY = 0;
    gameproto::LoopbackServer m_server;
    int m_client = 0;
    std::unique_ptr<CWnd> m_owner;
    std::unique_ptr<CMySocket> m_socket;
};

// The window the socket is given as its owner. It is kept in m_owner, which TearDown releases
// after the socket.
class OwnerWnd : public CWnd {
public:
    OwnerWnd() { CreateEx(0, nullptr, "owner", WS_POPUP, RECT{0, 0, 16, 16}, nullptr, 0); }
    ~OwnerWnd() override
    {
        // Destroys the window only if there is one, as creation may have failed.
        if (m_hWnd)
            DestroyWindow();
    }
};

// One long run in which the blocks build on each other: the handles, the camera and the running
// total of sent bytes carry over. A block that changes the angle, a light or the season puts it
// back, and a new block has to do the same.
TEST_F(KingdomRunTest, BuildsAKingdomAndDrawsIt)
{
    // The peer the kingdom's messages go to.
    ASSERT_TRUE(m_server.Start());
    StartWinsock();
    g_bOnline = 1;
    m_owner = std::make_unique<OwnerWnd>();
    m_socket = std::make_unique<CMySocket>(m_owner.get());
    ASSERT_TRUE(m_socket->Create());
    ASSERT_GT(m_socket->Connect("127.0.0.1", m_server.Port()), 0);
    // The connection completes through window messages, so they are pumped until the socket
    // reports it.
    ASSERT_TRUE(PumpUntil([&] { return m_socket->IsConnected() != 0; }));
    ASSERT_TRUE(m_server.WaitForClient(5000, &m_client));
    // Set only once both ends are connected, so that no message is sent too early and the byte
    // count starts from zero.
    g_pKingdomSocket = m_socket.get();

    MakeKingdom();
    {
        // The seed is fixed for the generator alone. The layout it gives decides whether geyser 1
        // has a free neighbouring region, which is checked below.
        SeedScope seed(2026);
        m_kingdom->GenerateMap(2, 2, 2, 2);
    }
    m_kingdom->SendKingdomState();
    size_t sent = BytesAtPeer(kKingdomStateSize + 8 * kBuildingRecordSize);
    // An empty kingdom still sends its eight geysers, one record each after the state.
    EXPECT_EQ(sent, kKingdomStateSize + 8 * kBuildingRecordSize);
    CColonyObjectTable& table = m_kingdom->GetObjectTable();

    // Own geyser 1's region and the region beside it along x without nature.
    CColonyObject* geyser = table.Get(1);
    // A region is 16 cells wide, so dividing a cell by 16 gives its region.
    int rx = geyser->m_nX / 16, ry = geyser->m_nY / 16;
    auto hasNature = [&](int qx, int qy) {
        for (int s = 0; s < kNatureSlots; ++s) {
            CNatureObject* n = m_kingdom->GetNatureObject(s);
            if (n && n->GetX() / 16 == qx && n->GetY() / 16 == qy)
                return true;
        }
        return false;
    };
    // Takes the region on the higher side of x if there is one without nature, otherwise the one
    // on the lower side. That second choice may be off the map (-1 for region 0) or hold nature,
    // which the next check catches.
    int bx = rx < 7 && !hasNature(rx + 1, ry) ? rx + 1 : rx - 1;
    ASSERT_TRUE(bx >= 0 && bx <= 7 && !hasNature(bx, ry)) << "no free neighbour for this seed";
    m_kingdom->SetRegionOwned(rx, ry, true);
    m_kingdom->SetRegionOwned(bx, ry, true);
    // The pair starts at the smaller of the two regions and is 32 cells along x and 16 along y.
    m_areaX = std::min(rx, bx) * 16;
    m_areaY = ry * 16;
    // The middle of the pair in map units: half of 3200 along x and half of 1600 along y.
    const float areaCentreX = m_areaX * 100.0f + 1600, areaCentreY = m_areaY * 100.0f + 800;
    Look(areaCentreX, areaCentreY, 3000);
    CKingdomPolicy& p = g_KingdomPolicy;
    p.money = p.force = p.gas = p.lidium = p.letom = 1e7f;
    // Construction twice as fast: one tick adds two seconds of work.
    p.share[kShareTechnology] = 1000;

    // The map before anything is built, kept to compare with the uncovered region below.
    Frame bare = Render("00-map.png");
    EXPECT_GT(DistinctColours(bare), 16);
    EXPECT_TRUE(platform::MessageBoxLog().empty()) << platform::MessageBoxLog().front();

    // The region cover: the region behind the owned pair is covered; owned, the ground shows.
    {
        // The region next to the pair along y: the one before it, or the one after it when the
        // pair is in the first row.
        int ux = m_areaX / 16, uy = ry > 0 ? ry - 1 : ry + 1;
        int cx, cy;
        ASSERT_TRUE(Project(ux * 1600.0f + 800, uy * 1600.0f + 800, 0, &cx, &cy));
        m_kingdom->SetRegionOwned(ux, uy, true);
        Frame uncovered = Render();
        // Taken away again, so the region is covered as before for the following blocks.
        m_kingdom->SetRegionOwned(ux, uy, false);
        // The box has 400 pixels, so more than three quarters of them must change.
        EXPECT_GT(Differing(bare, uncovered, {cx - 10, cy - 10, 20, 20}), 300);
    }

    // A free geyser's cloud faces the camera as it turns: seen from the side it
    // is as large as from the front.
    {
        float gx = geyser->m_nX * 100.0f + 300, gy = geyser->m_nY * 100.0f + 200;
        Look(gx, gy, 1500);
        int counts[2];
        // Views the geyser from the front and after a quarter turn (1.5707964 radians).
        for (int turn = 0; turn < 2; ++turn) {
            m_kingdom->GetCamera().SetAngle(turn * 1.5707964f);
            int cx, cy;
            SetView();
            ASSERT_TRUE(Project(gx, gy, 100, &cx, &cy));
            Frame f = Render(turn ? "01-cloud-turned.png" : "01-cloud.png");
            // Covered, the geyser draws neither itself nor its cloud.
            CGeyser* g = dynamic_cast<CGeyser*>(geyser);
            // The same view with the geyser covered differs only by the geyser and its cloud, so
            // the count of differing pixels measures their size on the screen.
            g->Occupy();
            Frame without = Render();
            g->Release();
            // Turned back after the second frame, so the next pass, or the picking below, starts
            // from the front.
            m_kingdom->GetCamera().SetAngle(0);
            counts[turn] = Differing(f, without, {cx - 150, cy - 150, 300, 300});
        }
        // Picking passes over geysers: the mouse on this one selects nothing.
        SetView();
        int gsx, gsy;
        ASSERT_TRUE(Project(geyser->m_nX * 100.0f + 300, geyser->m_nY * 100.0f + 200, 10, &gsx, &gsy));
        SetKingdomMouse(gsx, gsy);
        m_picker->SetMouse(static_cast<float>(gsx), static_cast<float>(gsy));
        m_kingdom->PickObject();
        EXPECT_FALSE(m_kingdom->IsSelected());
        EXPECT_GT(counts[0], 200);
        // A flat cloud that did not turn would be seen edge-on from the side and nearly vanish;
        // between half and twice the front count shows that it turns.
        EXPECT_GT(counts[1], counts[0] / 2);
        EXPECT_LT(counts[1], counts[0] * 2);
        // Back to the view of the whole pair, because PlaceAt needs the target cell on the screen.
        Look(areaCentreX, areaCentreY, 3000);
    }

    // The letom over geyser 1 hides it.
    ASSERT_EQ(PlaceAt(kLetom1, geyser->m_nX, geyser->m_nY), 1);
    EXPECT_FALSE(dynamic_cast<CGeyser*>(geyser)->IsFree());

    // Later blocks index the handles by this order: 0 to 2 are the homes, 3 the school and 5 the
    // factory.
    const int types[] = {kHome1, kHome1, kHome1, kSchool, kShop1, kFactory1};
    std::vector<int> handles;
    for (int type : types) {
        int x, y;
        ASSERT_TRUE(FindPlace(type, &x, &y)) << type;
        ASSERT_EQ(PlaceAt(type, x, y), 1) << type;
        // A building just placed is the selected one, which is how its handle is learnt.
        handles.push_back(m_kingdom->GetSelectedHandle());
    }
    // Two barricades in a row, four cells apart along y.
    int bx0 = -1, by0 = -1;
    // Looks for 4 x 8 free cells: two barricades of 2 x 2, at rows 0 and 4, with a margin of one
    // cell around the group. The search ends at the first fit.
    for (int y = m_areaY; y + 6 <= m_areaY + 16 && bx0 < 0; ++y)
        for (int x = m_areaX; x + 2 <= m_areaX + 32 && bx0 < 0; ++x) {
            bool free = true;
            for (int i = -1; i < 3; ++i)
                for (int j = -1; j < 7; ++j)
                    free = free && m_kingdom->GetGrid().Get(x + i, y + j) == 0;
            if (free)
                bx0 = x, by0 = y;
        }
    ASSERT_GE(bx0, 0);
    ASSERT_EQ(PlaceAt(kBarricade, bx0, by0), 1);
    int barricadeA = m_kingdom->GetSelectedHandle();
    ASSERT_EQ(PlaceAt(kBarricade, bx0, by0 + 4), 1);
    int barricadeB = m_kingdom->GetSelectedHandle();
    const int objects = table.GetUsed();
    // Eight geysers, the letom, the six buildings of the list and two barricades: 17.
    EXPECT_EQ(objects, 8 + 1 + 6 + 2);
    // The geysers' records went out with the first state, so the nine placed buildings add one
    // each.
    sent = BytesAtPeer(sent + (objects - 8) * kBuildingRecordSize);
    // The state and eight geyser records, then one record per placed building.
    EXPECT_EQ(sent, kKingdomStateSize + objects * kBuildingRecordSize);

    // One-second ticks: scaffolding fills level by level until the buildings stand.
    CColonyObject* school = table.Get(handles[3]);
    Frame scaffolding;
    // Thirteen ticks at two seconds of work each make 26 seconds, which must be enough to finish
    // the school.
    for (int tick = 1; tick <= 13; ++tick) {
        Tick();
        // A tick sends a whole state again with all 17 records, changed or not.
        sent += kKingdomStateSize + objects * kBuildingRecordSize;
        EXPECT_EQ(BytesAtPeer(sent), sent) << "tick " << tick;
        if (school->m_bBuilding) {
            // The blocks of a complete scaffolding. The blocks filled follow the share of the work
            // done, rounded down, so halfway through the build time half of them must be there.
            int full = school->m_nW * school->m_nH * school->m_nLevels;
            EXPECT_EQ(school->m_nScaffoldBlocks,
                      static_cast<int>(full * static_cast<double>(school->m_fBuildProgress) / school->m_fBuildTime))
                << "tick " << tick;
        }
        // A frame from the middle of the work, to compare with the finished school from the same
        // view.
        if (tick == 5)
            scaffolding = Render("02-scaffolding.png");
    }
    EXPECT_EQ(school->m_bBuilding, 0);
    Frame finished = Render("03-finished.png");
    int sx, sy;
    SetView();
    // Aims above the middle of the footprint, where the building itself fills the picture.
    ASSERT_TRUE(Project(school->m_nX * 100.0f + school->m_nW * 50, school->m_nY * 100.0f + school->m_nH * 50, 250,
                        &sx, &sy));
    EXPECT_GT(Differing(scaffolding, finished, {sx - 20, sy - 20, 40, 40}), 200);

    // Lit towards light 0, the point light at the eye: without it the school is darker.
    {
        Look(school->m_nX * 100.0f + school->m_nW * 50, school->m_nY * 100.0f + school->m_nH * 50, 1800);
        SetView();
        ASSERT_TRUE(Project(school->m_nX * 100.0f + school->m_nW * 50, school->m_nY * 100.0f + school->m_nH * 50,
                            200, &sx, &sy));
        Frame lit = Render("04-school-lit.png");
        // Turns light 0 black instead of removing it; Render sets the light again for each frame,
        // so the new colour takes effect in the next one.
        m_lights[0].dcvColor = {0, 0, 0, 0};
        Frame dark = Render("04-school-light0-off.png");
        // The colour is restored for the frames that follow.
        m_lights[0].dcvColor = {0.7f, 0.7f, 0.7f, 0};
        EXPECT_GT(Brightness(lit, {sx - 40, sy - 40, 80, 80}), Brightness(dark, {sx - 40, sy - 40, 80, 80}) + 20);
    }

    // A home's three looks.
    {
        auto* home = dynamic_cast<CNeighbourhoodBuilding*>(table.Get(handles[0]));
        ASSERT_NE(home, nullptr);
        float hx = home->m_nX * 100.0f + 200, hy = home->m_nY * 100.0f + 200;
        Look(hx, hy, 1500);
        SetView();
        ASSERT_TRUE(Project(hx, hy, 100, &sx, &sy));
        Frame looks[3];
        // Sets the look directly, without waiting for the economy to choose it. The clock stands
        // still between the three frames, so animation adds no difference.
        for (int look = 0; look < 3; ++look) {
            home->m_nMeshVariant = look;
            looks[look] = Render("05-home-look" + std::to_string(look) + ".png");
        }
        // Only the home changes between the three frames.
        Rect r{0, 0, 800, 600};
        EXPECT_GT(Differing(looks[0], looks[1], r), 100);
        EXPECT_GT(Differing(looks[1], looks[2], r), 100);
        EXPECT_GT(Differing(looks[0], looks[2], r), 100);
    }

    // The factory at its best look smokes.
    {
        auto* factory = dynamic_cast<CNeighbourhoodBuilding*>(table.Get(handles[5]));
        ASSERT_NE(factory, nullptr);
        Look(factory->m_nX * 100.0f + 300, factory->m_nY * 100.0f + 200, 2000);
        // The clouds the world pass queues: the factory's own joins them at its best look.
        auto queued = [&] {
            // Reads the count between Draw, which fills the queue, and DrawQueue, which has to
            // empty it before the next scene is counted.
            m_display->BeginScene();
            m_kingdom->Draw();
            int n = CCloudAnim::GetQueuedCount();
            m_cloud->DrawQueue();
            m_display->EndScene();
            return n;
        };
        factory->m_nMeshVariant = 1;
        int plain = queued();
        factory->m_nMeshVariant = 2;
        // Clouds of other objects are in both counts, so the difference of one is the factory's
        // own.
        EXPECT_EQ(queued(), plain + 1);
        Render("06-factory-smoke.png");
    }

    // Barricades staffed: posts and the link between them.
    {
        // Gives both posts the staff they need, since the link depends on them being manned.
        for (int h : {barricadeA, barricadeB}) {
            CColonyObject* b = table.Get(h);
            b->SetStaff(b->GetStaffNeeded());
        }
        // Far more free people than the posts need, so the tick cannot leave them short.
        p.freePopulation = 1e6f;
        Tick();
        sent += kKingdomStateSize + objects * kBuildingRecordSize;
        // The first barricade covers rows 0 and 1 and the second starts at row 4, so row 2 is the
        // first cell of the gap the link spans.
        EXPECT_EQ(m_kingdom->GetGrid().GetLink(bx0, by0 + 2), kLinkAlongY);
        // From the side: a link along y is seen edge-on from the front.
        Look(bx0 * 100.0f + 100, by0 * 100.0f + 300, 1500);
        m_kingdom->GetCamera().SetAngle(1.5707964f);
        SetView();
        int lx, ly;
        // A point in the gap, three and a half cells along y and 65 units above the ground.
        ASSERT_TRUE(Project(bx0 * 100.0f + 150, by0 * 100.0f + 350, 65, &lx, &ly));
        Frame linked = Render("07-barrier-link.png");
        CKingdomGrid& grid = m_kingdom->GetGrid();
        // Forgets the posts and then works the links out again from none, which gives the same
        // view without the link. The grid stays so, as no tick follows in this test.
        grid.ClearPosts();
        grid.MarkBarrierLinks();
        Frame unlinked = Render();
        m_kingdom->GetCamera().SetAngle(0);
        EXPECT_GT(Differing(linked, unlinked, {lx - 40, ly - 40, 80, 80}), 50);
    }

    // The selection marker turns between frames.
    {
        CColonyObject* b = table.Get(barricadeB);
        // The barricade placed last must stay selected when the interface goes back to selecting.
        m_kingdom->SetSelectionMode();
        ASSERT_EQ(m_kingdom->GetSelectedHandle(), barricadeB);
        int mx, my;
        SetView();
        // The marker floats above the roof, so the point is 80 units over the top level.
        ASSERT_TRUE(Project(b->m_nX * 100.0f + 100, b->m_nY * 100.0f + 100, b->m_nLevels * 100.0f + 80, &mx, &my));
        // The marker turns with the clock, so without a step between the frames they would show
        // the same angle.
        platform::AdvanceTestClock(40);
        Frame spin1 = Render("08-selected.png");
        platform::AdvanceTestClock(40);
        Frame spin2 = Render("08-selected-turned.png");
        EXPECT_GT(Differing(spin1, spin2, {mx - 60, my - 60, 120, 120}), 20);
    }

    // Both info panels: the selected building's and the build panel's, with
    // their previews and hover labels.
    {
        const Rect preview{33, 78, 155, 99};
        // The corner of the screen, away from the labels, so no hover text appears. The members
        // are set too, because Render takes the mouse from them.
        SetKingdomMouse(0, 599);
        m_mouseX = 0, m_mouseY = 599;
        Frame selected = Render("09-selected-info.png");
        Look(0, 0, 3000);  // the world out of the panel's way
        // The barricade is still selected, so this frame has its panel but no hover label. It is
        // the reference for the hover text and for the build panel alike.
        Frame world = Render();
        EXPECT_GT(DistinctColours(Frame(selected)), 16);
        m_mouseX = 200, m_mouseY = 85;  // over the first label
        Frame hovered = Render("09-selected-info-hover.png");
        EXPECT_GT(Differing(hovered, world, {272, 78, 80, 16}), 20);
        // Numbers beyond an int, or none at all, print saturated and as 0.
        CColonyObject* shown = table.Get(m_kingdom->GetSelectedHandle());
        // Kept so that the numbers can be put back after the extreme frame.
        const float upkeep = shown->m_fUpkeepMoney, durability = shown->m_fDurability;
        shown->m_fUpkeepMoney = std::numeric_limits<float>::quiet_NaN();
        shown->m_fDurability = 1e30f;
        // Nothing is compared here; the frame only has to be drawn with numbers that do not fit an
        // int.
        Render("09-selected-info-extremes.png");
        shown->m_fUpkeepMoney = upkeep;
        shown->m_fDurability = durability;
        m_kingdom->PreviewBuildType(kSchool);
        m_mouseX = 40, m_mouseY = 90;  // over the resources label
        Frame build = Render("10-build-info.png");
        // The picture of the type must have appeared in the preview box, where the selected
        // building's panel was.
        EXPECT_GT(Differing(build, world, preview), 200);
        EXPECT_GT(Differing(build, world, {98, 80, 80, 16}), 20);
        // Leaves the build preview, so that later frames do not carry its panel.
        m_kingdom->SetSelectionMode();
        m_mouseX = 400, m_mouseY = 300;
        Look(areaCentreX, areaCentreY, 3000);
    }

    // A home demolished: the ruin at ground level with its two smoke puffs.
    {
        // The second home; the first one had its look changed above.
        CColonyObject* home = table.Get(handles[1]);
        Look(home->m_nX * 100.0f + 200, home->m_nY * 100.0f + 200, 1500);
        Frame standing = Render();
        ToggleSelect(handles[1]);
        // Acts on the building just picked. Its object stays in the table as a ruin, so the
        // pointer is still good for the check and the aim below.
        m_kingdom->DemolishSelected();
        EXPECT_EQ(home->m_bStanding, 0);
        // Moves the animations on one step before the ruin is drawn.
        platform::AdvanceTestClock(40);
        Frame ruin = Render("11-ruin.png");
        SetView();
        ASSERT_TRUE(Project(home->m_nX * 100.0f + 200, home->m_nY * 100.0f + 200, 100, &sx, &sy));
        EXPECT_GT(Differing(standing, ruin, {sx - 60, sy - 60, 120, 120}), 200);
    }

    // The four seasons over a stone or a lake (autumn draws the spring ones).
    {
        int slot = -1;
        // Takes the first object of kind 0 or 1, the kinds whose picture changes with the season.
        for (int s = 0; s < kNatureSlots && slot < 0; ++s) {
            CNatureObject* n = m_kingdom->GetNatureObject(s);
            if (n && (n->GetKind() == 0 || n->GetKind() == 1))
                slot = s;
        }
        ASSERT_GE(slot, 0);
        CNatureObject* n = m_kingdom->GetNatureObject(slot);
        // Owned, so that the region cover does not hide the object.
        m_kingdom->SetRegionOwned(n->GetX() / 16, n->GetY() / 16, true);
        float nx = n->GetX() * 100.0f + 750, ny = n->GetY() * 100.0f + 750;
        Look(nx, ny, 2500);
        SetView();
        ASSERT_TRUE(Project(nx, ny, 1, &sx, &sy));
        Frame seasons[4];
        const char* names[4] = {"spring", "summer", "autumn", "winter"};
        for (int s = 0; s < 4; ++s) {
            // The season is a global that Render hands to the ground and that outlives this test,
            // hence the reset to 0 after the loop.
            SetSeason(s);
            seasons[s] = Render(std::string("12-") + names[s] + ".png");
        }
        SetSeason(0);
        Rect centre{sx - 30, sy - 30, 60, 60};
        // Of the 3600 pixels in the box, more than 300 must differ from spring in summer and
        // winter. Autumn shares spring's pictures and may differ in fewer than 100.
        EXPECT_GT(Differing(seasons[0], seasons[1], centre), 300);
        EXPECT_LT(Differing(seasons[0], seasons[2], centre), 100);
        EXPECT_GT(Differing(seasons[0], seasons[3], centre), 300);
    }

    // Gas 3 over a free geyser burns.
    {
        CColonyObject* g2 = nullptr;
        // Starts at handle 2 because geyser 1 is under the letom.
        for (int h = 2; h <= 8 && !g2; ++h) {
            auto* g = dynamic_cast<CGeyser*>(table.Get(h));
            if (g && g->IsFree())
                g2 = g;
        }
        ASSERT_NE(g2, nullptr);
        m_kingdom->SetRegionOwned(g2->m_nX / 16, g2->m_nY / 16, true);
        // Brings the geyser into view, since PlaceAt works through a pixel of the screen.
        Look(g2->m_nX * 100.0f + 300, g2->m_nY * 100.0f + 200, 3000);
        ASSERT_EQ(PlaceAt(32, g2->m_nX, g2->m_nY), 1);
        CColonyObject* gas = table.Get(m_kingdom->GetSelectedHandle());
        // Finishes the building by hand instead of running ticks, so that its fire is drawn at
        // once.
        gas->m_fBuildProgress = gas->m_fBuildTime;
        gas->m_bBuilding = 0;
        gas->m_fDurability = gas->m_fMaxDurability;
        m_kingdom->EndPlacement();
        const CFireAnim* fire = dynamic_cast<CGas3*>(gas)->GetFire();
        ASSERT_NE(fire, nullptr);
        Render("13-gas3-fire.png");
        // The frame number is kept because drawing moves the fire on: after 40 more milliseconds
        // of clock the next picture must use another one.
        int frame = fire->GetFrame();
        platform::AdvanceTestClock(40);
        Render("13-gas3-fire-next.png");
        EXPECT_NE(fire->GetFrame(), frame);
    }
    // The log was cleared in SetUp, so this covers the whole run, drawing and sending included.
    EXPECT_TRUE(platform::MessageBoxLog().empty());
}

}  // namespace
