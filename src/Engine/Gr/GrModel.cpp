// Render models: creation, clones, appearance, structure, per-model matrices, use counts,
// picking and destruction.
#include "Engine/Gr/GrModelInt.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrGeoHit.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Gr/GrView.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace IGrModel {

// Both counters must be back at zero before destruction: the sort lists hold pointers to part
// records, and a frame cache that still counts a use expects the model to exist. The messages
// print userId, the number set by GrModelSetUserId, not the object id.
CModel::~CModel() {
    if (queueCount) {
        LogPrintA(LOG_LEVEL_ERROR, "Model 0x%x closed while queued for render.\n", userId);
        FATAL("Model closed while in render queue");
    }
    if (useCount) {
        LogPrintA(LOG_LEVEL_ERROR, "Model 0x%x closed while cached.\n", userId);
        FATAL("Model closed while cached");
    }
    // Each part gives back its one material reference and whatever geometry references SetGeometry
    // took, last part first.
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
        GrMaterialRelease(part->material);
        DropGeometry(&*part);
    }
    // The view reference goes back through the transform module, as in BindView, while the zone is
    // released directly.
    if (view)
        GrTransformReleaseViewRef(view);
    if (zone)
        zone->Release();
}

// The cast is valid because the lookup asks for GR_KIND_MODEL, the kind the CModel constructor
// passes to its base.
CModel * Model(HGrModel model) {
    return static_cast<CModel *>(GrObjectFromHandle(GR_KIND_MODEL, model));
}

CModel * FromId(uint32_t id) {
    return static_cast<CModel *>(GrObjectFromId(GR_KIND_MODEL, id));
}

// Releases each pointer that is set, then clears all three, so a second call does nothing and
// SetGeometry finds the part empty.
void DropGeometry(CPart * part) {
    if (part->dynamic)
        part->dynamic->Release();
    if (part->geoset)
        part->geoset->Release();
    if (part->hitGeoset)
        part->hitGeoset->Release();
    part->dynamic = nullptr;
    part->geoset = part->hitGeoset = nullptr;
}

// Expects a part without geometry, because the pointers are overwritten without a release. Any
// kind other than a geoset is taken to be a dynamic source.
void SetGeometry(CModel * model, CPart * part, GrIdObject * geometry) {
    if (geometry->Kind() == GR_KIND_GEOSET) {
        part->geoset = part->hitGeoset = static_cast<CIGrGeoset *>(geometry);
        // One reference for geoset and one for hitGeoset; DropGeometry releases the two pointers
        // separately, so a single AddRef here would be released twice.
        geometry->AddRef();
        geometry->AddRef();
    } else {
        // hitGeoset stays null for a dynamic source, which is why GrModelIntersectRay passes over
        // such parts.
        part->dynamic = static_cast<CIGrDynGeometry *>(geometry);
        geometry->AddRef();
    }
    // The record carries ids beside the pointers; with a geoset geometryId is GR_ID_NONE, with a
    // dynamic source geosetId is.
    part->rec.modelId = model->Id();
    part->rec.geometryId = part->dynamic ? part->dynamic->Id() : GR_ID_NONE;
    part->rec.geosetId = part->geoset ? part->geoset->Id() : GR_ID_NONE;
}

namespace {

// Takes a reference and copies the material's current info into the record. The copy does not
// follow later changes to the material; SameInfo finds out whether it is out of date.
void FillMaterial(CPart * part, CGrMaterial * material) {
    part->material = material;
    GrMaterialAddRef(material);
    GrMaterialInfo info = GrMaterialGetInfo(material);
    part->rec.sortClass = info.sortOrder;
    part->rec.materialObjectId = info.objectId;
    part->rec.materialFlags = info.objectFlags;
    part->rec.collageId = info.collageId;
    part->rec.creationFlags = info.creationFlags;
}

// Compares the values copied by FillMaterial with what the material reports now, so a change
// inside the same material object is noticed.
bool SameInfo(const CPart & part, CGrMaterial * material) {
    const GrMaterialInfo info = GrMaterialGetInfo(material);
    return part.rec.sortClass == info.sortOrder && part.rec.materialObjectId == info.objectId &&
           part.rec.materialFlags == info.objectFlags && part.rec.collageId == info.collageId &&
           part.rec.creationFlags == info.creationFlags;
}

constexpr uint32_t BUMP_MATRICES = 0x4000;

// Sizes both arrays for the largest texture transform range of any part; bump matrices count only
// parts whose material flags have BUMP_MATRICES. Ranges 2 and 3, with the bit on the first part
// only, give 3 texture transforms and 2 bump matrices. Earlier contents are replaced, so this
// belongs to building a model, while ReplaceMaterial only grows the arrays.
void SizeMatrices(CModel * model) {
    uint32_t transforms = 0, bumps = 0;
    for (const CPart & part : model->parts) {
        const uint32_t range = GrMaterialGetTexTransformRange(part.material);
        transforms = std::max(transforms, range);
        if (part.rec.materialFlags & BUMP_MATRICES)
            bumps = std::max(bumps, range);
    }
    model->textureTransforms.assign(transforms, GrMatrix4x3{});
    model->bumpMatrices.assign(bumps, GrMatrix4x3{});
}

HGrModel Register(CModel * model) {
    return HandleCreate(model, "HGrModel", HandleKey("grmd"), nullptr, nullptr);
}

// Shared by the creation functions except GrModelClone. It takes its own references on geometry
// and materials, so callers keep theirs. The result has no handle until Register is called on it.
CModel * Build(uint32_t count, GrIdObject * const geometry[], CGrMaterial * const materials[],
               const uint32_t visible[], const uint32_t colours[]) {
    ASSERTMSG(PropIsInteractive(), "PropIsInteractive()");
    auto * model = new CModel;
    model->parts.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        CPart & part = model->parts[i];
        SetGeometry(model, &part, geometry[i]);
        FillMaterial(&part, materials[i]);
        part.rec.part = i;
        // A null visible array shows every part, and a null colours array makes every part opaque
        // white.
        part.visible = visible ? visible[i] : 1;
        part.rec.argb = colours ? colours[i] : 0xFFFFFFFF;
        part.rec.viewId = GR_ID_NONE;
    }
    // Reads the material of every part, so it has to follow the loop; BuildBlock likewise works
    // from the finished parts.
    SizeMatrices(model);
    BuildBlock(model);
    return model;
}

// Called after a part's geometry or material has changed. The early return in
// GrModelSetPartMaterial exists to avoid this call when nothing differs.
void ReleaseIds(CModel * model) {
    GrIdRelease(GR_KIND_MODEL, model->Id());
}

CPart & PartOf(CModel * model, uint32_t part) {
    ASSERT(part < model->parts.size());
    return model->parts[part];
}

// Entry point for the setters that swap geometry or materials: a queued model's records are still
// to be read by the device, so the swap must wait until the queue count is zero.
CModel * Unqueued(HGrModel handle) {
    CModel * model = Model(handle);
    ASSERT(model->queueCount == 0);
    return model;
}

// Both arrays grow to the new range whatever the material flags are, and they never shrink, so
// matrices already set in lower slots survive the swap.
void ReplaceMaterial(CModel * model, CPart * part, CGrMaterial * material) {
    GrMaterialRelease(part->material);
    FillMaterial(part, material);
    const size_t range = GrMaterialGetTexTransformRange(material);
    if (model->textureTransforms.size() < range)
        model->textureTransforms.resize(range, GrMatrix4x3{});
    if (model->bumpMatrices.size() < range)
        model->bumpMatrices.resize(range, GrMatrix4x3{});
    ReleaseIds(model);
}

// With a geoset held only by this part, setting the same one again takes its count from 2 to 3,
// down to 1 in DropGeometry, up to 3 in SetGeometry and back to 2. Callers then run
// RebuildKeepingSlots, because the transform block still describes the old geometry.
void ReplaceGeometry(CModel * model, CPart * part, GrIdObject * geometry) {
    geometry->AddRef();  // the old geometry may be the new one
    DropGeometry(part);
    SetGeometry(model, part, geometry);
    geometry->Release();
}

void BindView(CModel * model, CIGrView * view) {
    ASSERT(model->queueCount == 0);
    // The new reference comes before the old one is dropped, so binding the view already held
    // cannot bring its count to zero. The view must not be null.
    view->AddRef();
    if (model->view)
        GrTransformReleaseViewRef(model->view);
    model->view = view;
}

// A null zone leaves the model without one. As in BindView, the new reference is taken first,
// which covers setting the same zone again.
void BindZone(CModel * model, CIGrLightZone * zone) {
    ASSERT(model->queueCount == 0);
    if (zone)
        zone->AddRef();
    if (model->zone)
        model->zone->Release();
    model->zone = zone;
}

// Grows the array up to the slot and keeps the entries below it: writing slot 3 of a one-entry
// array makes four entries, with 1 and 2 value-initialized. Growth can move the storage, so
// pointers from the matrix queries must be fetched again.
void CopyTop(std::vector<GrMatrix4x3> * array, uint32_t slot, uint32_t stack) {
    // Widened before adding 1, since the largest 32-bit slot would otherwise wrap to a size of 0.
    if (array->size() <= slot)
        array->resize(size_t(slot) + 1, GrMatrix4x3{});
    (*array)[slot] = GrTransformGetTop(stack);
}

} // namespace

} // namespace IGrModel

using namespace IGrModel;

// Handles are resolved to objects first, then Build does the same work as for GrModelAllocObject.
// At least one part is required.
HGrModel GrModelCreate(uint32_t count, HandleRec * const geometry[], HandleRec * const materials[],
                       const uint32_t visible[], const uint32_t colours[]) {
    ASSERT(geometry && materials && count > 0);
    std::vector<GrIdObject *> objects(count);
    std::vector<CGrMaterial *> resolved(count);
    for (uint32_t i = 0; i < count; ++i) {
        objects[i] = GrGeometryFromHandle(geometry[i]);
        resolved[i] = GrMaterialFromHandle(materials[i]);
        ASSERT(resolved[i]);
    }
    return Register(Build(count, objects.data(), resolved.data(), visible, colours));
}

// Takes geoset ids and material objects in place of handles, so dynamic sources cannot be given
// here.
HGrModel GrModelAllocObject(uint32_t count, const uint32_t geosets[], CGrMaterial * const materials[],
                            const uint32_t visible[], const uint32_t colours[]) {
    ASSERT(geosets && materials);
    std::vector<GrIdObject *> objects(count);
    for (uint32_t i = 0; i < count; ++i)
        objects[i] = GrObjectFromId(GR_KIND_GEOSET, geosets[i]);
    return Register(Build(count, objects.data(), materials, visible, colours));
}

// Works in two passes: the first resolves the geosets, builds their matrices and adds up the
// sizes, the second converts every copy into one shared vertex and index buffer. The result is a
// model with a single part, so the copies share one material, colour and visibility.
HGrModel GrModelCreateBatch(uint32_t count, HandleRec * const geometry[], HandleRec * material,
                            const float row0[][4], const float row1[][4], const float row2[][4],
                            const float uRow[][3], const float vRow[][3], uint32_t setCodes) {
    ASSERT(geometry && row0 && row1 && row2 && uRow && vRow);
    CGrMaterial * resolved = GrMaterialFromHandle(material);
    ASSERT(resolved);
    std::vector<CIGrGeoset *> geosets(count);
    std::vector<GrMatrix4x3> placements(count), textures(count);
    uint32_t vertexTotal = 0, indexTotal = 0;
    for (uint32_t i = 0; i < count; ++i) {
        geosets[i] = GrGeosetFromHandle(geometry[i]);
        const CIGrGeosetData & d = *geosets[i]->data;
        // Each copy is placed by one matrix, so a source geoset must have exactly one vertex
        // group.
        ASSERT(d.groupSizes.size() == 1);
        // The merged part indexes its vertices with 16 bits: copies past that are left out.
        if (vertexTotal + d.vertexCount > GR_MAX_INDEXED_VERTICES) {
            LogPrintA(LOG_LEVEL_ERROR, "GrModelCreateBatch: %u of %u copies fit in 65536 vertices; the rest are left out.",
                      i, count);
            // Lowering count makes the second pass stop at the same copy. With the limit of 65536,
            // copies of 100 vertices stop at i = 655: 65500 vertices are in and the next copy
            // would make 65600.
            count = i;
            break;
        }
        GrMatrixFromRows(&placements[i], row0[i], row1[i], row2[i]);
        GrMatrixFromPlanar(&textures[i], {uRow[i][0], uRow[i][1], uRow[i][2]}, {vRow[i][0], vRow[i][1], vRow[i][2]});
        vertexTotal += d.vertexCount;
        indexTotal += d.indexCount;
    }
    // Each 4-bit digit of setCodes belongs to one texture coordinate set, lowest digit first. The
    // result is one past the highest nonzero digit: 0x201 has digits 1, 0, 2 and gives 3 sets.
    uint32_t codedSets = 0;
    for (uint32_t s = 0; s < 8; ++s)
        if ((setCodes >> (4 * s)) & 0xF)
            codedSets = s + 1;
    GrFvfCode code;
    uint32_t size;
    // The vertex format needs enough sets for the material and for the coded sets, whichever is
    // more.
    GrFvfBuildCode(true, std::max(GrMaterialGetTexArrayRange(resolved), codedSets), 1, &code, &size);
    // At least one byte is requested, so a batch with no copies does not ask for an empty block.
    auto * vertices = static_cast<uint8_t *>(ALLOC(std::max<size_t>(1, size_t(vertexTotal) * size), 0));
    auto * indices = static_cast<uint16_t *>(ALLOC(std::max<size_t>(1, size_t(indexTotal) * 2), 0));
    uint32_t vertexCount = 0, indexCount = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // Marks where this copy's vertices begin, because the append call advances vertexCount and
        // the fills below must touch this copy alone.
        const uint32_t start = vertexCount;
        GrGeosetAppendConverted(geosets[i], vertices, code, &vertexCount, indices, &indexCount, placements[i],
                                &textures[i]);
        // Runs after the append, so coded sets are written over vertices that already exist. Code
        // 1 passes the fourth column of the first two placement rows, code 2 passes no offset, and
        // digit 0 leaves the set as converted.
        for (uint32_t s = 0; s < codedSets; ++s) {
            const uint32_t setCode = (setCodes >> (4 * s)) & 0xF;
            const float xy[2] = {placements[i].m[0][3], placements[i].m[1][3]};
            if (setCode == 1)
                GrGeosetFillTexSet(geosets[i], vertices, code, start, vertexCount - start, s, xy);
            else if (setCode == 2)
                GrGeosetFillTexSet(geosets[i], vertices, code, start, vertexCount - start, s, nullptr);
        }
    }
    // The buffers were sized from the first pass, so the second must write exactly as many
    // vertices and indices.
    ASSERT(vertexCount == vertexTotal && indexCount == indexTotal);
    GrIdObject * merged = GrGeosetAllocObject(vertexTotal, code, vertices, indexTotal, indices,
                                              GR_GEOSET_OWN_INDICES | GR_GEOSET_OWN_VERTICES);
    CModel * model = Build(1, &merged, &resolved, nullptr, nullptr);
    // Build took the part's own two references; dropping the creation reference leaves the part as
    // the holder, and the geoset goes when the part lets go of it.
    merged->Release();
    return Register(model);
}

// Shares geometry, materials, view and zone with the source but copies the transform block and
// matrices, so the two can be moved separately. Layer, user id, use count and queue count are not
// copied and start at 0.
HGrModel GrModelClone(HGrModel handle) {
    ASSERTMSG(PropIsInteractive(), "PropIsInteractive()");
    const CModel * source = Model(handle);
    auto * model = new CModel;
    model->block = source->block;
    model->textureTransforms = source->textureTransforms;
    model->bumpMatrices = source->bumpMatrices;
    // Copies raw pointers without counting them; the loop below adds the reference for each one
    // that the clone's destructor will release.
    model->parts = source->parts;
    for (CPart & part : model->parts) {
        part.rec.modelId = model->Id();
        // The copied pointer leads into the source's table, which can move or be freed while the
        // clone lives. GrModelSetPartConstant points the record at the clone's own table.
        part.rec.constants = nullptr;
        part.rec.constantCount = 0;
        GrMaterialAddRef(part.material);
        if (part.dynamic)
            part.dynamic->AddRef();
        if (part.geoset)
            part.geoset->AddRef();
        if (part.hitGeoset)
            part.hitGeoset->AddRef();
    }
    if ((model->view = source->view))
        model->view->AddRef();
    if ((model->zone = source->zone))
        model->zone->AddRef();
    return Register(model);
}

void GrModelSetColor(HGrModel handle, const uint32_t & argb) {
    for (CPart & part : Model(handle)->parts)
        part.rec.argb = argb;
}

void GrModelSetPartColor(HGrModel handle, uint32_t part, const uint32_t & argb) {
    PartOf(Model(handle), part).rec.argb = argb;
}

void GrModelSetAlpha(HGrModel handle, uint32_t alpha) {
    // Keeps the colour bits and replaces the top byte: 0xFF336699 with alpha 0x80 becomes
    // 0x80336699. Alpha bits above the low eight are shifted out.
    for (CPart & part : Model(handle)->parts)
        part.rec.argb = (part.rec.argb & 0x00FFFFFF) | (alpha << 24);
}

void GrModelSetVisible(HGrModel handle, uint32_t visible) {
    for (CPart & part : Model(handle)->parts)
        part.visible = visible;
}

void GrModelSetPartVisible(HGrModel handle, uint32_t part, uint32_t visible) {
    PartOf(Model(handle), part).visible = visible;
}

void GrModelSetLayer(HGrModel handle, uint32_t layer) {
    // The queue tallies triangles per layer.
    ASSERT(layer < GR_RENDER_LAYERS);
    Model(handle)->layer = layer;
}

void GrModelObjectSetLayer(HGrModel handle, uint32_t layer) {
    ASSERT(layer < GR_RENDER_LAYERS);
    Model(handle)->layer = layer;
}

void GrModelSetUserId(HGrModel handle, uint32_t id) {
    Model(handle)->userId = id;
}

// Adds or overwrites one four-float constant, keeping the table sorted by key with one entry per
// key. On a queued model the call logs once and changes nothing.
void GrModelSetPartConstant(HGrModel handle, uint32_t part, uint32_t key, const float values[4]) {
    CModel * model = Model(handle);
    CPart & p = PartOf(model, part);
    // Queued records point into the table until the back end has drawn them.
    if (model->queueCount) {
        LogErrorOnceA(LOG_LEVEL_ERROR, __FILE__, __LINE__, "GrModelSetPartConstant: the model is queued; key %u kept.",
                      key);
        return;
    }
    std::vector<GrModelConstant> & table = p.constants;
    // Finds the first entry whose key is not below the new one: for keys 2 and 7, key 5 lands
    // before 7 and is inserted there, while key 7 is found and overwritten.
    auto at = std::lower_bound(table.begin(), table.end(), key,
                               [](const GrModelConstant & c, uint32_t k) { return c.key < k; });
    if (at == table.end() || at->key != key)
        at = table.insert(at, GrModelConstant{key, {}});
    std::copy(values, values + 4, at->value);
    // The record a queue holds follows the table, which may have moved.
    p.rec.constants = table.data();
    p.rec.constantCount = uint32_t(table.size());
}

void GrModelSetPartGeoset(HGrModel handle, uint32_t part, HandleRec * geometry) {
    CModel * model = Unqueued(handle);
    ReplaceGeometry(model, &PartOf(model, part), GrGeometryFromHandle(geometry));
    RebuildKeepingSlots(model);
    ReleaseIds(model);
}

// Replaces the first count parts and leaves the others alone. The block is rebuilt once at the
// end, so slot matrices are carried over a single time.
void GrModelSetGeosets(HGrModel handle, uint32_t count, HandleRec * const geometry[]) {
    CModel * model = Unqueued(handle);
    ASSERT(geometry && count <= model->parts.size());
    for (uint32_t i = 0; i < count; ++i)
        ReplaceGeometry(model, &model->parts[i], GrGeometryFromHandle(geometry[i]));
    RebuildKeepingSlots(model);
    ReleaseIds(model);
}

void GrModelSetPartMaterial(HGrModel handle, uint32_t part, HandleRec * material) {
    CModel * model = Unqueued(handle);
    CPart & target = PartOf(model, part);
    CGrMaterial * resolved = GrMaterialFromHandle(material);
    // The material the part holds, as it was taken: the model stays resident as it is (a card
    // shows the same render target frame after frame).
    const size_t range = GrMaterialGetTexTransformRange(resolved);
    // All conditions are needed: the same object may have changed its info since it was taken, and
    // its texture transform range may have outgrown the arrays.
    if (resolved == target.material && SameInfo(target, resolved) && model->textureTransforms.size() >= range &&
        model->bumpMatrices.size() >= range)
        return;
    ReplaceMaterial(model, &target, resolved);
}

void GrModelSetMaterial(HGrModel handle, HandleRec * material) {
    CModel * model = Unqueued(handle);
    CGrMaterial * resolved = GrMaterialFromHandle(material);
    for (CPart & part : model->parts)
        ReplaceMaterial(model, &part, resolved);
}

// Binds the view that is current in the transform module at the time of the call; a later change
// of the current view does not reach the model.
void GrModelBindView(HGrModel handle) {
    BindView(Model(handle), GrTransformGetView());
}

void GrModelsBindView(uint32_t count, const HGrModel models[]) {
    CIGrView * view = GrTransformGetView();
    for (uint32_t i = 0; i < count; ++i)
        BindView(Model(models[i]), view);
}

// A null handle clears the zone of every listed model. Each model takes its own reference on the
// zone.
void GrModelsSetLightZone(uint32_t count, const HGrModel models[], HandleRec * zone) {
    CIGrLightZone * resolved = zone ? GrLightZoneGet(zone) : nullptr;
    for (uint32_t i = 0; i < count; ++i)
        BindZone(Model(models[i]), resolved);
}

void GrModelsSetDefaultLightZone(uint32_t count, const HGrModel models[]) {
    CIGrLightZone * zone = GrLightGetDefaultZone();
    for (uint32_t i = 0; i < count; ++i)
        BindZone(Model(models[i]), zone);
}

// Copies the stack's top as it is now, so the call has to be repeated when the stack changes.
void GrModelSetTextureTransform(HGrModel handle, uint32_t slot) {
    CopyTop(&Model(handle)->textureTransforms, slot, GR_TRANSFORM_TEXTURE);
}

void GrModelSetTextureTransform2(HGrModel handle, uint32_t slot) {
    CopyTop(&Model(handle)->bumpMatrices, slot, GR_TRANSFORM_TEXTURE2);
}

// Uses are counted, so a model listed twice needs two removals. The destructor treats a count
// above zero as fatal.
void GrModelsAddUse(uint32_t count, const HGrModel models[]) {
    for (uint32_t i = 0; i < count; ++i)
        ++Model(models[i])->useCount;
}

void GrModelsRemoveUse(uint32_t count, const HGrModel models[]) {
    for (uint32_t i = 0; i < count; ++i) {
        CModel * model = Model(models[i]);
        ASSERT(model->useCount > 0);
        --model->useCount;
    }
}

// distance is both input and output: the caller sets the farthest hit of interest, and each part
// hit can lower it for the parts tested after it. Dynamic parts are not tested, having no
// hitGeoset.
bool GrModelIntersectRay(HGrModel handle, const Vec3 & origin, const Vec3 & direction, float spread,
                         float * distance, uint32_t flags) {
    // Within 2 % of unit length.
    const float length = std::sqrt(Vec3Dot(direction, direction));
    // A direction of length 0.99 passes and one of 1.03 is fatal, since distances along the ray
    // only make sense for a nearly unit vector.
    if (std::fabs(length - 1.0f) > 0.02f) {
        LogPrintA(LOG_LEVEL_ERROR, "(%g, %g, %g) magnitude %g", double(direction.x), double(direction.y),
                  double(direction.z), double(length));
        FATAL("Invalid unit vector");
    }
    CModel * model = Model(handle);
    // Brings the palette and the part bounds up to date; both are read in the loop.
    UpdateBlock(model);
    bool hit = false;
    for (size_t i = model->parts.size(); i-- > 0;) {
        const CPart & part = model->parts[i];
        if (!part.visible || !part.hitGeoset || ((flags & 1) && (part.rec.materialFlags & GR_MATERIAL_TRANSLUCENT)))
            continue;
        // Cheap rejection by the part's bound. A thin ray must reach it nearer than the best hit
        // so far; with a spread the cone test decides, without regard to distance.
        if (spread == 0.0f ? !(GrBoundRayDistance(part.worldBound, origin, direction) < *distance)
                           : !GrBoundTestCone(part.worldBound, origin, direction, spread))
            continue;
        // The palette holds the matrices of all parts in one array; this is where the part's
        // vertex groups begin.
        const GrMatrix4x3 * matrices = &model->block.palette[model->block.partGroupStarts[i]];
        // The call stands before hit so that it still runs after an earlier part was hit; the
        // other order would short-circuit and miss nearer hits.
        hit = GrGeosetIntersectRay(part.hitGeoset, matrices, origin, direction, spread, distance) || hit;
    }
    return hit;
}

// For a point at (0, 0), a sphere at (3, 4, 10) with radius 2 is 5 away, giving a reach of 7 and a
// z range of 8 to 12.
void GrModelsGetExtent(uint32_t count, const HGrModel models[], const float point[2], float * reach,
                       float range[2]) {
    *reach = 0.0f;
    // The range starts inverted so the first sphere sets both ends. If no sphere counts, it stays
    // at plus and minus infinity with a reach of 0, which callers must expect.
    range[0] = std::numeric_limits<float>::infinity();
    range[1] = -std::numeric_limits<float>::infinity();
    for (uint32_t i = 0; i < count; ++i) {
        const float (*spheres)[4] = nullptr;
        const uint32_t n = GrModelObjectGetGroupSpheres(models[i], &spheres);
        for (uint32_t k = 0; k < n; ++k) {
            const float * s = spheres[k];
            if (s[3] == 0.0f)
                continue;
            const float dx = s[0] - point[0], dy = s[1] - point[1];
            float squared = dx * dx + dy * dy;
            *reach = std::max(*reach, MathFastSqrt(squared) + s[3]);
            range[0] = std::min(range[0], s[2] - s[3]);
            range[1] = std::max(range[1], s[2] + s[3]);
        }
    }
}

// Returns a borrowed pointer: no reference is added, so it holds only as long as the part keeps
// this geometry.
GrIdObject * GrModelObjectGetPartGeometry(HGrModel handle, uint32_t part) {
    const CPart & p = PartOf(Model(handle), part);
    if (p.dynamic)
        return p.dynamic;
    return p.geoset ? p.geoset : p.hitGeoset;
}

uint32_t GrModelObjectGetUserId(HGrModel handle) {
    return Model(handle)->userId;
}

// The pointer leads into the model's own array and is good until that array is resized, as a
// texture transform or material change may do.
uint32_t GrModelObjectGetTextureTransforms(HGrModel handle, const GrMatrix4x3 ** first) {
    CModel * model = Model(handle);
    *first = model->textureTransforms.data();
    return uint32_t(model->textureTransforms.size());
}

uint32_t GrModelObjectGetBumpMatrices(HGrModel handle, const GrMatrix4x3 ** first) {
    CModel * model = Model(handle);
    *first = model->bumpMatrices.data();
    return uint32_t(model->bumpMatrices.size());
}

#if defined(OV_DEV) || defined(OV_GR_BENCH)
// Hands out the live record, so a write through the reference changes the model itself.
GrModelPart & GrModelTestPart(HGrModel model, uint32_t part) {
    return PartOf(Model(model), part).rec;
}

uint32_t GrModelTestLayer(HGrModel model) {
    return Model(model)->layer;
}

CIGrLightZone * GrModelTestZone(HGrModel model) {
    return Model(model)->zone;
}

uint32_t GrModelTestPartCount(HGrModel model) {
    return uint32_t(Model(model)->parts.size());
}

// Editing the program through this reference does not set the block's dirty flag.
std::vector<int32_t> & GrModelTestProgram(HGrModel model) {
    return Model(model)->block.program;
}

uint32_t GrModelTestQueueCount(HGrModel model) {
    return Model(model)->queueCount;
}
#endif
