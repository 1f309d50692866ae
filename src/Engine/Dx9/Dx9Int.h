// Inside the Direct3D 9 back end: the adapter and device records and the calls between its modules.
#pragma once
#include "Engine/Dx9/Dx9.h"

#include <cstdint>

struct IDirect3D9;
struct IDirect3DDevice9;
struct IDirect3DSurface9;
struct HWND__;
struct HMONITOR__;
struct HICON__;

namespace IDx9 {

// Capability flags of an adapter (the graphics core reads them as option 19).
enum : uint32_t {
    DX_CAP_CUBE_MIP = 0x1,
    DX_CAP_ANISO_4 = 0x2,
    DX_CAP_ANISO_8 = 0x4,
    DX_CAP_ANISO_16 = 0x8,
    DX_CAP_MIP_LINEAR = 0x10,
    DX_CAP_GAMMA = 0x20,
    DX_CAP_HAL = 0x40,
    DX_CAP_HW_RASTER = 0x80,
    DX_CAP_HW_TNL = 0x100,
    DX_CAP_AA_2 = 0x400,
    DX_CAP_AA_3 = 0x800,
    DX_CAP_AA_4 = 0x1000,
    DX_CAP_AA_8 = 0x2000,
    DX_CAP_NONPOW2 = 0x4000,
    DX_CAP_PS_11 = 0x8000,
    DX_CAP_PS_14 = 0x10000,
    DX_CAP_PS_20 = 0x20000,
    DX_CAP_REFERENCE = 0x40000,
    DX_CAP_VS_CONSTANTS = 0x400000,
    DX_CAP_VS_11 = 0x800000,
    DX_CAP_ALWAYS = 0x2000000,
};

// Compatibility flags: features the tables switch off for a chip and driver.
enum : uint32_t {
    DX_COMPAT_CLIP_EMULATED = 0x1,
    DX_COMPAT_NO_ANISO = 0x10,
    DX_COMPAT_SOFTWARE_VP = 0x40,
    DX_COMPAT_NO_CURSOR_RESTORE = 0x2,
    DX_COMPAT_NO_MULTISAMPLE = 0x200,
    DX_COMPAT_NO_PURGE_RESET = 0x2000,
    DX_COMPAT_WINDOWED_D16 = 0x4000,
    DX_COMPAT_FORCE_FULLSCREEN = 0x40000,
    DX_COMPAT_NO_PIXEL_SHADERS = 0x800,
    DX_COMPAT_NO_VERTEX_SHADERS = 0x10000,
    DX_COMPAT_INFO_ZERO = 0x400000,
    DX_COMPAT_FORCE_VS_11 = 0x4000000,
    DX_COMPAT_VIDMEM_16MB = 0x8000000,
    DX_COMPAT_VIDMEM_64MB = 0x10000000,
};

constexpr uint32_t DX_DEVICE_TYPE_HAL = 1;
constexpr uint32_t DX_FAMILY_CHARS = 32;
constexpr uint32_t DX_QUALITY_LEVELS = 5;

// One usable adapter: what its hardware can do and what the tables switch off.
struct DxAdapter {
    uint32_t         ordinal;
    uint32_t         compat;
    uint32_t         deviceType;
    uint32_t         caps;
    uint32_t         deviceId;
    uint32_t         vendorId;
    uint32_t         clipPlanes;
    uint32_t         vertexConstants;  // 0 without usable vertex shaders
    uint32_t         nonMaskable;      // anti-aliasing through the non-maskable multisample type
    const uint32_t * qualityMap;       // DX_QUALITY_LEVELS levels by anti-aliasing option; null without
    uint32_t         compatValues[2];
    uint32_t         pixelShaderVersion;
    uint32_t         stages;
    wchar_t          family[DX_FAMILY_CHARS];
    uint32_t         vertexShaderVersion;
    uint32_t         videoMemory;  // bytes
};

struct DxPerfOverlay;

// Change-mask bits the back end adds or tests on its own.
enum : uint32_t {
    DX_CHANGE_DEPTH = 0x1,
    DX_CHANGE_FRAME_LIMIT = 0x10,
    DX_CHANGE_GAMMA = 0x20,
    DX_CHANGE_FORCE_RESET = 0x80,
    DX_CHANGE_REFRESH = 0x800,
    DX_CHANGE_SHADER = 0x1000,
    DX_CHANGE_POSITION = 0x400,
    DX_CHANGE_SIZE = 0x2000,
    DX_CHANGE_TITLE = 0x10000,
    DX_CHANGE_STYLE = 0x80000,
    DX_CHANGE_NEEDS_RESET = 0x2B8D,
    DX_CHANGE_DISPLAY = 0x2005,
};

struct DxRect {
    int32_t left, top, right, bottom;
};

struct DxDisplayMode {
    uint32_t width, height, refresh, format;
};

// The back end's record of one device slot. Fields come in the order the back end's modules
// own them; each module adds its own as it is built.
struct DxDevice {
    uint32_t             slot;
    const DdiCallbacks * callbacks;
    DxAdapter            adapter;  // the chosen adapter's record, copied when the slot opens
    IDirect3DDevice9 *   device;
    uint32_t             lost;
    uint32_t             resetRequested;
    uint32_t             frameCounter;
    uint32_t             textureBudget;
    uint32_t             sceneOpen;
    uint32_t             bonePalette;
    uint32_t             multiSampleType;
    uint32_t             multiSampleQuality;
    uint32_t             softwareVertexProcessing;
    uint32_t             stencil;
    IDirect3DSurface9 *  backBuffer;
    uint32_t             backBufferWidth;
    uint32_t             backBufferHeight;
    IDirect3DSurface9 *  depthSurface;
    uint32_t             depthFormat;
    DxDisplayMode        deviceMode;
    uint64_t             lastPresent;  // file time
    uint32_t             minFramePeriod;  // ms
    uint32_t             pending;
    DxPerfOverlay *      perf;
    uint32_t             displayMode;  // 0 full screen, 1 no window, 2 windowed
    // The game window.
    HWND__ *             window;
    HMONITOR__ *         monitor;
    DxRect               client;  // screen coordinates
    DxRect               frame;   // client-to-window distances
    DxDisplayMode        desktop;
    DxRect               workArea;
    uint32_t             stickyKeys[2];  // cbSize, flags
    HICON__ *            cursor;
    int32_t              cursorHotX;
    int32_t              cursorHotY;
    uint32_t             cursorTexture;
    uint32_t             clipTransform;
    uint32_t             renderTarget;
    float                viewport[4];
};

// The options of the device's current display mode, through the graphics core.
bool GetOption(const DxDevice * device, uint32_t option, uint32_t * value);
uint32_t OptionOr(const DxDevice * device, uint32_t option, uint32_t fallback);
void SetOption(const DxDevice * device, uint32_t option, uint32_t value, bool notify = false);

} // namespace IDx9

// The interpreter (command 28: release of back-end resources by kind).
DdiResult Dx9DdiRunCommand(uint32_t slot, IDx9::DxDevice * device, const DdiCommand * command, uint32_t * size);
void      Dx9DdiReleaseResource(IDx9::DxDevice * device, const DdiCmdReleaseResource * command);

// The counted binding to Direct3D 9.
uint32_t     Dx9BindAcquire();
void         Dx9BindRelease();
IDirect3D9 * Dx9BindGet();
// Fatal "!FAILED(result)" report of a Direct3D call that must not fail.
[[noreturn]] void Dx9CheckResult(int32_t result, const char file[], int line);
#define DX9_CHECK(call)                                         \
    do {                                                        \
        const int32_t dxResult_ = int32_t(call);                \
        if (dxResult_ < 0)                                      \
            Dx9CheckResult(dxResult_, __FILE_NAME__, __LINE__); \
    } while (0)

// Hardware identification: the tables' verdict on a chip and driver.
struct DxCompatResult {
    uint32_t family;
    uint32_t chipClass;
    uint32_t flags;
    uint32_t values[2];
    const wchar_t * name;  // empty for a family without one
};
// Operating-system number of the rule table: from GetVersion's low word (major in the low byte).
uint32_t Dx9CompatSystem(uint32_t version);
DxCompatResult Dx9CompatLookup(uint32_t vendor, uint32_t device, uint64_t driverVersion, uint32_t system);
void     Dx9CompatIdentify(IDirect3D9 * d3d, IDx9::DxAdapter * adapter);

// Adapters and display modes (commands 26, 27 and 7).
void      Dx9EnumAdapters(IDirect3D9 * d3d);
void      Dx9EnumClear();
uint32_t  Dx9EnumGetAdapter(uint32_t index, IDx9::DxAdapter * out);
DdiResult Dx9EnumAdapterCommand(const DdiCmdEnumAdapter * command);
DdiResult Dx9EnumDisplayModeCommand(const DdiCmdEnumDisplayMode * command);
DdiResult Dx9DeviceInfoCommand(IDx9::DxDevice * device, const DdiCmdGetDeviceInfo * command);
// Video memory in bytes as the display diagnostics report it; 0 when they do not.
uint64_t  Dx9QueryDiagVideoMemory();

// Device life (opening answers 0, 4 or 5; teardown 0).
DdiResult Dx9DevOpen(IDx9::DxDevice * device, const DdiCmdCreateDevice * command);
DdiResult Dx9DevTeardown(IDx9::DxDevice * device);
uint32_t  Dx9DevApplyChanges(IDx9::DxDevice * device, uint32_t extraMask);
uint32_t  Dx9DevReset(IDx9::DxDevice * device);
DdiResult Dx9DevBeginScene(IDx9::DxDevice * device);
DdiResult Dx9DevEndScene(IDx9::DxDevice * device);
DdiResult Dx9DevPresent(IDx9::DxDevice * device, const DdiCmdWord * command);
DdiResult Dx9DevDisableFeatures(IDx9::DxDevice * device, const DdiCmdWord * command);
void      Dx9DevApplyGamma(IDx9::DxDevice * device);
// True while changes are applied: the window procedure then leaves the options alone.
bool      Dx9DevApplying();

// The game window.
uint32_t  Dx9DevCreateWindow(IDx9::DxDevice * device);
void      Dx9DevCloseForeignWindow();
void      Dx9DevSetWindowStyle(IDx9::DxDevice * device);
void      Dx9DevComputeClientRect(IDx9::DxDevice * device, uint32_t mask);
void      Dx9DevMoveWindow(IDx9::DxDevice * device);
void      Dx9DevReadDesktopMode(IDx9::DxDevice * device);
void      Dx9DevBuildCursor(IDx9::DxDevice * device);
// Device windows that are not in mode 1; the last one destroyed ends the message loop.
void      Dx9DevEnterWindowCount();
void      Dx9DevLeaveWindowCount(bool endWhenLast);
bool      Dx9DevUsesAnsi();
DdiResult Dx9DevDestroyWindow(IDx9::DxDevice * device);
DdiResult Dx9DevGetWindow(IDx9::DxDevice * device, const DdiCmdGetWindow * command);
DdiResult Dx9DevImeControl(IDx9::DxDevice * device, const DdiCmdImeControl * command);

// The handlers of the window, frame, texture, buffer, draw, state and overlay commands.
DdiResult Dx9DdiPending(IDx9::DxDevice * device, const DdiCommand * command);
DdiResult Dx9DrawBatch(IDx9::DxDevice * device, const DdiCmdDrawBatch * command);
DdiResult Dx9ShaderPrepareMaterial(IDx9::DxDevice * device, const DdiCmdId * command);
void      Dx9TexTouch(IDx9::DxDevice * device, const DdiCmdTouchTextures * command);
void      Dx9TexUpdate(IDx9::DxDevice * device, const DdiCmdUpdateTexture * command);
void      Dx9TexRelease(IDx9::DxDevice * device, uint32_t id);
void      Dx9BufReleaseGeoset(IDx9::DxDevice * device, uint32_t id);
void      Dx9PerfReleaseGraph(IDx9::DxDevice * device, uint32_t id);
void      Dx9ShaderRelease(IDx9::DxDevice * device, uint32_t id);

#ifdef OV_DEV
// Test seams: the device record of a slot (null when free) and the owner thread (0 unbound).
IDx9::DxDevice * Dx9DdiTestDevice(uint32_t slot);
uint32_t         Dx9DdiTestOwner();
uint32_t         Dx9DdiTestSlotCount();
// The binding's reference count.
uint32_t         Dx9BindTestCount();
// Replaces the diagnostic and the DirectDraw video-memory queries (null restores them).
void             Dx9EnumSetTestVideoMemory(uint64_t (*diag)(), uint64_t (*ddraw)());
// Forgets the video memory found, so the next enumeration measures it again.
void             Dx9EnumTestForgetVideoMemory();
#endif
