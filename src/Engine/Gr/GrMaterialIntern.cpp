// Interning of collages, material objects and materials, and what they release.
#include "Engine/Gr/GrMaterialInt.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrTexInt.h"

#include <algorithm>

namespace IGrMat {

TGrInternTable<CGrCollage>        s_collages;
TGrInternTable<CGrMaterialObject> s_objects;
TGrInternTable<CGrMaterial>       s_materials;

constexpr uint32_t CREATOR_FLAGS = 0x3381B9FE;

uint32_t DefaultSortOrder(uint32_t creationFlags, bool translucent) {
    if (creationFlags & 0x100000)
        return 12;
    if (creationFlags & 0x200000)
        return 13;
    if (creationFlags & 0x400000)
        return 14;
    return translucent ? 11 : 2;
}

} // namespace IGrMat

CGrCollage::~CGrCollage() {
    IGrMat::s_collages.Remove(key, this);
    for (CIGrTextureRef * texture : textures)
        texture->Release();
}

const std::vector<uint32_t> & CGrCollage::Ids() {
    uint32_t generation = GrTextureGeneration();
    if (m_ids.empty() || generation != m_generation) {
        m_ids.clear();
        for (const CIGrTextureRef * texture : textures)
            m_ids.push_back(GrTextureGetId(texture));
        m_generation = generation;
    }
    return m_ids;
}

bool CGrCollage::Ready() {
    m_ready = m_ready || std::all_of(textures.begin(), textures.end(), GrTextureIsReady);
    return m_ready;
}

CGrMaterialObject::~CGrMaterialObject() {
    IGrMat::s_objects.Remove(key, this);
}

uint32_t CGrMaterialObject::TextureMask(uint32_t) const {
    return ~0u;
}

CGrMatObjPasses::~CGrMatObjPasses() {
    for (GrIdObject * program : programs)
        if (program)
            program->Release();
}

CGrMatObjCompiled::~CGrMatObjCompiled() {
    data->Release();
}

CGrMaterial::~CGrMaterial() {
    IGrMat::s_materials.Remove(key, this);
    collage->Release();
    object->Release();
}

CGrCollage * IGrMat::InternCollage(uint32_t count, CIGrTextureRef * const textures[]) {
    std::string key;
    GrKeyAppend(&key, textures, count);
    if (CGrCollage * found = s_collages.Find(key)) {
        found->AddRef();
        return found;
    }
    auto * collage = new CGrCollage;
    collage->AddRef();
    collage->key = key;
    for (uint32_t i = 0; i < count; ++i) {
        ASSERT(textures[i]);
        textures[i]->AddRef();
        collage->textures.push_back(textures[i]);
        if (GrTextureGetKind(textures[i]) == GR_TEXTURE_KIND_CUBE)
            collage->cubeMask |= 1u << (i % 32);
    }
    collage->Ids();
    s_collages.Add(key, collage);
    return collage;
}

CGrMaterialObject * IGrMat::InternObject(CGrMaterialObject * object) {
    if (CGrMaterialObject * found = s_objects.Find(object->key)) {
        found->AddRef();
        delete object;
        return found;
    }
    object->AddRef();
    s_objects.Add(object->key, object);
    return object;
}

CGrMaterial * IGrMat::InternMaterial(CGrCollage * collage, CGrMaterialObject * object, uint32_t creationFlags,
                                     uint32_t sortOrder) {
    bool compiled = object->IsCompiled();
    if (!compiled) {
        ASSERT(sortOrder <= 16);
        bool translucent = object->flags & GR_MATERIAL_TRANSLUCENT;
        if (sortOrder == 0) {
            sortOrder = DefaultSortOrder(creationFlags, translucent);
        } else if (translucent && sortOrder <= 3) {
            LogPrintA(LOG_LEVEL_ERROR, "Sort order %u not valid for translucent material", sortOrder);
            sortOrder = 11;
        } else if (!translucent && !(sortOrder <= 3 || (sortOrder >= 12 && sortOrder <= 14))) {
            LogPrintA(LOG_LEVEL_ERROR, "Sort order %u not valid for opaque material", sortOrder);
            sortOrder = 2;
        }
        if (!(object->flags & 0x400000))
            creationFlags &= ~0xE0000u;
    }
    std::string key;
    GrKeyAppend(&key, collage);
    GrKeyAppend(&key, object);
    GrKeyAppend(&key, creationFlags);
    if (!compiled)
        GrKeyAppend(&key, sortOrder);
    if (CGrMaterial * found = s_materials.Find(key)) {
        found->AddRef();
        collage->Release();
        object->Release();
        return found;
    }
    auto * material = new CGrMaterial;
    material->AddRef();
    material->collage = collage;
    material->object = object;
    material->creationFlags = creationFlags;
    material->sortOrder = compiled ? 2 : sortOrder;
    material->built = !compiled;
    material->key = key;
    s_materials.Add(key, material);
    return material;
}

uint32_t IGrMat::TranslateCreation(uint32_t creation, uint32_t sortOrder) {
    uint32_t flags = 0;
    if (creation & 0x1)
        flags |= 0x2;
    if (creation & GR_MATERIAL_DISABLE_CULLING)
        flags |= 0x10;
    else if (creation & 0x200000)
        flags |= 0x8;
    else
        flags |= 0x4;
    const uint32_t moved[][2] = {{0x8, 0x20}, {0x10, 0x40}, {0x20, 0x80}, {0x40, 0x100}, {0x400, 0x800},
                                 {0x8000, 0x8000}};
    for (const auto & pair : moved)
        if (creation & pair[0])
            flags |= pair[1];
    if ((creation & 0x10000) && !(creation & 0x700000))
        flags |= 0x10000;
    if (sortOrder == 1)
        flags |= 0x2000;
    if (creation & 0x100000)
        flags |= 0x800000;
    else if (creation & 0x200000)
        flags |= 0x1000000;
    else if (creation & 0x400000)
        flags |= 0x2000000;
    if (creation & 0x8400)
        flags |= 0x20000000;
    return flags & CREATOR_FLAGS;
}

bool GrMaterialIsHandle(HandleRec * handle) {
    return handle && handle->accessKey == HandleKey("grmt");
}

HGrMaterial IGrMat::MakeHandle(CGrMaterial * material) {
    HGrMaterial handle = HandleCreate(material, "HGrMaterial", HandleKey("grmt"), nullptr, nullptr);
    material->Release();
    return handle;
}

CIGrTextureRef * IGrMat::TextureOrNull(HandleRec * texture) {
    return texture ? GrTextureRefFromHandle(texture) : nullptr;
}

std::vector<CIGrTextureRef *> IGrMat::Textures(uint32_t count, HandleRec * const handles[]) {
    ASSERT(count == 0 || handles);
    std::vector<CIGrTextureRef *> textures(count);
    for (uint32_t i = 0; i < count; ++i)
        textures[i] = GrTextureRefFromHandle(handles[i]);
    return textures;
}
