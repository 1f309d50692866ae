/*
 * Creates and destroys devices and keeps track of the default one. Creation fills a record, sends
 * a create-device command and hands out a handle only if the flush succeeds. Destruction sends its
 * own command through the same buffers before the device's id is given up. The first device
 * created while there is no default becomes it, a null handle stands for it, and its shader
 * registers are published in a global so that they can be written without a lookup. A count of
 * living devices decides when the shared view transform and font colours are released.
 */
#include "Engine/Gr/GrDevInt.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Engine/Gr/GrFont.h"
#include "Engine/Gr/GrGeom.h"
#include "Engine/Gr/GrPerfInt.h"

namespace IGrDev {

// The first device created, until it goes; not a reference.
GrDevice * s_default;
// Raised in the constructor and lowered in the destructor, so a device whose creation fails is
// counted for its short life too.
uint32_t   s_living;

constexpr uint32_t BUFFER_GROWTH = 65536;

// The series colours, as bytes in memory: 255, 64, 64, 255 and 0, 255, 255, 255.
constexpr uint32_t FRAME_GRAPH_COLOURS[] = {0xff4040ff, 0xffffff00};
constexpr const wchar_t * FRAME_GRAPH_SERIES[] = {L"Time", L"Smooth time"};
constexpr float FRAME_GRAPH_RANGE[] = {0.0f, 100.0f};

} // namespace IGrDev

GrDevice::GrDevice()
    : GrIdObject(GR_KIND_DEVICE),
      buffers{TArray<uint8_t>(IGrDev::BUFFER_GROWTH), TArray<uint8_t>(IGrDev::BUFFER_GROWTH),
              TArray<uint8_t>(IGrDev::BUFFER_GROWTH)} {
    // Marks the shader level as set in every display mode, so DdiDeviceGetOption has an answer for
    // it whichever mode is chosen first.
    for (uint32_t mode = 0; mode < GR_DISPLAY_MODE_COUNT; ++mode)
        IGrDev::StoreOption(this, mode, GR_OPT_SHADER_LEVEL, 3, false);
    fog.Push(GrFogEntry{});
    // Now, so that the first frame's time is a frame's and not the time since 1601.
    previousPresent = TimeGetFileTime();
    frameGraph.Reset(new GrPerfGraph(L"Frame Time (ms)", 2, IGrDev::FRAME_GRAPH_SERIES, IGrDev::FRAME_GRAPH_COLOURS,
                                     IGrDev::FRAME_GRAPH_RANGE, 0, nullptr));
    ++IGrDev::s_living;
}

GrDevice::~GrDevice() {
    GrModelReleaseQueue(Id());
    GrFontUpdate();
    IGrDev::Append<DdiCommand>(this, DDI_BUFFER_MAIN, DDI_CMD_DESTROY_DEVICE);
    IGrDev::Flush(this);
    // The id has to outlast the flush above: Flush passes it to the back end, and the device
    // callbacks find the record by it.
    GrIdFreeDevice(Id());
    // Also republishes the constants, which would otherwise still point into this device's
    // registers.
    if (IGrDev::s_default == this)
        IGrDev::SetDefault(nullptr);
    if (--IGrDev::s_living == 0) {
        GrTransformReleaseView();
        FntColorRelease(true);
    }
}

GrDevice * IGrDev::Resolve(HGrDevice device) {
    GrDevice * found = device ? static_cast<GrDevice *>(GrObjectFromHandle(GR_KIND_DEVICE, device)) : s_default;
    ASSERT(found);
    return found;
}

GrDevice * IGrDev::FromId(uint32_t id) {
    return static_cast<GrDevice *>(GrObjectFromId(GR_KIND_DEVICE, id));
}

GrDevice * IGrDev::Default() {
    return s_default;
}

void IGrDev::SetDefault(GrDevice * device) {
    s_default = device;
    PublishDefaultConstants();
}

void IGrDev::PublishDefaultConstants() {
    TArray<GrVector4> * constants = s_default ? &s_default->shaderConstants : nullptr;
    // Points straight into the array's storage, so it goes stale when the array reallocates; no
    // default or no registers gives null.
    g_defaultConstants.registers =
        constants && !constants->Empty() ? reinterpret_cast<float (*)[4]>(constants->Data()) : nullptr;
    g_defaultConstants.count = constants ? uint32_t(constants->Count()) : 0;
}

HGrDevice GrDeviceCreate(int32_t backEnd, uint32_t adapter, HGrDevice shareFrom) {
    ASSERTMSG(PropIsInteractive(), "PropIsInteractive()");
    ASSERT(backEnd == DDI_BACKEND_PROBE || backEnd == DDI_BACKEND_DX9 || backEnd == DDI_BACKEND_STUB);
    GrDevice * shared = shareFrom ? IGrDev::Resolve(shareFrom) : nullptr;
    auto * device = new GrDevice;
    device->AddRef();
    device->backEnd = backEnd == DDI_BACKEND_PROBE ? IGrDdi::ProbedBackEnd() : backEnd;
    // Copied before the flush below, so that callbacks made while the device is being created
    // already find these settings.
    if (shared) {
        MemCopy(device->options, shared->options, sizeof(device->options));
        MemCopy(device->optionMasks, shared->optionMasks, sizeof(device->optionMasks));
        device->displayMode = shared->displayMode;
        device->title = shared->title;
    }
    auto * create = IGrDev::Append<DdiCmdCreateDevice>(device, DDI_BUFFER_MAIN, DDI_CMD_CREATE_DEVICE);
    create->adapter = adapter;
    create->callbacks = IGrDdi::Callbacks();
    if (!IGrDev::Flush(device)) {
        device->Release();
        return nullptr;
    }
    if (!IGrDev::s_default)
        IGrDev::SetDefault(device);
    HGrDevice handle = HandleCreate(device, "HGrDevice", HandleKey("grdv"), nullptr, nullptr);
    device->Release();
    return handle;
}

void GrDeviceSetDefault(HGrDevice device) {
    IGrDev::SetDefault(IGrDev::Resolve(device));
}

bool GrDeviceExists() {
    return IGrDev::s_default != nullptr;
}

int32_t GrDeviceGetBackEnd(HGrDevice device) {
    // Resolve would assert here, so a caller may ask before any device exists.
    if (!device && !IGrDev::s_default)
        return 3;
    return IGrDev::Resolve(device)->backEnd;
}
