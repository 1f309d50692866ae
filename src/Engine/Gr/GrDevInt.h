// Inside the graphics core: the device record and the helpers its modules share.
#pragma once
#include "Base/rtl/Array.h"
#include "Engine/Gr/GrDebug.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrModel.h"

#include <optional>
#include <string>

struct GrVector4 {
    float v[4];
};

struct GrFogEntry {
    uint32_t argb;
    float    start;
    float    end;
    float    rangeFar;
    float    rangeNear;
};

class GrPerfGraph;

// One reference to a graphics object, or none.
template <class T>
class TGrRef {
public:
    TGrRef() = default;
    ~TGrRef() { Reset(nullptr); }
    TGrRef(const TGrRef &) = delete;
    TGrRef & operator=(const TGrRef &) = delete;

    T * Get() const { return m_object; }
    void Reset(T * object) {
        if (object)
            object->AddRef();
        if (m_object)
            m_object->Release();
        m_object = object;
    }

private:
    T * m_object = nullptr;
};

class GrDevice : public GrIdObject {
public:
    GrDevice();
    ~GrDevice() override;

    uint32_t                   skipNextPresent = 0;
    uint32_t                   inFrame = 0;
    uint32_t                   sceneOpen = 0;
    int32_t                    backEnd = DDI_BACKEND_NONE;
    TArray<GrVector4>          shaderConstants;
    uint32_t                   options[GR_DISPLAY_MODE_COUNT][GR_OPTION_COUNT] = {};
    uint32_t                   optionMasks[GR_DISPLAY_MODE_COUNT] = {};
    uint32_t                   displayMode = GR_DISPLAY_NONE;
    OsWindow                   hostWindow = nullptr;  // never set: the back end owns its window
    TArray<uint8_t>            buffers[DDI_BUFFER_COUNT];
    uint32_t                   sendingIndex = DDI_BUFFER_NONE;
    uint32_t                   frameStamp = 0;
    std::optional<std::string> title;  // system code page
    uint32_t                   pending = GR_CHANGE_ALL;
    TArray<GrFogEntry>         fog;  // never empty
    TGrRef<GrIdObject>        cursor;
    TGrRef<GrIdObject>        renderTarget;
    uint64_t                   previousPresent = 0;  // file time
    TGrRef<GrPerfGraph>       frameGraph;
    TGrRef<GrDebugDraw>       debugDraw;
    uint32_t                   debugMode = 0;
    float                      modelContext[GR_RENDER_LAYERS] = {};  // triangles queued per render layer
};

namespace IGrDev {

// A null handle means the default device; a missing device asserts.
GrDevice * Resolve(HGrDevice device);
GrDevice * FromId(uint32_t id);
// The default device, or null.
GrDevice * Default();
// The same, for calls made many times a frame to read without a call.
extern GrDevice * s_default;
// Changes the default device and what the inline constant setter writes to.
void SetDefault(GrDevice * device);
// After the default device's registers grew.
void PublishDefaultConstants();

// The texture behind a handle; anything else asserts.
GrIdObject * Texture(HandleRec * texture);

// A zeroed record of `bytes` (sizeof the record when 0) with its header written.
DdiCommand * Append(GrDevice * device, uint32_t buffer, uint32_t type, uint32_t bytes);
template <class T>
T * Append(GrDevice * device, uint32_t buffer, uint32_t type) {
    return reinterpret_cast<T *>(Append(device, buffer, type, sizeof(T)));
}
// Every drawing operation starts with it: opens the frame, and a scene after applying changes.
void BeginScene(GrDevice * device);
// Flushes, drops what the scene held and closes it; the flush result. A scene must be open.
bool EndScene(GrDevice * device);
// Sends the three buffers; true when the last one sent was answered with 0 (or none was sent).
bool Flush(GrDevice * device);
// Sends the pending-change mask when it is not 0; true when accepted or nothing was pending.
bool ApplyPending(GrDevice * device);

void StoreOption(GrDevice * device, uint32_t mode, uint32_t option, uint32_t value, bool notify);
void SwitchMode(GrDevice * device, uint32_t mode, bool notify);

} // namespace IGrDev

namespace IGrDdi {

// Runs a buffer on the entry of a back-end kind (1 or 2).
DdiResult Execute(int32_t backEnd, uint32_t slot, uint32_t bytes, const void * buffer);
// The probed kind, probing on the first call.
int32_t   ProbedBackEnd();
// Sends an adapter enumeration straight to a back end on slot 0.
DdiResult EnumAdapter(int32_t backEnd, uint32_t adapter, uint32_t textChars, wchar_t text[], uint32_t * caps,
                      uint32_t * videoMemory);
// The table that create-device records carry.
const DdiCallbacks * Callbacks();

} // namespace IGrDdi

// Device callbacks of the table (slots 2-9).
void         DdiDeviceGetShaderConstants(uint32_t device, uint32_t * count, const float ** vectors);
bool         DdiDeviceGetOption(uint32_t device, uint32_t option, uint32_t * value);
bool         DdiDeviceGetDisplayMode(uint32_t device, uint32_t * mode);
OsWindow     DdiDeviceGetWindowHandle(uint32_t device);
const char * DdiDeviceGetTitle(uint32_t device);
void         DdiDeviceSetOption(uint32_t device, uint32_t mode, uint32_t option, uint32_t value, bool notify);
void         DdiDeviceSetDisplayMode(uint32_t device, uint32_t mode, bool notify);
void         DdiDeviceNotifyReset(uint32_t device);
