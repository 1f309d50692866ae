// The working records and context of combining, shared by its steps (gathering, bone sets and
// seams, skeleton, writing). Working records come from one block pool per record type.
#pragma once
#include "Engine/Model/MdlCombine.h"
#include "Engine/Model/MdlFormat.h"

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

namespace MdlCombine {

constexpr uint32_t MAX_SET_BONES = 4;
constexpr uint32_t MAX_STAGES = 15;
constexpr uint32_t SLOT_COUNT = 6;
constexpr uint32_t SLOT_CODE_MASK = 0x1f;
constexpr uint32_t STAGE_PROJECTED = 0x800;
constexpr uint32_t STAGE_NO_NAME = 0x200000;
constexpr uint32_t NAME_INDEX_MASK = 0x7f;
constexpr uint32_t SET_HOLDS_RUNS = 0x1;
constexpr uint32_t SET_REFERENCED = 0x2;

struct SeamVertex;
struct SeamCopyCmd;
struct GroupData;

struct CopyVertex {
    CopyVertex *    prev = nullptr;  // in its bone set's list, or its copy command's further list
    CopyVertex *    next = nullptr;
    uint32_t        count = 0;       // consecutive source vertices
    const uint8_t * first = nullptr; // the first source vertex
    uint32_t        ordinal = 0;     // of that vertex in its mesh
    uint32_t        mesh = 0;        // within the material group
    SeamVertex *    seam = nullptr;
};

struct CopyList {
    CopyVertex * head = nullptr;
    CopyVertex * tail = nullptr;
    void Append(CopyVertex * v);
    void Remove(CopyVertex * v);
};

struct GroupData {
    uint32_t    used = 0;
    int32_t     number = -1;
    uint32_t    count = 0;
    std::array<uint32_t, MAX_SET_BONES> bones{};
    CopyList    runs;
};

struct SeamGroup {
    SeamGroup * next = nullptr;
    GroupData * set = nullptr;
};

struct MaterialGroup;

struct SeamCopyCmd {
    SeamCopyCmd *   next = nullptr;
    CopyVertex *    first = nullptr;
    CopyList        further;
    GroupData *     set = nullptr;
    MaterialGroup * group = nullptr;
};

struct SeamVertex {
    uint64_t      key = 0;
    float         position[3] = {};
    float         normal[3] = {};
    float         weight = 1.0f;
    SeamGroup *   groups = nullptr;
    SeamCopyCmd * cmds = nullptr;
};

// A mesh of a part inside its material group.
struct SourceMesh {
    MdlMeshHead     head{};
    const uint8_t * indices[3] = {};  // each level's own list, or the level above's
    const uint8_t * vertices = nullptr;
    const uint8_t * groups = nullptr;
    const uint8_t * slots = nullptr;
    const uint8_t * seams = nullptr;
    std::vector<GroupData *> matrixSets;  // bone set of each matrix group
    std::vector<uint32_t>    remap;       // output vertex of each source vertex
};

struct SourceCloud {
    MdlCloud                record{};
    std::vector<MdlEmitter> emitters;       // ordinal order
    std::vector<uint32_t>   emitterEntries; // link-location entry of each, filled later
    std::vector<MdlObstaclePlane> planes;
    std::vector<uint32_t>   factors, kinds;
};

struct MaterialGroup {
    uint32_t                kind = 0;  // 0 texture entry, 1 material entry
    const ModelGeometry *   part = nullptr;
    uint32_t                entry = 0;  // within its kind's table of the part
    uint32_t                firstStage = 0;   // of the entry in the part's stage (or stage reference) arrays
    uint32_t                firstVector = 0;  // kind 1: of its constant vectors
    uint32_t                visGroup = 0;
    std::vector<uint32_t>   words;      // what groups compare: entry, stages, names, visibility
    std::vector<std::string> constantNames;
    uint32_t                hash = 0;
    uint32_t                materialName = 0;  // kind 1: index in the result's second string table
    std::vector<uint32_t>   stageNames;        // per stage or stage reference: result name index
    std::vector<SourceMesh> meshes;
    std::vector<std::vector<uint8_t>> cloth;   // record bytes
    std::vector<SourceCloud> clouds;
    uint64_t                indexTotals[3] = {}, vertexTotal = 0;
    uint32_t                vertexCode = 0, vertexSize = 0;
    std::vector<GroupData *> sets;             // creation order
    std::unordered_multimap<uint32_t, GroupData *> setHash;
    int32_t                 entryIndex = -1;
};

// Names in order of first use, compared without regard to ASCII case.
struct NameTable {
    std::vector<std::wstring> names;
    std::unordered_map<std::wstring, uint32_t> index;
    size_t characters = 0;
    uint32_t Enter(const std::wstring & name);
};

enum : uint32_t { BONE_UNUSED = 0, BONE_USED = 1, BONE_KEPT = 2 };

struct BoneUse {
    float    pivot[3] = {};
    uint32_t flags = 0;
    uint32_t state = BONE_UNUSED;
    int32_t  number = -1;
    int32_t  deforming = -1;
    uint32_t links = 0;
};

struct LinkEntry {
    uint32_t words[6];  // key, offset, bone, visibility group
    int32_t  emitter;   // -1, or the emitter's ordinal over all groups
};

class CContext {
public:
    CContext(ModelGeometry * geometry, ModelFile * file, HandleRec * const textures[]);
    ~CContext();
    CContext(const CContext &) = delete;
    CContext & operator=(const CContext &) = delete;

    ModelGeometry *          geometry;
    ModelFile *              file;
    HandleRec * const *      textures;
    std::vector<MaterialGroup *> groups;  // creation order
    std::unordered_multimap<uint32_t, MaterialGroup *> groupHash;
    NameTable                textureNames, materialNames;
    std::array<int32_t, SLOT_COUNT> slotNames;
    std::array<bool, SLOT_COUNT>    slotUsed{};
    std::vector<BoneUse>     bones;
    std::vector<LinkEntry>   links;
    std::vector<SeamVertex *> seams;  // creation order
    std::unordered_map<uint64_t, SeamVertex *> seamIndex;
    uint32_t                 deformingCount = 0;

    GroupData *   NewSet(MaterialGroup * group, const uint32_t * bones, uint32_t count);
    CopyVertex *  NewCopy();
    SeamVertex *  FindSeam(uint64_t key, const uint8_t * vertex, uint32_t format);
    SeamGroup *   NewSeamGroup();
    SeamCopyCmd * NewCommand();
    void          MarkUsed(uint32_t bone);

private:
    std::vector<void *> m_blocks[5];  // every working record taken, by type, returned at the end
};

// The first stage of a texture entry of the part, in its stage arrays.
uint32_t FirstStage(const ModelGeometry * part, uint32_t entry);

// Gathering one part into the context: false when the part conflicts with what earlier parts
// put there (the part is then left out and gathering starts again without it).
bool GatherPart(CContext * c, const ModelGeometry * part);
// Why the part breaks a rule of combining, or null.
const char * PartFault(const ModelGeometry * part, const ModelFile * file);
void         BuildBoneSets(CContext * c);
void         WeldSeams(CContext * c);
// Link locations, skeleton and the rebuilt bone and deformer records: false past the limits.
bool         BuildLinks(CContext * c);
bool         PruneSkeleton(CContext * c);
// Logs a result past the format's limits: false.
bool         Refuse(const CContext * c, const char * what);
// Tables, meshes, cloth, clouds and visibility objects of the result: false past the limits.
bool         WriteResult(CContext * c);

}  // namespace MdlCombine
