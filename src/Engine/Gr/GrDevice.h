// Graphics devices: display modes with their options, pending changes, the command buffers
// and the choice of back end. A null device handle means the default device.
#pragma once
#include "Engine/Gr/GrDdi.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Image/ImgFmt.h"
#include "Os/OsStr.h"

#include <cstdint>
#include <cstring>

struct HandleRec;
using HGrDevice = HandleRec *;

enum GrDisplayMode : uint32_t {
    GR_DISPLAY_FULLSCREEN = 0,
    GR_DISPLAY_HIDDEN = 1,
    GR_DISPLAY_WINDOWED = 2,
    GR_DISPLAY_NONE = 3,  // no mode chosen yet, or no device
    GR_DISPLAY_MODE_COUNT = 3,
};

enum GrDeviceOption : uint32_t {
    GR_OPT_COLOR_DEPTH = 0,
    GR_OPT_LOCKABLE_BACK_BUFFER = 2,
    GR_OPT_FRAME_LIMIT = 3,
    GR_OPT_GAMMA = 4,
    GR_OPT_ANTIALIAS = 5,
    GR_OPT_WINDOW_X = 6,
    GR_OPT_WINDOW_Y = 7,
    GR_OPT_REFRESH = 8,
    GR_OPT_SHADER_LEVEL = 9,
    GR_OPT_WIDTH = 10,
    GR_OPT_HEIGHT = 11,
    GR_OPT_FILTER = 12,
    GR_OPT_MIP_SKIP = 13,
    GR_OPT_SHADER_FEATURE = 14,
    GR_OPT_VSYNC = 15,
    GR_OPT_WINDOW_STATE = 16,
    GR_OPT_DEVICE_ID = 17,
    GR_OPT_VENDOR_ID = 18,
    GR_OPT_CAPS = 19,
    GR_OPT_LEVEL_1 = 20,
    GR_OPT_LEVEL_2 = 21,
    GR_OPT_DESKTOP_REFRESH = 22,
    GR_OPT_VIDEO_MEMORY = 25,
    GR_OPTION_COUNT = 26,
};

// Capability bit of option 19: the adapter is a reference (software) device.
constexpr uint32_t GR_CAP_REFERENCE = 0x40000;
// Capability bit of option 19: render-target textures can be made.
constexpr uint32_t GR_CAP_RENDER_TARGETS = 0x80000;
// Capability bit of option 19 the lit footprint material needs (with 0x800000, and 0x200 clear).
constexpr uint32_t GR_CAP_LIT_FOOTPRINTS = 0x8000;

// Pending-change bits that are not an option's own.
enum : uint32_t {
    GR_CHANGE_CLIP_PLANES = 0x2,
    GR_CHANGE_FOG = 0x40,
    GR_CHANGE_TITLE = 0x10000,
    GR_CHANGE_VIEWPORT = 0x40000,
    GR_CHANGE_WINDOW_STATE = 0x80000,
    GR_CHANGE_ALL = ~GR_CHANGE_WINDOW_STATE,  // a new device, or a notified mode switch
};

// backEnd: DDI_BACKEND_PROBE, DDI_BACKEND_DX9 or DDI_BACKEND_STUB. `shareFrom` (optional) gives
// its options, masks, display mode and title. Null when the back end refuses the device.
HGrDevice     GrDeviceCreate(int32_t backEnd, uint32_t adapter, HGrDevice shareFrom);
void          GrDeviceSetDefault(HGrDevice device);
bool          GrDeviceExists();
int32_t       GrDeviceGetBackEnd(HGrDevice device);  // 3 without a device

// Reads outside a frame first apply pending changes, so that the back end's values show.
uint32_t      GrDeviceGetOption(HGrDevice device, uint32_t option);
uint32_t      GrDeviceGetModeOption(HGrDevice device, uint32_t mode, uint32_t option);
void          GrDeviceSetModeOption(HGrDevice device, uint32_t mode, uint32_t option, uint32_t value);
uint32_t      GrDeviceGetDisplayMode(HGrDevice device);  // GR_DISPLAY_NONE without a device
void          GrDeviceSetDisplayMode(HGrDevice device, uint32_t mode);
// Applies pending changes; true when the back end took them or none were pending.
bool          GrDeviceValidate(HGrDevice device);
void          GrDeviceSetTitle(HGrDevice device, const wchar_t text[]);
uint32_t      GrDeviceGetFlushCount(HGrDevice device);
uint32_t      GrDeviceGetShaderLevel(uint32_t deviceId);

// A new record of `bytes` in buffer 0-2 of the device (the next buffer while that one is being
// sent); its size is written, the rest is zero for the caller to fill.
DdiCommand *  GrDeviceAllocCommand(uint32_t deviceId, uint32_t buffer, uint32_t bytes);
// Marks the textures touched and flushes at once, so the back end can load them ahead of use.
void          GrDeviceTouchTextures(HGrDevice device, uint32_t count, HandleRec * const textures[]);

// Scenes and frames. Every drawing operation opens the frame and a scene; present ends both
// and runs the other modules' per-frame upkeep.
bool          GrDeviceEndScene(HGrDevice device);
// Sends the buffers and ends the back end's scene; one more flush counted.
void          GrDeviceFlush(HGrDevice device);
void          GrDevicePresent(HGrDevice device);

// Drawing state. Clip planes, viewport and fog set outside a frame wait for the next scene.
enum : uint32_t { GR_CLEAR_COLOR = 0x1, GR_CLEAR_DEPTH = 0x2, GR_CLEAR_STENCIL = 0x4 };
void          GrDeviceClear(HGrDevice device, uint32_t flags, uint32_t argb);
// No planes turns user clipping off.
void          GrDeviceSetClipPlanes(HGrDevice device, uint32_t count, const Plane planes[]);
// Fractions of the render target, 0 <= min <= max <= 1 on both axes; passed on unchanged.
void          GrDeviceSetViewport(HGrDevice device, const RectF & rect);
// Fog is on when end is not 0 and not below start; the range when near is below far.
void          GrDeviceSetFog(HGrDevice device, uint32_t argb, float start, float end);
void          GrDeviceSetFogRange(HGrDevice device, float nearDist, float farDist);
void          GrDevicePushFog(HGrDevice device);
// The entry below the top comes back; the last entry never goes.
void          GrDevicePopFog(HGrDevice device);
// Registers below `reg` that do not exist yet become zero vectors.
void          GrDeviceSetShaderConstantSlowly(HGrDevice device, uint32_t reg, const float vector[4]);
namespace IGrDev {
// The default device's registers, kept in step with the default device and their growth.
struct ConstantBank {
    float (*registers)[4] = nullptr;
    uint32_t count = 0;
};
inline ConstantBank g_defaultConstants;
}
// Set for every pass each frame: a register in use on the default device takes one plain copy.
inline void GrDeviceSetShaderConstant(HGrDevice device, uint32_t reg, const float vector[4]) {
    const IGrDev::ConstantBank & bank = IGrDev::g_defaultConstants;
    if (device || reg >= bank.count) [[unlikely]]
        return GrDeviceSetShaderConstantSlowly(device, reg, vector);
    std::memcpy(bank.registers[reg], vector, 4 * sizeof(float));
}
void          GrDeviceDisableFeatures(HGrDevice device, uint32_t bits);
// Debug drawing 0-5; while modes 2-5 are on, clears may show the colour target and every part is lit.
uint32_t      GrDeviceGetDebugMode(HGrDevice device);
void          GrDeviceSetDebugMode(HGrDevice device, uint32_t mode);

// Targets and the cursor take texture handles; a texture change needs no open scene.
// A null texture with depth draws on the back buffer again.
void          GrDeviceSetRenderTarget(HGrDevice device, HandleRec * texture, bool withDepth);
// Selects each target in turn and sends it: the index of the first one the back end cannot draw
// into (its surface could not be made), or `count` when all work. Ends on the back buffer.
uint32_t      GrDeviceCheckRenderTargets(HGrDevice device, uint32_t count, HandleRec * const textures[]);
// The back end fails when the sizes differ.
bool          GrDeviceCopyBackBuffer(HGrDevice device, HandleRec * texture);
// Sent at once; true when the back end took the cursor (a device without one refuses).
bool          GrDeviceSetCursor(HGrDevice device, HandleRec * texture, int32_t hotX, int32_t hotY);
// The back buffer converted into an image of a format that is not block-compressed; all zeros
// when the back end cannot read it. An open scene is ended first.
void          GrDeviceReadBackBuffer(HGrDevice device, ImgFormat format, const ImgSize & size, void * destination);

// Operations 0-6 of the edit and candidate controls (traced in development builds); no open scene.
bool          GrDeviceImeControl(HGrDevice device, uint32_t operation, uint32_t list, uint32_t index);
// Display mode `index` of an adapter; outputs are cleared first. False past the last mode.
bool          GrDeviceEnumDisplayMode(int32_t backEnd, uint32_t adapter, uint32_t index, uint32_t * width,
                                      uint32_t * height, uint32_t * bitsPerPixel, uint32_t * refresh);

// The back end's window (null when it has none).
OsWindow      GrDeviceGetWindow(HGrDevice device);
// Adapter description; outputs given are cleared first. True when the back end answered 0.
bool          GrDeviceEnumAdapter(int32_t backEnd, uint32_t adapter, uint32_t textChars, wchar_t text[],
                                  uint32_t * caps, uint32_t * videoMemory);

#ifdef OV_DEV
// Test seams: the entry that serves a back-end kind (null restores the built-in one; probing
// starts afresh), and the buffer a device is sending (DDI_BUFFER_NONE outside a flush).
void          GrDdiSetTestBackEnd(int32_t backEnd, DdiExecuteProc execute);
uint32_t      GrDeviceTestSendingBuffer(uint32_t deviceId);
// Called with the name of each per-frame upkeep step before it runs (null: none).
void          GrDeviceTestSetUpkeepHook(void (*hook)(const char step[]));
// Development seam: reads of option 19 leave out these capability bits (0: none).
void          GrDeviceDevHideCaps(uint32_t bits);
#endif
#if defined(OV_GR_BENCH) && !defined(OV_DEV)
// Benchmarks serve a back-end kind through the same seam as the tests.
void          GrDdiSetTestBackEnd(int32_t backEnd, DdiExecuteProc execute);
#endif
