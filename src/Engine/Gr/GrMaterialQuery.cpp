// Queries on materials and the callbacks through which a back end reads them.
#include "Engine/Gr/GrMaterialInt.h"

namespace IGrMat {

CGrMaterial * Built(CGrMaterial * material) {
    ASSERT(material);
    Build(material);
    return material;
}

CGrMaterialObject * Object(uint32_t id) {
    return static_cast<CGrMaterialObject *>(GrObjectFromId(GR_KIND_MATERIAL_OBJECT, id));
}

// What a back end draws when a pass does not fit.
constexpr GrStageRecord DEFAULT_PASS[2] = {
    {0x10, 0, GR_ALPHA_NOP, 0, -1, -1, -1, -1, -1},
    {0, 0, GR_OP_NONE, 0, -1, -1, -1, -1, -1},
};

} // namespace IGrMat

CGrMaterial * GrMaterialFromHandle(HGrMaterial material) {
    auto * found = static_cast<CGrMaterial *>(HandleGetObject(material, HandleKey("grmt")));
    ASSERT(found);
    return found;
}

void GrMaterialAddRef(CGrMaterial * material) {
    material->AddRef();
}

void GrMaterialRelease(CGrMaterial * material) {
    material->Release();
}

GrMaterialInfo GrMaterialGetInfo(CGrMaterial * material) {
    IGrMat::Built(material);
    return {material->object->Id(), material->object->flags, material->collage->Id(), material->creationFlags,
            material->sortOrder};
}

uint32_t GrMaterialGetTexArrayRange(CGrMaterial * material) {
    return IGrMat::Built(material)->object->texArrayRange;
}

uint32_t GrMaterialGetTexTransformRange(CGrMaterial * material) {
    return IGrMat::Built(material)->object->texTransformRange;
}

bool GrMaterialIsValid(CGrMaterial * material) {
    return IGrMat::Built(material)->valid;
}

bool GrMaterialObjectIsReady(CGrMaterial * material) {
    ASSERT(material);
    if (!material->valid)
        return false;
    return !(material->creationFlags & GR_MATERIAL_WAIT_READY) || (material->built && material->collage->Ready());
}

bool GrMaterialIsReady(HGrMaterial material) {
    return GrMaterialObjectIsReady(GrMaterialFromHandle(material));
}

void GrMaterialTouchTextures(CGrMaterial * material, uint32_t device, uint32_t level, float weight) {
    ASSERT(material && level < 4 && weight >= 0.0f);
    const std::vector<uint32_t> & ids = material->collage->Ids();
    GrIdTouch(device, uint32_t(ids.size()), ids.data(), material->object->TextureMask(level), weight);
}

uint32_t DdiMaterialGetTextures(uint32_t collageId, const uint32_t ** ids) {
    auto * collage = static_cast<CGrCollage *>(GrObjectFromId(GR_KIND_COLLAGE, collageId));
    const std::vector<uint32_t> & read = collage->Ids();
    *ids = read.data();
    return uint32_t(read.size());
}

uint32_t DdiMaterialGetPass(uint32_t objectId, uint32_t pass, uint32_t capacities[], GrStageRecord records[],
                            uint32_t * flags, bool * last) {
    CGrMaterialObject * object = IGrMat::Object(objectId);
    *flags = object->flags;
    *last = false;
    if (object->GetPass(pass, capacities, records, last))
        return 1;
    capacities[pass] = 2;
    records[0] = IGrMat::DEFAULT_PASS[0];
    records[1] = IGrMat::DEFAULT_PASS[1];
    *last = true;
    return 0;
}

const void * DdiMaterialGetChunk(uint32_t objectId, uint32_t chunkId, uint32_t * flags, uint32_t * transformCount,
                                 const uint32_t ** transforms) {
    CGrMaterialObject * object = IGrMat::Object(objectId);
    *flags = object->flags;
    ASSERT(object->IsCompiled());
    auto * compiled = static_cast<CGrMatObjCompiled *>(object);
    *transformCount = uint32_t(compiled->transformList.size());
    *transforms = compiled->transformList.data();
    const std::vector<uint8_t> & image = compiled->data->image;
    return GrMaterialChunkFind(uint32_t(image.size()), image.data(), chunkId);
}

uint32_t DdiMaterialIsCompiled(uint32_t objectId) {
    return IGrMat::Object(objectId)->IsCompiled();
}

bool GrDeviceValidateMaterial(HGrDevice device, HGrMaterial material) {
    GrDevice * found = IGrDev::Resolve(device);
    ASSERT(!found->sceneOpen);
    CGrMaterial * object = GrMaterialFromHandle(material);
    if (!GrMaterialIsValid(object))
        return false;
    IGrDev::Append<DdiCmdId>(found, DDI_BUFFER_MAIN, DDI_CMD_PREPARE_MATERIAL)->id = object->object->Id();
    return IGrDev::Flush(found);
}
