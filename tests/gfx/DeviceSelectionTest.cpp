// The display's choice of driver, device and mode against injected machines,
// the framework's start-up failures and its lock rule.
#include "tests/gfx/DisplayFixture.h"

#include "client/gfx/Texture.h"

#include <cstdio>
#include <fstream>

using platform::ddraw::MachineDevice;
using platform::ddraw::MachineDriver;
using platform::ddraw::Machine;

namespace {

// The values are made up; they only need to differ from each other and from the GUIDs of the
// default machine, so that a second driver and a second hardware device can be told apart.
const GUID kSecondGuid = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
const GUID kOtherHal = {0x44444444, 0x5555, 0x6666, {1, 2, 3, 4, 5, 6, 7, 8}};

// The colour model goes in the hardware slot here and the software slot stays 0, while Software()
// fills them the other way round. The default arguments give the usual HAL; a test with two
// hardware devices passes its own GUID and name.
MachineDevice Hal(const GUID& guid = IID_IDirect3DHALDevice, const char* name = "Direct3D HAL")
{
    return {guid, name, "hal", D3DCOLOR_RGB, 0, DDBD_16 | DDBD_32, D3DPTEXTURECAPS_POW2, 0};
}
MachineDevice Software() { return {IID_IDirect3DRGBDevice, "RGB Emulation", "rgb", 0, D3DCOLOR_RGB, DDBD_16 | DDBD_32, 0, 0}; }

// Starting from the default machine keeps the first driver's description and any other field not
// set here. The desktop depth matters for windowed use, and 32 is assumed unless a test says
// otherwise.
Machine OneDriver(std::vector<platform::ddraw::MachineMode> modes, std::vector<MachineDevice> devices, int desktop = 32)
{
    Machine m = platform::ddraw::DefaultMachine();
    m.drivers.resize(1);
    m.drivers[0].modes = std::move(modes);
    m.drivers[0].devices = std::move(devices);
    m.desktopDepth = desktop;
    return m;
}

// The default machine with a second driver: a copy of the first but for its
// guid, description and devices.
Machine WithSecondDriver(const char* description, std::vector<MachineDevice> devices)
{
    Machine m = platform::ddraw::DefaultMachine();
    MachineDriver second = m.drivers[0];
    // DirectDraw reports the primary display driver without a GUID, so having one marks this
    // driver as a secondary one.
    second.hasGuid = true;
    second.guid = kSecondGuid;
    second.description = description;
    second.devices = std::move(devices);
    m.drivers.push_back(second);
    return m;
}

// The result points into the list that g_DeviceEnum owns, so the tests look the device up again
// after each new enumeration. If two drivers have a device of the same name, the first one is
// returned.
const D3DDeviceInfo* FindDeviceInfo(const char* name)
{
    for (auto& driver : g_DeviceEnum.Drivers())
        for (auto& device : driver->devices)
            if (std::string(device->name) == name)
                return device.get();
    return nullptr;
}

class DeviceSelectionTest : public DisplayTest {};

TEST_F(DeviceSelectionTest, DefaultMachineGivesTheHardwareDeviceAt800x600x16)
{
    auto display = MakeDisplay();
    ASSERT_TRUE(display->IsReady());
    D3DDriverInfo* driver = nullptr;
    D3DDeviceInfo* device = nullptr;
    ASSERT_TRUE(g_DeviceEnum.GetSelection(&driver, &device));
    EXPECT_STREQ(device->name, "Direct3D HAL");
    EXPECT_EQ(device->bHardware, 1);
    EXPECT_EQ(device->pCurrentMode->width, 800);
    EXPECT_EQ(device->pCurrentMode->height, 600);
    EXPECT_EQ(device->pCurrentMode->depth, 16);
    EXPECT_FALSE(display->IsWindowed());
    EXPECT_EQ(g_nPixelFormat, 565);
    // Start-up failures are reported through a message box, so an empty list means that no error
    // was raised on the way.
    EXPECT_TRUE(BoxLines().empty());
}

TEST_F(DeviceSelectionTest, CurrentModeIs800x600x16WhenListedElseTheFirstAccepted)
{
    // The wanted mode is neither first nor the only one at 800x600, so both the size and the depth
    // have to be matched.
    platform::ddraw::SetMachine(OneDriver({{640, 480, 16}, {800, 600, 16}, {800, 600, 32}}, {Hal()}));
    g_DeviceEnum.EnumerateDevices(AcceptAnyDevice);
    const D3DDeviceInfo* with = FindDeviceInfo("Direct3D HAL");
    ASSERT_NE(with, nullptr);
    EXPECT_EQ(with->pCurrentMode->width, 800);
    EXPECT_EQ(with->pCurrentMode->depth, 16);

    // 800x600 is now listed only at 32 bits, which does not count as a match, so the choice falls
    // back to the first mode. The other two stay in the device's list.
    platform::ddraw::SetMachine(OneDriver({{640, 480, 16}, {1024, 768, 16}, {800, 600, 32}}, {Hal()}));
    g_DeviceEnum.EnumerateDevices(AcceptAnyDevice);
    const D3DDeviceInfo* without = FindDeviceInfo("Direct3D HAL");
    ASSERT_NE(without, nullptr);
    EXPECT_EQ(without->pCurrentMode->width, 640);
    EXPECT_EQ(without->modes.size(), 3u);
}

TEST_F(DeviceSelectionTest, ModesOfDepthsTheDeviceCannotRenderAreSkipped)
{
    MachineDevice only16 = Hal();
    only16.renderDepths = DDBD_16;
    // The 32-bit mode comes first, so merely taking the first entry would fail. Of the three modes
    // only the one whose depth is in renderDepths is kept.
    platform::ddraw::SetMachine(OneDriver({{800, 600, 32}, {800, 600, 16}, {800, 600, 24}}, {only16}));
    g_DeviceEnum.EnumerateDevices(AcceptAnyDevice);
    const D3DDeviceInfo* device = FindDeviceInfo("Direct3D HAL");
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(device->modes.size(), 1u);
    EXPECT_EQ(device->modes[0]->depth, 16);
}

TEST_F(DeviceSelectionTest, SecondaryDriverWithOnlyAnEmulationDeviceIsNotListed)
{
    // The primary driver of the default machine stays in place and must be the only one left in
    // the list.
    platform::ddraw::SetMachine(WithSecondDriver("Second", {Software()}));
    g_DeviceEnum.EnumerateDevices(AcceptAnyDevice);
    ASSERT_EQ(g_DeviceEnum.Drivers().size(), 1u);
    EXPECT_STREQ(g_DeviceEnum.Drivers()[0]->description, "Primary Display Driver");
}

TEST_F(DeviceSelectionTest, FullScreenOnlyAcceleratorOnASecondDriverIsChosen)
{
    // The first driver still offers its own Direct3D HAL, so the accelerator has to win against a
    // working hardware device and not merely fill a gap.
    Machine m = WithSecondDriver("Accelerator", {Hal(kOtherHal, "Accelerator HAL")});
    // No mode of the desktop's 32 bits: it can only run full screen.
    m.drivers[1].modes = {{640, 480, 16}, {800, 600, 16}};
    platform::ddraw::SetMachine(m);
    auto display = MakeDisplay();
    ASSERT_TRUE(display->IsReady());
    D3DDriverInfo* driver = nullptr;
    D3DDeviceInfo* device = nullptr;
    ASSERT_TRUE(g_DeviceEnum.GetSelection(&driver, &device));
    EXPECT_STREQ(driver->description, "Accelerator");
    EXPECT_STREQ(device->name, "Accelerator HAL");
}

// The filter is asked about each device's capabilities, and a failure code drops that device. The
// first filter accepts only a filled-in description with the RGB colour model and exactly the 16
// and 32 bit render depths, which lets the HAL through and not the emulation device.
TEST_F(DeviceSelectionTest, FilterRefusingADeviceLeavesItOut)
{
    // Refusing software devices keeps the hardware one only.
    g_DeviceEnum.EnumerateDevices(
        [](DDCAPS*, D3DDEVICEDESC* desc) -> HRESULT { return desc->dwFlags && desc->dcmColorModel == D3DCOLOR_RGB && desc->dwDeviceRenderBitDepth == (DDBD_16 | DDBD_32) ? S_OK : E_FAIL; });
    EXPECT_NE(FindDeviceInfo("Direct3D HAL"), nullptr);
    EXPECT_EQ(FindDeviceInfo("RGB Emulation"), nullptr);
    // A driver left without devices is not listed at all.
    g_DeviceEnum.EnumerateDevices([](DDCAPS*, D3DDEVICEDESC*) -> HRESULT { return E_FAIL; });
    EXPECT_TRUE(g_DeviceEnum.Drivers().empty());
}

// The box text is the part after the common "message box: Error: " prefix, which the test adds
// itself.
struct FailCase {
    const char* name;
    Machine machine;
    const char* box;
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class CreateFailureTest : public DeviceSelectionTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(CreateFailureTest, StopsAfterItsOneBoxAndStaysNotReady)
{
    platform::ddraw::SetMachine(GetParam().machine);
    auto display = MakeDisplay();
    EXPECT_FALSE(display->IsReady());
    EXPECT_FALSE(display->IsActive());
    // This check is fatal because the next line reads the first entry. It also makes sure that one
    // failure does not set off further boxes.
    ASSERT_EQ(BoxLines().size(), 1u);
    EXPECT_EQ(BoxLines()[0], std::string("message box: Error: ") + GetParam().box);
    // Nothing to draw with, and nothing breaks.
    EXPECT_FALSE(display->BeginScene());
    int handle = 0;
    EXPECT_FALSE(display->CreateSurface(&handle, 800, 600, 0, 0, 0, 0));
    EXPECT_EQ(display->GetSurface(1), nullptr);
    EXPECT_FALSE(display->ShowFrame());
}

Machine NoDrivers()
{
    Machine m = platform::ddraw::DefaultMachine();
    m.drivers.clear();
    return m;
}

// The third machine shows a difference from plain enumeration: there a device without 800x600x16
// falls back to its first mode, but creating the display refuses it. The names contain no spaces,
// so they can serve as test names unchanged.
INSTANTIATE_TEST_SUITE_P(
    Machines, CreateFailureTest,
    ::testing::Values(FailCase{"NoDriverAtAll", NoDrivers(), "Not Found Default Driver"},
                      FailCase{"OnlyASoftwareDevice", OneDriver({{800, 600, 16}}, {Software()}),
                               "Not Found Default Device"},
                      FailCase{"No800x600x16Mode", OneDriver({{640, 480, 16}, {1024, 768, 16}}, {Hal()}),
                               "Not Found Default Mode"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceSelectionTest, EightBitDesktopRefusesTheDeviceInAWindow)
{
    // The flags below leave out full screen, so the device would have to render at the desktop's 8
    // bits, and Hal() offers only 16 and 32. The 16-bit mode in the list does not help a window.
    platform::ddraw::SetMachine(OneDriver({{800, 600, 8}, {800, 600, 16}}, {Hal()}, 8));
    CRenderFramework framework(m_window.GetSafeHwnd());
    GUID device = IID_IDirect3DHALDevice;
    EXPECT_FALSE(framework.Initialize(m_window.GetSafeHwnd(), nullptr, &device, nullptr, kFwBackBuffer | kFwZBuffer, 0,
                                      0, 800, 600));
    // The error code is signed, so it is cast before being compared with a constant that has its
    // top bit set.
    EXPECT_EQ(static_cast<uint32_t>(framework.GetLastError()), 0x8200000Du);
    EXPECT_EQ(framework.GetDevice(), nullptr);
    EXPECT_EQ(framework.GetRenderTarget(), nullptr);
}

TEST_F(DeviceSelectionTest, FrameworkNeedsAWindowAndAModeForFullScreen)
{
    CRenderFramework framework(nullptr);
    GUID device = IID_IDirect3DHALDevice;
    EXPECT_FALSE(framework.Initialize(nullptr, nullptr, &device, nullptr, kFwBackBuffer, 0, 0, 800, 600));
    // The window is valid this time, but full screen needs a display mode and the fourth argument
    // is null.
    EXPECT_FALSE(framework.Initialize(m_window.GetSafeHwnd(), nullptr, &device, nullptr, kFwFullScreen, 0, 0, 800, 600));
}

TEST_F(DeviceSelectionTest, FrameworkReleasesEverySurfaceItMade)
{
    // The count is compared with its own starting value, so surfaces that already exist do not
    // matter. The inner block destroys the display before the second count.
    int before = platform::ddraw::LiveSurfaceCount();
    {
        auto display = MakeDisplay();
        ASSERT_TRUE(display->IsReady());
        int handle = 0;
        ASSERT_TRUE(display->CreateSurface(&handle, 800, 600, 0, 0, 0, 0));
        EXPECT_GT(platform::ddraw::LiveSurfaceCount(), before);
    }
    EXPECT_EQ(platform::ddraw::LiveSurfaceCount(), before);
}

TEST_F(DeviceSelectionTest, LockOfALostSurfaceRestoresTheBuffersAndSucceeds)
{
    auto display = MakeDisplay();
    int handle = 0;
    ASSERT_TRUE(display->CreateSurface(&handle, 800, 600, 0, 0, 0, 0));
    IDirectDrawSurface4* work = display->GetSurface(handle);
    // Every surface is lost at once, not just the one being locked. The lock must therefore bring
    // back the front, back and depth buffers too, as the checks below confirm.
    platform::ddraw::LoseAllSurfaces();
    WORD* pixels = nullptr;
    int pitch = 0;
    ASSERT_TRUE(display->LockSurface(work, &pixels, &pitch));
    EXPECT_NE(pixels, nullptr);
    EXPECT_EQ(display->GetFramework()->GetFrontBuffer()->IsLost(), DD_OK);
    EXPECT_EQ(display->GetFramework()->GetBackBuffer()->IsLost(), DD_OK);
    EXPECT_EQ(display->GetFramework()->GetZBuffer()->IsLost(), DD_OK);
    EXPECT_TRUE(display->UnlockSurface(work));
}

TEST_F(DeviceSelectionTest, LockThatKeepsFailingGivesUpInsteadOfSpinning)
{
    auto display = MakeDisplay();
    int handle = 0;
    ASSERT_TRUE(display->CreateSurface(&handle, 800, 600, 0, 0, 0, 0));
    IDirectDrawSurface4* work = display->GetSurface(handle);
    WORD* pixels = nullptr;
    int pitch = 0;
    // All tries but one fail, so the lock succeeds on the last attempt it is allowed. One more
    // failure would make it give up.
    platform::ddraw::FailNextLocks(CRenderFramework::kLockTries - 1, DDERR_SURFACELOST);
    EXPECT_TRUE(display->LockSurface(work, &pixels, &pitch));
    EXPECT_TRUE(display->UnlockSurface(work));
    // Far more failures are queued than there are tries, so the call can return only through its
    // own limit. As no lock is held afterwards, the unlock must fail too.
    platform::ddraw::FailNextLocks(1000000, DDERR_WASSTILLDRAWING);
    EXPECT_FALSE(display->LockSurface(work, &pixels, &pitch));
    EXPECT_FALSE(display->UnlockSurface(work));
}

TEST_F(DeviceSelectionTest, ConfigurationFileNamesDriverAndDevice)
{
    std::string path = ::testing::TempDir() + "display.cfg";
    // A string is stored as a four-byte length, lowest byte first, followed by its characters
    // without a terminator.
    auto put = [](std::ofstream& out, const std::string& s) {
        uint32_t n = static_cast<uint32_t>(s.size());
        char len[4] = {char(n), char(n >> 8), char(n >> 16), char(n >> 24)};
        out.write(len, 4);
        out.write(s.data(), static_cast<std::streamsize>(s.size()));
    };
    {
        std::ofstream out(path, std::ios::binary);
        // The order matters: the first string is passed over, the second names the driver and the
        // third the device.
        put(out, "ignored first string");
        put(out, "Primary Display Driver");
        put(out, "RGB Emulation");
    }
    auto display = std::make_unique<CDisplay>();
    display->Create(m_window.GetSafeHwnd(), 800, 600, false, path.c_str());
    D3DDriverInfo* driver = nullptr;
    D3DDeviceInfo* device = nullptr;
    ASSERT_TRUE(g_DeviceEnum.GetSelection(&driver, &device));
    // Without a file the default machine selects the HAL, so this name can only come from the
    // configuration.
    EXPECT_STREQ(device->name, "RGB Emulation");
    EXPECT_TRUE(display->IsReady());
}

TEST_F(DeviceSelectionTest, HostileConfigurationFileIsRefusedWithoutHarm)
{
    std::string path = ::testing::TempDir() + "hostile.cfg";
    {
        std::ofstream out(path, std::ios::binary);
        // A length of 300 bytes for a 256-byte field, then the file ends.
        const char bytes[] = {0x2C, 0x01, 0, 0, 'a', 'b'};
        // The length bytes 0x2C, 0x01 read as 0x012C = 300, yet only two characters follow, so the
        // entry is both too long for its field and cut short.
        out.write(bytes, sizeof(bytes));
    }
    auto display = std::make_unique<CDisplay>();
    display->Create(m_window.GetSafeHwnd(), 800, 600, false, path.c_str());
    // The enumeration's own selection stays.
    D3DDriverInfo* driver = nullptr;
    D3DDeviceInfo* device = nullptr;
    EXPECT_TRUE(g_DeviceEnum.GetSelection(&driver, &device));
}

TEST_F(DeviceSelectionTest, MakeColor16PutsTheThirdValueInTheTopField)
{
    g_nPixelFormat = 565;
    // The first value lands in the low five bits and the third in the top field, so 0,0,255 gives
    // 0xF800 in 565. In 555 the top bit stays clear and white becomes 0x7FFF. With any format
    // other than these two, here 0, the result is 0.
    EXPECT_EQ(CDisplay::MakeColor16(255, 255, 255), 0xFFFF);
    EXPECT_EQ(CDisplay::MakeColor16(0, 0, 255), 0xF800);
    EXPECT_EQ(CDisplay::MakeColor16(255, 0, 0), 0x001F);
    g_nPixelFormat = 555;
    EXPECT_EQ(CDisplay::MakeColor16(255, 255, 255), 0x7FFF);
    g_nPixelFormat = 0;
    EXPECT_EQ(CDisplay::MakeColor16(255, 255, 255), 0);
}

TEST_F(DeviceSelectionTest, MinimisingStopsTheCursorHiding)
{
    auto display = MakeDisplay();
    display->SetActive(true);
    EXPECT_TRUE(display->OnSetCursor());
    display->OnSize(SIZE_MINIMIZED);
    EXPECT_FALSE(display->OnSetCursor());
    // Restoring the window is enough to bring the behaviour back; no second SetActive call is
    // needed.
    display->OnSize(SIZE_RESTORED);
    EXPECT_TRUE(display->OnSetCursor());
}

TEST_F(DeviceSelectionTest, PlainMaterialIsAFreshObjectAndAColourReusesIt)
{
    auto display = MakeDisplay();
    ASSERT_TRUE(display->IsReady());
    DWORD first = 0, second = 0, coloured = 0;
    ASSERT_TRUE(display->SetMaterial());
    // The material handle is read back from the device's light state, so the test sees what is
    // really in use and not just what the call returned.
    ASSERT_TRUE(display->GetLightState(D3DLIGHTSTATE_MATERIAL, &first));
    EXPECT_NE(first, 0u);
    ASSERT_TRUE(display->SetMaterial());
    ASSERT_TRUE(display->GetLightState(D3DLIGHTSTATE_MATERIAL, &second));
    EXPECT_NE(second, first);
    ASSERT_TRUE(display->SetMaterial(0.5f, 0.25f, 1.0f));
    ASSERT_TRUE(display->GetLightState(D3DLIGHTSTATE_MATERIAL, &coloured));
    // Setting a colour changes the current material in place, so the handle stays the one from the
    // second plain call.
    EXPECT_EQ(coloured, second);

    // Without a framework there is nothing to set.
    CDisplay none;
    EXPECT_FALSE(none.SetMaterial());
    EXPECT_FALSE(none.SetMaterial(1.0f, 1.0f, 1.0f));
}

TEST_F(DeviceSelectionTest, TextureHandleZeroClearsStageZero)
{
    auto display = MakeDisplay();
    std::vector<WORD> pixels(16, 0xFFFF);
    int handle = 0;
    // The texture is 4 x 4, which matches the 16 words of pixel data.
    ASSERT_TRUE(display->CreateTexture(&handle, 4, 4, 8, pixels.data(), 0, nullptr, 0, kTexAlpha, true));
    IDirect3DDevice3* device = display->GetFramework()->GetDevice();
    IDirect3DTexture2* current = nullptr;
    ASSERT_TRUE(display->SetTexture(handle));
    device->GetTexture(0, &current);
    EXPECT_NE(current, nullptr);
    // GetTexture adds a reference to the texture it returns, so it has to be released here or the
    // texture would outlive the display.
    if (current)
        current->Release();
    EXPECT_TRUE(display->SetTexture(0));
    device->GetTexture(0, &current);
    // The variable still held the old pointer before the call, so a null here must have come from
    // the device.
    EXPECT_EQ(current, nullptr);
    // Only one texture was created, so this handle belongs to nothing and has to be refused,
    // unlike 0, which is a valid request to clear the stage.
    EXPECT_FALSE(display->SetTexture(handle + 7));
}

}  // namespace
