/*
 * Creates, places, adjusts and destroys model instances that callers hold as HModel handles. A
 * create call loads the file and geometry records, wraps them in a ModelInstance, builds its
 * render model and returns a handle, which later calls turn back into the instance. Placement and
 * scale setters store the new value and raise MODEL_FLAG_DIRTY instead of recomputing on the spot.
 * One shared Globals record holds the live count and the module-wide switches, and the live count
 * decides when the caches are flushed.
 */
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Model/MdlBuild.h"
#include "Engine/Model/MdlImpostor.h"
#include "Engine/Model/MdlInstance.h"
#include "Engine/Model/MdlLink.h"
#include "Engine/Model/MdlLoad.h"
#include "Engine/Model/MdlMatSet.h"
#include "Engine/Model/MdlPreload.h"
#include "Engine/Model/MdlView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace IMdlApi {

constexpr float    AXIS_TOLERANCE = 0.01f;
constexpr float    MAX_SCALE = 10000.0f;
// OR-ed into the caller's creation flags by the constructor, so an instance starts out dirty and
// with its own axes.
constexpr uint32_t CREATION_STATE = MODEL_FLAG_DIRTY | MODEL_FLAG_OWN_AXES;

// The fadingSuspended and highDetail fields are nesting counters, not booleans, so several callers
// can hold them raised at once.
struct Globals {
    uint32_t live = 0;
    uint32_t keepCache = 0;
    int32_t  fadingSuspended = 0;
    int32_t  highDetail = 0;
    bool     toggle = false;
    Vec3     wind{};
};

// A function-local static is built on first use, so the record is ready even if another static
// initializer asks for it.
Globals & State() {
    static Globals globals;
    return globals;
}

float SquaredLength(const Vec3 & v) {
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

// The tolerance applies to the squared length, so it is about half as wide on the length itself:
// 1.004 squares to 1.008 and passes, 1.006 squares to 1.012 and fails.
bool IsUnit(const Vec3 & v) {
    return std::fabs(SquaredLength(v) - 1.0f) < AXIS_TOLERANCE;
}

Vec3 Cross(const Vec3 & a, const Vec3 & b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

}  // namespace IMdlApi

// The placement setters all end here, which keeps the instance and its impostor on the same
// position and axes. The old own-axes bit is cleared before the new choice goes in, so a call with
// ownAxes false removes it.
void ModelSetPlacement(ModelInstance * m, const Vec3 & position, const Vec3 & forward, const Vec3 & up, bool ownAxes) {
    ModelMoveInstance(m, position);
    m->forward = forward;
    m->up = up;
    m->flags = (m->flags & ~MODEL_FLAG_OWN_AXES) | (ownAxes ? uint32_t(MODEL_FLAG_OWN_AXES) : 0u) | MODEL_FLAG_DIRTY;
    ModelImpostorUsePlace(m->impostor, position, forward, up);
}

// Takes one reference on each cache record, given back by the destructor. A file with sequences
// starts on its first one, at that sequence's start time.
ModelInstance::ModelInstance(ModelFile * f, ModelGeometry * g, uint32_t creationFlags, const Vec3 & at)
    : ModelFrameHead(creationFlags | IMdlApi::CREATION_STATE), geometry(g), file(f), position(at) {
    ++IMdlApi::State().live;
    ModelCacheRecordAddRef(f);
    ModelCacheRecordAddRef(g);
    links.resize(f->links.size());
    if (!f->sequences.empty()) {
        primary.sequence = &f->sequences[0];
        primary.time = f->sequences[0].start;
    }
    // An impostor needs both a file with distance fading and a caller that did not opt out. The
    // distance is kept squared, the same form ModelSetFadeDistance stores.
    if (!(creationFlags & MODEL_CREATE_NO_IMPOSTOR) && (f->recordFlags & MDL_FILE_DISTANCE_FADE)) {
        impostor = ModelImpostorUseCreate(g, f, at, forward, up, creationFlags & MODEL_CREATE_IMPOSTOR_FLAG);
        flags |= MODEL_FLAG_IMPOSTOR;
        impostorDistanceSq = f->fadeDistance * f->fadeDistance;
    }
}

// Gives back what the constructor and ModelCreateInstance acquired. The impostor was made from the
// geometry and file records, so it goes before their references are released.
ModelInstance::~ModelInstance() {
    for (ModelLinkLocation & link : links)
        ModelReleaseLinkRecord(&link);
    ModelReleaseRender(this);
    for (HandleRec * texture : textures)
        if (texture)
            HandleClose(texture);
    for (const ModelSound & s : sounds)
        HandleClose(s.sound);
    if (overlayModel)
        HandleClose(overlayModel);
    ModelImpostorUseDestroy(impostor);
    ModelCacheRecordRelease(geometry, false);
    ModelCacheRecordRelease(file, false);
    IMdlApi::Globals & s = IMdlApi::State();
    // The flush comes after this instance has released its own records, and only when no other
    // instance is left.
    if (--s.live == 0 && !s.keepCache)
        ModelFlushCaches();
}

// The key must be the one ModelCreateInstance passes to HandleCreate.
ModelInstance * ModelFromHandleChecked(HModel model) {
    auto * instance = static_cast<ModelInstance *>(HandleGetObject(model, MODEL_HANDLE_KEY));
    ASSERT(instance);
    return instance;
}

HModel ModelCreateInstance(ModelFile * file, ModelGeometry * geometry, uint32_t flags, const Vec3 & position,
                           HandleRec * const * textures) {
    auto * instance = new ModelInstance(file, geometry, flags, position);
    // The instance keeps its own duplicates, closed in the destructor, so the caller still owns
    // the handles it passed. A null array or a null slot leaves the instance's slot as it was.
    for (uint32_t slot = 0; textures && slot < MODEL_TEXTURE_SLOTS; ++slot)
        if (textures[slot])
            instance->textures[slot] = HandleDuplicate(textures[slot]);
    ModelBuildRender(instance);
    return HandleCreate(instance, "HModel", MODEL_HANDLE_KEY, nullptr, nullptr);
}

HModel ModelCreate(const wchar_t * name, const Vec3 & position, uint32_t flags, HandleRec * const * textures) {
    ASSERT(name);
    ModelGeometry * geometry = nullptr;
    ModelFile * file = nullptr;
    HFile stream = nullptr;
    ModelLoad(name, &geometry, &file, &stream);
    HModel model = ModelCreateInstance(file, geometry, flags, position, textures);
    // The loader may hand back an open stream, which is closed only after the instance has been
    // built.
    if (stream)
        HandleClose(stream);
    return model;
}

HModel ModelCreateSimple(const wchar_t * name, const Vec3 & position) {
    return ModelCreate(name, position, 0, nullptr);
}

// Builds the instance on a clone of the loaded file and a new geometry object, and forces
// MODEL_CREATE_NO_IMPOSTOR so the constructor skips the impostor whatever the file's flags say.
HModel ModelCreateFromData(const wchar_t * name, const Vec3 & position, uint32_t flags,
                           HandleRec * const * textures) {
    ASSERT(name);
    ModelFile * shared = nullptr;
    ModelLoad(name, nullptr, &shared, nullptr);
    ModelFile * clone = shared->Clone();
    auto * geometry = new ModelGeometry(L"");
    return ModelCreateInstance(clone, geometry, flags | MODEL_CREATE_NO_IMPOSTOR, position, textures);
}

void ModelSetPosition(HModel model, const Vec3 & position, const Vec3 & forward, const Vec3 & up) {
    ModelInstance * m = ModelFromHandle(model);
    // One bad axis discards both: a unit forward with up (0,0,2), squared length 4, gets the
    // default pair. The position is applied either way.
    if (IMdlApi::IsUnit(forward) && IMdlApi::IsUnit(up)) {
        ModelSetPlacement(m, position, forward, up, true);
        return;
    }
    LogPrintA(LOG_LEVEL_ERROR, "ModelSetPosition: Invalid forward(%f,%f,%f) mag %f or up(%f,%f,%f) mag %f", forward.x,
              forward.y, forward.z, IMdlApi::SquaredLength(forward), up.x, up.y, up.z, IMdlApi::SquaredLength(up));
    ModelSetPlacement(m, position, MODEL_DEFAULT_FORWARD, MODEL_DEFAULT_UP, true);
}

void ModelSetPositionForward(HModel model, const Vec3 & position, const Vec3 & forward) {
    ModelInstance * m = ModelFromHandle(model);
    if (!IMdlApi::IsUnit(forward))
        LogPrintA(LOG_LEVEL_ERROR, "ModelSetPosition: Invalid forward(%f,%f,%f)", forward.x, forward.y, forward.z);
    ModelSetPlacement(m, position, forward, MODEL_DEFAULT_UP, true);
}

// Also resets the axes to the defaults and drops the own-axes flag, so an earlier orientation does
// not survive.
void ModelSetPositionOnly(HModel model, const Vec3 & position) {
    ModelSetPlacement(ModelFromHandle(model), position, MODEL_DEFAULT_FORWARD, MODEL_DEFAULT_UP, false);
}

float ModelGetScale(HModel model) {
    return ModelFromHandle(model)->scale;
}

void ModelSetScale(HModel model, float scale) {
    ModelInstance * m = ModelFromHandle(model);
    // Both limits are exclusive: 0 and 10000 fail the assertion.
    ASSERT(scale > 0 && scale < IMdlApi::MAX_SCALE);
    m->scale = scale;
    m->flags |= MODEL_FLAG_DIRTY;
}

// Writes a 3x4 matrix whose rows hold the side, forward and up axes, scaled, with the x and z
// columns negated and the position last. With f=(0,1,0), u=(0,0,1) and s=2, the cross product is
// (1,0,0) and the rows begin (-2,0,0), (0,2,0) and (0,0,-2).
void ModelComputePlacement(const Vec3 & p, const Vec3 & f, const Vec3 & u, float s, float r0[4], float r1[4],
                           float r2[4]) {
    const Vec3 c = IMdlApi::Cross(f, u);
    const float rows[3][4] = {{-s * c.x, s * c.y, -s * c.z, p.x},
                              {-s * f.x, s * f.y, -s * f.z, p.y},
                              {-s * u.x, s * u.y, -s * u.z, p.z}};
    std::memcpy(r0, rows[0], sizeof rows[0]);
    std::memcpy(r1, rows[1], sizeof rows[1]);
    std::memcpy(r2, rows[2], sizeof rows[2]);
}

// Mode 1 stores the requested opacity, other modes the current one. Returns 0 when the model is
// not built or the request is unchanged; otherwise the colors are marked and the value is passed
// on.
uint32_t ModelSetOpacityInternal(ModelInstance * m, uint32_t value, uint32_t mode) {
    if (!(m->flags & MODEL_FLAG_BUILT))
        return 0;
    if (mode == 1) {
        if (value == m->requestedOpacity)
            return 0;
        m->requestedOpacity = value;
    } else if (value != m->currentOpacity) {
        // Part materials are reassigned only when opacity enters or leaves 255: 255 to 200 does
        // it, 200 to 100 does not.
        const bool reassign = value == 255 || m->currentOpacity == 255;
        m->currentOpacity = value;
        if (reassign)
            ModelApplyPartMaterials(m);
    }
    m->flags |= MODEL_FLAG_COLORS | MODEL_FLAG_DIRTY;
    ModelPassOpacity(m, value, mode);
    return 1;
}

void ModelSetOpacity(HModel model, uint32_t opacity) {
    ModelSetOpacityInternal(ModelFromHandle(model), opacity & 0xff, 1);
}

void ModelSetLayer(HModel model, uint32_t layer) {
    ModelInstance * m = ModelFromHandle(model);
    GrModelSetLayer(m->renderModel, layer);
    if (m->overlayModel)
        GrModelSetLayer(m->overlayModel, layer);
}

void ModelSetFadeDistance(HModel model, float distance) {
    ModelInstance * m = ModelFromHandle(model);
    if (!(m->file->recordFlags & MDL_FILE_DISTANCE_FADE) || !(m->flags & MODEL_FLAG_BUILT))
        return;
    // Zero selects the file's own distance. The square keeps the sign, so -3 is stored as -9, and
    // infinity turns the impostor flag off.
    if (distance == 0)
        distance = m->file->fadeDistance;
    m->impostorDistanceSq = distance * std::fabs(distance);
    if (distance >= std::numeric_limits<float>::infinity())
        m->flags = (m->flags & ~MODEL_FLAG_IMPOSTOR) | MODEL_FLAG_DIRTY;
    else if (m->impostor)
        m->flags |= MODEL_FLAG_IMPOSTOR;
}

uint32_t ModelIsPrepared(HModel model) {
    return (ModelFromHandle(model)->flags & MODEL_FLAG_PREPARED) ? 1 : 0;
}

uint32_t ModelIsLoaded(HModel model) {
    return (ModelFromHandle(model)->flags & MODEL_FLAG_BUILT) ? 1 : 0;
}

void ModelGetFileName(HModel model, uint32_t length, wchar_t * buffer) {
    ASSERT(buffer);
    const std::wstring & name = ModelFromHandle(model)->file->name;
    if (!length)
        return;
    // Leaves room for the terminator: a six-character name in a buffer of length 4 gives three
    // characters and a zero.
    const size_t n = std::min<size_t>(name.size(), length - 1);
    std::wmemcpy(buffer, name.c_str(), n);
    buffer[n] = 0;
}

uint32_t ModelGetFileHeaderFlags(HModel model) {
    return ModelFromHandle(model)->file->animFlags;
}

uint32_t ModelGetFileFlags(HModel model) {
    return ModelFromHandle(model)->geometry->geometryFlags;
}

uint32_t ModelGetLinkLocation(HModel model) {
    return ModelFromHandle(model)->file->linkKey;
}

float ModelGetFileScale(HModel model) {
    const float scale = ModelFromHandle(model)->file->scale;
    // A zero scale in the file reads as 1.
    return scale == 0 ? 1.0f : scale;
}

void ModelGetSizeRecord(HModel model, uint32_t n, float * x, float * y, float * z) {
    ASSERT(n < 3);
    const MdlVec3 & size = ModelFromHandle(model)->file->sizes[n];
    *x = size.x;
    *y = size.y;
    *z = size.z;
}

// Only affects what happens when the last instance dies; clearing it does not flush by itself.
void ModelSetKeepCache(uint32_t flag) {
    IMdlApi::State().keepCache = flag;
}

uint32_t ModelGetKeepCache() {
    return IMdlApi::State().keepCache;
}

int32_t ModelGetFadingSuspended() {
    return IMdlApi::State().fadingSuspended;
}

int32_t ModelGetHighDetail() {
    return IMdlApi::State().highDetail;
}

// Each raise needs a matching call with 0: two raises and one lower leave the counter at 1.
void ModelSuspendFading(uint32_t raise) {
    IMdlApi::State().fadingSuspended += raise ? 1 : -1;
}

void ModelForceHighDetail(uint32_t raise) {
    IMdlApi::State().highDetail += raise ? 1 : -1;
    ModelViewTouch();
}

void ModelToggleFlag() {
    IMdlApi::State().toggle = !IMdlApi::State().toggle;
}

void ModelSetWind(const Vec3 & wind) {
    IMdlApi::State().wind = wind;
}

const Vec3 & ModelWind() {
    return IMdlApi::State().wind;
}

uint32_t ModelGetLiveCount() {
    return IMdlApi::State().live;
}

// Flushes the caches regardless of keepCache, after the preloader has been shut down.
void ModelShutdown() {
    ModelPreloadShutdown();
    ModelFlushCaches();
}
