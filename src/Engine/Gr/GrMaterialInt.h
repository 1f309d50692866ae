// Inside materials: the interned pieces a material is made of.
#pragma once
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrQmat.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrDevInt.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// Objects shared by content: each remembers its key and leaves its table when destroyed.
template <class T>
class TGrInternTable {
public:
    T * Find(const std::string & key) const {
        auto found = m_map.find(key);
        return found == m_map.end() ? nullptr : found->second;
    }
    void Add(const std::string & key, T * object) { m_map.emplace(key, object); }
    // Only the entry of that object: a candidate dropped for an equal one leaves it alone.
    void Remove(const std::string & key, const T * object) {
        auto found = m_map.find(key);
        if (found != m_map.end() && found->second == object)
            m_map.erase(found);
    }

private:
    std::unordered_map<std::string, T *> m_map;
};

// Appends the bytes of a value or array to an identity key.
template <class T>
void GrKeyAppend(std::string * key, const T * values, size_t count) {
    key->append(reinterpret_cast<const char *>(values), count * sizeof(T));
}
template <class T>
void GrKeyAppend(std::string * key, const T & value) {
    GrKeyAppend(key, &value, 1);
}

class CGrCollage : public GrIdObject {
public:
    CGrCollage() : GrIdObject(GR_KIND_COLLAGE) {}
    ~CGrCollage() override;

    // The textures' ids, read again once a write may have given a handle its own copy.
    const std::vector<uint32_t> & Ids();
    // Set once every texture has reported itself ready, never cleared.
    bool Ready();

    std::vector<CIGrTextureRef *> textures;  // one reference each
    uint32_t                      cubeMask = 0;  // bit i: texture i is a cube texture
    std::string                   key;

private:
    std::vector<uint32_t> m_ids;
    uint32_t              m_generation = 0;
    bool                  m_ready = false;
};

class CGrMaterialFile;

// A compiled image and what its "GRMT" says of texture use.
class CGrMaterialData : public CRefCounted {
public:
    ~CGrMaterialData() override;

    std::vector<uint8_t> image;
    uint32_t             masks[4] = {};
    CGrMaterialFile *    file = nullptr;  // none for images held by the program
    std::string          key;             // empty for file images
    bool                 embedded = false;  // held by the program, not read from a file
};

class CGrMaterialObject : public GrIdObject {
public:
    CGrMaterialObject() : GrIdObject(GR_KIND_MATERIAL_OBJECT) {}
    ~CGrMaterialObject() override;

    // 1 and the pass's records, or 0 when the pass does not fit its capacity.
    virtual uint32_t GetPass(uint32_t pass, uint32_t capacities[], GrStageRecord records[], bool * last) = 0;
    virtual uint32_t TextureMask(uint32_t level) const;
    virtual uint32_t IsCompiled() const { return 0; }

    uint32_t    flags = 0;
    uint32_t    texArrayRange = 0;
    uint32_t    texTransformRange = 0;
    std::string key;
};

// Explicit passes (stage tables and programs): records pass after pass.
class CGrMatObjPasses : public CGrMaterialObject {
public:
    ~CGrMatObjPasses() override;
    uint32_t GetPass(uint32_t pass, uint32_t capacities[], GrStageRecord records[], bool * last) override;

    std::vector<uint32_t>      passCounts;
    std::vector<GrStageRecord> records;
    std::vector<GrIdObject *>  programs;  // pixel and vertex programs, one reference each
};

class CGrMatObjOps : public CGrMaterialObject {
public:
    uint32_t GetPass(uint32_t pass, uint32_t capacities[], GrStageRecord records[], bool * last) override;

    std::vector<uint32_t> ops;
    std::vector<uint32_t> stageFlags;
    std::vector<int32_t>  coordSets;
    std::vector<int32_t>  transforms;
};

class CGrMatObjCompiled : public CGrMaterialObject {
public:
    ~CGrMatObjCompiled() override;
    uint32_t GetPass(uint32_t pass, uint32_t capacities[], GrStageRecord records[], bool * last) override;
    uint32_t TextureMask(uint32_t level) const override { return data->masks[level]; }
    uint32_t IsCompiled() const override { return 1; }

    CGrMaterialData *               data;  // one reference
    std::vector<uint32_t>           transformList;
    GrNetworkRead                   networkRead = GR_NETWORK_NONE;
    bool                            networkDone = false;
    std::unique_ptr<GrStageNetwork> network;  // none without a usable "GRSN"
};

class CGrMaterialProgram : public GrIdObject {
public:
    explicit CGrMaterialProgram(GrObjectKind kind) : GrIdObject(kind) {}
    ~CGrMaterialProgram() override;

    std::vector<uint8_t>      tokens;
    std::vector<std::string>  names;
    std::vector<const char *> namePointers;
    std::string               key;
};

class CGrMaterial : public CRefCounted {
public:
    ~CGrMaterial() override;

    CGrCollage *        collage = nullptr;  // one reference
    CGrMaterialObject * object = nullptr;   // one reference
    uint32_t            creationFlags = 0;
    uint32_t            sortOrder = 2;
    bool                built = true;
    bool                valid = true;
    std::string         key;
};

namespace IGrMat {

CGrCollage *      InternCollage(uint32_t count, CIGrTextureRef * const textures[]);
// Takes the object's creation reference; answers the interned one with a reference.
CGrMaterialObject * InternObject(CGrMaterialObject * object);
// A new or shared material holding one reference for the caller.
CGrMaterial *     InternMaterial(CGrCollage * collage, CGrMaterialObject * object, uint32_t creationFlags,
                                 uint32_t sortOrder);
// The flags a non-compiled object gets from its creation flags and sort order argument.
uint32_t          TranslateCreation(uint32_t creationFlags, uint32_t sortOrder);
// Texture operations, for materials and fonts.
CGrMaterialObject * CreateOpsObject(uint32_t count, const uint32_t ops[], const uint32_t stageFlags[],
                                    const int32_t coordSets[], const int32_t transforms[], uint32_t creationFlags,
                                    uint32_t sortOrder);
HGrMaterial       MakeHandle(CGrMaterial * material);
CIGrTextureRef *  TextureOrNull(HandleRec * texture);
// The records behind texture handles.
std::vector<CIGrTextureRef *> Textures(uint32_t count, HandleRec * const handles[]);
// Builds a compiled material that is not built yet.
void              Build(CGrMaterial * material);
// The argSources, textures, coordinates and transforms of split passes.
void              CompleteSplitPass(GrStageRecord records[], uint32_t count, const int32_t textures[],
                                    const int32_t coordSets[], const int32_t transforms[]);

} // namespace IGrMat
