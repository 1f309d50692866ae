// The game window and the device's life on the scripted Direct3D (real windows: needs the display).
#include "Engine/Dx9/Dx9Hud.h"
#include "Engine/Dx9/Dx9Shader.h"
#include "Engine/Dx9/Dx9ShaderCache.h"
#include "Engine/Dx9/Support/Dx9Fixture.h"
#include "Base/rtl/Mem.h"
#include "Engine/Gr/GrDevice.h"
#include "Os/OsInput.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace IDx9;
using Dx9Device = CDx9FakeTest;

// The two modes used here. Each is an index into the three sets of options that the fake core
// holds.
constexpr uint32_t WINDOWED = 2;
constexpr uint32_t FULL_SCREEN = 0;

// Follows one window through its whole life: options, window and device, presents, and the release
// of both.
TEST_F(Dx9Device, OpensAWindowCreatesTheDeviceOnTheFirstChangesAndTearsBothDown) {
    m_core.Set(WINDOWED, GR_OPT_WIDTH, 320);
    m_core.Set(WINDOWED, GR_OPT_HEIGHT, 240);
    ASSERT_EQ(OpenWindow(0), DDI_OK);
    DxDevice * device = Dx9DdiTestDevice(0);
    ASSERT_TRUE(device && device->window);
    // The handle is copied because it is asked about again after Close.
    HWND window = device->window;
    char title[64] = "";
    GetWindowTextA(window, title, sizeof title);
    EXPECT_STREQ(title, "Dx9 Test Window");
    char className[64] = "";
    GetClassNameA(window, className, sizeof className);
    EXPECT_STREQ(className, "Tallomer_Dx_Window_Class");
    EXPECT_TRUE(IsWindowVisible(window));
    // The options describe the client area, so the inner rectangle has to measure 320 x 240,
    // without frame and caption.
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 240);

    ASSERT_EQ(m_fake.DeviceCount(), 1u);
    const D3DPRESENT_PARAMETERS & parameters = m_fake.Device(0)->Parameters();
    EXPECT_TRUE(parameters.Windowed);
    EXPECT_EQ(parameters.BackBufferWidth, 320u);
    EXPECT_EQ(parameters.BackBufferHeight, 240u);
    EXPECT_EQ(parameters.BackBufferFormat, D3DFMT_X8R8G8B8) << "the desktop's";
    EXPECT_EQ(parameters.AutoDepthStencilFormat, D3DFMT_D24S8);
    EXPECT_EQ(parameters.SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_EQ(parameters.hDeviceWindow, window);
    EXPECT_EQ(m_fake.Device(0)->Behaviour() & D3DCREATE_PUREDEVICE, DWORD(D3DCREATE_PUREDEVICE));
    // The adapter's ids are written for all three modes, not just for the one in use.
    for (uint32_t mode = 0; mode < 3; ++mode) {
        EXPECT_EQ(m_core.options[mode][GR_OPT_VENDOR_ID], 0x1234u);
        EXPECT_EQ(m_core.options[mode][GR_OPT_DEVICE_ID], 0x0001u);
    }
    EXPECT_TRUE(m_core.options[WINDOWED][GR_OPT_CAPS] & 0x200000) << "a stencil buffer";
    EXPECT_EQ(m_core.options[WINDOWED][GR_OPT_DESKTOP_REFRESH], 60u) << "the desktop's refresh rate";

    EXPECT_EQ(Present(0), DDI_OK);
    EXPECT_EQ(m_fake.Device(0)->Calls("Present"), 1u);
    // Read after the real present, so the step of 1 below belongs to the bookkeeping present
    // alone.
    const uint32_t frame = device->frameCounter;
    EXPECT_EQ(Present(0, 1), DDI_OK) << "bookkeeping only";
    EXPECT_EQ(m_fake.Device(0)->Calls("Present"), 1u);
    EXPECT_EQ(device->frameCounter, frame + 1);

    OsWindow got = nullptr;
    auto get = Dx9Record<DdiCmdGetWindow>(DDI_CMD_GET_WINDOW);
    get.window = &got;
    EXPECT_EQ(CDx9Buffer().Add(get).Run(0), DDI_OK);
    EXPECT_EQ(got, window);

    EXPECT_EQ(Close(0), DDI_OK);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(m_fake.Device(0)->References(), 0u) << "the device was released";
    // Destroying the window posts a quit message to this thread. PM_REMOVE takes it off the queue,
    // so it cannot end a message loop that runs later on the same thread.
    MSG quit{};
    EXPECT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the last window ends the loop";
}

TEST_F(Dx9Device, ResizingAndMovingTheWindowWritesTheOptionsMarkedChanged) {
    ASSERT_EQ(OpenWindow(0), DDI_OK);
    DxDevice * device = Dx9DdiTestDevice(0);
    // The change bits are cleared before each step, so the checks see just what that step marked.
    m_core.changed[WINDOWED] = 0;
    // 400 x 300 is the outer size. The frame takes its share, so the expected options are read
    // back from the client rectangle.
    SetWindowPos(device->window, nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER);
    RECT client{};
    GetClientRect(device->window, &client);
    // The value 3 shifted by GR_OPT_WIDTH covers that bit and the next, so this check rests on the
    // two size options being neighbours. The same holds for the position options below.
    EXPECT_EQ(m_core.changed[WINDOWED] & (3u << GR_OPT_WIDTH), 3u << GR_OPT_WIDTH);
    EXPECT_EQ(m_core.options[WINDOWED][GR_OPT_WIDTH], uint32_t(client.right));
    EXPECT_EQ(m_core.options[WINDOWED][GR_OPT_HEIGHT], uint32_t(client.bottom));
    m_core.changed[WINDOWED] = 0;
    SetWindowPos(device->window, nullptr, 50, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(m_core.changed[WINDOWED] & (3u << GR_OPT_WINDOW_X), 3u << GR_OPT_WINDOW_X);
    EXPECT_FALSE(m_core.changed[WINDOWED] >> GR_OPT_WIDTH & 1) << "the same monitor";
    // A move onto another monitor than the one stored re-evaluates the client size.
    device->monitor = reinterpret_cast<HMONITOR>(uintptr_t(0x5EED));
    m_core.changed[WINDOWED] = 0;
    SetWindowPos(device->window, nullptr, 70, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_TRUE(m_core.changed[WINDOWED] >> GR_OPT_WIDTH & 1);
    // Closing is the application's request: the window stays.
    SendMessageA(device->window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(device->window));
    EXPECT_EQ(Close(0), DDI_OK);
}

TEST_F(Dx9Device, PresentationSettingsFromTheOptions) {
    // One option changed from the defaults and the back buffer it should lead to. The field
    // depthWritten is the colour depth expected back in the options, with 0 for no check.
    struct Case {
        const char * name;
        uint32_t mode;
        uint32_t option, value;
        D3DFORMAT format;
        uint32_t width, height;
        uint32_t depthWritten;
    } cases[] = {
        {"full screen at 24 bits", FULL_SCREEN, GR_OPT_COLOR_DEPTH, 24, D3DFMT_X8R8G8B8, 1024, 768, 32},
        {"full screen at 16 bits", FULL_SCREEN, GR_OPT_COLOR_DEPTH, 16, D3DFMT_R5G6B5, 1024, 768, 16},
        {"windowed 0 x 0", WINDOWED, GR_OPT_WIDTH, 0, D3DFMT_X8R8G8B8, 1, 1, 0},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh core for each case, so an option set by one does not leak into the next.
        m_core = Dx9FakeCore{};
        m_core.Set(c.mode, c.option, c.value);
        // The zero width case needs a zero height too; both are then raised to 1, the smallest
        // back buffer.
        if (c.option == GR_OPT_WIDTH)
            m_core.Set(c.mode, GR_OPT_HEIGHT, 0);
        // The fake keeps the devices of earlier cases, so the one created next is found at this
        // index.
        const size_t before = m_fake.DeviceCount();
        ASSERT_EQ(OpenWindow(0, c.mode), DDI_OK);
        ASSERT_EQ(m_fake.DeviceCount(), before + 1);
        const D3DPRESENT_PARAMETERS & parameters = m_fake.Device(before)->Parameters();
        EXPECT_EQ(parameters.BackBufferFormat, c.format);
        EXPECT_EQ(parameters.BackBufferWidth, c.width);
        EXPECT_EQ(parameters.BackBufferHeight, c.height);
        EXPECT_EQ(parameters.Windowed, c.mode == WINDOWED ? TRUE : FALSE);
        // A request for 24 bits is served by the 32-bit X8R8G8B8 format and the option is
        // rewritten to 32, while 16 stays 16.
        if (c.depthWritten) {
            EXPECT_EQ(m_core.options[c.mode][GR_OPT_COLOR_DEPTH], c.depthWritten);
        }
        EXPECT_EQ(Close(0), DDI_OK);
    }
}

TEST_F(Dx9Device, TheFrameCapSpacesPresents) {
    m_core.Set(WINDOWED, GR_OPT_FRAME_LIMIT, 60);
    ASSERT_EQ(OpenWindow(0), DDI_OK);
    // The period is 1000 ms divided by the limit and cut to a whole number: 60 gives 16, and 20
    // gives 50 further down.
    EXPECT_EQ(Dx9DdiTestDevice(0)->minFramePeriod, 16u);
    m_core.Set(WINDOWED, GR_OPT_FRAME_LIMIT, 20);
    // Setting the option is not enough: the new period is taken over when the changes are applied.
    ASSERT_EQ(Apply(0, 0x10), DDI_OK);
    EXPECT_EQ(Dx9DdiTestDevice(0)->minFramePeriod, 50u);
    // This present gives the cap a moment to measure from. Ten more at 50 ms each then take about
    // 500 ms, and the bound of 450 leaves some slack for the timers.
    Present(0);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i)
        Present(0);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 450);
    EXPECT_EQ(Close(0), DDI_OK);
}

TEST_F(Dx9Device, ALostDeviceIsResetAtTheNextSceneWithTheDepthFallBack) {
    ASSERT_EQ(OpenWindow(0), DDI_OK);
    DxDevice * device = Dx9DdiTestDevice(0);
    CFakeD3d9Device * fake = m_fake.Device(0);
    fake->Lose();
    // The loss is not reported as a failure of the present; it is noted in device->lost and dealt
    // with when the next scene begins.
    EXPECT_EQ(Present(0), DDI_OK);
    EXPECT_TRUE(device->lost);
    // D24S8 fails once, D16 takes.
    fake->onCall = [fake](const char name[]) {
        fake->resetResult = std::string(name) == "Reset" && fake->Calls("Reset") == 1 ? D3DERR_NOTAVAILABLE : D3D_OK;
    };
    EXPECT_EQ(Dx9DevBeginScene(device), DDI_OK);
    EXPECT_FALSE(device->lost);
    EXPECT_EQ(fake->Calls("Reset"), 2u);
    EXPECT_EQ(fake->Parameters().AutoDepthStencilFormat, D3DFMT_D16);
    EXPECT_FALSE(m_core.options[WINDOWED][GR_OPT_CAPS] & 0x200000) << "no stencil";
    auto clear = Dx9Record<DdiCmdClear>(DDI_CMD_CLEAR);
    // The value 7 asks for colour, depth and stencil. Direct3D 9 fails a stencil clear when the
    // depth buffer has no stencil, so after the fall back to D16 just the first two may reach the
    // device.
    clear.flags = 7;
    EXPECT_EQ(CDx9Buffer().Add(clear).Run(0), DDI_OK);
    ASSERT_FALSE(fake->clears.empty());
    EXPECT_EQ(fake->clears.back().first, DWORD(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER)) << "the stencil clear is dropped";
    // Two Reset calls were made, but the core hears of one reset, since they belong to the same
    // recovery.
    EXPECT_EQ(m_core.resets, 1u);
    // The hook rewrites resetResult at each Reset, so it has to go before a fixed result is set by
    // hand further down.
    fake->onCall = nullptr;

    // Command 13 ends the scene and resets once to purge video memory.
    const DdiCommand endScene{sizeof(DdiCommand), DDI_CMD_END_SCENE};
    EXPECT_EQ(Dx9DdiExecute(0, sizeof endScene, &endScene), DDI_OK);
    EXPECT_EQ(fake->Calls("EndScene"), 1u);
    EXPECT_EQ(fake->Calls("Reset"), 3u);
    // With this flag the scene still ends, but the purge is left out: the Reset count stays at 3.
    device->adapter.compat |= DX_COMPAT_NO_PURGE_RESET;
    EXPECT_EQ(Dx9DdiExecute(0, sizeof endScene, &endScene), DDI_OK);
    EXPECT_EQ(fake->Calls("Reset"), 3u);

    // Both depth formats failing leave the device lost: the changes are not applied.
    fake->resetResult = D3DERR_DEVICELOST;
    EXPECT_EQ(Apply(0, 0x80), DDI_NOT_APPLIED);
    EXPECT_TRUE(device->lost);
    // While the reset keeps failing no scene can begin, and here the caller does see the loss.
    EXPECT_EQ(Dx9DevBeginScene(device), DDI_LOST);
    EXPECT_EQ(Close(0), DDI_OK);
}

TEST_F(Dx9Device, ACreationThatFaultsIsAFailedAttempt) {
    // Makes each creation attempt fault with a write through a null pointer, instead of returning
    // an error code.
    m_fake.onCall = [](const char name[]) {
        if (std::string(name) == "CreateDevice")
            *static_cast<volatile int *>(nullptr) = 1;
    };
    // The fault has to be caught within the back end and treated like a refused creation. The
    // window and the slot survive it, marked as lost, so a later scene can try again.
    EXPECT_EQ(OpenWindow(0), DDI_NOT_APPLIED);
    EXPECT_EQ(m_fake.Calls("CreateDevice"), 6u) << "three ways for each depth format";
    EXPECT_TRUE(Dx9DdiTestDevice(0)->lost);
    m_fake.onCall = nullptr;
    EXPECT_EQ(Dx9DevBeginScene(Dx9DdiTestDevice(0)), DDI_OK) << "the next scene creates it";
    EXPECT_EQ(Close(0), DDI_OK);
}

TEST_F(Dx9Device, TheWindowedClientIsKeptWithinTheWorkArea) {
    // The work area depends on the machine, so the expected values are worked out from it and not
    // written down.
    RECT area{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    struct Case {
        const char * name;
        int32_t x, y, width, height;
    } cases[] = {
        {"larger than the work area", 0, 100, 20000, 20000},
        {"dragged off to the left", -5000, 100, 300, 200},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        m_core = Dx9FakeCore{};
        // The options are unsigned words. A negative position such as -5000 wraps on the way in
        // and is read back through int32_t below.
        m_core.Set(WINDOWED, GR_OPT_WINDOW_X, uint32_t(c.x));
        m_core.Set(WINDOWED, GR_OPT_WINDOW_Y, uint32_t(c.y));
        m_core.Set(WINDOWED, GR_OPT_WIDTH, uint32_t(c.width));
        m_core.Set(WINDOWED, GR_OPT_HEIGHT, uint32_t(c.height));
        ASSERT_EQ(OpenWindow(0), DDI_OK);
        // The top of the stored frame serves as the caption's height in the limits below.
        const int32_t caption = Dx9DdiTestDevice(0)->frame.top;
        const int32_t width = std::min(c.width, int32_t(area.right - area.left));
        EXPECT_EQ(int32_t(m_core.options[WINDOWED][GR_OPT_WIDTH]), width);
        EXPECT_EQ(int32_t(m_core.options[WINDOWED][GR_OPT_HEIGHT]),
                  std::min(c.height, int32_t(area.bottom - area.top) - caption));
        // A square of the caption's height stays on screen.
        EXPECT_EQ(int32_t(m_core.options[WINDOWED][GR_OPT_WINDOW_X]),
                  std::max(c.x, int32_t(area.left) + caption - width));
        EXPECT_EQ(Close(0), DDI_OK);
    }
}

TEST_F(Dx9Device, AltEnterSwitchesToFullScreenAndBackWhenTheSwitchFails) {
    // The number of failed resets decides how far the switch falls back. Two use up both depth
    // formats at 75 Hz, so refresh 0 is tried next. Four use that up as well, and the fifth reset
    // returns to windowed mode.
    struct Case {
        const char * name;
        uint32_t failedResets;  // two per attempt: both depth formats
        uint32_t mode;
        BOOL windowed;
    } cases[] = {
        {"switched", 0, FULL_SCREEN, FALSE},
        {"at refresh 0 after the chosen rate failed", 2, FULL_SCREEN, FALSE},
        {"back to windowed", 4, WINDOWED, TRUE},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        m_core = Dx9FakeCore{};
        m_core.Set(FULL_SCREEN, GR_OPT_REFRESH, 75);
        const size_t index = m_fake.DeviceCount();
        ASSERT_EQ(OpenWindow(0), DDI_OK);
        CFakeD3d9Device * fake = m_fake.Device(index);
        // Calls already includes the running Reset, so the comparison fails exactly the first
        // failedResets calls and lets later ones succeed.
        fake->onCall = [fake, &c](const char name[]) {
            if (std::string(name) == "Reset")
                fake->resetResult = fake->Calls("Reset") <= c.failedResets ? D3DERR_NOTAVAILABLE : D3D_OK;
        };
        // Windows reports Alt with a key as SC_KEYMENU with the key in lParam. Sending it directly
        // takes the Alt+Enter path without a keyboard.
        SendMessageA(Dx9DdiTestDevice(0)->window, WM_SYSCOMMAND, SC_KEYMENU, VK_RETURN);
        EXPECT_EQ(m_core.mode, c.mode);
        EXPECT_EQ(fake->Parameters().Windowed, c.windowed);
        EXPECT_FALSE(Dx9DdiTestDevice(0)->lost);
        // Rate 0 is kept when it is the one that worked. After falling back to windowed mode, the
        // 75 that was chosen is in the options again.
        EXPECT_EQ(m_core.options[FULL_SCREEN][GR_OPT_REFRESH], c.failedResets == 2 ? 0u : 75u);
        if (c.mode == FULL_SCREEN) {
            EXPECT_EQ(fake->Parameters().FullScreen_RefreshRateInHz, c.failedResets ? 0u : 75u);
        }
        fake->onCall = nullptr;
        EXPECT_EQ(Close(0), DDI_OK);
    }
}

TEST_F(Dx9Device, AnUnchangedGammaRampIsStillApplied) {
    // This value gives a straight ramp: entry 128 becomes 128 / 255 * 65535, about 32896.
    m_core.Set(WINDOWED, GR_OPT_GAMMA, 65536);
    ASSERT_EQ(OpenWindow(0), DDI_OK);
    CFakeD3d9Device * fake = m_fake.Device(0);
    const D3DGAMMARAMP first = fake->gammaRamp;
    EXPECT_EQ(first.red[128], WORD(std::floor(128 / 255.0 * 65535)));
    EXPECT_EQ(Apply(0, 0x20), DDI_OK);
    // The ramp would equal the one in place, so the lowest bit of the last entry is flipped to
    // make it differ. An end value of 65535 becomes 65534, and the entry before it is untouched.
    EXPECT_EQ(fake->gammaRamp.red[255], first.red[255] ^ 1) << "the ramp equal to the current one";
    EXPECT_EQ(fake->gammaRamp.blue[255], first.blue[255] ^ 1);
    EXPECT_EQ(fake->gammaRamp.red[254], first.red[254]);
    EXPECT_EQ(Close(0), DDI_OK);
}

} // namespace

namespace {

// The hardware cursor: the top left 32 x 32 of the texture (here a larger one), transparent
// where alpha is below 128, set as the current and the class cursor; a software adapter refuses.
TEST_F(Dx9Device, TheHardwareCursorIsBuiltFromTheTexture) {
    constexpr uint32_t TEXTURE = 3;
    // Larger than 32 in both directions and not square, so a wrong row length or a scaled copy
    // would show up in the mask.
    m_core.textures[TEXTURE].size = {40, 36};
    ASSERT_EQ(OpenWindow(0), DDI_OK);
    DxDevice * device = Dx9DdiTestDevice(0);
    ASSERT_TRUE(device && device->window);
    auto cursor = Dx9Record<DdiCmdSetCursor>(DDI_CMD_SET_CURSOR);
    cursor.textureId = TEXTURE;
    cursor.hotX = 5;
    cursor.hotY = 7;
    ASSERT_EQ(CDx9Buffer().Add(cursor).Run(0), DDI_OK);
    ASSERT_NE(device->cursor, nullptr);
    EXPECT_EQ(HCURSOR(GetClassLongPtrW(device->window, GCLP_HCURSOR)), device->cursor);
    ICONINFO info{};
    // GetIconInfo hands out copies of both bitmaps, which the caller has to delete; this is done
    // after the checks.
    ASSERT_TRUE(GetIconInfo(device->cursor, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 5u);
    EXPECT_EQ(info.yHotspot, 7u);
    // The mask has one bit for each pixel: 32 pixels make 4 bytes a row, and 32 rows make 128
    // bytes.
    uint8_t mask[32 * 4] = {};
    ASSERT_EQ(GetBitmapBits(info.hbmMask, sizeof mask, mask), LONG(sizeof mask));
    uint32_t wrong = 0, transparent = 0;
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x) {
            // The leftmost pixel is the highest bit of its byte, so x = 9 is bit 0x40 of byte 1. A
            // set bit in this mask means transparent.
            const bool set = mask[y * 4 + x / 8] & (0x80 >> (x % 8));
            const bool clear = Dx9FakeCore::Pattern(TEXTURE, 0, y, x) < 128;  // alpha 127 included
            wrong += set != clear;
            transparent += clear;
        }
    EXPECT_EQ(wrong, 0u);
    // The pattern has to hold both transparent and opaque pixels, or a mask of all ones or all
    // zeros could pass the comparison.
    EXPECT_GT(transparent, 0u);
    EXPECT_LT(transparent, 32u * 32u);
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);

    // No texture: no cursor.
    cursor.textureId = DDI_NO_TEXTURE;
    ASSERT_EQ(CDx9Buffer().Add(cursor).Run(0), DDI_OK);
    EXPECT_EQ(device->cursor, nullptr);
    EXPECT_EQ(GetClassLongPtrW(device->window, GCLP_HCURSOR), 0);

    // Without this capability the adapter counts as a software one. The request then fails, and no
    // cursor may be left set.
    device->adapter.caps &= ~DX_CAP_HAL;
    cursor.textureId = TEXTURE;
    EXPECT_EQ(CDx9Buffer().Add(cursor).Run(0), DDI_FAILED);
    EXPECT_EQ(device->cursor, nullptr);
    Close(0);
}

} // namespace

namespace {

// Without the system's multiple-monitor calls one monitor covers the screen; the game window
// opens on it as usual.
TEST_F(Dx9Device, OneMonitorAnswersWithoutTheMultipleMonitorCalls) {
    // The switch reaches beyond this test's own objects, so it is turned off again at the end.
    Dx9MonTestForceFallback(true);
    // The fixed handle that the fallback gives to its single monitor. It names no real monitor,
    // and MonGetInfo refuses the other value tried below.
    const HMONITOR only = reinterpret_cast<HMONITOR>(uintptr_t(0x12340042));
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    EXPECT_EQ(MonGetSystemMetrics(SM_CMONITORS), 1);
    EXPECT_EQ(MonGetSystemMetrics(SM_SAMEDISPLAYFORMAT), 1);
    // With one monitor the virtual screen is the screen itself: it starts at 0 and has the same
    // width and height.
    EXPECT_EQ(MonGetSystemMetrics(SM_XVIRTUALSCREEN), 0);
    EXPECT_EQ(MonGetSystemMetrics(SM_CXVIRTUALSCREEN), width);
    EXPECT_EQ(MonGetSystemMetrics(SM_CYVIRTUALSCREEN), height);

    struct Case {
        RECT rect;
        DWORD flags;
        bool found;
    };
    // A rectangle's right edge is not part of it, and the screen's columns run from 0 to width -
    // 1. A right edge of 1 therefore still covers column 0, while a left edge equal to width
    // covers nothing.
    const Case cases[] = {
        {{-300, 10, -100, 50}, MONITOR_DEFAULTTONULL, false},  // wholly left of the screen
        {{-300, 10, 1, 50}, MONITOR_DEFAULTTONULL, true},      // one column on it
        {{-300, 10, -100, 50}, MONITOR_DEFAULTTONEAREST, true},
        {{-300, 10, -100, 50}, MONITOR_DEFAULTTOPRIMARY, true},
        {{width, 0, width + 10, 10}, MONITOR_DEFAULTTONULL, false},
    };
    for (const Case & c : cases)
        EXPECT_EQ(MonFromRect(&c.rect, c.flags), c.found ? only : nullptr) << c.rect.left << " " << c.flags;

    MONITORINFOEXA info{};
    // The size tells MonGetInfo which of the two structures it was given; the device name exists
    // just in the longer one.
    info.cbSize = sizeof(info);
    ASSERT_TRUE(MonGetInfo(only, &info));
    EXPECT_EQ(info.rcMonitor.right, width);
    EXPECT_EQ(info.rcMonitor.bottom, height);
    EXPECT_EQ(info.dwFlags, DWORD(MONITORINFOF_PRIMARY));
    EXPECT_STREQ(info.szDevice, "DISPLAY");
    MONITORINFO small{};
    small.cbSize = sizeof(small);
    // The shorter structure is a valid one, so it is the handle that is refused here.
    EXPECT_FALSE(MonGetInfo(reinterpret_cast<HMONITOR>(uintptr_t(8)), &small));

    ASSERT_EQ(OpenWindow(0), DDI_OK);
    DxDevice * device = Dx9DdiTestDevice(0);
    ASSERT_TRUE(device && device->window);
    EXPECT_EQ(device->monitor, only);
    // A minimised window is judged by its restored place, which is on the screen.
    ShowWindow(device->window, SW_MINIMIZE);
    EXPECT_EQ(MonFromWindow(device->window, MONITOR_DEFAULTTONULL), only);
    ShowWindow(device->window, SW_RESTORE);
    Close(0);
    Dx9MonTestForceFallback(false);
    const RECT onScreen{10, 10, 20, 20};
    // The system's own calls answer again. Their handle is not known in advance, so it is just
    // required not to be null.
    EXPECT_NE(MonFromRect(&onScreen, MONITOR_DEFAULTTONULL), nullptr);
}

} // namespace

namespace {

TEST_F(Dx9Device, TheOverlayDrawsBeforeEachPresentAndItsKeysArriveThroughTheWindow) {
    m_core.Set(2, GR_OPT_WIDTH, 320);
    m_core.Set(2, GR_OPT_HEIGHT, 240);
    ASSERT_EQ(OpenWindow(0), DDI_OK);
    IDx9::DxDevice * device = Dx9DdiTestDevice(0);
    ASSERT_TRUE(device && device->window);
    auto enable = Dx9Record<DdiCmdWord>(DDI_CMD_ENABLE_PERF_HUD);
    enable.value = 1;
    CDx9Buffer commands;
    commands.Add(enable);
    // All three graph records point at this one sample, so it has to live until the buffer has
    // run.
    const float sample = 1;
    // The ids have gaps on purpose of the Tab check below: it has to step to the next graph that
    // exists, 1 to 4 to 7, and then wrap round to 1.
    for (uint32_t id : {1u, 4u, 7u}) {
        Dx9FakeCore::PerfGraph graph;
        graph.series = {L"Time"};
        graph.colours = {0xFFFFFFFF};
        graph.toggles = {L"Fog"};
        m_core.graphs[id] = graph;
        auto data = Dx9Record<DdiCmdPerfGraphData>(DDI_CMD_PERF_GRAPH_DATA);
        data.graphId = id;
        data.samples = &sample;
        commands.Add(data);
    }
    ASSERT_EQ(commands.Run(0), DDI_OK);
    CFakeD3d9Device * d3d = m_fake.Device(0);
    ASSERT_EQ(Present(0), DDI_OK);
    EXPECT_FALSE(d3d->upDraws.empty()) << "the first graph";
    EXPECT_EQ(Dx9HudTestShown(device), 1u);
    for (uint32_t next : {4u, 7u, 1u}) {
        SendMessageW(device->window, WM_CHAR, VK_TAB, 0);
        EXPECT_EQ(Dx9HudTestShown(device), next);
    }
    SendMessageW(device->window, WM_CHAR, 'b', 0);
    EXPECT_TRUE(m_core.graphStates.empty()) << "a plain 'b' is no toggle";
    // Bit 29 of lParam says that Alt is held, which is how Windows delivers Alt+B.
    SendMessageW(device->window, WM_SYSCHAR, 'b', 1 << 29);
    // A single entry, for graph 1: the one that Tab had come round to and that is on show.
    EXPECT_EQ(m_core.graphStates, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 0x800}}));
    EXPECT_EQ(Close(0), DDI_OK);
    MSG quit{};
    PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

} // namespace

namespace {

// A fixed-function material object: one modulating stage.
void AddPlainMaterial(Dx9FakeCore * core, uint32_t id) {
    core->materials[id] = {0, {{GrStageRecord{0x3, 13, 13, 0, 0, 0, -1, -1, -1},
                                GrStageRecord{0, 0, GR_ALPHA_NOP, 0, -1, -1, -1, -1, -1}}}};
}

// Empties the input queue and returns the kinds in their order of arrival. The shader test calls
// it once to discard what opening the window produced, and again to see what applying the changes
// added.
std::vector<uint32_t> InputKinds() {
    std::vector<uint32_t> kinds;
    OsInputMsg msg{};
    while (OsInputGetEvent(&msg)) {
        kinds.push_back(msg.kind);
        // The receiver owns the message's data. The message is then cleared, so the freed pointer
        // is not carried into the next round.
        FREE(msg.data);
        msg = {};
    }
    return kinds;
}

// Shader quality and the mip-filter switch release every shader state and the shader cache (its
// Direct3D shaders with it) and put the state defaults back; a reset of the device keeps them,
// as shaders outlive it, but still restores the defaults and forgets the bound vertex format.
TEST_F(Dx9Device, ShaderAndMipFilterChangesRebuildTheShaderStatesAndAResetKeepsThem) {
    constexpr uint32_t MATERIAL = 5;
    // The mask goes to Apply as the set of changes. The last three fields are the expected
    // results: a quality of 3 when no level is set, a mip filter of 0 without the capability, and
    // the number of resets.
    struct Case {
        const char * name;
        uint32_t mask;
        uint32_t option, value;  // option 0: none set
        bool mipCapability;
        bool released;
        uint32_t quality, mipFilter, resets;
    } cases[] = {
        {"shader quality 1", 0x1000, GR_OPT_SHADER_LEVEL, 1, true, true, 1, 0, 0},
        {"shader quality unset", 0x1000, 0, 0, true, true, 3, 0, 0},
        {"mip filter on", 0x20000, GR_OPT_SHADER_FEATURE, 1, true, true, 3, 1, 0},
        {"mip filter without the capability", 0x20000, GR_OPT_SHADER_FEATURE, 1, false, true, 3, 0, 0},
        {"option 12 reads the switch too", 0x4000, GR_OPT_SHADER_FEATURE, 1, true, true, 3, 1, 0},
        {"mip skip alone", 0x8000, GR_OPT_MIP_SKIP, 1, true, false, 3, 0, 0},
        {"forced reset", 0x80, 0, 0, true, false, 3, 0, 1},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        m_core = Dx9FakeCore{};
        AddPlainMaterial(&m_core, MATERIAL);
        const size_t index = m_fake.DeviceCount();
        ASSERT_EQ(OpenWindow(0), DDI_OK);
        DxDevice * device = Dx9DdiTestDevice(0);
        CFakeD3d9Device * fake = m_fake.Device(index);
        InputKinds();
        // Taken away after opening, so that Apply is the step that meets the lack of it. The
        // shader states are still released in that case, although the filter stays off.
        if (!c.mipCapability)
            device->adapter.caps &= ~DX_CAP_MIP_LINEAR;
        DxShaderState * state = Dx9ShaderGetState(device, MATERIAL);
        const std::vector<uint32_t> * bindings = nullptr;
        // Puts one real shader into the cache, so that its reference count can show whether the
        // cache was released.
        ASSERT_NE(Dx9ShaderCacheGetVertexShader(device->shaderCache, &bindings, -1, 0x80, 0x2, 0, nullptr, 0), nullptr);
        // The fake's own list keeps the object alive, so its count can still be read once it has
        // dropped to 0.
        CFakeVertexShader * shader = fake->vertexShaders.back().get();
        // Differs from the default D3DCULL_CCW, so a return to the defaults can be seen.
        Dx9ShaderSetRenderState(device, D3DRS_CULLMODE, D3DCULL_NONE);
        // A pass set a fog colour, which the defaults turn back to black.
        fake->renderStates[D3DRS_FOGCOLOR] = 0xFF8040;
        device->fogColourSet = 0xFF8040;
        device->vertexCode = 0x112;
        // Taken just before Apply, so the difference counts the resets caused by this change
        // alone.
        const uint32_t resets = fake->Calls("Reset");
        if (c.option)
            m_core.Set(WINDOWED, c.option, c.value);

        ASSERT_EQ(Apply(0, c.mask), DDI_OK);
        EXPECT_EQ(device->shaderQuality, c.quality);
        EXPECT_EQ(device->mipFilter, c.mipFilter);
        EXPECT_EQ(fake->Calls("Reset") - resets, c.resets);
        if (c.released) {
            EXPECT_TRUE(device->shaderList.empty());
            EXPECT_EQ(device->shaderStates[MATERIAL], nullptr);
            EXPECT_EQ(shader->references, 0u) << "the cache went with its shaders";
            EXPECT_NE(device->shaderCache, nullptr) << "a new one for the next states";
        } else {
            EXPECT_EQ(device->shaderStates[MATERIAL], state);
            EXPECT_EQ(shader->references, 1u);
        }
        // The defaults come back by either way: the release of the shader states, or a reset of
        // the device.
        const bool defaults = c.released || c.resets;
        EXPECT_EQ(fake->renderStates[D3DRS_CULLMODE], DWORD(defaults ? D3DCULL_CCW : D3DCULL_NONE));
        EXPECT_EQ(device->fogColourSet, fake->renderStates[D3DRS_FOGCOLOR]) << "the fog colour the passes compare with";
        // The cull mode set above leaves a mark here, which must be gone exactly when the defaults
        // were restored.
        EXPECT_EQ(device->renderMask[0] == 0, defaults);
        EXPECT_EQ(device->vertexCode, c.resets ? DX_NO_ID : 0x112u) << "a reset device has no vertex format";
        if (c.option == GR_OPT_MIP_SKIP) {
            EXPECT_EQ(device->mipSkip, 1u);
        }
        const std::vector<uint32_t> kinds = InputKinds();
        // A forced reset also has to reach the application as one input message; the other cases
        // send none.
        EXPECT_EQ(std::count(kinds.begin(), kinds.end(), OS_INPUT_GR_RESTORED), int(c.resets));
        EXPECT_EQ(m_core.resets, c.resets);
        EXPECT_EQ(Close(0), DDI_OK);
    }
}

// The memory estimate at each present: the display mode at 4 bytes a pixel (2 on a 16-bit
// desktop) beside the frame's texture bytes; a bookkeeping present neither presents nor sleeps.
TEST_F(Dx9Device, PresentsCountTheMemoryEstimateAndBookkeepingOnesNeitherPresentNorSleep) {
    struct Case {
        const char * name;
        D3DFORMAT desktop;
        uint32_t pixelBytes;
    } cases[] = {
        {"32-bit desktop", D3DFMT_X8R8G8B8, 4},
        {"16-bit desktop", D3DFMT_R5G6B5, 2},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        m_core = Dx9FakeCore{};
        // A limit of 5 makes a frame 200 ms long, so that a sleep in a bookkeeping present could
        // not go unnoticed.
        m_core.Set(WINDOWED, GR_OPT_FRAME_LIMIT, 5);
        const size_t index = m_fake.DeviceCount();
        ASSERT_EQ(OpenWindow(0), DDI_OK);
        DxDevice * device = Dx9DdiTestDevice(0);
        // Overwritten after opening, so the window and device are made the same way in both cases
        // and just the estimate changes.
        device->desktop.format = c.desktop;
        device->frameTextureBytes = 1000;
        ASSERT_EQ(Present(0, 1), DDI_OK);
        EXPECT_EQ(m_core.counters[16], 1000u);
        // For a display mode of 1024 x 768 at 4 bytes this is 1000 + 3145728 = 3146728. The mode's
        // size counts here, not the window's.
        EXPECT_EQ(m_core.counters[17], 1000u + device->deviceMode.width * device->deviceMode.height * c.pixelBytes);
        EXPECT_EQ(device->frameTextureBytes, 0u) << "a new frame";
        const uint32_t frame = device->frameCounter;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(Present(0, 1), DDI_OK);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        // Five sleeping presents would take about a second, so staying below the length of one
        // frame shows that none of them waited.
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 200) << "at 200 ms a frame";
        EXPECT_EQ(device->frameCounter, frame + 5);
        EXPECT_EQ(m_fake.Device(index)->Calls("Present"), 0u);
        EXPECT_EQ(Close(0), DDI_OK);
    }
}

} // namespace
