// The two records that every instance of one model name shares: the `ModelFile` (skeleton,
// sequences, tracks, sizes, part files; chunk 4001) and the `ModelGeometry` (meshes, effects,
// lights, textures and materials; chunk 4000). Each keeps its own copy of the chunk and refers
// into it by byte offsets, so a copy of a record (a composite's clone) stays valid.
#pragma once
#include "Engine/Gr/GrGeo.h"
#include "Engine/Model/MdlFormat.h"

#include <array>
#include <string>
#include <vector>

enum : uint32_t {
    MDL_RECORD_FILE     = 0,
    MDL_RECORD_GEOMETRY = 1,
};

// Record flags of a `ModelFile`.
enum : uint32_t {
    MDL_FILE_DISTANCE_FADE = 0x1,
    MDL_FILE_ANIMATED      = 0x2,
    MDL_FILE_COMPOSITE     = 0x4,
};

// Record flags of a `ModelGeometry`.
enum : uint32_t {
    MDL_GEO_ROOT_BONE      = 0x1,   // a cloud or streak names no bone
    MDL_GEO_EFFECTS        = 0x2,   // clouds, cloth or lightning
    MDL_GEO_IDENTITY_XFORM = 0x4,
    MDL_GEO_PROJECTED      = 0x8,
    MDL_GEO_PARTS_FILE     = 0x10,
    MDL_GEO_HEADER_0X1000  = 0x20,
    MDL_GEO_LOOSE_FILE     = 0x40,
};

class ModelCacheRecord {
public:
    ModelCacheRecord(uint32_t kind, const wchar_t * name) : kind(kind), name(name) {}
    virtual ~ModelCacheRecord() = default;
    // Back to what a record that failed to load holds.
    virtual void Empty() = 0;

    const uint32_t     kind;
    const std::wstring name;
    uint32_t           refCount = 0;     // application thread only
    uint32_t           releaseTime = 0;  // millisecond clock
    bool               cached = false;   // in the loader's table (clones are not)
    bool               released = false; // on the release list
    ModelCacheRecord * prev = nullptr;   // release-list links
    ModelCacheRecord * next = nullptr;
};

struct ModelSequence {
    uint32_t id;
    uint32_t source;  // 0 the file itself, k its k-th part file
    int32_t  start;   // 1e-5 s
    int32_t  end;
    uint32_t last;    // the record's last word
    uint32_t before;  // the word before it
    uint32_t eventCount;
    uint32_t firstEvent;
};

struct ModelEvent {
    uint8_t kind;
    float   time;  // seconds
};

struct ModelBoneTrack {
    MdlBoneTrackHead head;
    uint32_t         keys;  // offset of its key block
};

struct ModelTexAnim {
    MdlTexAnimHead head;  // its first word is the animation's key
    uint32_t       keys;
    uint32_t       flags = 0;
};

constexpr uint32_t MDL_TEX_ANIM_PROJECTED = 0x20000000;

class ModelFile;
struct ModelMaterialSet;

struct ModelFileContent {
    std::vector<uint8_t>        data;  // chunk 4001
    std::vector<std::wstring>   soundNames;  // 4006
    std::vector<std::wstring>   partNames;   // 4008
    std::vector<ModelFile *>    parts;       // counted references, or owned copies in a clone
    std::vector<std::wstring>   spawnNames;  // 4014
    std::array<MdlVec3, 3>      sizes{{{36, 72, 0}, {36, 72, 0}, {36, 72, 0}}};  // by kind 0, 1, 2
    std::vector<MdlLinkLocation> links;
    uint32_t                    linkKey = 0;  // under which the model attaches to a parent (+36)
    float                       scale = 0;    // +40
    std::vector<ModelBoneTrack> boneTracks;
    uint32_t                    boneValue = 0;
    std::vector<uint32_t>       visTracks;
    std::vector<ModelEvent>     events;
    std::vector<ModelSequence>  sequences;
    std::vector<uint32_t>       deformers;
    std::vector<uint32_t>       soundSequences;
    std::vector<MdlSoundBody>   soundBodies;
    std::vector<MdlSoundExtra>  soundExtras;
    std::vector<ModelTexAnim>   texAnims;
    uint32_t                    texAnimValue = 0;
    std::vector<uint32_t>       colorTracks, scalarTracks, framedTracks, byteTracks, float4Tracks;
    std::vector<uint32_t>       triggerTimes;
    std::vector<std::array<uint32_t, 2>> triggerEntries;
    float                       fadeDistance = 0;
    uint32_t                    modelSignature = 0, visSignature = 0, animFlags = 0;
    uint32_t                    recordFlags = 0;
};

class ModelFile : public ModelCacheRecord, public ModelFileContent {
public:
    explicit ModelFile(const wchar_t * name) : ModelCacheRecord(MDL_RECORD_FILE, name) {}
    ~ModelFile() override;
    void Empty() override;
    // A private copy with copies of its part files, each holding a reference on what it was
    // copied from.
    ModelFile * Clone();
    // A clone back to the data of the record it was copied from, its part files copied anew.
    void        Revert();

    ModelFile *       clonedFrom = nullptr;
    bool              loadingParts = false;  // a part file naming this one back is refused
    bool              mismatchLogged = false;  // animating found it claiming more than its tables hold
};

struct ModelTexture {  // the 7 words of a texture entry
    uint32_t flags, aux, stageCount, sortOrder;
    uint32_t reference;   // the key of its colour track in the file, 0 for none
    uint32_t colorTrack;  // 1-based colour track of the file once built, 0 for none
    uint32_t kind;
};
struct ModelMaterial {  // the 9 words of a material entry, and its resolved colour track
    uint32_t flags, aux, nameIndex, stageRefCount;
    uint32_t value;  // the key of its colour track in the file, 0 for none
    uint32_t built, firstConstant, endConstant, vectorCount;
    uint32_t colorTrack = 0;  // 1-based colour track of the file once built, 0 for none
};
struct ModelStageRef {
    uint32_t flags, reference, slot;
};
// A named constant: flags (which track kind, which time), its track (a key in the file, the
// 1-based index in the table the flags select once built, 0 for none), the shader-constant
// register its name has, which keys the part constant it animates.
struct ModelConstant {
    uint32_t    first, second, zero, key;
    std::string name;
};
struct ModelVector {
    uint32_t first, zero, second;
};

struct ModelGeometryContent {
    // Texture entries first, then material entries: what material indices count.
    uint32_t EntryCount() const { return uint32_t(textures.size() + materials.size()); }
    // The auxiliary flags and resolved colour track of texture or material entry `entry`; false
    // when there is no such entry.
    bool EntryColorTrack(uint32_t entry, uint32_t * aux, uint32_t * track) const {
        if (entry < textures.size()) {
            *aux = textures[entry].aux;
            *track = textures[entry].colorTrack;
            return true;
        }
        if (entry - textures.size() < materials.size()) {
            *aux = materials[entry - textures.size()].aux;
            *track = materials[entry - textures.size()].colorTrack;
            return true;
        }
        return false;
    }
    uint32_t PartCount() const {
        return uint32_t(meshes.size() + cloudCount + cloth.size() + lightningCount + streakCount);
    }
    // The transform slot of effects that name no bone.
    uint32_t RootSlot() const { return boneCount; }

    std::vector<uint8_t>       data;           // chunk 4000, key times and vertex codes converted
    std::vector<std::wstring>  textureNames;   // 4005
    std::vector<std::wstring>  materialNames;  // 4013
    std::vector<MdlLight>      lights;
    std::vector<uint32_t>      lightAnims;
    std::vector<ModelTexture>  textures;
    std::vector<uint32_t>      stageFlags;
    std::vector<int32_t>       stageSources;
    std::vector<std::array<uint32_t, 2>> stageValues;  // value, companion word
    std::vector<uint32_t>      stageOps, stageNames, stageSlots;
    std::vector<ModelMaterial> materials;
    std::vector<ModelStageRef> stageRefs;
    std::vector<ModelConstant> constants;
    std::vector<ModelVector>   vectors;
    std::vector<uint32_t>      cloth;          // offsets of the 46-byte heads
    uint32_t                   lightningCount = 0, lightningRecords = 0, lightningStarts = 0, lightningEnds = 0;
    std::vector<uint32_t>      meshes;
    std::vector<HGrGeoset>     collisionGeosets;
    std::vector<uint32_t>      collisionMeshes;
    uint32_t                   streakCount = 0, streakPointCount = 0, streaks = 0, streakPoints = 0;
    std::vector<uint32_t>      visGroups;
    uint32_t                   cloudCount = 0, emitterCount = 0, obstacleCount = 0, clouds = 0;
    std::vector<uint32_t>      emitterClouds, emitterOrdinals;
    uint32_t                   boneCount = 0;
    uint32_t                   value12 = 0, value16 = 0, geometryFlags = 0;
    uint32_t                   recordFlags = 0;
    // Made by the first build: the track keys resolved, the material index of every part in part
    // order, and three geosets per mesh stored as [level 1 of every mesh][level 2][level 4] (equal
    // levels share one handle).
    bool                       resolved = false;
    std::vector<uint32_t>      partMaterials;
    std::vector<HGrGeoset>     lods;
};

// What the debug views derive from the shared records, made on first request (empty until then)
// and closed with the geometry's content. Entries may be null.
struct ModelDebugCache {
    std::vector<HandleRec *> tintedTextures;    // per texture name
    std::vector<HandleRec *> normalGeosets;     // per mesh
    std::vector<HandleRec *> boneGroupGeosets;  // per mesh
    // Volumes of the collision stream's groups: 0 not tried yet, -1 tried and none, else the
    // count of geosets and colours.
    int32_t                  volumeCount = 0;
    std::vector<HandleRec *> volumeGeosets;
    std::vector<uint32_t>    volumeColours;
    // Along the collision records' chains: walls A and B, paths A, B and C (empty until tried).
    std::vector<HandleRec *> wallGeosets;
    std::vector<HandleRec *> pathGeosets;
};
void ModelDebugCacheFree(ModelDebugCache * cache);

class ModelGeometry : public ModelCacheRecord, public ModelGeometryContent {
public:
    explicit ModelGeometry(const wchar_t * name) : ModelCacheRecord(MDL_RECORD_GEOMETRY, name) {}
    ~ModelGeometry() override;
    void Empty() override;

    // Loaded on first use: one texture per texture name, and the two slot tables.
    std::vector<HandleRec *> loadedTextures;
    std::array<std::array<HandleRec *, 6>, 2> slotTables{};
    // Its material sets, most recently released first.
    std::vector<ModelMaterialSet *> materialSets;
    ModelDebugCache debug;
};

// The (kind, name) record in the cache, or null.
ModelCacheRecord * ModelCacheFind(uint32_t kind, const wchar_t * name);
void               ModelCacheInsert(ModelCacheRecord * record);
// Counts (taking the record off the release list) and releases; a delayed release leaves an
// unused record of the cache's table on the release list for a second, an immediate one (and any
// release of a record outside the table) deletes it.
void               ModelCacheRecordAddRef(ModelCacheRecord * record);
void               ModelCacheRecordRelease(ModelCacheRecord * record, bool immediate);
// An unused record that nothing counted yet goes on the release list as if released.
void               ModelCacheRecordDrop(ModelCacheRecord * record);
// Deletes the released records whose second has passed (oldest first).
void               ModelFreeUnusedRecords();
size_t             ModelCacheCount();
