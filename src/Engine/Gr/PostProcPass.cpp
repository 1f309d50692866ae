// Post-processing passes: one full-screen model per pass kind, rebuilt only when its material
// or sources change, and the shader constants each pass sets before it draws.
#include "Engine/Gr/PostProcInt.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrMatConst.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"

#include <vector>

namespace IPostProc {

namespace {

// Draws full-screen passes from one target into another. A pass function uploads its constants
// through Set, then calls Draw with its slot, material data and sources; Draw fetches the slot's
// model from s_cache, selects the destination, renders and ends the scene. PassModel keeps the
// model while its inputs stay the same and otherwise swaps the material. PostProcReleasePasses
// empties the cache, so later draws build it again.
constexpr uint32_t SLOTS = 13;
constexpr uint32_t GRID_SIDE = 40;
constexpr uint32_t MATERIAL_FLAGS = 0x3E0;

// Cache slots of the pass kinds; the composites but the distorted one share a slot.
enum : uint32_t {
    // Each value indexes s_cache.slots, so it must stay below SLOTS. The two blur directions have
    // separate slots, so alternating them with unchanged sources keeps hitting the cache.
    SLOT_COMPOSITE = 0,
    SLOT_DISTORTED = 1,
    SLOT_BLUR_H = 2,
    SLOT_BLUR_V = 3,
    SLOT_COPY = 6,
    SLOT_DOWNSAMPLE = 8,
    SLOT_MOTION_BLUR = 10,
};

// The order must match CONSTANT_NAMES, because one value indexes both the names and s_registers;
// CONSTANTS is the array length.
enum Constant : uint32_t {
    BLOOM_AMOUNT,
    BLUR_PARAMS,
    DISTORT_AFT,
    MOTION_BLUR,
    LEVELS,
    SATURATION,
    SCREEN_DIMS_INV,
    TINT_COLOR,
    TINT_COLOR_COMP,
    TRANSFER_AMOUNT,
    CONSTANTS,
};
constexpr const char * CONSTANT_NAMES[CONSTANTS] = {
    "BloomAmount", "BlurParams",          "DistortAFT",        "MotionBlur",           "Levels",
    "PostProcSaturation", "ScreenDimsInv", "PostProcTintColor", "PostProcTintColorComp", "TransferAmount",
};

struct Slot {
    const uint8_t * data = nullptr;
    HGrModel        model = nullptr;
    bool            grid = false;
    HGrTexture      first = nullptr;
    HGrTexture      second = nullptr;
};

struct PassCache {
    HGrGeoset quad = nullptr;
    HGrGeoset grid = nullptr;
    Slot      slots[SLOTS];
};
PassCache s_cache;

uint32_t s_registers[CONSTANTS];
bool     s_registered = false;

HGrGeoset CreateQuad() {
    const float vertices[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    const uint16_t indices[] = {0, 1, 2, 2, 1, 3};
    return GrGeosetCreate(4, GR_FVF_POSITION, vertices, 6, indices, 0);
}

// Rows of 40 x 40 vertices over the unit square, two triangles per cell.
HGrGeoset CreateGrid() {
    std::vector<float> vertices;
    vertices.reserve(GRID_SIDE * GRID_SIDE * 3);
    // Dividing by 39 rather than 40 puts the last column and row exactly at 1, so the grid covers
    // the same square as the quad.
    for (uint32_t j = 0; j < GRID_SIDE; ++j)
        for (uint32_t i = 0; i < GRID_SIDE; ++i)
            vertices.insert(vertices.end(), {float(i) / (GRID_SIDE - 1), float(j) / (GRID_SIDE - 1), 0.0f});
    std::vector<uint16_t> indices;
    indices.reserve((GRID_SIDE - 1) * (GRID_SIDE - 1) * 6);
    for (uint32_t j = 0; j + 1 < GRID_SIDE; ++j) {
        for (uint32_t i = 0; i + 1 < GRID_SIDE; ++i) {
            // The highest index is 1599, well inside 16 bits. Cell (0, 0) gives the triangles 0,
            // 1, 40 and 40, 1, 41, wound like the quad's.
            const uint16_t v = uint16_t(j * GRID_SIDE + i);
            indices.insert(indices.end(), {v, uint16_t(v + 1), uint16_t(v + GRID_SIDE), uint16_t(v + GRID_SIDE),
                                           uint16_t(v + 1), uint16_t(v + GRID_SIDE + 1)});
        }
    }
    return GrGeosetCreate(GRID_SIDE * GRID_SIDE, GR_FVF_POSITION, vertices.data(), uint32_t(indices.size()),
                          indices.data(), 0);
}

// The slot's model, drawing `data` from one or two sources on the quad or the grid.
HGrModel PassModel(uint32_t kind, const uint8_t * data, uint32_t size, HGrTexture first, HGrTexture second,
                   bool grid) {
    if (!grid && !s_cache.quad)
        s_cache.quad = CreateQuad();
    if (grid && !s_cache.grid)
        s_cache.grid = CreateGrid();
    ASSERTMSG(first, SOURCE);
    Slot & slot = s_cache.slots[kind];
    // The material is compared by the address of its data, not by its bytes, so a pass must keep
    // handing in the same array to hit the cache.
    if (slot.model && slot.data == data && slot.grid == grid && slot.first == first && slot.second == second)
        return slot.model;
    HandleRec * const textures[2] = {first, second};
    HGrMaterial material = GrMaterialCreateFromData(size, data, second ? 2 : 1, textures, 0, nullptr, MATERIAL_FLAGS);
    HGrGeoset geoset = grid ? s_cache.grid : s_cache.quad;
    if (slot.model) {
        GrModelSetMaterial(slot.model, material);
        // slot.grid still describes the old geometry here, which is why the slot's fields are
        // updated only at the end.
        if (slot.grid != grid)
            GrModelSetPartGeoset(slot.model, 0, geoset);
    } else {
        slot.model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
        // A new model takes its transform and view while all three stacks hold identity, so the
        // caller's camera does not reach the pass. The pops then restore the stacks. Later
        // material swaps keep this model and need no second setup.
        for (uint32_t stack : {GR_TRANSFORM_WORLD, GR_TRANSFORM_VIEW, GR_TRANSFORM_PROJECTION}) {
            GrTransformPush(stack);
            GrTransformLoadIdentity(stack);
        }
        GrModelSetTransform(slot.model, 0);
        GrModelBindView(slot.model);
        for (uint32_t stack : {GR_TRANSFORM_WORLD, GR_TRANSFORM_VIEW, GR_TRANSFORM_PROJECTION})
            GrTransformPop(stack, 1);
    }
    HandleClose(material);
    slot.data = data;
    slot.grid = grid;
    slot.first = first;
    slot.second = second;
    return slot.model;
}

// Target number 0 as `second` means that the pass has a single source.
void Draw(uint32_t kind, const uint8_t * data, uint32_t size, uint32_t first, uint32_t second, uint32_t destination,
          bool grid) {
    HGrModel model = PassModel(kind, data, size, PostProcGetTexture(first), second ? PostProcGetTexture(second) : nullptr,
                               grid);
    PostProcSelectTarget(destination, false);
    GrDeviceRenderModels(nullptr, 1, &model, GR_RENDER_KEEP_DEPTHS);
    GrDeviceEndScene(nullptr);
}

void Set(Constant constant, const float values[4]) {
    PostProcRegisterConstants();
    GrDeviceSetShaderConstant(nullptr, s_registers[constant], values);
}

// Uploads the size of one source texel: a 640 x 360 source gives 1/640 and 1/360.
void SetScreenDims(uint32_t source) {
    uint32_t width = 0, height = 0;
    TargetSize(source, &width, &height);
    const float inv[4] = {1.0f / float(width), 1.0f / float(height), 0, 0};
    Set(SCREEN_DIMS_INV, inv);
}

} // namespace

} // namespace IPostProc

using namespace IPostProc;

// Set calls this each time, so callers need no setup step. The flag is never cleared, and the
// registers stay as first looked up even after the passes are released.
void PostProcRegisterConstants() {
    if (s_registered)
        return;
    for (uint32_t i = 0; i < CONSTANTS; ++i)
        s_registers[i] = GrMatConstGetRegister(CONSTANT_NAMES[i]);
    s_registered = true;
}

void PostProcCreateQuad() {
    if (!s_cache.quad)
        s_cache.quad = CreateQuad();
}

// Passes go first because their materials were built on the target textures.
void PostProcReleaseAtExit() {
    PostProcReleasePasses();
    PostProcReleaseTargets();
}

void PostProcReleasePasses() {
    for (HGrGeoset * geoset : {&s_cache.quad, &s_cache.grid}) {
        if (*geoset)
            HandleClose(*geoset);
        *geoset = nullptr;
    }
    // Resetting the whole slot clears the stored inputs too, so the next draw cannot match a
    // closed model. Null handles are skipped, so a second call does nothing.
    for (Slot & slot : s_cache.slots) {
        if (slot.model)
            HandleClose(slot.model);
        slot = {};
    }
}

void PostProcEncodeAmount(float value, float out[4]) {
    // Maps 0 to 0.008, 0.5 to 0.498 and 1 to 0.988, the same in all four components. Nothing is
    // clamped here.
    const float encoded = 0.98f * value + 0.008f;
    for (int i = 0; i < 4; ++i)
        out[i] = encoded;
}

void PostProcDrawMotionBlur(uint32_t source, uint32_t destination, float amount, float zoom) {
    // The first value plus half the second is 0.5 for any zoom, so as offset and scale they would
    // keep the middle in place: zoom 1.2 gives 0.1 and 0.8, zoom 1 gives 0 and 1.
    const float values[4] = {(zoom - 1.0f) / 2.0f, 2.0f - zoom, 0, amount};
    Set(MOTION_BLUR, values);
    Draw(SLOT_MOTION_BLUR, g_postMotionBlur, g_postMotionBlurSize, source, 0, destination, false);
}

void PostProcCaptureBackBuffer(uint32_t destination) {
    uint32_t width = 0, height = 0;
    TargetSize(destination, &width, &height);
    // The destination must have exactly the device's size. The scene is ended before the back
    // buffer is copied.
    ASSERTMSG(width == GrDeviceGetOption(nullptr, GR_OPT_WIDTH) && height == GrDeviceGetOption(nullptr, GR_OPT_HEIGHT),
              SOURCE);
    GrDeviceEndScene(nullptr);
    GrDeviceCopyBackBuffer(nullptr, PostProcGetTexture(destination));
}

void PostProcDrawCopy(uint32_t source, uint32_t destination) {
    SetScreenDims(source);
    Draw(SLOT_COPY, g_postCopy, g_postCopySize, source, 0, destination, false);
}

void PostProcDrawDownsample(uint32_t source, uint32_t destination) {
    SetScreenDims(source);
    Draw(SLOT_DOWNSAMPLE, g_postDownsample, g_postDownsampleSize, source, 0, destination, false);
}

void PostProcDrawBlur(uint32_t source, uint32_t destination, bool vertical, float scale) {
    uint32_t width = 0, height = 0;
    TargetSize(source, &width, &height);
    const float values[4] = {1.0f / float(width), 1.0f / float(height), 0, scale};
    Set(BLUR_PARAMS, values);
    if (vertical)
        Draw(SLOT_BLUR_V, g_postBlurV, g_postBlurVSize, source, 0, destination, false);
    else
        Draw(SLOT_BLUR_H, g_postBlurH, g_postBlurHSize, source, 0, destination, false);
}

void PostProcDrawComposite(PostProcComposite kind, uint32_t scene, uint32_t blurred, uint32_t destination,
                           const PostProcGrade & grade) {
    float values[4];
    // Every kind uploads bloom. Additive and screen blend need no more, saturation adds its own
    // amount, and tinted and distorted add the two tint colours as well.
    PostProcEncodeAmount(grade.bloom, values);
    Set(BLOOM_AMOUNT, values);
    if (kind == POSTPROC_SATURATION || kind == POSTPROC_TINTED || kind == POSTPROC_DISTORTED) {
        PostProcEncodeAmount(grade.saturation, values);
        Set(SATURATION, values);
    }
    if (kind == POSTPROC_TINTED || kind == POSTPROC_DISTORTED) {
        const float tint[4] = {grade.tint[0], grade.tint[1], grade.tint[2], grade.tintAmount};
        // A tint channel of 0.25 has the complement 0.75. The tint amount is not inverted and
        // travels in the fourth component of both constants.
        const float complement[4] = {1 - grade.tint[0], 1 - grade.tint[1], 1 - grade.tint[2], grade.tintAmount};
        Set(TINT_COLOR, tint);
        Set(TINT_COLOR_COMP, complement);
    }
    switch (kind) {
    case POSTPROC_ADDITIVE:
        Draw(SLOT_COMPOSITE, g_postAdd, g_postAddSize, scene, blurred, destination, false);
        break;
    case POSTPROC_SATURATION:
        Draw(SLOT_COMPOSITE, g_postSaturate, g_postSaturateSize, scene, blurred, destination, false);
        break;
    case POSTPROC_TINTED:
        Draw(SLOT_COMPOSITE, g_postTint, g_postTintSize, scene, blurred, destination, false);
        break;
    case POSTPROC_DISTORTED: {
        // The second wave value is scaled by pi, so 2 becomes about 6.283, a full turn. This is
        // the only pass drawn on the grid.
        const float wave[4] = {grade.distortion[0], grade.distortion[1] * 3.1415927f, grade.distortion[2], 0};
        Set(DISTORT_AFT, wave);
        Draw(SLOT_DISTORTED, g_postDistort, g_postDistortSize, scene, blurred, destination, true);
        break;
    }
    case POSTPROC_SCREEN_BLEND:
        Draw(SLOT_COMPOSITE, g_postScreenBlend, g_postScreenBlendSize, scene, blurred, destination, false);
        break;
    }
}

#ifdef OV_DEV
// Reports 0 and 0 until the geometry asked for has been created.
void PostProcTestGeometry(bool grid, uint32_t * vertices, uint32_t * indices) {
    *vertices = *indices = 0;
    HGrGeoset geoset = grid ? s_cache.grid : s_cache.quad;
    if (!geoset)
        return;
    const CIGrGeosetData * data = GrGeosetFromHandle(geoset)->data;
    *vertices = data->vertexCount;
    *indices = data->indexCount;
}

HandleRec * PostProcTestSlotModel(uint32_t kind) {
    return s_cache.slots[kind].model;
}

const void * PostProcTestSlotData(uint32_t kind) {
    return s_cache.slots[kind].data;
}
#endif
