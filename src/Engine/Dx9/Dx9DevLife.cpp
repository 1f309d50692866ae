// The Direct3D device's life: opening a slot, applying the core's changes, creation and reset,
// scenes, presenting with the frame cap, gamma and teardown.
#include "Engine/Dx9/Dx9Hud.h"
#include "Engine/Dx9/Dx9Shader.h"
#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrDevice.h"
#include "Os/OsGuard.h"
#include "Os/OsInput.h"
#include "Os/OsThread.h"
#include "Os/OsTime.h"

#include <d3d9.h>
#include <windows.h>

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstdio>

namespace IDx9Life {

using namespace IDx9;

// File times count in steps of 100 nanoseconds.
constexpr uint32_t FILE_TIME_PER_MS = 10000;
// Indexed by the anti-aliasing option, not by the number of samples: level 3 means 4 samples and
// level 4 means 8.
constexpr D3DMULTISAMPLE_TYPE SAMPLES[] = {D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_2_SAMPLES, D3DMULTISAMPLE_3_SAMPLES,
                                           D3DMULTISAMPLE_4_SAMPLES, D3DMULTISAMPLE_8_SAMPLES};
// In order of preference for Dx9DevReset, which starts at the second entry for windowed devices
// marked DX_COMPAT_WINDOWED_D16.
constexpr D3DFORMAT DEPTH_FORMATS[] = {D3DFMT_D24S8, D3DFMT_D16};

// True while changes are applied or a device is torn down. It is shared by all slots, so every
// return after it is set has to clear it, or the next call trips the assertion.
bool s_applying;
bool s_infoWritten;

bool IsWideDesktop(uint32_t format) {
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 || format == D3DFMT_R8G8B8;
}

void PostRecord(DxDevice * device, uint32_t message) {
    const OsInputEvent record{device->window, message, 0, 0, nullptr};
    OsInputPostEvent(&record);
}

// Builds the parameters for both creation and reset from the options, the desktop mode and the
// client rectangle. The depth format is left for Dx9DevReset to fill in on each attempt.
D3DPRESENT_PARAMETERS PresentParameters(DxDevice * device) {
    D3DPRESENT_PARAMETERS parameters{};
    const bool fullScreen = device->displayMode == 0;
    if (fullScreen) {
        // Without an option the desktop's depth decides. The value is then narrowed to the two
        // supported choices and written back, so an option of 24 reads 32 afterwards.
        const uint32_t depth = IDx9::OptionOr(device, GR_OPT_COLOR_DEPTH, IsWideDesktop(device->desktop.format) ? 32 : 16);
        parameters.BackBufferFormat = depth > 16 ? D3DFMT_X8R8G8B8 : D3DFMT_R5G6B5;
        IDx9::SetOption(device, GR_OPT_COLOR_DEPTH, depth > 16 ? 32 : 16);
        parameters.FullScreen_RefreshRateInHz = IDx9::OptionOr(device, GR_OPT_REFRESH, 0);
    } else {
        parameters.BackBufferFormat = D3DFORMAT(device->desktop.format);
    }
    // When the option is missing the interval stays 0, which is Direct3D's default interval.
    uint32_t vsync = 0;
    if (IDx9::GetOption(device, GR_OPT_VSYNC, &vsync))
        parameters.PresentationInterval = vsync ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
    // The cap at 4 keeps the level inside SAMPLES, and a quality map needs an entry for each level
    // up to 4 as well.
    const uint32_t level = device->adapter.compat & DX_COMPAT_NO_MULTISAMPLE
                               ? 0
                               : std::min<uint32_t>(IDx9::OptionOr(device, GR_OPT_ANTIALIAS, 0), 4);
    if (level && device->adapter.nonMaskable) {
        parameters.MultiSampleType = D3DMULTISAMPLE_NONMASKABLE;
        parameters.MultiSampleQuality = device->adapter.qualityMap ? device->adapter.qualityMap[level] : 0;
    } else {
        parameters.MultiSampleType = SAMPLES[level];
    }
    const DWORD version = GetVersion();
    // The high bit marks the Windows 9x line and the low byte is the major version, so the
    // lockable back buffer is offered up to Windows XP and not from Vista on.
    if ((version & 0x80000000u) || (version & 0xFF) <= 5)
        parameters.Flags = IDx9::OptionOr(device, GR_OPT_LOCKABLE_BACK_BUFFER, 0) ? D3DPRESENTFLAG_LOCKABLE_BACKBUFFER : 0;
    // At least one pixel, because a windowed device reads a size of 0 as a request to use the
    // window's own size, and full screen does not accept it. A back buffer count of 0 below is
    // taken as 1.
    parameters.BackBufferWidth = UINT(std::max(device->client.right - device->client.left, 1));
    parameters.BackBufferHeight = UINT(std::max(device->client.bottom - device->client.top, 1));
    parameters.BackBufferCount = 0;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.hDeviceWindow = device->window;
    parameters.Windowed = fullScreen ? FALSE : TRUE;
    parameters.EnableAutoDepthStencil = TRUE;
    return parameters;
}

// Packs the arguments and results of CreateDevice into one object, because OsCallGuarded passes
// its callback a single pointer.
struct CreateCall {
    DxDevice * device;
    D3DDEVTYPE type;
    DWORD behaviour;
    D3DPRESENT_PARAMETERS * parameters;
    IDirect3DDevice9 * created;
    HRESULT result;
};

void CallCreate(void * argument) {
    auto & call = *static_cast<CreateCall *>(argument);
    call.result = Dx9BindGet()->CreateDevice(call.device->adapter.ordinal, call.type, call.device->window,
                                             call.behaviour, call.parameters, &call.created);
}

// CreateDevice under a guard: a driver's fault is one more failed attempt.
bool TryCreate(DxDevice * device, D3DDEVTYPE type, DWORD behaviour, D3DPRESENT_PARAMETERS * parameters) {
    // Direct3D may write into the parameters it is given. Working on a copy keeps a failed attempt
    // from changing the input of the next one, and only a success is copied back.
    D3DPRESENT_PARAMETERS copy = *parameters;
    CreateCall call{device, type, behaviour, &copy, nullptr, E_FAIL};
    if (!OsCallGuarded(CallCreate, &call) || FAILED(call.result) || !call.created)
        return false;
    device->device = call.created;
    *parameters = copy;
    return true;
}

// Tries the most capable setup first and falls back to software vertex processing.
// softwareVertexProcessing records what was obtained.
bool CreateDevice(DxDevice * device, D3DPRESENT_PARAMETERS * parameters) {
    const DxAdapter & adapter = device->adapter;
    const D3DDEVTYPE type = D3DDEVTYPE(adapter.deviceType);
    // Without vertex shader 1.1 in the capabilities the vertex work goes to the processor, just as
    // when the compatibility flag asks for it.
    const bool software = (adapter.compat & DX_COMPAT_SOFTWARE_VP) || !(adapter.caps & DX_CAP_VS_11);
    const DWORD processing = software ? D3DCREATE_SOFTWARE_VERTEXPROCESSING : D3DCREATE_HARDWARE_VERTEXPROCESSING;
    if (type == D3DDEVTYPE_HAL) {
        if (TryCreate(device, type, D3DCREATE_PUREDEVICE | processing, parameters) ||
            TryCreate(device, type, processing, parameters)) {
            device->softwareVertexProcessing = software;
            return true;
        }
    }
    if (TryCreate(device, type, D3DCREATE_SOFTWARE_VERTEXPROCESSING, parameters)) {
        device->softwareVertexProcessing = 1;
        return true;
    }
    return false;
}

} // namespace IDx9Life

// The driver version arrives as two 32-bit halves of two parts each: high 0x0009000F and low
// 0x000B05DC print as 9.15.0011.1500. Memory is rounded to the nearest megabyte by adding half of
// one first, so 134900000 bytes print as 129. Text beyond the buffer is cut off, still terminated.
std::string Dx9DevInfoText(const IDx9::DxAdapter & adapter, uint32_t high, uint32_t low, const char * description) {
    char text[768];
    std::snprintf(text, sizeof text,
                  "VendorId    = 0x%04x\r\nDeviceId    = 0x%04x\r\nVersion     = %u.%u.%04u.%04u\r\n"
                  "Description = %s\r\nCompat      = 0x%08x\r\nVidMem      = %llu MB\r\n",
                  unsigned(adapter.vendorId), unsigned(adapter.deviceId), high >> 16, high & 0xFFFF, low >> 16,
                  low & 0xFFFF, description, unsigned(adapter.compat),
                  static_cast<unsigned long long>((adapter.videoMemoryBytes + (1u << 19)) >> 20));
    return text;
}

namespace IDx9Life {

// The adapter's values do not depend on the display mode, so the same ones are stored for all
// three.
void WriteDeviceOptions(DxDevice * device) {
    const DxAdapter & adapter = device->adapter;
    for (uint32_t mode = 0; mode < 3; ++mode) {
        auto set = [&](uint32_t option, uint32_t value) {
            device->callbacks->deviceSetOption(device->slot, mode, option, value, false);
        };
        set(GR_OPT_VIDEO_MEMORY, adapter.videoMemory);
        set(GR_OPT_LEVEL_1, adapter.compatValues[0]);
        set(GR_OPT_LEVEL_2, adapter.compatValues[1]);
        set(GR_OPT_DEVICE_ID, adapter.deviceId);
        set(GR_OPT_VENDOR_ID, adapter.vendorId);
    }
    // The options above are written for each device created, but the information section only once
    // per run.
    if (s_infoWritten)
        return;
    s_infoWritten = true;
    D3DADAPTER_IDENTIFIER9 identifier{};
    Dx9BindGet()->GetAdapterIdentifier(adapter.ordinal, 0, &identifier);
    EdWriteSection("DirectX Device Info", Dx9DevInfoText(adapter, uint32_t(identifier.DriverVersion.HighPart),
                                                         identifier.DriverVersion.LowPart, identifier.Description)
                                              .c_str());
}

// Reads device->stencil, so after a reset it has to run once the depth format is known.
void WriteCaps(DxDevice * device) {
    IDx9::SetOption(device, GR_OPT_CAPS, device->adapter.caps | (device->stencil ? 0x200000u : 0u));
}

// Creation and Reset both return render states to Direct3D's defaults, so these have to be set
// again each time. Dithering is for 16-bit back buffers, where colour steps would show.
void SetFixedState(DxDevice * device, const D3DPRESENT_PARAMETERS & parameters) {
    IDirect3DDevice9 * d3d = device->device;
    if (device->adapter.caps & DX_CAP_HW_TNL)
        DX9_CHECK(d3d->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE));
    if (!IsWideDesktop(parameters.BackBufferFormat))
        DX9_CHECK(d3d->SetRenderState(D3DRS_DITHERENABLE, TRUE));
    DX9_CHECK(d3d->SetRenderState(D3DRS_LOCALVIEWER, FALSE));
    D3DMATERIAL9 material{};
    material.Diffuse = {1, 1, 1, 1};
    material.Ambient = {1, 1, 1, 1};
    DX9_CHECK(d3d->SetMaterial(&material));
}

// Without a usable device the next reset restores them.
void RestoreStateDefaults(DxDevice * device) {
    if (device->device && !device->lost)
        Dx9ShaderResetStates(device);
}

// Takes the size from the surface Direct3D really made and stores it in the record and the
// options. Zeroing it first means a failure leaves 0 by 0, which the read-back command treats as
// nothing to read. The reference is dropped at once so that it cannot block a later Reset.
void ReadBackBuffer(DxDevice * device) {
    device->backBufferWidth = device->backBufferHeight = 0;
    if (!device->device)
        return;
    IDirect3DSurface9 * surface = nullptr;
    if (FAILED(device->device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface)) || !surface)
        return;
    D3DSURFACE_DESC description{};
    surface->GetDesc(&description);
    surface->Release();
    device->backBufferWidth = description.Width;
    device->backBufferHeight = description.Height;
    IDx9::SetOption(device, GR_OPT_WIDTH, description.Width);
    IDx9::SetOption(device, GR_OPT_HEIGHT, description.Height);
}

} // namespace IDx9Life

bool Dx9DevApplying() {
    return IDx9Life::s_applying;
}

using namespace IDx9;

// Prepares the record and its window but creates no Direct3D device. Dx9DevApplyChanges does that
// once the core has chosen a display mode. After a failure the record stays in its slot until the
// destroy command.
DdiResult Dx9DevOpen(IDx9::DxDevice * device, const DdiCmdCreateDevice * command) {
    // Mode 1 is the one without a counted or visible window. Setting it before anything can fail
    // lets Dx9DevTeardown's assertion hold for a device that never got a window.
    device->displayMode = 1;
    device->callbacks = command->callbacks;
    if (!Dx9BindAcquire())
        return DDI_NO_D3D;
    if (!Dx9EnumGetAdapter(command->adapter, &device->adapter))
        return DDI_NO_DEVICE;
    if (!device->callbacks || !Dx9DevCreateWindow(device))
        return DDI_NO_DEVICE;
    device->clipTransform = device->cursorTexture = device->renderTarget = 0xFFFFFFFF;
    device->viewport[0] = device->viewport[1] = 0;
    device->viewport[2] = device->viewport[3] = 1;
    device->frameCounter = 1;
    device->shaderQuality = 3;  // until the first changes read option 9
    // Mode 2 is windowed. Dx9DevApplyChanges leaves the window count for any mode other than 1, so
    // the entry below keeps the two calls paired.
    device->displayMode = 2;
    Dx9DevEnterWindowCount();
    // With 256 vertex constants the palette holds (256 - 53) / 3 = 67 entries, the remainder being
    // dropped. The comparison keeps the unsigned subtraction from wrapping.
    if (device->adapter.caps & DX_CAP_VS_11)
        device->bonePalette = device->adapter.vertexConstants > 53 ? (device->adapter.vertexConstants - 53) / 3 : 0;
    return DDI_OK;
}

// Applies the pending changes together with extraMask. Returns 0 when there is no window or the
// reset failed, otherwise 1. The order matters: display mode, then window and client rectangle,
// then reset, then the states that need a working device.
uint32_t Dx9DevApplyChanges(IDx9::DxDevice * device, uint32_t extraMask) {
    using namespace IDx9Life;
    if (!device->window)
        return 0;
    // Pending bits are taken and cleared at the start, so a change noted while this runs is kept
    // for the next call.
    const uint32_t mask = extraMask | device->pending;
    device->pending = 0;
    Dx9DevCloseScene(device);
    ASSERTMSG(!s_applying, "Changes applied while being applied");
    // Before the core chooses a display mode there is nothing to apply.
    uint32_t mode = 1;
    if (!device->callbacks->deviceGetDisplayMode(device->slot, &mode))
        return 1;
    s_applying = true;
    if (device->displayMode != 1)
        Dx9DevLeaveWindowCount(false);
    if (mode == 2 && (device->adapter.compat & DX_COMPAT_FORCE_FULLSCREEN))
        mode = 0;
    device->callbacks->deviceSetDisplayMode(device->slot, mode, false);
    device->displayMode = mode;
    if (mode != 1)
        Dx9DevEnterWindowCount();
    if (mode == 2 || (mask & 0x880))
        Dx9DevReadDesktopMode(device);
    // Shader states are made for one quality; they are made again at their next use.
    if (mask & DX_CHANGE_SHADER)
        Dx9ShaderReleaseAll(device);
    if (mask & DX_CHANGE_TITLE)
        SetWindowTextA(device->window, device->callbacks->deviceGetTitle(device->slot));
    if (mask & DX_CHANGE_FRAME_LIMIT) {
        const uint32_t limit = IDx9::OptionOr(device, GR_OPT_FRAME_LIMIT, 0);
        // Whole milliseconds, rounded down: a limit of 60 gives 16. A limit above 1000 gives 0,
        // which Dx9DevPresent takes as no cap.
        device->minFramePeriod = limit ? 1000 / limit : 0;
    }
    // A minimised window is not reset, and the lighter branch handles position and shader changes
    // alone.
    if ((mask & DX_CHANGE_NEEDS_RESET) && !IsIconic(device->window)) {
        Dx9DevSetWindowStyle(device);
        // The back buffer takes its size from device->client, so the rectangle must be settled
        // before the reset.
        Dx9DevComputeClientRect(device, mask);
        const uint32_t reset = Dx9DevReset(device);
        ReadBackBuffer(device);
        if (!reset) {
            ASSERTMSG(device->lost, "A failed reset left the device usable");
            s_applying = false;
            return 0;
        }
        Dx9DevMoveWindow(device);
        ShowWindow(device->window, mode == 1 ? SW_HIDE : SW_SHOW);
    } else {
        if (mask & DX_CHANGE_POSITION) {
            Dx9DevComputeClientRect(device, mask);
            Dx9DevMoveWindow(device);
        }
        if (mask & DX_CHANGE_SHADER)
            RestoreStateDefaults(device);
    }
    // A window minimised before its first device has none yet: only the cursor is made then.
    if (!device->lost) {
        if ((mask & 0x2082) && device->device)
            Dx9DevApplyClipPlanes(device, nullptr);
        if (mask & 0x2080)
            Dx9DevBuildCursor(device);
        if (mask & 0x20A0)
            Dx9DevApplyGamma(device);
        // Uses the back-buffer size that ReadBackBuffer stored above, so it cannot move ahead of
        // the reset.
        if ((mask & 0x42080) && device->device)
            Dx9DevApplyViewport(device);
    }
    if (mask & DX_CHANGE_MIP_FILTER)
        Dx9DevApplyMipFilter(device);
    if (mask & DX_CHANGE_SHADER)
        Dx9DevReadShaderQuality(device);
    if (mask & DX_CHANGE_MIP_SKIP)
        Dx9TexSetMipSkip(device, IDx9::OptionOr(device, GR_OPT_MIP_SKIP, 0));
    s_applying = false;
    return 1;
}

// Creates the Direct3D device on the first call and resets it afterwards. On failure it marks the
// device lost and returns 0, and Dx9DevBeginScene then tries again at the next scene.
uint32_t Dx9DevReset(IDx9::DxDevice * device) {
    using namespace IDx9Life;
    ASSERT(Dx9BindGet());
    D3DPRESENT_PARAMETERS parameters = PresentParameters(device);
    const bool startAtD16 = device->displayMode != 0 && (device->adapter.compat & DX_COMPAT_WINDOWED_D16);
    const bool existing = device->device != nullptr;
    // Reset fails while resources in video memory exist, so they go first. Shader states are kept,
    // since they are only dropped on a quality change or at teardown.
    Dx9DevReleaseResources(device, false);
    bool done = false;
    for (size_t index = startAtD16 ? 1 : 0; index < std::size(DEPTH_FORMATS) && !done; ++index) {
        parameters.AutoDepthStencilFormat = DEPTH_FORMATS[index];
        if (existing) {
            Dx9DevReleaseSurfaces(device, false);
            // The answer is ignored, because the result of Reset alone decides whether the attempt
            // worked.
            device->device->TestCooperativeLevel();
            done = SUCCEEDED(device->device->Reset(&parameters));
        } else {
            done = CreateDevice(device, &parameters);
        }
    }
    if (!done) {
        device->lost = 1;
        return 0;
    }
    if (!existing)
        WriteDeviceOptions(device);
    device->lost = 0;
    // Falling back to D16 loses the stencil buffer. This has to be known before WriteCaps
    // publishes the capabilities.
    device->stencil = parameters.AutoDepthStencilFormat == D3DFMT_D24S8;
    device->depthFormat = uint32_t(parameters.AutoDepthStencilFormat);
    D3DDISPLAYMODE mode{};
    DX9_CHECK(device->device->GetDisplayMode(0, &mode));
    device->deviceMode = {mode.Width, mode.Height, mode.RefreshRate, uint32_t(mode.Format)};
    if (device->displayMode == 0)
        device->device->SetDialogBoxMode(IDx9::OptionOr(device, GR_OPT_LOCKABLE_BACK_BUFFER, 0) ? TRUE : FALSE);
    device->textureBudget = device->adapter.videoMemory;
    device->multiSampleType = uint32_t(parameters.MultiSampleType);
    device->multiSampleQuality = parameters.MultiSampleQuality;
    SetFixedState(device, parameters);
    Dx9DevRecreateResources(device);
    Dx9DevApplyGamma(device);
    WriteCaps(device);
    // A new device has nothing to restore, so the window and the core hear only of real resets.
    if (existing) {
        PostRecord(device, OS_INPUT_APP_GR_RESTORED);
        device->callbacks->deviceNotifyReset(device->slot);
    }
    return 1;
}

// Does nothing when no scene is open, so callers need not check, even before a Direct3D device
// exists.
void Dx9DevCloseScene(IDx9::DxDevice * device) {
    if (device->sceneOpen) {
        device->device->EndScene();
        device->sceneOpen = 0;
    }
}

// May be called for each piece of work: an open scene is simply kept. A lost device is first put
// through a forced reset, and DDI_LOST means that the work should be skipped.
DdiResult Dx9DevBeginScene(IDx9::DxDevice * device) {
    if (device->sceneOpen)
        return DDI_OK;
    if (device->lost && !Dx9DevApplyChanges(device, DX_CHANGE_FORCE_RESET))
        return DDI_LOST;
    ASSERT(device->device);
    if (FAILED(device->device->BeginScene()))
        return DDI_LOST;
    device->sceneOpen = 1;
    return DDI_OK;
}

DdiResult Dx9DevEndScene(IDx9::DxDevice * device) {
    if (!device)
        return DDI_NO_DEVICE;
    Dx9DevCloseScene(device);
    // A lost device is reset too, so that the core's flush brings it back.
    if (device->device && !(device->adapter.compat & DX_COMPAT_NO_PURGE_RESET))
        Dx9DevReset(device);
    return DDI_OK;
}

DdiResult Dx9DevPresent(IDx9::DxDevice * device, const DdiCmdWord * command) {
    using namespace IDx9Life;
    if (!device)
        return DDI_NO_DEVICE;
    if (!device->window)
        return DDI_OK;
    Dx9DevCloseScene(device);
    const uint32_t pixelBytes = IsWideDesktop(device->desktop.format) ? 4 : 2;
    // Estimates the bytes of the screen and its surfaces for the counters and the texture budget.
    // A 1920x1080 mode at 4 bytes gives 8294400, and each cached surface then adds its own size.
    uint32_t estimate = device->deviceMode.width * device->deviceMode.height * pixelBytes;
    for (IDirect3DSurface9 * surface : {device->backBuffer, device->depthSurface, device->extraDepth}) {
        D3DSURFACE_DESC description{};
        if (surface && SUCCEEDED(surface->GetDesc(&description)))
            estimate += description.Width * description.Height * Dx9TexFormatBits(description.Format) / 8;
    }
    if (device->callbacks->perfAddCounter) {
        device->callbacks->perfAddCounter(16, device->frameTextureBytes);
        device->callbacks->perfAddCounter(17, device->frameTextureBytes + estimate);
    }
    // Comes after the estimate, which reads these pointers, and makes the next frame fetch them
    // anew.
    Dx9DevReleaseCachedSurfaces(device);
    Dx9HudDrawOver(device);
    // A nonzero value skips the present and its frame cap, but the bookkeeping for the end of the
    // frame still runs.
    if (command->value == 0 && device->device) {
        if (device->device->Present(nullptr, nullptr, nullptr, nullptr) == D3DERR_DEVICELOST)
            device->lost = 1;
        const uint64_t now = OsTimeGetFileTime();
        if (device->minFramePeriod) {
            // With a period of 16 ms and 5 ms gone, it sleeps for 11. The time is read again
            // afterwards, so the sleep does not count towards the next frame. On the first frame
            // lastPresent is 0, the difference is huge and there is no wait.
            const uint64_t elapsed = (now - device->lastPresent) / FILE_TIME_PER_MS;
            if (elapsed < device->minFramePeriod)
                OsSleep(uint32_t(device->minFramePeriod - elapsed));
        }
        device->lastPresent = OsTimeGetFileTime();
    }
    Dx9BufEndFrame(device);
    if (device->device)
        Dx9TexEndFrame(device, estimate);
    // The counter skips 0 when it wraps, just as it starts from 1.
    if (++device->frameCounter == 0)
        device->frameCounter = 1;
    OsInputEndFrame(device->window);
    if (device->resetRequested) {
        device->resetRequested = 0;
        PostRecord(device, OS_INPUT_APP_GR_NOTICE);
    }
    return DDI_OK;
}

// Shader states go only at teardown. The target returns to the back buffer, because its texture's
// surface may be gone. This also works before a Direct3D device exists.
void Dx9DevReleaseResources(IDx9::DxDevice * device, bool withShaderStates) {
    if (withShaderStates)
        Dx9ShaderReleaseAll(device);
    Dx9FvfReleaseAll(device);
    Dx9BufReleaseAll(device);
    if (device->device)
        Dx9TexReleaseAll(device, withShaderStates);
    Dx9DevReleaseExtraDepth(device);
    device->renderTarget = DX_NO_ID;
    device->targetNoDepth = 0;
}

void Dx9DevReleaseSurfaces(IDx9::DxDevice * device, bool withDeviceAndOverlay) {
    Dx9DevReleaseCachedSurfaces(device);
    Dx9DevReleaseResolve(device);
    if (!withDeviceAndOverlay)
        return;
    // The overlay goes while the Direct3D device still exists, and the device itself is released
    // last.
    Dx9HudDestroy(device);
    if (device->device) {
        device->device->Release();
        device->device = nullptr;
    }
}

void Dx9DevRecreateResources(IDx9::DxDevice * device) {
    // The device starts from the defaults every state block is written against, with no shader,
    // vertex format or texture set.
    Dx9DrawResetState(device);
    Dx9ShaderResetStates(device);
    // Forgets what was last set on the old device. Otherwise a value that happens to match would
    // look as if it were already in place.
    device->fogColourSet = 0;
    device->pixelShaderSet = 0;
    device->pixelShader = nullptr;
    device->vertexShader = nullptr;
    device->vertexCode = DX_NO_ID;
    Dx9TexRecreateAll(device);
}

void Dx9DevApplyMipFilter(IDx9::DxDevice * device) {
    device->mipFilter = IDx9::OptionOr(device, GR_OPT_SHADER_FEATURE, 0) && (device->adapter.caps & DX_CAP_MIP_LINEAR);
    // The states are dropped so that they are made again with the new filter, and the defaults go
    // back on a usable device.
    Dx9ShaderReleaseAll(device);
    IDx9Life::RestoreStateDefaults(device);
}

void Dx9DevReadShaderQuality(IDx9::DxDevice * device) {
    device->shaderQuality = IDx9::OptionOr(device, GR_OPT_SHADER_LEVEL, 3);
}

void Dx9DevApplyGamma(IDx9::DxDevice * device) {
    uint32_t option = 0;
    if (!(device->adapter.caps & DX_CAP_GAMMA) || !IDx9::GetOption(device, GR_OPT_GAMMA, &option) ||
        !device->device)
        return;
    // The option is a fixed-point number with 65536 for 1.0, and 0 also means 1.0. For 131072 the
    // gamma is 2, so entry 64 becomes the square root of 64/255 times 65535, or 32831, which is
    // about half brightness instead of a quarter.
    const double gamma = option ? option / 65536.0 : 1.0;
    D3DGAMMARAMP ramp{};
    for (int i = 0; i < 256; ++i) {
        const WORD value = WORD(std::floor(std::pow(i / 255.0, 1.0 / gamma) * 65535.0));
        ramp.red[i] = ramp.green[i] = ramp.blue[i] = value;
    }
    // The three channel arrays lie one after another in the structure, so the comparison below
    // covers all 768 entries in one run.
    D3DGAMMARAMP current{};
    device->device->GetGammaRamp(0, &current);
    // The driver skips a ramp equal to its own; one bit off makes it apply.
    if (std::equal(std::begin(ramp.red), std::end(ramp.blue), std::begin(current.red))) {
        // The last entry is 65535 for every gamma, so flipping its lowest bit gives 65534, a
        // difference too small to see.
        ramp.red[255] ^= 1;
        ramp.green[255] ^= 1;
        ramp.blue[255] ^= 1;
    }
    device->device->SetGammaRamp(0, D3DSGR_NO_CALIBRATION, &ramp);
}

DdiResult Dx9DevDisableFeatures(IDx9::DxDevice * device, const DdiCmdWord * command) {
    uint32_t mask = command->value;
    ASSERT(mask & (DX_CAP_PS_11 | DX_CAP_VS_CONSTANTS | DX_CAP_VS_11));
    // Vertex shaders cannot be switched off alone: their constants go with them. The reduced
    // capabilities stay in the adapter record, so later resets publish them again.
    if (mask & DX_CAP_VS_11)
        mask |= DX_CAP_VS_CONSTANTS;
    if (!device)
        return DDI_NO_DEVICE;
    device->adapter.caps &= ~mask;
    IDx9Life::WriteCaps(device);
    return DDI_OK;
}

// Undoes Dx9DevOpen and what was built since, in reverse dependency: cursor, resources, surfaces
// and device, then the window, then the Direct3D binding. The record itself is deleted by the
// caller.
DdiResult Dx9DevTeardown(IDx9::DxDevice * device) {
    using namespace IDx9Life;
    ASSERTMSG(!s_applying, "Device torn down while changes are applied");
    s_applying = true;
    Dx9DevDestroyCursor(device);
    Dx9DevReleaseResources(device, true);
    Dx9DevReleaseSurfaces(device, true);
    if (device->window) {
        // DestroyWindow sends its messages before it returns, and device->window has to be cleared
        // while they are handled, as the assertion checks.
        DestroyWindow(device->window);
        ASSERTMSG(!device->window, "Game window survived its destruction");
    } else {
        ASSERT(device->displayMode == 1);
    }
    s_applying = false;
    Dx9BindRelease();
    return DDI_OK;
}
