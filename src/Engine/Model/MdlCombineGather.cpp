// Gathering the parts: every mesh, cloth and particle cloud goes to the material group of its
// (texture or material entry, visibility group); the entries' names go to the result's tables.
#include "Base/rtl/File.h"
#include "Base/rtl/MemPool.h"
#include "Base/rtl/Path.h"
#include "Engine/Model/MdlCombineCloth.h"
#include "Engine/Model/MdlCombineData.h"
#include "Engine/Model/MdlFvf.h"
#include "Engine/Model/MdlLoadRead.h"
#include "Engine/Model/MdlMeshLayout.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

namespace MdlCombine {

namespace {

// One pool per working record type, for every combine of the program's life.
MemPool g_copyPool, g_setPool, g_seamPool, g_seamGroupPool, g_commandPool;

// Indices into CContext's m_blocks. Each one must stay paired with the same pool and record type
// when blocks are taken and when the destructor gives them back.
enum { BLOCK_COPY, BLOCK_SET, BLOCK_SEAM, BLOCK_SEAM_GROUP, BLOCK_COMMAND };

constexpr size_t PATH_CHARS = 260;

// Takes a block, notes it in the taken list and constructs the record in place with its default
// member values. The caller gets a borrowed pointer, as the context returns the block when it is
// destroyed.
template <typename T>
T * Take(MemPool * pool, std::vector<void *> * taken) {
    void * block = MemPoolAlloc(pool, sizeof(T), __FILE_NAME__);
    taken->push_back(block);
    return new (block) T();
}

// T must be the type the blocks were taken as, because the list holds untyped pointers. Clearing
// the list keeps a second call from freeing the blocks again.
template <typename T>
void GiveBack(MemPool * pool, std::vector<void *> & taken) {
    for (void * block : taken) {
        static_cast<T *>(block)->~T();
        MemPoolFree(pool, block);
    }
    taken.clear();
}

// The rotation makes the order of the words count: 1, 2 gives 80 while 2, 1 gives 136. Different
// lists can still share a hash, so Find compares the words as well.
uint32_t RotateXor(const std::vector<uint32_t> & words) {
    uint32_t hash = 0;
    for (uint32_t w : words)
        hash = std::rotl(hash ^ w, 3);
    return hash;
}

// Empty names, names starting with a slash or backslash, and names with a drive colon in second
// place are not relative. A name such as skin.tga is.
bool IsRelative(const std::wstring & name) {
    return !name.empty() && name[0] != L'\\' && name[0] != L'/' && !(name.size() > 1 && name[1] == L':');
}

// Loose parts name their textures relative to their own folder; archive parts by id.
std::wstring PartName(const ModelGeometry * part, const std::wstring & name) {
    // Names stay as they are when the part's own name has a file id, and also when they are empty
    // or already absolute.
    if (FileNameToId(part->name.c_str()) || !IsRelative(name))
        return name;
    wchar_t folder[PATH_CHARS], joined[PATH_CHARS];
    PathRemoveFilename(folder, part->name.c_str(), PATH_CHARS);
    PathCombine(joined, folder, name.c_str(), PATH_CHARS);
    return joined;
}

// What an element is grouped by: its entry number, counted through the textures and then the
// materials, and its visibility group, where 0 means none.
struct Element {
    uint32_t entry;
    uint32_t visGroup;
};

// Gathers one part into the context. Every cloud, cloth and mesh asks Find for the material group
// of its entry and visibility group, and Find builds a candidate and keeps it only if no equal
// group exists. Cloth and cloud records are copied, but meshes keep pointers into the part's data
// and groups point to the part, so the part must outlive the context's use of them.
class CGatherer {
public:
    CGatherer(CContext * c, const ModelGeometry * p) : m_c(c), m_p(p) {}

    bool Run() {
        // Must come first, because the loops below look up each element's visibility group in the
        // arrays it fills.
        VisibilityGroups();
        m_c->geometry->geometryFlags |= m_p->geometryFlags;
        // The part's own MDL_GEO_PARTS_FILE flag is held back, since SlotEmpty reads that flag
        // from the result and would start dropping elements because of one part.
        m_c->geometry->recordFlags |= m_p->recordFlags & ~MDL_GEO_PARTS_FILE;
        Clouds();
        for (uint32_t i = 0; i < m_p->cloth.size(); ++i) {
            const uint8_t * at = m_p->data.data() + m_p->cloth[i];
            // The record is copied whole, with the size ClothLayoutOf works out. A null group
            // means an empty slot, and the cloth is left out.
            if (MaterialGroup * g = Find({MdlWordAt(at + offsetof(MdlClothHeadCommon, material)), m_clothVis[i]}))
                g->cloth.emplace_back(at, at + ClothLayoutOf(at).size);
        }
        // A false return leaves the context partly filled with this part's flags, names and
        // groups, so it cannot simply go on to the next part.
        for (uint32_t i = 0; i < m_p->meshes.size(); ++i)
            if (!Mesh(i))
                return false;
        return true;
    }

private:
    void VisibilityGroups() {
        // Zero marks an element that no visibility group lists.
        m_meshVis.assign(m_p->meshes.size(), 0);
        m_cloudVis.assign(m_p->cloudCount, 0);
        m_clothVis.assign(m_p->cloth.size(), 0);
        for (uint32_t v = 0; v < m_p->visGroups.size(); ++v) {
            const uint8_t * at = m_p->data.data() + m_p->visGroups[v];
            const uint32_t count = MdlWordAt(at);
            for (uint32_t i = 0; i < count; ++i) {
                MdlVisItem item;
                std::memcpy(&item, at + 4 + i * sizeof(item), sizeof(item));
                // The three kinds handled are meshes (0), clouds (2) and cloth (4), and any other
                // is skipped. The index is used untested and must already have passed PartFault.
                // Groups are stored counted from 1, and a later group replaces an earlier one: a
                // mesh listed in groups 0 and 3 ends with 4.
                std::vector<uint32_t> * target = item.kind == 0 ? &m_meshVis : item.kind == 2 ? &m_cloudVis
                                               : item.kind == 4 ? &m_clothVis : nullptr;
                if (target)
                    (*target)[item.index] = v + 1;
            }
        }
    }

    void Clouds() {
        if (!m_p->cloudCount)
            return;
        // Five tables lie back to back: clouds, emitters, obstacle planes, factors and kinds. Each
        // start is found from the one before, so the order of these lines is the order of the
        // data.
        const uint8_t * clouds = m_p->data.data() + m_p->clouds;
        const uint8_t * emitters = clouds + size_t(m_p->cloudCount) * sizeof(MdlCloud);
        const uint8_t * planes = emitters + size_t(m_p->emitterCount) * sizeof(MdlEmitter);
        const uint8_t * factors = planes + size_t(m_p->obstacleCount) * sizeof(MdlObstaclePlane);
        const uint8_t * kinds = factors + size_t(m_p->obstacleCount) * 4;
        // Obstacles are stored cloud by cloud with no start index, so this cursor finds them. With
        // counts 2, 0 and 3, the third cloud takes obstacles 2 to 4.
        uint32_t obstacle = 0;
        for (uint32_t i = 0; i < m_p->cloudCount; ++i) {
            SourceCloud cloud;
            std::memcpy(&cloud.record, clouds + i * sizeof(MdlCloud), sizeof(MdlCloud));
            // The cloud's own emitters in ordinal order (they are stored by link location).
            std::vector<std::pair<uint32_t, uint32_t>> own;
            for (uint32_t e = 0; e < m_p->emitterCount; ++e)
                if (m_p->emitterClouds[e] == i)
                    own.push_back({m_p->emitterOrdinals[e], e});
            // The pairs sort by ordinal first, and by stored index where ordinals are equal.
            std::sort(own.begin(), own.end());
            for (const auto & [ordinal, e] : own) {
                cloud.emitters.emplace_back();
                std::memcpy(&cloud.emitters.back(), emitters + e * sizeof(MdlEmitter), sizeof(MdlEmitter));
            }
            // The count is limited to the obstacles still left: a cloud asking for 5 when 3 remain
            // gets 3, and its record is corrected to match.
            const uint32_t n = std::min(cloud.record.obstacleCount, m_p->obstacleCount - obstacle);
            for (uint32_t k = obstacle; k < obstacle + n; ++k) {
                cloud.planes.emplace_back();
                std::memcpy(&cloud.planes.back(), planes + k * sizeof(MdlObstaclePlane), sizeof(MdlObstaclePlane));
                cloud.factors.push_back(MdlWordAt(factors + 4 * k));
                cloud.kinds.push_back(MdlWordAt(kinds + 4 * k));
            }
            cloud.record.obstacleCount = n;
            // The cursor moves on before Find may drop the cloud, or the next cloud would take
            // this one's obstacles.
            obstacle += n;
            if (MaterialGroup * g = Find({cloud.record.material, m_cloudVis[i]}))
                g->clouds.push_back(std::move(cloud));
        }
    }

    // Returns false only for a vertex code that differs from the group's. A mesh dropped for an
    // empty slot counts as success.
    bool Mesh(uint32_t i) {
        const MdlMeshLayout l = MeshLayoutOf(m_p->data.data() + m_p->meshes[i]);
        MaterialGroup * g = Find({l.head.value, m_meshVis[i]});
        if (!g)
            return true;
        // The group's mesh list is tested, because a cloud or cloth may have created the group
        // without setting a vertex code. The first mesh sets the code for all later ones.
        if (g->meshes.empty()) {
            g->vertexCode = l.head.vertexCode;
            g->vertexSize = l.vertexSize;
        } else if (g->vertexCode != l.head.vertexCode) {
            return false;
        }
        SourceMesh mesh;
        mesh.head = l.head;
        // These and the pointers below still point into the part's data. No vertex or index is
        // copied here.
        std::copy(std::begin(l.indices), std::end(l.indices), mesh.indices);
        mesh.vertices = l.vertices;
        mesh.groups = l.groups;
        mesh.slots = l.slots;
        mesh.seams = l.seams;
        // The totals are 64-bit, so the 32-bit counts of many meshes can be added without wrapping
        // before the result's limits are checked.
        g->indexTotals[0] += l.head.indexCount;
        g->indexTotals[1] += l.head.lodIndexCount1;
        g->indexTotals[2] += l.head.lodIndexCount2;
        g->vertexTotal += l.head.vertexCount;
        g->meshes.push_back(std::move(mesh));
        return true;
    }

    // The name is resolved against the part's folder first, so equal relative names from two
    // folders stay separate entries.
    uint32_t EnterName(NameTable * table, const std::wstring & name) { return table->Enter(PartName(m_p, name)); }

    // The result name of a stage: a stage on an instance texture slot takes the slot's first name.
    uint32_t StageName(uint32_t flags, uint32_t nameIndex, uint32_t slot) {
        // A stage without a name, or with an index past the name table, keeps its number and
        // enters nothing.
        if (flags & STAGE_NO_NAME || nameIndex >= m_p->textureNames.size())
            return nameIndex;
        // Only the low five bits choose the slot: 0x23 gives code 3. Codes 0 to 5 are instance
        // slots, and 6 to 31 are ordinary stages that use their own name.
        const uint32_t code = slot & SLOT_CODE_MASK;
        if (code < SLOT_COUNT && m_c->slotNames[code] >= 0)
            return uint32_t(m_c->slotNames[code]);
        const uint32_t index = EnterName(&m_c->textureNames, m_p->textureNames[nameIndex]);
        if (code < SLOT_COUNT) {
            // The first stage on a slot settles its name for every later part. Their own names for
            // that slot are not entered, so stages that differ only there can share a group.
            m_c->slotNames[code] = int32_t(index);
            m_c->slotUsed[code] = true;
        }
        return index;
    }

    bool SlotEmpty(uint32_t slot) const {
        // Slots can be empty only when the result carries MDL_GEO_PARTS_FILE. Without it, a null
        // texture drops nothing.
        const uint32_t code = slot & SLOT_CODE_MASK;
        return (m_c->geometry->recordFlags & MDL_GEO_PARTS_FILE) && code < SLOT_COUNT && !m_c->textures[code];
    }

    // The candidate group of the element's entry, or null when an empty slot drops the element.
    MaterialGroup * Candidate(const Element & e) {
        // The caller owns the candidate. Find either deletes it or hands it to the context.
        auto * g = new MaterialGroup;
        g->part = m_p;
        g->visGroup = e.visGroup;
        const uint32_t textures = uint32_t(m_p->textures.size());
        if (e.entry < textures) {
            g->entry = e.entry;
            g->firstStage = FirstStage(m_p, e.entry);
            const uint32_t stage = g->firstStage;
            const ModelTexture & t = m_p->textures[e.entry];
            // All slots are tested before StageName runs, so a dropped element leaves no names or
            // slot claims in the context. The material branch keeps the same order.
            for (uint32_t s = stage; s < stage + t.stageCount; ++s)
                if (SlotEmpty(m_p->stageSlots[s])) {
                    delete g;
                    return nullptr;
                }
            // The leading 0 or 1 keeps texture and material entries from comparing equal. The
            // visibility group is included, so one texture under two groups gives two material
            // groups.
            g->words = {0, e.visGroup, t.flags, t.aux, t.stageCount, t.sortOrder, t.reference, t.kind};
            for (uint32_t s = stage; s < stage + t.stageCount; ++s) {
                g->stageNames.push_back(StageName(m_p->stageFlags[s], m_p->stageNames[s], m_p->stageSlots[s]));
                // The result's name index is compared and not the part's own, whose numbering
                // means nothing in another part.
                g->words.insert(g->words.end(), {m_p->stageFlags[s], uint32_t(m_p->stageSources[s]),
                                                 m_p->stageValues[s][0], m_p->stageOps[s], g->stageNames.back(),
                                                 m_p->stageSlots[s] & SLOT_CODE_MASK});
            }
        } else {
            g->kind = 1;
            // Material entries are numbered after the textures: with 3 textures, entry 5 is
            // material 2.
            g->entry = e.entry - textures;
            const ModelMaterial & m = m_p->materials[g->entry];
            // The stage references and vectors of all materials are stored in one run each, so the
            // counts of the earlier materials give the start. With reference counts 2, 1 and 4,
            // material 2 starts at reference 3.
            for (uint32_t k = 0; k < g->entry; ++k) {
                g->firstStage += m_p->materials[k].stageRefCount;
                g->firstVector += m_p->materials[k].vectorCount;
            }
            const uint32_t ref = g->firstStage, vector = g->firstVector;
            for (uint32_t r = ref; r < ref + m.stageRefCount; ++r)
                if (SlotEmpty(m_p->stageRefs[r].slot)) {
                    delete g;
                    return nullptr;
                }
            g->materialName = EnterName(&m_c->materialNames, m_p->materialNames[m.nameIndex]);
            g->words = {1, e.visGroup, m.flags, m.aux, g->materialName, m.stageRefCount, m.value,
                        m.endConstant - m.firstConstant, m.vectorCount};
            for (uint32_t r = ref; r < ref + m.stageRefCount; ++r) {
                const ModelStageRef & s = m_p->stageRefs[r];
                // The low seven bits of the reference are the name index and the rest is compared
                // unchanged: 0x85 means name 5 and leaves 0x80.
                g->stageNames.push_back(StageName(s.flags, s.reference & NAME_INDEX_MASK, s.slot));
                g->words.insert(g->words.end(), {s.flags, s.reference & ~NAME_INDEX_MASK, g->stageNames.back(),
                                                 s.slot & SLOT_CODE_MASK});
            }
            // Constant names are strings and stay outside the words and the hash, so Find has to
            // compare them separately.
            for (uint32_t k = m.firstConstant; k < m.endConstant; ++k) {
                const ModelConstant & constant = m_p->constants[k];
                g->words.insert(g->words.end(), {constant.first, constant.second, constant.key});
                g->constantNames.push_back(constant.name);
            }
            for (uint32_t k = vector; k < vector + m.vectorCount; ++k)
                g->words.insert(g->words.end(), {m_p->vectors[k].first, m_p->vectors[k].second});
        }
        g->hash = RotateXor(g->words);
        return g;
    }

    // Returns the group equal to the element's entry, adding it if it is new, or null when an
    // empty slot drops the element. A group keeps the part and entry that first created it, and
    // equal elements of later parts join it.
    MaterialGroup * Find(const Element & e) {
        MaterialGroup * candidate = Candidate(e);
        if (!candidate)
            return nullptr;
        // Several groups may share a hash, so each one in the range is compared in full.
        auto [first, last] = m_c->groupHash.equal_range(candidate->hash);
        for (auto it = first; it != last; ++it) {
            MaterialGroup * g = it->second;
            if (g->words == candidate->words && g->constantNames == candidate->constantNames) {
                delete candidate;
                return g;
            }
        }
        // From here the context owns the candidate and deletes it through groups. The hash table
        // only refers to it.
        m_c->groupHash.emplace(candidate->hash, candidate);
        m_c->groups.push_back(candidate);
        return candidate;
    }

    CContext *            m_c;
    const ModelGeometry * m_p;
    // One visibility group number for each mesh, cloud and cloth of the part, counted from 1.
    std::vector<uint32_t> m_meshVis, m_cloudVis, m_clothVis;
};

}  // namespace

// The record must not be in another list, because its links are overwritten. In an empty list it
// becomes both head and tail.
void CopyList::Append(CopyVertex * v) {
    v->prev = tail;
    v->next = nullptr;
    (tail ? tail->next : head) = v;
    tail = v;
}

// The record must be in this list: at either end its removal changes this list's head or tail.
void CopyList::Remove(CopyVertex * v) {
    (v->prev ? v->prev->next : head) = v->next;
    (v->next ? v->next->prev : tail) = v->prev;
    // Clearing the links lets the record be appended to another list.
    v->prev = v->next = nullptr;
}

// Returns the index of the name, adding it if new. The lowered key is only for the search and the
// first spelling is kept: Skin.tga followed by SKIN.TGA gives one entry, spelled Skin.tga.
uint32_t NameTable::Enter(const std::wstring & name) {
    std::wstring key = name;
    for (wchar_t & ch : key)
        if (ch >= L'A' && ch <= L'Z')
            ch = wchar_t(ch - L'A' + L'a');
    // The size before the insertion is the index the new name will get. If the key is already
    // there, emplace changes nothing and the old index is returned.
    const auto [it, added] = index.emplace(key, uint32_t(names.size()));
    if (added) {
        names.push_back(name);
        // Counts one extra character per name for its terminator.
        characters += name.size() + 1;
    }
    return it->second;
}

CContext::CContext(ModelGeometry * geometry, ModelFile * file, HandleRec * const textures[])
    : geometry(geometry), file(file), textures(textures) {
    // A slot has no name until a stage claims it. Index 0 is a real name, so -1 marks the free
    // state.
    slotNames.fill(-1);
    bones.resize(file->boneTracks.size());
    for (size_t b = 0; b < bones.size(); ++b) {
        // The first three head words hold the pivot's float bits, so they are copied as bytes. The
        // fourth is the flags.
        std::memcpy(bones[b].pivot, file->boneTracks[b].head.words, sizeof(bones[b].pivot));
        bones[b].flags = file->boneTracks[b].head.words[3];
    }
}

// The groups are deleted here, but the bone sets they list belong to the pools and go back with
// the other working records. The geometry, file and textures are not owned.
CContext::~CContext() {
    for (MaterialGroup * g : groups)
        delete g;
    GiveBack<CopyVertex>(&g_copyPool, m_blocks[BLOCK_COPY]);
    GiveBack<GroupData>(&g_setPool, m_blocks[BLOCK_SET]);
    GiveBack<SeamVertex>(&g_seamPool, m_blocks[BLOCK_SEAM]);
    GiveBack<SeamGroup>(&g_seamGroupPool, m_blocks[BLOCK_SEAM_GROUP]);
    GiveBack<SeamCopyCmd>(&g_commandPool, m_blocks[BLOCK_COMMAND]);
}

// Finds or creates the group's set of these bones. Sorting makes 7, 2 and 2, 7 the same set, so
// the order in the returned set may differ from the caller's. Repeated bones are not merged.
GroupData * CContext::NewSet(MaterialGroup * group, const uint32_t * setBones, uint32_t count) {
    count = std::min(count, MAX_SET_BONES);  // the part checks keep sets within 4 bones
    std::array<uint32_t, MAX_SET_BONES> sorted{};
    std::copy(setBones, setBones + count, sorted.begin());
    std::sort(sorted.begin(), sorted.begin() + count);
    uint32_t hash = 0;
    for (uint32_t i = 0; i < count; ++i)
        hash = std::rotl(hash ^ sorted[i], 3);
    auto [first, last] = group->setHash.equal_range(hash);
    // The unused places are zero, which is also a bone number, so the count must match too: one
    // bone 0 and two bones 0 fill the array alike.
    for (auto it = first; it != last; ++it)
        if (it->second->count == count && it->second->bones == sorted)
            return it->second;
    auto * set = Take<GroupData>(&g_setPool, &m_blocks[BLOCK_SET]);
    set->count = count;
    set->bones = sorted;
    group->setHash.emplace(hash, set);
    group->sets.push_back(set);
    return set;
}

CopyVertex * CContext::NewCopy() {
    return Take<CopyVertex>(&g_copyPool, &m_blocks[BLOCK_COPY]);
}

// The key alone identifies a seam. The vertex that first brings a key supplies the position and
// normal, and later vertices with that key are not read.
SeamVertex * CContext::FindSeam(uint64_t key, const uint8_t * vertex, uint32_t format) {
    auto it = seamIndex.find(key);
    if (it != seamIndex.end())
        return it->second;
    auto * seam = Take<SeamVertex>(&g_seamPool, &m_blocks[BLOCK_SEAM]);
    seam->key = key;
    std::memcpy(seam->position, vertex + ModelFvfOffset(format, GR_FVF_POSITION), sizeof(seam->position));
    std::memcpy(seam->normal, vertex + ModelFvfOffset(format, GR_FVF_NORMAL), sizeof(seam->normal));
    seamIndex.emplace(key, seam);
    seams.push_back(seam);
    return seam;
}

SeamGroup * CContext::NewSeamGroup() {
    return Take<SeamGroup>(&g_seamGroupPool, &m_blocks[BLOCK_SEAM_GROUP]);
}

SeamCopyCmd * CContext::NewCommand() {
    return Take<SeamCopyCmd>(&g_commandPool, &m_blocks[BLOCK_COMMAND]);
}

// A bone number past the skeleton is ignored.
void CContext::MarkUsed(uint32_t bone) {
    if (bone < bones.size())
        bones[bone].state = BONE_USED;
}

// Adds up the stage counts before the entry: counts 2, 1 and 3 put entry 2 at stage 3. The entry
// must not exceed the texture count.
uint32_t FirstStage(const ModelGeometry * part, uint32_t entry) {
    uint32_t stage = 0;
    for (uint32_t t = 0; t < entry; ++t)
        stage += part->textures[t].stageCount;
    return stage;
}

bool GatherPart(CContext * c, const ModelGeometry * part) {
    return CGatherer(c, part).Run();
}

}  // namespace MdlCombine
