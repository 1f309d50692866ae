// Stands in for the render models of graphics geometry and effects until they are built: a
// model keeps the part records a test sets, and queueing copies nothing.
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrPerfInt.h"
#include "Engine/Gr/GrDevInt.h"

#include <map>

namespace IGrModel {

// The model gives back its material and geoset references when its own last reference goes. The
// queue holds references to it as well, so the records the draw lists point at stay alive until
// the queue is released.
class CModel : public GrIdObject {
public:
    CModel() : GrIdObject(GR_KIND_MODEL) {}
    ~CModel() override {
        for (CGrMaterial * material : materials)
            GrMaterialRelease(material);
        for (GrIdObject * geoset : geosets)
            geoset->Release();
    }

    uint32_t                   layer = 0;
    std::vector<GrModelPart>   parts;
    std::vector<CGrMaterial *> materials;  // one reference each
    std::vector<GrIdObject *>  geosets;    // one reference each
};

// The queue references of each device.
std::map<uint32_t, std::vector<CModel *>> s_queued;
std::map<uint32_t, uint32_t>              s_vertexFormats;

CModel * Model(HandleRec * model) {
    return static_cast<CModel *>(GrObjectFromHandle(GR_KIND_MODEL, model));
}

} // namespace IGrModel

// Part i is made from geosets[i] and materials[i], so both arrays need geosetCount entries. The
// last two arguments are ignored.
HGrModel GrModelAllocObject(uint32_t geosetCount, const uint32_t geosets[], CGrMaterial * const materials[], uint32_t,
                            uint32_t) {
    ASSERT(geosets && materials);
    auto * model = new IGrModel::CModel;
    for (uint32_t i = 0; i < geosetCount; ++i) {
        GrMaterialAddRef(materials[i]);
        model->materials.push_back(materials[i]);
        // An id that finds no object is left out of geosets but still gets its part, so geosets
        // can be shorter than parts. The materials stay in step with the parts, which GrModelQueue
        // relies on for materials[i].
        if (GrIdObject * geoset = GrObjectFindId(GR_KIND_GEOSET, geosets[i])) {
            geoset->AddRef();
            model->geosets.push_back(geoset);
        }
        GrMaterialInfo info = GrMaterialGetInfo(materials[i]);
        GrModelPart part = {};
        part.modelId = model->Id();
        part.part = i;
        part.geometryId = GR_ID_NONE;
        part.geosetId = geosets[i];
        // The material's sort order becomes the index of a draw list, so it has to be below
        // GR_SORT_CLASSES when the model is queued.
        part.sortClass = info.sortOrder;
        part.materialObjectId = info.objectId;
        part.materialFlags = info.objectFlags;
        part.collageId = info.collageId;
        part.creationFlags = info.creationFlags;
        part.argb = 0xFFFFFFFF;
        part.bounds = {{0, 0, 0}, 1};
        model->parts.push_back(part);
    }
    return HandleCreate(model, "HGrModel", HandleKey("grmd"), nullptr, nullptr);
}

void GrModelObjectSetLayer(HGrModel model, uint32_t layer) {
    // GrModelQueue shifts 1u by the layer, and a shift by 32 or more is undefined.
    ASSERT(layer < 32);
    IGrModel::Model(model)->layer = layer;
}

// The stand-in draws nothing, so every transform is identity already.
void GrModelObjectResetTransform(HGrModel model, uint32_t slot) {
    ASSERT(slot == 0);
    IGrModel::Model(model);
}

void GrModelQueue(uint32_t deviceId, HandleRec * handle, float context[GR_RENDER_LAYERS], uint32_t layerMask,
                  uint32_t flags, GrSortLists & lists) {
    IGrModel::CModel * model = IGrModel::Model(handle);
    // A model the mask leaves out takes no reference and changes no counter, so
    // GrModelReleaseQueue has nothing to undo for it.
    if (!(layerMask & (1u << model->layer)))
        return;
    ASSERT(context);
    uint32_t queued = 0;
    uint32_t triangles = 0;
    for (size_t i = 0; i < model->parts.size(); ++i) {
        GrModelPart & part = model->parts[i];
        ASSERT(part.sortClass < GR_SORT_CLASSES);
        if ((part.sortClass == 16) != bool(flags & GR_RENDER_CLASS_16))
            continue;
        GrMaterialTouchTextures(model->materials[i], deviceId, 0, 0.0f);
        lists[part.sortClass].push_back(&part);
        ++queued;
        triangles += GrGeosetGetTriangleCount(part.geosetId);
    }
    if (model->layer < GR_RENDER_LAYERS)
        context[model->layer] += float(triangles);
    // The lists hold addresses inside this model, and this reference keeps them valid until
    // GrModelReleaseQueue, even if other owners let go before then.
    model->AddRef();
    IGrModel::s_queued[deviceId].push_back(model);
    IGrPerf::AddCounter(1, 1);
    IGrPerf::AddCounter(10, queued);
    IGrPerf::AddCounter(11, uint32_t(model->parts.size()));
    IGrPerf::AddCounter(12, 0);
    IGrPerf::AddCounter(13, 0);
}

void GrModelReleaseQueue(uint32_t deviceId) {
    auto found = IGrModel::s_queued.find(deviceId);
    if (found == IGrModel::s_queued.end())
        return;
    // The list leaves the map before the first Release, which may run a model's destructor; the
    // loop then walks a local vector that nothing else can reach.
    std::vector<IGrModel::CModel *> models = std::move(found->second);
    IGrModel::s_queued.erase(found);
    for (IGrModel::CModel * model : models)
        model->Release();
}

uint32_t DdiGeometryGetVertexFormat(uint32_t geometryId) {
    auto found = IGrModel::s_vertexFormats.find(geometryId);
    // An id that was given no format reads as 0.
    return found == IGrModel::s_vertexFormats.end() ? 0 : found->second;
}

#if defined(OV_DEV) || defined(OV_GR_BENCH)
// Hands out the record itself, so changes also show through draw lists that already point to it; a
// changed sort class, however, picks another list only at the next queueing.
GrModelPart & GrModelTestPart(HGrModel model, uint32_t part) {
    IGrModel::CModel * found = IGrModel::Model(model);
    ASSERT(part < found->parts.size());
    return found->parts[part];
}

uint32_t GrModelTestLayer(HGrModel model) {
    return IGrModel::Model(model)->layer;
}

uint32_t GrModelTestPartCount(HGrModel model) {
    return uint32_t(IGrModel::Model(model)->parts.size());
}

void GrGeometryTestSetVertexFormat(uint32_t geometryId, uint32_t format) {
    IGrModel::s_vertexFormats[geometryId] = format;
}
#endif
