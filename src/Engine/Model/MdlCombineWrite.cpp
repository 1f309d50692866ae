// The combined geometry written in the layout the loader gives a geometry: texture and material
// tables with their names, one mesh per material group with vertices, the cloth and particle
// clouds renumbered, and the visibility objects of the file's groups.
#include "Base/rtl/Log.h"
#include "Engine/Model/MdlBuffers.h"
#include "Engine/Model/MdlCombineCloth.h"
#include "Engine/Model/MdlCombineData.h"
#include "Engine/Model/MdlDecompAnim.h"
#include "Engine/Model/MdlFvf.h"
#include "Engine/Model/MdlLoadRead.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <set>

namespace MdlCombine {

namespace {

constexpr uint32_t MAX_ENTRIES = 254;
constexpr uint32_t MAX_STAGE_TOTAL = 127;
constexpr uint32_t MAX_TEXTURE_NAMES = 128;
constexpr uint32_t MAX_MATERIAL_NAMES = 255;
constexpr uint32_t MAX_CONSTANTS = 255;
constexpr uint32_t MAX_MESHES = 254;
// Indices are written as 16-bit values, so the highest vertex number is 65535.
constexpr uint32_t MAX_VERTICES = 0x10000;
// Marks a source vertex that has no output number yet. It lies far above MAX_VERTICES, so it can't
// be mistaken for a real number.
constexpr uint32_t NO_VERTEX = std::numeric_limits<uint32_t>::max();
constexpr uint32_t VIS_MESH = 0, VIS_CLOUD = 2, VIS_LINK = 3, VIS_CLOTH = 4;

template <typename T>
void Put(std::vector<uint8_t> & out, const T & value) {
    const auto * bytes = reinterpret_cast<const uint8_t *>(&value);
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

void PutWord(std::vector<uint8_t> & out, size_t at, uint32_t value) {
    std::memcpy(out.data() + at, &value, 4);
}

// Writes the result of one combine run into the geometry. The context must already have its bone
// sets, welded seams, sorted links and pruned skeleton, because the writer reads set numbers,
// emitter positions and deforming slots from it.
class CWriter {
public:
    explicit CWriter(CContext * c) : m_c(c), m_g(c->geometry) {}

    // The order matters. Entry numbers are needed by the meshes, cloth and clouds, and the texture
    // animations can be filtered once the stage and vector tables are filled. The header's room is
    // zeroed first, so every later offset into the data is above 0. Visibility comes last and
    // appends its records behind everything else. A failure leaves the geometry half written, and
    // CombineParts then empties it.
    bool Run() {
        NumberEntries();
        if (!Tables())
            return false;
        KeepTexAnims();
        m_g->data.assign(sizeof(MdlGeoHeader), 0);
        if (!Meshes() || !Cloth() || !Clouds())
            return false;
        Visibility();
        m_g->boneCount = m_c->deformingCount;
        if (m_g->cloudCount || !m_g->cloth.empty())
            m_g->recordFlags |= MDL_GEO_EFFECTS;
        return true;
    }

private:
    // Groups of kind 0 are numbered first and those of kind 1 continue the count, so groups of
    // kinds 0, 1, 0 get 0, 2, 1. Tables fills its tables in the same order, so a material's number
    // is the texture count plus its position among the materials. Both loops have to change
    // together.
    void NumberEntries() {
        int32_t entry = 0;
        for (uint32_t kind : {0u, 1u})
            for (MaterialGroup * g : m_c->groups)
                if (g->kind == kind)
                    g->entryIndex = entry++;
    }

    // The stages are appended to parallel arrays, which must grow in step because one index serves
    // them all. Stage names come from the group, as numbers in the combined name table, while the
    // rest is read from the part starting at firstStage. The color track and the second stage
    // value are written as 0.
    void Texture(const MaterialGroup * g) {
        const ModelGeometry * p = g->part;
        ModelTexture t = p->textures[g->entry];
        t.colorTrack = 0;
        m_g->textures.push_back(t);
        for (uint32_t k = 0; k < t.stageCount; ++k) {
            const uint32_t s = g->firstStage + k;
            m_g->stageFlags.push_back(p->stageFlags[s]);
            m_g->stageSources.push_back(p->stageSources[s]);
            m_g->stageValues.push_back({p->stageValues[s][0], 0});
            m_g->stageOps.push_back(p->stageOps[s]);
            m_g->stageNames.push_back(g->stageNames[k]);
            m_g->stageSlots.push_back(p->stageSlots[s] & SLOT_CODE_MASK);
        }
    }

    // For a group of this kind, firstStage indexes the part's stage references, not its stages.
    void Material(const MaterialGroup * g) {
        const ModelGeometry * p = g->part;
        const ModelMaterial & m = p->materials[g->entry];
        const uint32_t ref = g->firstStage, vector = g->firstVector;
        // Taken before this material's constants are appended, so it is the start of their new
        // range. With 5 constants already written, a part's range 12 to 15 becomes 5 to 8, the end
        // being exclusive.
        const uint32_t constants = uint32_t(m_g->constants.size());
        m_g->materials.push_back({m.flags, m.aux, g->materialName, m.stageRefCount, m.value, 0, constants,
                                  constants + (m.endConstant - m.firstConstant), m.vectorCount});
        for (uint32_t k = 0; k < m.stageRefCount; ++k) {
            const ModelStageRef & s = p->stageRefs[ref + k];
            // The name index in the low bits is replaced by the one in the combined table; the
            // bits above it keep their meaning from the part.
            m_g->stageRefs.push_back({s.flags, (s.reference & ~NAME_INDEX_MASK) | g->stageNames[k], s.slot & SLOT_CODE_MASK});
        }
        for (uint32_t k = m.firstConstant; k < m.endConstant; ++k) {
            const ModelConstant & constant = p->constants[k];
            m_g->constants.push_back({constant.first, constant.second, 0, constant.key, {}});
        }
        for (uint32_t k = vector; k < vector + m.vectorCount; ++k)
            m_g->vectors.push_back({p->vectors[k].first, 0, p->vectors[k].second});
    }

    bool Tables() {
        for (uint32_t kind : {0u, 1u})
            for (MaterialGroup * g : m_c->groups)
                if (g->kind == kind)
                    kind ? Material(g) : Texture(g);
        m_g->textureNames = m_c->textureNames.names;
        m_g->materialNames = m_c->materialNames.names;
        // The limits are tested on the finished tables, so one pass over the groups fills them and
        // a single refusal covers them all. Constants and vectors share the same limit, each
        // counted by itself.
        if (m_g->textures.size() > MAX_ENTRIES || m_g->materials.size() > MAX_ENTRIES ||
            m_g->stageFlags.size() > MAX_STAGE_TOTAL || m_g->textureNames.size() > MAX_TEXTURE_NAMES ||
            m_g->materialNames.size() > MAX_MATERIAL_NAMES || m_g->constants.size() > MAX_CONSTANTS ||
            m_g->vectors.size() > MAX_CONSTANTS)
            return Refuse(m_c, "tables past their limits");
        return true;
    }

    // Only the texture animations that a written stage or constant vector names stay.
    void KeepTexAnims() {
        std::set<uint32_t> keys;
        for (const auto & value : m_g->stageValues)
            if (value[0])
                keys.insert(value[0]);
        for (const ModelVector & v : m_g->vectors)
            if (v.second)
                keys.insert(v.second);
        std::vector<ModelTexAnim> kept;
        // Erasing the key as it is found does two jobs: animations no stage or vector names are
        // dropped, and of several with the same key only the first is kept.
        for (const ModelTexAnim & anim : m_c->file->texAnims)
            if (keys.erase(MdlWordAt(anim.head.head)))
                kept.push_back(anim);
        m_c->file->texAnims = std::move(kept);
    }

    // Translates a bone of the source skeleton to its slot among the deforming bones.
    // PruneSkeleton gives -1 to bones it keeps merely as ancestors or link carriers, so callers
    // that need a slot must test for a negative result.
    int32_t Deforming(uint32_t bone) const { return m_c->bones[bone].deforming; }

    // The group's vertices in bone-set order, with each source vertex's output number.
    bool Vertices(MaterialGroup * g, std::vector<uint8_t> * out, uint32_t * count) {
        // remap belongs to one source mesh and takes its vertex index to the number in the
        // combined mesh; Mesh reads it to rewrite the indices.
        for (SourceMesh & m : g->meshes)
            m.remap.assign(m.head.vertexCount, NO_VERTEX);
        const uint32_t size = g->vertexSize, matrix = ModelFvfOffset(g->vertexCode, GR_FVF_MATRIX_INDEX);
        const uint32_t position = ModelFvfOffset(g->vertexCode, GR_FVF_POSITION);
        const uint32_t normal = ModelFvfOffset(g->vertexCode, GR_FVF_NORMAL);
        uint32_t n = 0;
        for (const GroupData * set : g->sets) {
            // Sets with a negative number are passed over here and again when Mesh writes the bone
            // lists. Both places must skip the same sets and walk them in the same order.
            if (set->number < 0)
                continue;
            for (const CopyVertex * copy = set->runs.head; copy; copy = copy->next) {
                // Added in 64 bits so that a large count can't wrap around and slip under the
                // limit.
                if (uint64_t(n) + copy->count > MAX_VERTICES)
                    return Refuse(m_c, "a mesh of more than 65536 vertices");
                // The run in one piece, then each vertex's matrix index and seam copy over it.
                const size_t first = out->size();
                // The output may move when it grows, so positions in it are kept as offsets and
                // not as pointers.
                out->insert(out->end(), copy->first, copy->first + size_t(copy->count) * size);
                for (uint32_t k = 0; k < copy->count; ++k, ++n) {
                    const size_t at = first + size_t(k) * size;
                    PutWord(*out, at + matrix, uint32_t(set->number));
                    if (copy->seam) {
                        std::memcpy(out->data() + at + position, copy->seam->position, 12);
                        std::memcpy(out->data() + at + normal, copy->seam->normal, 12);
                    }
                    g->meshes[copy->mesh].remap[copy->ordinal + k] = n;
                }
            }
        }
        // A second pass, because it needs the numbers given above. Further copies of a seam vertex
        // within this group are not written again but take the number of the first copy: if that
        // one became vertex 40, the indices of the others lead to 40 too. If the first copy has no
        // number, the others stay unset and the check below catches them.
        for (const SeamVertex * seam : m_c->seams)
            for (const SeamCopyCmd * cmd = seam->cmds; cmd; cmd = cmd->next) {
                if (cmd->group != g)
                    continue;
                const uint32_t target = g->meshes[cmd->first->mesh].remap[cmd->first->ordinal];
                for (const CopyVertex * copy = cmd->further.head; copy; copy = copy->next)
                    g->meshes[copy->mesh].remap[copy->ordinal] = target;
            }
        for (const SourceMesh & m : g->meshes)
            if (std::find(m.remap.begin(), m.remap.end(), NO_VERTEX) != m.remap.end())
                return Refuse(m_c, "a vertex outside every bone set");
        *count = n;
        return true;
    }

    // A level repeating the one above shares its list.
    static bool OwnList(const MaterialGroup * g, uint32_t level) {
        // The repeat is recognized by equal index totals. With totals of 900, 900 and 300, level 1
        // has no list of its own and 1200 indices are written.
        return !level || g->indexTotals[level] != g->indexTotals[level - 1];
    }

    static uint64_t ListedIndices(const MaterialGroup * g) {
        uint64_t total = 0;
        for (uint32_t level = 0; level < 3; ++level)
            if (OwnList(g, level))
                total += g->indexTotals[level];
        return total;
    }

    // Written in place: the head, room for the index lists (each level unless it repeats the one
    // above), the vertices, then the lists filled once the vertices are numbered.
    bool Mesh(MaterialGroup * g) {
        std::vector<uint8_t> & out = m_g->data;
        const size_t at = out.size();
        out.resize(at + sizeof(MdlMeshHead));
        size_t lists[3] = {};
        for (uint32_t level = 0; level < 3; ++level)
            if (OwnList(g, level)) {
                lists[level] = out.size();
                out.resize(out.size() + 2 * size_t(g->indexTotals[level]));
            }
        uint32_t vertexCount = 0;
        if (!Vertices(g, &out, &vertexCount))
            return false;
        for (uint32_t level = 0; level < 3; ++level) {
            // An offset of 0 can stand for a level without its own list, because the geometry
            // header and the mesh head lie before any list.
            if (!lists[level])
                continue;
            // Taken after Vertices, which may have moved the buffer. From here until the lists are
            // filled nothing is appended, so the pointer stays valid.
            uint8_t * to = out.data() + lists[level];
            // The lists of the source meshes are joined in the order of g->meshes, and each index
            // goes through the remap of its own mesh.
            for (const SourceMesh & m : g->meshes) {
                const uint32_t counts[3] = {m.head.indexCount, m.head.lodIndexCount1, m.head.lodIndexCount2};
                for (uint32_t i = 0; i < counts[level]; ++i, to += 2) {
                    uint16_t index;
                    std::memcpy(&index, m.indices[level] + 2 * i, 2);
                    // The cast loses nothing: Vertices has refused unset entries and more than
                    // 65536 vertices, so the number fits in 16 bits.
                    const uint16_t mapped = uint16_t(m.remap[index]);
                    std::memcpy(to, &mapped, 2);
                }
            }
        }
        std::vector<uint32_t> groups, slots;
        for (const GroupData * set : g->sets) {
            if (set->number < 0)
                continue;
            // One word per set with its bone count, while the slots of all sets run on in one
            // list. Sets of 4 and 2 bones give the counts 4, 2 and six slots, where the second set
            // starts at slot word 4.
            groups.push_back(set->count);
            for (uint32_t k = 0; k < set->count; ++k) {
                if (Deforming(set->bones[k]) < 0)
                    return Refuse(m_c, "a bone set of a bone that deforms nothing");
                slots.push_back(uint32_t(Deforming(set->bones[k])));
            }
        }
        const MdlMeshHead h{uint16_t(g->entryIndex), 0, uint32_t(g->indexTotals[0]), uint32_t(g->indexTotals[1]),
                            uint32_t(g->indexTotals[2]), vertexCount, g->vertexCode, uint32_t(groups.size()),
                            uint32_t(slots.size()), 0};
        std::memcpy(out.data() + at, &h, sizeof(h));
        m_g->meshes.push_back(uint32_t(at));
        for (uint32_t word : groups)
            Put(out, word);
        for (uint32_t word : slots)
            Put(out, word);
        return true;
    }

    bool Meshes() {
        // Sized once, in a spare buffer when there is one: growing by steps, or into fresh
        // memory, costs more than the writing.
        size_t bytes = m_g->data.size();
        // An upper bound for the meshes: per set, one count word and MAX_SET_BONES slot words,
        // whether or not the set is full or written. Cloth, clouds and visibility are not counted
        // and may still make the buffer grow.
        for (const MaterialGroup * g : m_c->groups)
            if (!g->meshes.empty())
                bytes += sizeof(MdlMeshHead) + 2 * size_t(ListedIndices(g)) + size_t(g->vertexTotal) * g->vertexSize +
                         4 * g->sets.size() * (1 + MAX_SET_BONES);
        if (m_g->data.capacity() < bytes) {
            std::vector<uint8_t> buffer = ModelTakeBuffer(bytes);
            buffer.assign(m_g->data.begin(), m_g->data.end());
            m_g->data.swap(buffer);
        }
        for (MaterialGroup * g : m_c->groups)
            if (!g->meshes.empty() && !Mesh(g))
                return false;
        if (m_g->meshes.size() > MAX_MESHES)
            return Refuse(m_c, "more than 254 meshes");
        return true;
    }

    // Copies each cloth record whole and then patches the copy, leaving the group's record
    // untouched. The layout's offsets count from the start of the record, hence the added position
    // in the output.
    bool Cloth() {
        std::vector<uint8_t> & out = m_g->data;
        for (MaterialGroup * g : m_c->groups)
            for (const std::vector<uint8_t> & record : g->cloth) {
                const ClothLayout l = ClothLayoutOf(record.data());
                const size_t at = out.size();
                m_g->cloth.push_back(uint32_t(at));
                out.insert(out.end(), record.begin(), record.end());
                PutWord(out, at + offsetof(MdlClothHeadCommon, material), uint32_t(g->entryIndex));
                // One loop covers two arrays of different stride: bone numbers of 4 bytes, then
                // the first word of each collider. With 3 bones and 2 colliders, i = 3 and i = 4
                // are the two colliders. Every word is a source bone and must have a slot,
                // otherwise the composite is refused.
                for (uint32_t i = 0; i < l.boneCount + l.colliderCount; ++i) {
                    const size_t word = i < l.boneCount ? l.boneNumbers + 4 * i
                                                        : l.colliders + (i - l.boneCount) * MDL_CLOTH_COLLIDER_BYTES;
                    const int32_t slot = Deforming(MdlWordAt(out.data() + at + word));
                    if (slot < 0)
                        return Refuse(m_c, "cloth on a bone that deforms nothing");
                    PutWord(out, at + word, uint32_t(slot));
                }
            }
        return true;
    }

    // Gathers the clouds of all groups into flat lists, then writes clouds, emitters, planes,
    // factors and kinds one after the other. Planes, factors and kinds stay in cloud order; only
    // the emitters are reordered. Without clouds nothing is written and the geometry's cloud
    // fields are left alone.
    bool Clouds() {
        std::vector<MdlCloud> clouds;
        std::vector<std::pair<MdlEmitter, uint32_t>> emitters;  // with its output cloud
        std::vector<MdlObstaclePlane> planes;
        std::vector<uint32_t> factors, kinds;
        for (MaterialGroup * g : m_c->groups)
            for (const SourceCloud & cloud : g->clouds) {
                MdlCloud r = cloud.record;
                // Values of 0 and below pass through unchanged.
                if (r.bone > 0)
                    r.bone = Deforming(uint32_t(r.bone));
                r.material = uint32_t(g->entryIndex);
                r.emitterCount = uint32_t(cloud.emitters.size());
                for (size_t e = 0; e < cloud.emitters.size(); ++e) {
                    emitters.push_back({cloud.emitters[e], uint32_t(clouds.size())});
                    // The key becomes the position of the emitter's link in the sorted list that
                    // BuildLinks wrote to the file.
                    emitters.back().first.linkKey = cloud.emitterEntries[e];
                }
                clouds.push_back(r);
                planes.insert(planes.end(), cloud.planes.begin(), cloud.planes.end());
                factors.insert(factors.end(), cloud.factors.begin(), cloud.factors.end());
                kinds.insert(kinds.end(), cloud.kinds.begin(), cloud.kinds.end());
            }
        if (clouds.empty())
            return true;
        // Sorting by key can mix the emitters of different clouds, so their cloud and their
        // ordinal within it are recorded beside them. If cloud 0 has the keys 4 and 9 and cloud 1
        // has 6, the order is 4, 6, 9, with clouds 0, 1, 0 and ordinals 0, 0, 1.
        std::stable_sort(emitters.begin(), emitters.end(),
                         [](const auto & a, const auto & b) { return a.first.linkKey < b.first.linkKey; });
        std::vector<uint8_t> & out = m_g->data;
        m_g->clouds = uint32_t(out.size());
        for (const MdlCloud & r : clouds)
            Put(out, r);
        std::vector<uint32_t> ordinals(clouds.size(), 0);
        for (const auto & [emitter, cloud] : emitters) {
            Put(out, emitter);
            m_g->emitterClouds.push_back(cloud);
            m_g->emitterOrdinals.push_back(ordinals[cloud]++);
        }
        for (const MdlObstaclePlane & plane : planes)
            Put(out, plane);
        for (uint32_t word : factors)
            Put(out, word);
        for (uint32_t word : kinds)
            Put(out, word);
        m_g->cloudCount = uint32_t(clouds.size());
        m_g->emitterCount = uint32_t(emitters.size());
        m_g->obstacleCount = uint32_t(planes.size());
        return true;
    }

    // Collects, for each visibility track of the file, the objects it shows or hides. Track
    // numbers count from 1, and an object whose number is 0 or past the tracks enters no list.
    void Visibility() {
        const uint32_t count = uint32_t(m_c->file->visTracks.size());
        std::vector<std::vector<MdlVisItem>> records(count);
        if (!(m_g->recordFlags & MDL_GEO_PARTS_FILE))
            for (uint32_t i = 0; i < m_c->links.size(); ++i) {
                const LinkEntry & e = m_c->links[i];
                // Emitter links are left out, and so are file links with key 0. The item holds the
                // link's position after sorting, not its position in the source file.
                if (e.emitter < 0 && e.words[0] && e.words[5] >= 1 && e.words[5] <= count)
                    records[e.words[5] - 1].push_back({VIS_LINK, i});
            }
        // These counters repeat the order in which Meshes, Cloth and Clouds wrote their objects.
        // They advance for groups without a track as well, otherwise the items after such a group
        // would name the wrong object.
        uint32_t mesh = 0, cloth = 0, cloud = 0;
        for (const MaterialGroup * g : m_c->groups) {
            const bool shown = g->visGroup >= 1 && g->visGroup <= count;
            if (!g->meshes.empty()) {
                if (shown)
                    records[g->visGroup - 1].push_back({VIS_MESH, mesh});
                ++mesh;
            }
            for (size_t k = 0; k < g->cloth.size(); ++k, ++cloth)
                if (shown)
                    records[g->visGroup - 1].push_back({VIS_CLOTH, cloth});
            for (size_t k = 0; k < g->clouds.size(); ++k, ++cloud)
                if (shown)
                    records[g->visGroup - 1].push_back({VIS_CLOUD, cloud});
        }
        // A track without objects still gets its record, a count of 0, so that visGroups has one
        // offset per track.
        for (const std::vector<MdlVisItem> & items : records) {
            m_g->visGroups.push_back(uint32_t(m_g->data.size()));
            Put(m_g->data, uint32_t(items.size()));
            for (const MdlVisItem & item : items)
                Put(m_g->data, item);
        }
    }

    CContext *      m_c;
    ModelGeometry * m_g;
};

}  // namespace

bool WriteResult(CContext * c) {
    return CWriter(c).Run();
}

// Parts that don't fit are left out, and the rest are still combined. On success out receives the
// geometry flags of each part used and 0 for those left out; on failure it is 0 throughout and the
// geometry is emptied.
bool CombineParts(ModelGeometry * geometry, uint32_t count, ModelGeometry * const parts[], ModelFile * file,
                  HandleRec * const textures[], uint32_t out[]) {
    const uint32_t baseFlags = geometry->recordFlags, baseGeometryFlags = geometry->geometryFlags;
    const std::wstring composite = MdlShowName(file->name.c_str());
    std::vector<bool> left(count, false);
    for (uint32_t i = 0; i < count; ++i) {
        out[i] = 0;
        const ModelGeometry * p = parts[i];
        const std::wstring name = p ? MdlShowName(p->name.c_str()) : L"";
        if (!p || p->value12 != file->modelSignature) {
            LogPrintA(LOG_LEVEL_INFO, "Unmatched skeletons for '%ls' and '%ls'", composite.c_str(), name.c_str());
            left[i] = true;
        } else if (p->value16 != file->visSignature) {
            LogPrintA(LOG_LEVEL_INFO, "Unmatched visability for '%ls' and '%ls'", composite.c_str(), name.c_str());
            left[i] = true;
        } else if (const char * fault = PartFault(p, file)) {
            LogPrintA(LOG_LEVEL_ERROR, "Model: part '%ls' of '%ls' left out (%s)", name.c_str(), composite.c_str(), fault);
            left[i] = true;
        }
    }
    // A conflict found while gathering drops that part and starts over with a new context and the
    // flags the geometry came with. Each repeat leaves out one more part, so the loop ends after
    // at most count repeats.
    for (;;) {
        geometry->recordFlags = baseFlags;
        geometry->geometryFlags = baseGeometryFlags;
        geometry->value12 = file->modelSignature;
        geometry->value16 = file->visSignature;
        CContext c(geometry, file, textures);
        // The value count means no conflict; it also stops the gathering loop at the first part
        // that fails.
        uint32_t conflict = count;
        for (uint32_t i = 0; i < count && conflict == count; ++i)
            if (!left[i] && !GatherPart(&c, parts[i]))
                conflict = i;
        if (conflict < count) {
            LogPrintA(LOG_LEVEL_ERROR, "Model: part '%ls' of '%ls' left out (vertex codes of a group differ)",
                      MdlShowName(parts[conflict]->name.c_str()).c_str(), composite.c_str());
            left[conflict] = true;
            continue;
        }
        BuildBoneSets(&c);
        WeldSeams(&c);
        // BuildLinks and PruneSkeleton rewrite the file's links and bone tracks, so they come
        // after the last possible restart; another pass would start from bones already renumbered.
        if (!BuildLinks(&c) || !PruneSkeleton(&c) || !WriteResult(&c)) {
            geometry->Empty();
            return false;
        }
        break;
    }
    for (uint32_t i = 0; i < count; ++i)
        if (!left[i])
            out[i] = parts[i]->geometryFlags;
    return true;
}

}  // namespace MdlCombine
