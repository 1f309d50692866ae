// The command stream between the graphics core and a back end, and the callback table
// through which a back end pulls core data while it interprets. The stream never leaves the
// process: records that carry an address hold a real pointer (4 bytes on i686, 8 elsewhere).
#pragma once
#include "Engine/Gr/GrMatrix.h"
#include "Os/OsStr.h"

#include <cstdint>

enum DdiBackEnd : int32_t {
    DDI_BACKEND_NONE = -1,  // a device before creation
    DDI_BACKEND_PROBE = 0,  // creation and enumeration: the probed kind
    DDI_BACKEND_DX9 = 1,
    DDI_BACKEND_STUB = 2,
};

enum DdiResult : uint32_t {
    DDI_OK = 0,
    DDI_NOT_APPLIED = 1,  // pending changes could not be applied
    DDI_LOST = 2,         // device lost; the command was skipped
    DDI_RESET = 3,        // a reset has been requested
    DDI_NO_DEVICE = 4,    // no back-end device, or adapter out of range
    DDI_NO_D3D = 5,       // the drawing interface is unavailable
    DDI_RANGE = 6,        // display-mode index out of range
    DDI_FAILED = 7,       // failed or not supported
    DDI_NO_MEMORY = 8,
    DDI_UNKNOWN = 9,      // unknown command type
};

enum DdiCommandType : uint32_t {
    DDI_CMD_CLEAR = 0,
    DDI_CMD_SET_CLIP_PLANES = 1,
    DDI_CMD_DESTROY_WINDOW = 2,
    DDI_CMD_COPY_BACK_BUFFER = 3,
    DDI_CMD_SET_CURSOR = 4,
    DDI_CMD_DESTROY_DEVICE = 5,
    DDI_CMD_DISABLE_FEATURES = 6,
    DDI_CMD_GET_DEVICE_INFO = 7,
    DDI_CMD_GET_WINDOW = 8,
    DDI_CMD_SET_FOG = 9,
    DDI_CMD_SET_FOG_RANGE = 10,
    DDI_CMD_IME_CONTROL = 11,
    DDI_CMD_CREATE_DEVICE = 12,
    DDI_CMD_END_SCENE = 13,
    DDI_CMD_ENABLE_PERF_HUD = 14,
    DDI_CMD_PRESENT = 15,
    DDI_CMD_READ_BACK_BUFFER = 16,
    DDI_CMD_APPLY_CHANGES = 17,
    DDI_CMD_SET_RENDER_TARGET = 18,
    DDI_CMD_SET_VIEWPORT = 20,
    DDI_CMD_DRAW_BATCH = 21,
    DDI_CMD_BATCH_TEXTURES = 22,
    DDI_CMD_BATCH_GEOMETRY_PART = 23,
    DDI_CMD_BATCH_GEOSET_PART = 24,
    DDI_CMD_BATCH_MATERIAL = 25,
    DDI_CMD_ENUM_ADAPTER = 26,
    DDI_CMD_ENUM_DISPLAY_MODE = 27,
    DDI_CMD_RELEASE_RESOURCE = 28,
    DDI_CMD_SET_LIGHT = 29,
    DDI_CMD_PERF_GRAPH_DATA = 30,
    DDI_CMD_PREPARE_MATERIAL = 32,
    DDI_CMD_TOUCH_TEXTURES = 33,
    DDI_CMD_UPDATE_TEXTURE = 34,
    DDI_CMD_TYPE_COUNT = 35,
};

// The three command buffers of a device, by role.
enum : uint32_t {
    DDI_BUFFER_RELEASE = 0,   // resource releases
    DDI_BUFFER_TEXTURE = 1,   // touched textures, texture updates, the overlay switch
    DDI_BUFFER_MAIN = 2,      // everything else
    DDI_BUFFER_COUNT = 3,
    DDI_BUFFER_NONE = 3,      // sending index while no buffer is being sent
};

// Texture id of "no texture" in cursor and render-target records.
constexpr uint32_t DDI_NO_TEXTURE = 0xffffffff;

// The back end's entry: runs `bytes` bytes of records on the device in `slot`.
using DdiExecuteProc = DdiResult (*)(uint32_t slot, uint32_t bytes, const void * buffer);

// Every record starts with this header. Records are pointer-aligned so that address fields
// stay aligned in a buffer of records placed back to back.
struct alignas(void *) DdiCommand {
    uint32_t size;  // whole record, header included
    uint32_t type;  // DdiCommandType
};

// Checks the byte sizes of the stream on i686, where addresses take 4 bytes.
#define DDI_RECORD_SIZE(record, bytes) static_assert(sizeof(void *) != 4 || sizeof(record) == (bytes))

struct DdiCmdClear {
    DdiCommand hdr;
    uint32_t flags;  // 1 colour, 2 depth, 4 stencil
    uint32_t argb;
};
DDI_RECORD_SIZE(DdiCmdClear, 16);

// Followed by `count` planes of four floats (a, b, c, d).
struct DdiCmdSetClipPlanes {
    DdiCommand hdr;
    uint32_t applyNow;
    uint32_t count;
};
DDI_RECORD_SIZE(DdiCmdSetClipPlanes, 16);

struct DdiCmdId {  // copy back buffer (texture id); prepare material (material object id)
    DdiCommand hdr;
    uint32_t id;
};
DDI_RECORD_SIZE(DdiCmdId, 12);

struct DdiCmdSetCursor {
    DdiCommand hdr;
    uint32_t textureId;  // DDI_NO_TEXTURE for none
    int32_t hotX;
    int32_t hotY;
};
DDI_RECORD_SIZE(DdiCmdSetCursor, 20);

struct DdiCmdWord {  // disable features, perf overlay switch, present, apply changes
    DdiCommand hdr;
    uint32_t value;
};
DDI_RECORD_SIZE(DdiCmdWord, 12);

struct DdiCmdGetDeviceInfo {
    DdiCommand hdr;
    uint32_t * notReference;
    uint32_t textChars;
    char * text;
};
DDI_RECORD_SIZE(DdiCmdGetDeviceInfo, 20);

struct DdiCmdGetWindow {
    DdiCommand hdr;
    OsWindow * window;
};
DDI_RECORD_SIZE(DdiCmdGetWindow, 12);

struct DdiCmdSetFog {
    DdiCommand hdr;
    uint32_t argb;
    float start;
    float end;
    uint32_t applyNow;
};
DDI_RECORD_SIZE(DdiCmdSetFog, 24);

struct DdiCmdSetFogRange {
    DdiCommand hdr;
    float nearDist;
    float farDist;
    uint32_t applyNow;
};
DDI_RECORD_SIZE(DdiCmdSetFogRange, 20);

struct DdiCmdImeControl {
    DdiCommand hdr;
    uint32_t operation;
    uint32_t list;
    uint32_t index;
};
DDI_RECORD_SIZE(DdiCmdImeControl, 20);

struct DdiCallbacks;
struct GrStageRecord;

struct DdiCmdCreateDevice {
    DdiCommand hdr;
    uint32_t adapter;
    const DdiCallbacks * callbacks;
};
DDI_RECORD_SIZE(DdiCmdCreateDevice, 16);

// Converts the back buffer's pixels into the caller's image; `src` is null when the back end
// could not read them.
using DdiReadBackProc = void (*)(void * dst, uint32_t dstFormat, uint32_t dstWidth, uint32_t dstHeight,
                                 const void * src, uint32_t srcFormat, uint32_t srcWidth, uint32_t srcHeight,
                                 uint32_t srcPitch);

struct DdiCmdReadBackBuffer {
    DdiCommand hdr;
    DdiReadBackProc convert;
    uint32_t format;
    uint32_t width;
    uint32_t height;
    void * pixels;
};
DDI_RECORD_SIZE(DdiCmdReadBackBuffer, 28);

struct DdiCmdSetRenderTarget {
    DdiCommand hdr;
    uint32_t textureId;  // DDI_NO_TEXTURE for the back buffer
    uint32_t withDepth;
};
DDI_RECORD_SIZE(DdiCmdSetRenderTarget, 16);

struct DdiCmdSetViewport {
    DdiCommand hdr;
    float left;
    float top;
    float right;
    float bottom;
    uint32_t applyNow;
};
DDI_RECORD_SIZE(DdiCmdSetViewport, 28);

// Its size field covers this header only; `total` covers the inner records that follow.
struct DdiCmdDrawBatch {
    DdiCommand hdr;
    uint32_t ambient;
    uint32_t total;
};
DDI_RECORD_SIZE(DdiCmdDrawBatch, 16);

struct DdiCmdBatchTextures {
    DdiCommand hdr;
    uint32_t collageId;
    float depth;
};
DDI_RECORD_SIZE(DdiCmdBatchTextures, 16);

struct DdiCmdBatchPart {  // geometry part and geoset part
    DdiCommand hdr;
    uint32_t modelId;
    uint32_t part;
    uint32_t geometryId;
    uint32_t viewId;
    uint32_t materialFlags;
    uint32_t argb;
    uint32_t group;
    uint32_t lightMask;
    const void * constants;  // keyed entries: a u32 key and four floats
    uint32_t constantCount;
};
DDI_RECORD_SIZE(DdiCmdBatchPart, 48);

struct DdiCmdBatchMaterial {
    DdiCommand hdr;
    uint32_t materialObjectId;
    uint32_t flags;
};
DDI_RECORD_SIZE(DdiCmdBatchMaterial, 16);

struct DdiCmdEnumAdapter {
    DdiCommand hdr;
    uint32_t adapter;
    uint32_t textChars;
    wchar_t * text;
    uint32_t * caps;
    uint32_t * videoMemory;
};
DDI_RECORD_SIZE(DdiCmdEnumAdapter, 28);

struct DdiCmdEnumDisplayMode {
    DdiCommand hdr;
    uint32_t adapter;
    uint32_t index;
    uint32_t * width;
    uint32_t * height;
    uint32_t * bitsPerPixel;
    uint32_t * refresh;
};
DDI_RECORD_SIZE(DdiCmdEnumDisplayMode, 32);

struct DdiCmdReleaseResource {
    DdiCommand hdr;
    uint32_t kind;
    uint32_t id;
};
DDI_RECORD_SIZE(DdiCmdReleaseResource, 16);

struct DdiCmdSetLight {
    DdiCommand hdr;
    uint32_t slot;
    uint32_t lightType;  // 0 directional, 1 point
    float colour[3];     // blue, green, red
    float colour2[3];
    float vector[3];     // direction or position
    float nearRange;
    float farRange;
};
DDI_RECORD_SIZE(DdiCmdSetLight, 60);

struct DdiCmdPerfGraphData {
    DdiCommand hdr;
    uint32_t graphId;
    const float * samples;
};
DDI_RECORD_SIZE(DdiCmdPerfGraphData, 16);

// Followed, from offset 12, by `words` u32 words of a bit set of texture ids (bit i of word k is
// id 32 k + i).
struct DdiCmdTouchTextures {
    DdiCommand hdr;
    uint32_t words;

    static constexpr uint32_t Bytes(uint32_t words) { return 12 + 4 * words; }
    uint32_t *       Bits() { return reinterpret_cast<uint32_t *>(reinterpret_cast<uint8_t *>(this) + 12); }
    const uint32_t * Bits() const {
        return reinterpret_cast<const uint32_t *>(reinterpret_cast<const uint8_t *>(this) + 12);
    }
};
DDI_RECORD_SIZE(DdiCmdTouchTextures, 12);

struct DdiCmdUpdateTexture {
    DdiCommand hdr;
    uint32_t textureId;
    uint32_t left;
    uint32_t top;
    uint32_t right;
    uint32_t bottom;
};
DDI_RECORD_SIZE(DdiCmdUpdateTexture, 28);

// Texels of a texture level: a point, a size and a rectangle (right and bottom exclusive).
struct DdiPoint {
    uint32_t x;
    uint32_t y;
};

struct DdiSize {
    uint32_t width;
    uint32_t height;
};

struct DdiRect {
    uint32_t left;
    uint32_t top;
    uint32_t right;
    uint32_t bottom;
};

// The 44 entries a back end may call while it interprets, in slot order.
struct DdiCallbacks {
    uint32_t (*materialGetTextures)(uint32_t collage, const uint32_t ** ids);          // 0
    void (*trace)(const char format[], ...);                                           // 1
    void (*deviceGetShaderConstants)(uint32_t device, uint32_t * count, const float ** vectors);  // 2
    bool (*deviceGetOption)(uint32_t device, uint32_t option, uint32_t * value);       // 3
    bool (*deviceGetDisplayMode)(uint32_t device, uint32_t * mode);                    // 4
    OsWindow (*deviceGetWindowHandle)(uint32_t device);                                // 5
    const char * (*deviceGetTitle)(uint32_t device);                                   // 6
    void (*deviceSetOption)(uint32_t device, uint32_t mode, uint32_t option, uint32_t value, bool notify);  // 7
    void (*deviceSetDisplayMode)(uint32_t device, uint32_t mode, bool notify);         // 8
    void (*deviceNotifyReset)(uint32_t device);                                        // 9
    uint32_t (*geometryGetVertexFormat)(uint32_t geometry);                            // 10
    uint32_t (*geometryGetIndexCount)(uint32_t geometry);                              // 11
    uint32_t (*geometryGetVertexCount)(uint32_t geometry);                             // 12
    // Writes exactly the counts announced; `transformed` gets 1 when the palette is applied.
    void (*geometryOutputVertices)(uint32_t vertexCount, void * vertices, uint32_t format, uint32_t indexCount,
                                   uint16_t * indices, uint32_t geometry, uint32_t view, const GrMatrix4x3 * palette,
                                   uint32_t * transformed, uint32_t passThrough);       // 13
    void (*fvfTransformVertices)(float out[], const void * src, uint32_t code, uint32_t count,
                                 const float planes[][4]);                             // 14
    void (*fvfConvertVertices)(void * dst, uint32_t dstCode, const void * src, uint32_t srcCode, uint32_t count,
                               const GrMatrix4x3 * palette);                           // 15
    void (*geosetGetIndices)(uint32_t geoset, uint32_t * indexCount, const uint16_t ** indices,
                             uint32_t * verticesInUse);                                // 16
    void (*geosetGetData)(uint32_t geoset, uint32_t * vertexCount, const void ** vertices,
                          uint32_t * format);                                          // 17
    void (*idSetResident)(uint32_t device, uint32_t kind, uint32_t id);                // 18
    uint32_t (*modelGetInfo)(uint32_t model);                                          // 19
    void (*perfAddCounter)(uint32_t counter, uint32_t value);                          // 20
    uint32_t (*perfGraphGetData)(uint32_t graph, const wchar_t ** title, uint32_t * series,
                                 const wchar_t * const ** names, const uint32_t ** colours, const float ** range,
                                 uint32_t * labelCount, const wchar_t * const ** labels, uint32_t * state);  // 21
    void (*perfGraphSetState)(uint32_t graph, uint32_t state);                         // 22
    uint32_t (*materialGetPass)(uint32_t object, uint32_t pass, uint32_t capacities[], GrStageRecord records[],
                                uint32_t * flags, bool * last);                       // 23
    uint32_t (*matConstRegister)(const char name[], uint32_t registers);               // 24
    const char * (*matConstGetName)(uint32_t id);                                      // 25
    const void * (*materialGetChunk)(uint32_t object, uint32_t chunk, uint32_t * flags, uint32_t * transformCount,
                                     const uint32_t ** transforms);                  // 26
    void (*pixelProgramGetData)(uint32_t id, uint32_t * size, const void ** tokens, uint32_t * nameCount,
                                const char * const ** names);                         // 27
    void (*vertexProgramGetData)(uint32_t id, uint32_t * size, const void ** tokens, uint32_t * nameCount,
                                 const char * const ** names);                        // 28
    uint32_t (*materialIsCompiled)(uint32_t object);                                   // 29
    void (*textureUnload)(uint32_t texture);                                           // 30
    void (*textureBltAll)(uint32_t texture, void * dst, uint32_t dstFormat, uint32_t dstPitch, uint32_t level);  // 31
    void (*textureBlt)(uint32_t texture, uint8_t * const dstLevels[], uint32_t dstFormat, const DdiPoint & at,
                       const DdiSize & dstSize, const uint32_t dstPitches[], const DdiRect & srcRect,
                       uint32_t levels);                                               // 32
    void (*textureCubeBlt)(uint32_t texture, uint32_t face, void * dst, uint32_t dstFormat, uint32_t dstPitch,
                           uint32_t level);                                            // 33
    void (*textureGetData)(uint32_t texture, DdiSize * size, uint32_t * levels, uint32_t * flags);  // 34
    bool (*textureGetFormat)(uint32_t texture, uint32_t attempt, uint32_t * format, uint32_t * bitsPerPixel);  // 35
    uint32_t (*textureGetKind)(uint32_t texture);                                      // 36
    bool (*textureExists)(uint32_t texture);                                           // 37
    // Row-vector 4x4 view and converted projection matrices and the camera position.
    void (*viewGetMatrices)(uint32_t view, float viewMatrix[16], float projection[16], float camera[3]);  // 38
    // One plane per group of the part: depth = plane . (x, y, z, 1) in model space.
    const float * (*modelGetDepthPlanes)(uint32_t view, uint32_t model, uint32_t part, uint32_t * count);  // 39
    const GrMatrix4x3 * (*modelGetPartTransform)(uint32_t model, uint32_t part);      // 40
    // The part's group matrices, 12 floats each.
    const float * (*modelGetBoneMatrices)(uint32_t model, uint32_t part, uint32_t * count);  // 41
    // 16 floats per stage; a stage code of -1 leaves its entry as the previous call left it.
    const float * (*modelGetStageTextureMatrices)(uint32_t model, uint32_t stages, const int32_t codes[],
                                                  const uint32_t threeD[]);          // 42
    // 4 floats (a 2x2 matrix) per stage.
    const float * (*modelGetStageBumpMatrices)(uint32_t model, uint32_t stages, const int32_t codes[]);  // 43
};
constexpr uint32_t DDI_CALLBACK_COUNT = 44;
static_assert(sizeof(DdiCallbacks) == DDI_CALLBACK_COUNT * sizeof(void *));
DDI_RECORD_SIZE(DdiCallbacks, 176);

// The stub back end: refuses everything.
DdiResult DdiStubExecute(uint32_t slot, uint32_t bytes, const void * buffer);
