// Inside the Direct3D 9 back end: the adapter and device records and the calls between its modules.
#pragma once
#include "Engine/Dx9/Dx9.h"

#include <array>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

struct IDirect3D9;
struct IDirect3DDevice9;
struct IDirect3DSurface9;
struct IDirect3DBaseTexture9;
struct IDirect3DVertexDeclaration9;
struct IDirect3DPixelShader9;
struct IDirect3DVertexShader9;
struct HWND__;
struct HMONITOR__;
struct HICON__;
struct tagRECT;
struct tagMONITORINFO;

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
    DX_CAP_RENDER_TARGETS = 0x80000,
    DX_CAP_ALPHA_RENDER_TARGETS = 0x100000,
    DX_CAP_UBYTE4 = 0x1000000,
    DX_CAP_ALWAYS = 0x2000000,
};

// Compatibility flags: features the tables switch off for a chip and driver.
enum : uint32_t {
    DX_COMPAT_CLIP_EMULATED = 0x1,
    DX_COMPAT_RT_NO_16BIT = 0x4,
    DX_COMPAT_NO_FOG_RANGE = 0x8,
    DX_COMPAT_NO_LOCK_FLAGS = 0x100,
    DX_COMPAT_NO_BUMP = 0x400,
    DX_COMPAT_RT_NO_PROBE = 0x1000,
    DX_COMPAT_NO_WIDE_FORMATS = 0x8000,
    DX_COMPAT_PRETRANSFORM_SKIN = 0x20000,
    DX_COMPAT_CLEAR_TARGET = 0x80000,
    DX_COMPAT_AVOID_DXT1 = 0x200000,
    DX_COMPAT_RT_ALWAYS_DEPTH = 0x800000,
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
// Vertex-shader constant registers an adapter offers, clamped to this range.
constexpr uint32_t DX_VS_MIN_CONSTANTS = 96;
constexpr uint32_t DX_VS_MAX_CONSTANTS = 256;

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
    uint32_t         videoMemory;  // bytes, at most 4 GB - 1 (the option is 32-bit)
    uint64_t         videoMemoryBytes;  // as measured, for the crash report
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
    DX_CHANGE_MIP_SKIP = 0x8000,
    DX_CHANGE_MIP_FILTER = 0x24000,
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

struct DxTexture;
struct DxDevice;
struct DxBufferManager;
struct DxBufferAlloc;
struct DxShaderState;
struct DxShaderCache;

// The Direct3D texture of one texture id of the core.
struct DxTexture {
    IDirect3DBaseTexture9 * texture;
    IDirect3DBaseTexture9 * staging;  // system memory: fills and reads of default-pool textures
    DxDevice * device;
    float      distance;
    uint32_t   pool;  // 1 managed, 0 default (render targets)
    uint32_t   width, height;
    uint32_t   flags;
    uint32_t   format;  // ImgFormat; IMG_FORMAT_COUNT for none
    uint32_t   bitsPerPixel;
    uint32_t   lastFrame;
    uint32_t   touchedFrame;  // frame whose bytes it was counted in
    uint32_t   levels;
    uint32_t   lod;
    uint32_t   id;
    uint32_t   kind;  // 0 two-dimensional, 2 cube
    uint32_t   size;  // bytes at the current level of detail
    bool       listed;
    std::list<DxTexture *>::iterator link;
};

// Texture flags of the core the back end reads.
enum : uint32_t {
    DX_TEX_SKIP_LESS = 0x8,
    DX_TEX_NO_TRIM = 0x10,
    DX_TEX_NO_TRIM_2 = 0x20,
    DX_TEX_AVOID_DXT1 = 0x80,
    DX_TEX_RESIDENT = 0x200,
    DX_TEX_RENDER_TARGET = 0x10000,
    DX_TEX_UNLOAD = 0x20000,
};

// A geoset's ranges kept from frame to frame.
struct DxGeosetCache {
    DxBufferAlloc * indices;
    uint32_t        indexVertexCount;  // the vertex count the indices span
    DxBufferAlloc * vertices;
    uint32_t        vertexCode;
    uint32_t        pretransformed;
};

constexpr uint32_t DX_MAX_STAGES = 7;

// The back end's private vertex-code bits beside Direct3D's flexible-format ones.
enum : uint32_t {
    DX_FVF_POSITION_BLEND = 0x8006,  // position and one blend index stored as a colour
    DX_FVF_TANGENT = 0x10000,
    DX_FVF_BINORMAL = 0x20000,
    DX_FVF_PACKED_FRAME = 0x40000,
};
constexpr uint32_t DX_NO_ID = 0xFFFFFFFF;

constexpr uint32_t DX_LIGHTS = 32;
// Slots of each light kind in a draw: the vertex-shader key holds each count in three bits.
constexpr uint32_t DX_LIGHT_SLOTS = 7;
constexpr uint32_t DX_CONSTANT_KINDS = 54;

// A light as command 29 leaves it.
struct DxLight {
    int32_t type;  // 0 directional, 1 point
    float   vector[3];   // direction or position
    float   diffuse[4];  // red, green, blue, 0
    float   ambient[4];
    float   rangeScale;  // 32 / range
    float   range;
};

// What the draw batch keeps between items and batches: the states and matrices it set last.
struct DxDrawState {
    float    camera[4] = {0, 0, 0, 1};
    const void * material = nullptr;  // texture record of the batch
    uint32_t colourWrite = 0xFFFFFFFF;    // unknown
    uint32_t textureFactor = 0xFFFFFFFF;  // unknown
    float    depthBias = 0;
    uint32_t depthFunction = 4;  // less-or-equal
    uint32_t depthWrites = 1;
    uint32_t depthTest = 1;
    uint32_t viewId = 0xFFFFFFFF;
    uint32_t ambientArgb = 0;
    int32_t  directional[DX_LIGHT_SLOTS] = {-1, -1, -1, -1, -1, -1, -1};
    int32_t  points[DX_LIGHT_SLOTS] = {-1, -1, -1, -1, -1, -1, -1};
    uint32_t directionalCount = 0;
    uint32_t pointCount = 0;
    float    ambient[4] = {};
    uint32_t switches = 0x100;  // fog off, multisampling on, as a new device starts
    float    projection[4][4] = {};
    float    view[4][4] = {};
    float    viewProjection[4][4] = {};
    uint32_t pass = 0;
    const void * program = nullptr;  // program record of the batch
    int32_t  registers[DX_CONSTANT_KINDS] = {};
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
    uint32_t             shaderQuality;  // option 9, read by the stored shaders
    uint32_t             softwareVertexProcessing;
    uint32_t             stencil;
    uint32_t             mipFilter;  // linear filtering between mip levels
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
    uint32_t             cursorTexture = 0xFFFFFFFF;  // none, also before the device opens
    // Frame and render-target state.
    uint32_t             clipCount;  // planes in use
    std::vector<std::array<float, 4>> clipPlanes;
    uint32_t             clipTransform;
    float                fogColour[4];
    uint32_t             fogArgb;
    uint32_t             fogOn;
    float                fogRange[4];
    uint32_t             fogRangeOn;
    float                fogConstants[4];
    float                viewport[4];  // left, bottom, right, top; origin at the bottom left
    uint32_t             renderTarget;
    uint32_t             targetNoDepth;
    IDirect3DSurface9 *  extraDepth;
    uint32_t             extraDepthWidth;
    uint32_t             extraDepthHeight;
    IDirect3DSurface9 *  resolve;
    uint32_t             resolveWidth;
    uint32_t             resolveHeight;
    uint32_t             resolveFormat;
    // Textures.
    std::vector<DxTexture *> textures;
    uint32_t             trimmedCount;
    uint32_t             lastTrimFrame;
    std::list<DxTexture *> textureList;  // least recently used first
    uint32_t             mipSkip;
    uint32_t             boundStages;
    uint32_t             boundTextures[DX_MAX_STAGES];
    uint32_t             textureFormats;
    uint32_t             targetFormats;
    uint32_t             frameTextureBytes;
    uint32_t             inDrawBatch;
    // Vertex layouts, buffers and shader states.
    std::vector<std::pair<uint32_t, IDirect3DVertexDeclaration9 *>> declarations;
    DxBufferManager *    buffers;
    std::vector<DxGeosetCache> geosetCaches;
    std::vector<DxShaderState *> shaderStates;  // by material object id
    std::list<DxShaderState *> shaderList;
    DxShaderCache *      shaderCache;  // made at the first state reset
    uint32_t             fogColourSet;
    uint32_t             renderMask[2];  // states set away from their defaults, with their values
    uint32_t             renderCache[64];
    uint32_t             samplerMask[DX_MAX_STAGES];
    uint32_t             samplerCache[DX_MAX_STAGES][32];
    uint32_t             stageMask[DX_MAX_STAGES];
    uint32_t             stageCache[DX_MAX_STAGES][32];
    uint32_t             pixelShaderSet;
    IDirect3DPixelShader9 * pixelShader;
    // The draw state: the vertex shader and vertex code set, and the shader constants as the
    // device holds them (vertex registers 0-52, pixel registers 0-7).
    IDirect3DVertexShader9 * vertexShader;
    uint32_t             vertexCode;
    float                vertexConstants[53][4];
    float                pixelConstants[8][4];
    // Lights and the draw batch's state.
    DxLight              lights[DX_LIGHTS];
    DxDrawState          draw;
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
// The crash report's device section: ids, driver version, description, compatibility flags and
// the video memory in megabytes (rounded).
std::string Dx9DevInfoText(const IDx9::DxAdapter & adapter, uint32_t driverHigh, uint32_t driverLow,
                           const char * description);

// Device life (opening answers 0, 4 or 5; teardown 0).
DdiResult Dx9DevOpen(IDx9::DxDevice * device, const DdiCmdCreateDevice * command);
DdiResult Dx9DevTeardown(IDx9::DxDevice * device);
uint32_t  Dx9DevApplyChanges(IDx9::DxDevice * device, uint32_t extraMask);
uint32_t  Dx9DevReset(IDx9::DxDevice * device);
DdiResult Dx9DevBeginScene(IDx9::DxDevice * device);
DdiResult Dx9DevEndScene(IDx9::DxDevice * device);
void      Dx9DevCloseScene(IDx9::DxDevice * device);
DdiResult Dx9DevPresent(IDx9::DxDevice * device, const DdiCmdWord * command);
DdiResult Dx9DevDisableFeatures(IDx9::DxDevice * device, const DdiCmdWord * command);
void      Dx9DevApplyGamma(IDx9::DxDevice * device);
// Option 14 (where the adapter can) and option 9 into the device; the mip-filter switch
// rebuilds every shader state.
void      Dx9DevApplyMipFilter(IDx9::DxDevice * device);
void      Dx9DevReadShaderQuality(IDx9::DxDevice * device);
// Before a reset the default-pool resources go (and the shader states too at teardown); the
// back-buffer, depth and resolve surfaces go before a reset, the overlay and device at teardown.
void      Dx9DevReleaseResources(IDx9::DxDevice * device, bool withShaderStates);
void      Dx9DevReleaseSurfaces(IDx9::DxDevice * device, bool withDeviceAndOverlay);
// After a reset: the draw state, the state defaults and the default-pool textures again.
void      Dx9DevRecreateResources(IDx9::DxDevice * device);
// True while changes are applied: the window procedure then leaves the options alone.
bool      Dx9DevApplying();

// The game window.
uint32_t  Dx9DevCreateWindow(IDx9::DxDevice * device);
void      Dx9DevCloseForeignWindow();
void      Dx9DevSetWindowStyle(IDx9::DxDevice * device);
void      Dx9DevComputeClientRect(IDx9::DxDevice * device, uint32_t mask);
void      Dx9DevMoveWindow(IDx9::DxDevice * device);
void      Dx9DevReadDesktopMode(IDx9::DxDevice * device);
// False when a cursor texture is set but the system made no cursor of it.
bool      Dx9DevBuildCursor(IDx9::DxDevice * device);
// Destroys the hardware cursor only (teardown).
void      Dx9DevDestroyCursor(IDx9::DxDevice * device);
// Device windows that are not in mode 1; the last one destroyed ends the message loop.
void      Dx9DevEnterWindowCount();
void      Dx9DevLeaveWindowCount(bool endWhenLast);
bool      Dx9DevUsesAnsi();
DdiResult Dx9DevDestroyWindow(IDx9::DxDevice * device);
DdiResult Dx9DevGetWindow(IDx9::DxDevice * device, const DdiCmdGetWindow * command);
// Command 4: only hardware adapters draw the cursor themselves (7 otherwise, and when the
// cursor could not be made).
DdiResult Dx9DevSetCursor(IDx9::DxDevice * device, const DdiCmdSetCursor * command);
DdiResult Dx9DevImeControl(IDx9::DxDevice * device, const DdiCmdImeControl * command);

// The handlers of the window, frame, texture, buffer, draw, state and overlay commands.
DdiResult Dx9DrawBatch(IDx9::DxDevice * device, const DdiCmdDrawBatch * command);
DdiResult Dx9ShaderPrepareMaterial(IDx9::DxDevice * device, const DdiCmdId * command);
void      Dx9TexTouch(IDx9::DxDevice * device, const DdiCmdTouchTextures * command);
void      Dx9TexUpdate(IDx9::DxDevice * device, const DdiCmdUpdateTexture * command);
void      Dx9TexRelease(IDx9::DxDevice * device, uint32_t id);
void      Dx9BufReleaseGeoset(IDx9::DxDevice * device, uint32_t id);
void      Dx9PerfReleaseGraph(IDx9::DxDevice * device, uint32_t id);
void      Dx9ShaderRelease(IDx9::DxDevice * device, uint32_t id);

// The draw batch (command 21) and lights (command 29).
DdiResult Dx9DrawSetLight(IDx9::DxDevice * device, const DdiCmdSetLight * command);
// The draw state back to its template (a new or reset device).
void      Dx9DrawResetState(IDx9::DxDevice * device);

// Frame and render-target commands (0, 1, 3, 9, 10, 16, 18, 20).
DdiResult Dx9DevFrameCommand(IDx9::DxDevice * device, const DdiCommand * command);
DdiResult Dx9DevApplyClipPlanes(IDx9::DxDevice * device, const float (*matrix)[4]);
DdiResult Dx9DevSetClipTransform(IDx9::DxDevice * device, const float (*matrix)[4], uint32_t id);
DdiResult Dx9DevApplyViewport(IDx9::DxDevice * device);
// The extra depth surface (its size cleared) and the resolve surface.
void      Dx9DevReleaseExtraDepth(IDx9::DxDevice * device);
void      Dx9DevReleaseResolve(IDx9::DxDevice * device);
// The back-buffer and depth surfaces drawing commands cache until the next present.
void      Dx9DevReleaseCachedSurfaces(IDx9::DxDevice * device);

// Textures.
void      Dx9TexProbeFormats(IDx9::DxDevice * device);
void      Dx9TexCreate(IDx9::DxTexture * texture, IDx9::DxDevice * device, uint32_t id);
DdiResult Dx9TexGetSurface(IDx9::DxDevice * device, uint32_t id, bool lockable, bool renderTarget, uint32_t * format,
                           DdiSize * size, IDirect3DSurface9 ** surface);
uint32_t  Dx9TexGetSize(IDx9::DxDevice * device, uint32_t id, DdiSize * size);
uint32_t  Dx9TexFormatBits(uint32_t d3dFormat);
uint32_t  Dx9TexSizeAt(const IDx9::DxTexture * texture, uint32_t lod);
void      Dx9TexBindStages(IDx9::DxDevice * device, uint32_t count, const uint32_t ids[], float distance);
void      Dx9TexUnbindAll(IDx9::DxDevice * device);
void      Dx9TexEnforceBudget(IDx9::DxDevice * device, uint32_t surfaceBytes);
// At present: the budget, then a new frame's texture bytes.
void      Dx9TexEndFrame(IDx9::DxDevice * device, uint32_t surfaceBytes);
void      Dx9TexSetMipSkip(IDx9::DxDevice * device, uint32_t level);
void      Dx9TexRecreateAll(IDx9::DxDevice * device);
void      Dx9TexReleaseAll(IDx9::DxDevice * device, bool everything);

// Monitor services: the system's multiple-monitor calls, or one monitor covering the screen on a
// system without them.
void      MonBind();
int       MonGetSystemMetrics(int index);
HMONITOR__ * MonFromRect(const tagRECT * rect, uint32_t flags);
HMONITOR__ * MonFromWindow(HWND__ * window, uint32_t flags);
bool      MonGetInfo(HMONITOR__ * monitor, tagMONITORINFO * info);

// Buffers.
void      Dx9BufReleaseAll(IDx9::DxDevice * device);
void      Dx9BufEndFrame(IDx9::DxDevice * device);

// Vertex layouts.
uint32_t  Dx9FvfFromGrFvf(uint32_t code);
void      Dx9FvfApply(IDx9::DxDevice * device, uint32_t code);
IDirect3DVertexDeclaration9 * Dx9FvfCreateDeclaration(IDx9::DxDevice * device, uint32_t code);
void      Dx9FvfReleaseAll(IDx9::DxDevice * device);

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
// Answers as a system without the multiple-monitor calls (false: the system's again).
void             Dx9MonTestForceFallback(bool on);
#endif
