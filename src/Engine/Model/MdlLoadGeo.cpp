// Chunk 4000 into a `ModelGeometry`: every section checked against the chunk and against the
// arrays its indices name, the file's codes converted, the emitters sorted by link location.
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrBound.h"
#include "Engine/Gr/GrMatConst.h"
#include "Engine/Model/MdlConvert.h"
#include "Engine/Model/MdlDecompAnim.h"
#include "Engine/Model/MdlFvf.h"
#include "Engine/Model/MdlLoad.h"
#include "Engine/Model/MdlLoadRead.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace IMdlLoadGeo {

// These limits are compared with counts and codes from the file before they size a loop, an array
// or a lookup. A value equal to a limit passes the checks written with ">", so four lights load
// and five fail.
constexpr uint32_t MAX_LIGHTS = 4;
constexpr uint32_t MAX_MESHES = 254;
constexpr uint32_t MAX_STAGES_PER_TEXTURE = 15;
constexpr uint32_t MAX_TEXTURE_KIND = 7;
constexpr uint32_t MAX_GROUP_BONES = 4;
constexpr uint32_t MAX_CLOTH_TEX_SETS = 4;
constexpr uint32_t MAX_CLOTH_PARTICLES = 0x10000;
constexpr uint32_t CLOTH_DOUBLE_SIDED = 0x1;
constexpr uint32_t MAX_CLOTH_STEPS = 31;
// A trail keeps duration / spacing sections; past this the ring would be huge and the spacing
// too fine for the emitter's float steps, which then never leave the loop.
constexpr float    MAX_STREAK_SECTIONS = 65536.0f;
// This and STAGE_PROJECTED are tested on flags that ModelConvertStageFlags has already converted,
// never on the 16-bit word stored in the file.
constexpr uint32_t STAGE_NO_NAME = 0x200000;
constexpr uint32_t STAGE_PROJECTED = 0x800;
constexpr uint32_t VIS_KINDS = 6;
// Applied to the file's vertex code before conversion; a bit outside the mask fails the mesh, so
// its vertex size is never computed from an unknown component.
constexpr uint32_t MODEL_FVF_BITS = 0x3fff;
constexpr uint32_t MAX_COLLIDER_KIND = 2;
constexpr uint32_t MAX_LIGHTNING_TARGETS = 32;
// Transform slots are bytes in the meshes; an effect's bone or a cloth slot past them names no
// bone and would size the render model's transforms from file data.
constexpr int32_t  MAX_BONE_SLOT = 255;

// One parse of one chunk. The reader moves forward through the chunk bytes while results are
// appended to the geometry, mostly as byte offsets into those same bytes, and some values are
// converted in place there. The data buffer must therefore keep its size and stay alive as long as
// the offsets are used. A failed section leaves what it had already appended, so the geometry is
// only meaningful when Run returns MDL_LOAD_OK.
class CParser {
public:
    explicit CParser(ModelGeometry * g) : m_g(g), m_in(g->data) {}

    // The order of the calls is the order of the sections in the chunk, and later checks also lean
    // on earlier results: light animations need the light count, while cloth, lightning, meshes,
    // streaks and clouds compare their material index with the entries built by Textures and
    // Materials. The first section that fails decides the result code.
    uint32_t Run() {
        if (!m_in.Read(&m_h))
            return MDL_LOAD_HEADER;
        const uint32_t s = m_h.packed.sections;
        // A section whose bit is clear is skipped without consuming bytes, whatever count the
        // header gives for it. Textures and materials have no such bit and are read for each
        // model.
        if ((s & MDL_GEO_LIGHTS) && !Lights())
            return MDL_LOAD_LIGHTS;
        if ((s & MDL_GEO_LIGHT_ANIMS) && !LightAnims())
            return MDL_LOAD_LIGHTS;
        if (!Textures() || !Materials())
            return MDL_LOAD_MATERIALS;
        if ((s & MDL_GEO_CLOTH) && !Cloth())
            return MDL_LOAD_CLOTH;
        if ((s & MDL_GEO_LIGHTNING) && !Lightning())
            return MDL_LOAD_LIGHTNING;
        if ((s & MDL_GEO_MESHES) && !Meshes())
            return MDL_LOAD_MESHES;
        if ((s & MDL_GEO_COLLISION) && !CollisionMeshes())
            return MDL_LOAD_MESHES;
        if ((s & MDL_GEO_0X400) && m_h.count0x400)
            return MDL_LOAD_PART_FILE;  // no reader: its bytes would be left over
        if ((s & MDL_GEO_STREAKS) && !Streaks())
            return MDL_LOAD_STREAKS;
        if ((s & MDL_GEO_VIS_GROUPS) && !VisGroups())
            return MDL_LOAD_VIS_GROUPS;
        if ((s & MDL_GEO_CLOUDS) && !Clouds())
            return MDL_LOAD_CLOUDS;
        // Bytes left over mean that the counts and the contents disagree somewhere, even if each
        // section passed its own checks.
        if (!m_in.AtEnd())
            return MDL_LOAD_PART_FILE;
        // Held back until here because groups may name clouds, and the cloud section comes after
        // the groups in the chunk; checked any earlier, cloudCount would still be zero.
        if (!VisItemsValid())
            return MDL_LOAD_VIS_GROUPS;
        Finish();
        return MDL_LOAD_OK;
    }

private:
    // No bounds check of its own: callers pass offsets that the reader has already moved past, so
    // the bytes are known to exist.
    uint8_t * At(uint32_t offset) { return m_g->data.data() + offset; }
    // Keeps boneCount one above the highest slot named so far: slot 7 with a count of 3 raises it
    // to 8. Callers must reject values below -1 first, since the unsigned conversion would turn -2
    // into a huge count.
    void UseBone(int32_t bone) {
        if (bone == -1)
            m_g->recordFlags |= MDL_GEO_ROOT_BONE;
        else
            m_g->boneCount = std::max(m_g->boneCount, uint32_t(bone) + 1);
    }

    bool Lights() {
        const uint32_t n = m_h.lightCount;
        m_g->lights.resize(n);
        return n <= MAX_LIGHTS && m_in.ReadArray(m_g->lights.data(), n);
    }

    // Key times of one group converted in place to 1e-5 s; the values after them skipped.
    bool LightKeys(uint32_t count, size_t valueBytes) {
        // The offset is taken before the reader moves, so that the times can be found again for
        // rewriting. Both the times and their values must fit the chunk before anything is
        // written.
        const uint32_t offset = m_in.Offset();
        if (!MdlTakeItems(m_in, count, 4) || !m_in.SkipItems(count, valueBytes))
            return false;
        for (uint32_t i = 0; i < count; ++i) {
            float seconds;
            std::memcpy(&seconds, At(offset + 4 * i), 4);
            const double units = double(seconds) * 100000.0;
            // Written as a negated range so that NaN fails too, and tested before the cast because
            // converting an out-of-range double to int32_t is undefined. The cast truncates: 0.5 s
            // becomes 50000, and the largest time is a little over 21474 s.
            if (!(units > -2147483648.0 && units < 2147483648.0))
                return false;
            const int32_t time = int32_t(units);
            std::memcpy(At(offset + 4 * i), &time, 4);
        }
        // Checked on the converted integers, since truncation can make two different times equal:
        // 0.000011 s and 0.000019 s both become 1.
        return MdlKeyTimesValid(At(offset), count, 4);
    }

    // Each record is a head followed by its four key groups, and the LightKeys calls in the
    // condition consume them in that order, so they can't be rearranged. The light number counts
    // from one: 0 fails, and with two lights 2 is the last that passes. The three-byte values of
    // the first group can leave later times unaligned, which is why LightKeys copies with memcpy.
    bool LightAnims() {
        for (uint32_t i = 0; i < m_h.lightAnimCount; ++i) {
            m_g->lightAnims.push_back(m_in.Offset());
            MdlLightAnimHead head;
            if (!m_in.Read(&head) || head.light == 0 || head.light > m_g->lights.size() || !LightKeys(head.a, 3) ||
                !LightKeys(head.b, 4) || !LightKeys(head.c, 4) || !LightKeys(head.d, 4))
                return false;
        }
        return true;
    }

    // Stage or stage-reference slot code: none without the slot flag; a stored 5 needs bit 7 of
    // the texture-name byte.
    uint32_t Slot(const uint8_t * slots, uint32_t i, uint8_t nameByte) const {
        if (!slots)
            return 6;
        // A stored 5 with name byte 0x05 gives 6, the code for no slot, while with 0x85 it goes on
        // to ModelConvertSlot.
        if (slots[i] == 5 && !(nameByte & 0x80))
            return 6;
        return ModelConvertSlot(slots[i]);
    }

    // An entry's stages draw from coordinate sets 0, 1, ... without gaps; the material core
    // counts on it.
    bool CoordSetsFromZero(uint32_t first, uint32_t count) const {
        // One bit for each coordinate set in use; negative sources use none and are left out.
        // Clamping at 63 keeps the shift defined for large source numbers.
        uint64_t mask = 0;
        for (uint32_t s = first; s < first + count; ++s)
            if (const int32_t source = m_g->stageSources[s]; source >= 0)
                mask |= uint64_t(1) << std::min(source, 63);
        // A mask without gaps has only low bits set, so adding one clears them all: sets 0 and 1
        // give 3, and 3 & 4 is 0, but sets 0 and 2 give 5, and 5 & 6 is 4, which fails. An entry
        // with no sets gives 0 and passes.
        return (mask & (mask + 1)) == 0 && mask < (uint64_t(1) << 32);
    }

    // The entries come first, then one array per stage attribute, each covering the stages of all
    // entries in entry order. An entry stores only how many stages it owns, so its first stage is
    // the sum of the counts before it.
    bool Textures() {
        const uint32_t count = m_h.packed.textureCount, stages = m_h.packed.stageCount, slotFlag = m_h.packed.slotFlag;
        if (count == 255 || stages >= 128 || slotFlag > 7)
            return false;
        std::vector<MdlTextureEntry> entries(count);
        if (!m_in.ReadArray(entries.data(), count))
            return false;
        uint32_t sum = 0;
        for (const MdlTextureEntry & e : entries) {
            if (e.stageCount > MAX_STAGES_PER_TEXTURE || e.kind > MAX_TEXTURE_KIND)
                return false;
            sum += e.stageCount;
        }
        // An exact match is needed: the loops below walk the stage arrays by adding up these
        // counts, and a larger sum would run past their end.
        if (sum != stages)
            return false;
        const uint8_t * flags = m_in.Take(stages * 2);
        const uint8_t * sources = m_in.Take(stages);
        const uint8_t * values = m_in.Take(stages * 4);
        const uint8_t * ops = m_in.Take(stages);
        const uint8_t * names = m_in.Take(stages);
        // Any nonzero slot flag means that the array is present; the same flag decides it for the
        // stage references in Materials.
        const uint8_t * slots = slotFlag ? m_in.Take(stages) : nullptr;
        if (!flags || !sources || !values || !ops || !names || (slotFlag && !slots))
            return false;
        for (uint32_t i = 0; i < stages; ++i) {
            uint16_t stored;
            std::memcpy(&stored, flags + 2 * i, 2);
            const uint32_t converted = ModelConvertStageFlags(stored);
            int32_t source = 0;
            if (!ModelConvertCoordSource(int8_t(sources[i]), &source))
                return false;
            const uint32_t value = MdlWordAt(values + 4 * i);
            // A negative source is accepted without the projected bit only if its stage value is
            // zero, and it then marks the whole geometry as projected.
            if (source < 0 && !(converted & STAGE_PROJECTED)) {
                if (value != 0)
                    return false;
                m_g->recordFlags |= MDL_GEO_PROJECTED;
            }
            // The low seven bits are the name index and the top bit only matters to Slot. With
            // STAGE_NO_NAME set the index may be out of range and is stored all the same, so that
            // flag has to be tested before the index is used on textureNames.
            const uint32_t name = names[i] & 0x7f;
            if (name >= m_g->textureNames.size() && !(converted & STAGE_NO_NAME))
                return false;
            m_g->stageFlags.push_back(converted);
            m_g->stageSources.push_back(source);
            m_g->stageValues.push_back({value, 0});
            m_g->stageOps.push_back(ModelConvertTextureOp(ops[i]));
            m_g->stageNames.push_back(name);
            m_g->stageSlots.push_back(Slot(slots, i, names[i]));
        }
        uint32_t first = 0;
        for (const MdlTextureEntry & e : entries) {
            if (!CoordSetsFromZero(first, e.stageCount))
                return false;
            first += e.stageCount;
        }
        // Runs on across the entries instead of restarting: with counts 2 and 3 the first entry
        // looks at stages 0-1 and the second at 2-4. One stage with either flag bit is enough to
        // mark its entry.
        uint32_t stage = 0;
        for (const MdlTextureEntry & e : entries) {
            const ModelTextureFlags f = ModelConvertTextureFlags(e.flags);
            ModelTexture t{f.flags, f.aux, e.stageCount, ModelConvertSortOrder(e.sortOrder), e.reference, 0, e.kind};
            for (uint32_t k = 0; k < e.stageCount; ++k, ++stage)
                if (m_g->stageFlags[stage] & (0x20 | 0x40))
                    t.aux |= 0x1;
            m_g->textures.push_back(t);
        }
        return true;
    }

    // Laid out like the textures, with one difference that fixes the reading order: the constant
    // names are strings of varying length, so the vector arrays behind them can only be located
    // once all names have been read.
    bool Materials() {
        const MdlGeoHeaderPacked & p = m_h.packed;
        const uint32_t count = p.materialCount, refs = p.stageRefCount, constants = p.constantCount,
                       vectors = p.vectorCount;
        if (count == 255 || constants >= 256 || vectors >= 256)
            return false;
        std::vector<MdlMaterialEntry> entries(count);
        if (!m_in.ReadArray(entries.data(), count))
            return false;
        uint32_t refSum = 0, constantSum = 0, vectorSum = 0;
        for (const MdlMaterialEntry & e : entries) {
            if (e.nameIndex >= m_g->materialNames.size())
                return false;
            refSum += e.stageRefCount;
            constantSum += e.constantCount;
            vectorSum += e.vectorCount;
        }
        // Each total must match the header exactly, because the header's counts size the arrays
        // while the entries' counts divide them up.
        if (refSum != refs || constantSum != constants || vectorSum != vectors)
            return false;
        const uint8_t * flags = m_in.Take(refs * 2);
        const uint8_t * references = m_in.Take(refs);
        const uint8_t * slots = p.slotFlag ? m_in.Take(refs) : nullptr;
        const uint8_t * firsts = m_in.Take(constants * 4);
        const uint8_t * seconds = m_in.Take(constants * 4);
        if (!flags || !references || (p.slotFlag && !slots) || !firsts || !seconds)
            return false;
        for (uint32_t i = 0; i < refs; ++i) {
            uint16_t stored;
            std::memcpy(&stored, flags + 2 * i, 2);
            const uint32_t converted = ModelConvertStageFlags(stored);
            if ((references[i] & 0x7f) >= m_g->textureNames.size() && !(converted & STAGE_NO_NAME))
                return false;
            m_g->stageRefs.push_back({converted, references[i], Slot(slots, i, references[i])});
        }
        for (uint32_t i = 0; i < constants; ++i) {
            // The string reader advances a local copy of the position and stops at the chunk's
            // end; the cursor then skips the same distance, so that the next name starts right
            // behind this one.
            const uint8_t * at = m_in.Pos();
            const char * name = BufReadStringA(&at, m_in.End());
            if (!name)
                return false;
            m_in.Skip(size_t(at - m_in.Pos()));
            m_g->constants.push_back({MdlWordAt(firsts + 4 * i), MdlWordAt(seconds + 4 * i), 0, 0, name});
            m_g->constants.back().key = GrMatConstGetRegister(m_g->constants.back().name.c_str());
        }
        const uint8_t * vectorFirsts = m_in.Take(vectors * 4);
        const uint8_t * vectorSeconds = m_in.Take(vectors * 4);
        if (!vectorFirsts || !vectorSeconds)
            return false;
        for (uint32_t i = 0; i < vectors; ++i) {
            m_g->vectors.push_back({MdlWordAt(vectorFirsts + 4 * i), 0, MdlWordAt(vectorSeconds + 4 * i)});
            // One vector with a zero second word is enough to set the flag for the whole geometry;
            // Finish can also set it from the header.
            if (m_g->vectors.back().second == 0)
                m_g->recordFlags |= MDL_GEO_IDENTITY_XFORM;
        }
        // Constants are kept as half-open ranges: entries with 2 and 3 constants get 0 to 2 and 2
        // to 5. Stage references and vectors are kept as counts only, so their arrays must stay in
        // entry order to be divided up again.
        uint32_t constant = 0;
        for (const MdlMaterialEntry & e : entries) {
            const ModelTextureFlags f = ModelConvertTextureFlags(e.flags);
            m_g->materials.push_back({f.flags, f.aux | 0x1, e.nameIndex, e.stageRefCount, e.value, 0, constant,
                                      constant + e.constantCount, e.vectorCount});
            constant += e.constantCount;
        }
        return true;
    }

    // The count is in single indices, so callers multiply pairs by two and triangles by three. An
    // empty list passes with any limit, and a limit of zero fails the first index. The memcpy is
    // there because the chunk doesn't promise alignment.
    static bool IndicesBelow(const uint8_t * indices, uint64_t count, uint32_t limit) {
        for (uint64_t i = 0; i < count; ++i) {
            uint16_t index;
            std::memcpy(&index, indices + 2 * i, 2);
            if (index >= limit)
                return false;
        }
        return true;
    }

    // One bloated cloth record (layout of the cloth expansion).
    bool ClothRecord(CMdlCursor & in) {
        MdlClothHead h;
        if (!in.Read(&h))
            return false;
        const MdlClothHeadCommon & c = h.common;
        // A sim count of zero means that the record has no reduced level.
        const uint32_t v = c.vertexCount, sim = h.simVertexCount;
        // Number of group numbers stored in the record: one for each vertex with the flag,
        // otherwise only for the pinned ones.
        const uint32_t bindings = c.flags & MDL_CLOTH_ALL_BINDINGS ? v : h.pinnedCount;
        // The order matters: pinnedCount is compared with the vertex count before the subtraction
        // for the weights, which would otherwise wrap. Weights are absent or there is one per
        // unpinned vertex, so 100 vertices with 10 pinned need 0 or 90. Double-sided cloth counts
        // each vertex twice: 40000 vertices pass single-sided but make 80000 particles
        // double-sided and fail.
        if (c.texSets < 1 || c.texSets > MAX_CLOTH_TEX_SETS || c.value17 < 1 || c.value17 > MAX_CLOTH_STEPS ||
            h.pinnedCount > v || c.indexCount % 3 ||
            h.simIndexCount % 3 || sim > v || (h.weightCount && h.weightCount != v - h.pinnedCount) ||
            v * (c.flags & CLOTH_DOUBLE_SIDED ? 2u : 1u) > MAX_CLOTH_PARTICLES)
            return false;
        // What building the cloth relies on: its material, its groups and the reduced level.
        if (c.material >= m_g->EntryCount() || (!(c.flags & MDL_CLOTH_FULL_MESH) && h.pinnedCount > sim))
            return false;
        // Vertices outside the reduced level; each has 12 bytes of data and a triangle of three
        // reduced-level vertices. With 100 vertices and 40 simulated, 60 are attached.
        const uint32_t attached = sim ? v - sim : 0;
        const uint8_t *groupSizes, *slots, *groups, *indices, *colliders, *fullPairs, *simPairs, *simIndices, *triangles;
        // The order of the takes is the layout of the record, and each one moves the cursor, so
        // none can be moved or dropped. Evaluation stops at the first array that doesn't fit, and
        // the pointers are used only if all of them were set.
        if (!(groupSizes = MdlTakeItems(in, c.words1, 4)) || !(slots = MdlTakeItems(in, c.words2, 4)) ||
            !(groups = MdlTakeItems(in, bindings, 4)) ||
            !in.SkipItems(v, 12 + 8 * c.texSets) || !(indices = MdlTakeItems(in, c.indexCount, 2)) ||
            !(colliders = MdlTakeItems(in, h.colliderCount, MDL_CLOTH_COLLIDER_BYTES)) ||
            !in.SkipItems(h.weightCount, 4) ||
            !(fullPairs = MdlTakeItems(in, h.fullConstraintCount, 4)) || !in.SkipItems(h.fullConstraintCount, 4) ||
            !(simPairs = MdlTakeItems(in, h.simConstraintCount, 4)) || !in.SkipItems(h.simConstraintCount, 4) ||
            !(simIndices = MdlTakeItems(in, h.simIndexCount, 2)) || !in.SkipItems(attached, 12) ||
            !(triangles = MdlTakeItems(in, attached, 6)))
            return false;
        // A record without group sizes still has one implied group, so its bindings must all be 0.
        // If there is a slot list, it must hold at least one slot per group.
        const uint32_t groupCount = std::max(c.words1, 1u);
        if (c.words2 && c.words2 < groupCount)
            return false;
        for (uint32_t i = 0; i < c.words1; ++i)
            if (const uint32_t bones = MdlWordAt(groupSizes + 4 * i); bones < 1 || bones > MAX_GROUP_BONES)
                return false;
        for (uint32_t i = 0; i < bindings; ++i)
            if (MdlWordAt(groups + 4 * i) >= groupCount)
                return false;
        // The comparison is unsigned, so a stored -1 reads as 0xffffffff and fails; unlike the
        // effects, cloth can't name the root bone this way.
        for (uint32_t i = 0; i < c.words2; ++i)
            if (MdlWordAt(slots + 4 * i) > uint32_t(MAX_BONE_SLOT))
                return false;
        for (uint32_t i = 0; i < h.colliderCount; ++i)
            if (MdlWordAt(colliders + i * MDL_CLOTH_COLLIDER_BYTES + offsetof(MdlClothCollider, kind)) > MAX_COLLIDER_KIND)
                return false;
        // The drawn triangles and the full constraints index all vertices; the reduced
        // constraints, its triangles and the attachment triangles index only the simulated ones.
        // Without a reduced level the last three must therefore be empty.
        return IndicesBelow(indices, c.indexCount, v) && IndicesBelow(fullPairs, 2 * h.fullConstraintCount, v) &&
               IndicesBelow(simPairs, 2 * h.simConstraintCount, sim) &&
               IndicesBelow(simIndices, h.simIndexCount, sim) && IndicesBelow(triangles, 3 * attached, sim);
    }

    // The section starts with its size in bytes and its record count. The records get a cursor of
    // their own over just that block, so none can read into the next section, and together they
    // must fill it exactly. Positions are stored relative to the start of the chunk, not of the
    // block.
    bool Cloth() {
        uint32_t head[2];
        if (!m_in.Read(&head) || head[1] == 0)
            return false;
        const uint8_t * start = m_in.Take(head[0]);
        if (!start)
            return false;
        CMdlCursor records(start, head[0]);
        for (uint32_t i = 0; i < head[1]; ++i) {
            m_g->cloth.push_back(uint32_t(records.Pos() - m_g->data.data()));
            if (!ClothRecord(records))
                return false;
        }
        return records.AtEnd();
    }

    bool Lightning() {
        const uint32_t count = m_h.lightningCount;
        // Dividing the bytes left avoids a product that could overflow. It also guarantees that
        // all records are there, which is why the Read in the loop isn't checked.
        if (!count || count > m_in.Left() / sizeof(MdlLightning))
            return false;
        m_g->lightningRecords = m_in.Offset();
        // Summed in 64 bits so that large counts in the records can't wrap to a small total and
        // pass the size checks below.
        uint64_t starts = 0, ends = 0;
        for (uint32_t i = 0; i < count; ++i) {
            MdlLightning r{};
            m_in.Read(&r);
            // The lifetimes are compared through a negation so that NaN fails as well. The bone
            // range is settled here, before UseBone sees the value.
            if (!r.segments || !(r.lifeMinimum <= r.lifeMaximum) || r.bone < -1 || r.bone > MAX_BONE_SLOT || r.material >= m_g->EntryCount() ||
                r.endCount > MAX_LIGHTNING_TARGETS)
                return false;
            UseBone(r.bone);
            starts += r.startCount;
            ends += r.endCount;
        }
        m_g->lightningStarts = m_in.Offset();
        const uint8_t * startData = MdlTakeItems(m_in, starts, sizeof(MdlLightningStart));
        // A single record may have no starts or no ends of its own; only the totals must not be
        // zero.
        if (!starts || !ends || !startData)
            return false;
        m_g->lightningEnds = m_in.Offset();
        const uint8_t * endData = MdlTakeItems(m_in, ends, sizeof(MdlLightningEnd));
        if (!endData)
            return false;
        for (uint64_t i = 0; i < starts; ++i) {
            MdlLightningStart p;
            std::memcpy(&p, startData + i * sizeof(p), sizeof(p));
            if (!(p.spread[0] <= p.spread[1]))
                return false;
        }
        for (uint64_t i = 0; i < ends; ++i) {
            MdlLightningEnd p;
            std::memcpy(&p, endData + i * sizeof(p), sizeof(p));
            if (!(p.spread[0] <= p.spread[1]))
                return false;
        }
        // Set last, so a nonzero count means that the records, starts and ends have all passed;
        // Finish uses it to set the effects flag.
        m_g->lightningCount = count;
        return true;
    }

    // Reads a head, up to three index lists, then vertices, bone groups, slots and seams. Only
    // after all of them pass is the head changed and the mesh listed.
    bool Mesh() {
        const uint32_t offset = m_in.Offset();
        MdlMeshHead h;
        if (!m_in.Read(&h) || !h.indexCount || !h.vertexCount || !h.groupCount || !h.slotCount ||
            (h.vertexCode & ~MODEL_FVF_BITS) || !(h.vertexCode & MDL_FVF_POSITION) || h.value >= m_g->EntryCount())
            return false;
        const GrFvfCode format = ModelFvfToGrFvf(h.vertexCode);
        const uint32_t size = GrFvfGetVertexSize(format), v = h.vertexCount;
        const uint32_t counts[3] = {h.indexCount, h.lodIndexCount1, h.lodIndexCount2};
        for (uint32_t level = 0; level < 3; ++level) {
            // A level with the same count as the one before it has no list of its own in the file.
            // Counts of 300, 300 and 120 mean two lists, for levels 0 and 2; reading a third would
            // shift everything after it.
            if (level && counts[level] == counts[level - 1])
                continue;
            const uint8_t * indices = MdlTakeItems(m_in, counts[level], 2);
            if (!indices || counts[level] % 3 || !IndicesBelow(indices, counts[level], v))
                return false;
        }
        const uint8_t * vertices = MdlTakeItems(m_in, v, size);
        const uint8_t * groups = MdlTakeItems(m_in, h.groupCount, 4);
        const uint8_t * slots = MdlTakeItems(m_in, h.slotCount, 4);
        const uint8_t * seams = MdlTakeItems(m_in, h.seamCount, sizeof(MdlSeamItem));
        // With several groups each vertex has to say which one moves it, so the format must carry
        // a matrix index; a single group needs none.
        if (!vertices || !groups || !slots || !seams || (h.groupCount > 1 && !(format & GR_FVF_MATRIX_INDEX)) ||
            !GrBoundPointsWithinLimit(v, vertices, size))
            return false;
        uint64_t members = 0;
        for (uint32_t i = 0; i < h.groupCount; ++i) {
            const uint32_t bones = MdlWordAt(groups + 4 * i);
            if (bones < 1 || bones > MAX_GROUP_BONES)
                return false;
            members += bones;
        }
        // The groups draw their bones from the slot list, so together they can't need more than it
        // holds: groups of 2 and 3 bones need at least 5 slots. Spare slots are accepted.
        if (members > h.slotCount)
            return false;
        // The matrix index in a vertex is a group number, not a bone, and is compared with the
        // group count.
        if (format & GR_FVF_MATRIX_INDEX)
            for (uint32_t i = 0; i < v; ++i)
                if (MdlWordAt(vertices + size_t(i) * size + ModelFvfOffset(format, GR_FVF_MATRIX_INDEX)) >= h.groupCount)
                    return false;
        // The vertex number is the low half of the seam's first word: 0x00030005 names vertex 5.
        for (uint32_t i = 0; i < h.seamCount; ++i)
            if (MdlWordAt(seams + i * sizeof(MdlSeamItem)) % 0x10000 >= v)
                return false;
        // The limit is tested before the cast, so the value can't turn into -1 and mesh slots
        // never set the root bone flag.
        for (uint32_t i = 0; i < h.slotCount; ++i)
            if (MdlWordAt(slots + 4 * i) >= 0x10000)
                return false;
            else
                UseBone(int32_t(MdlWordAt(slots + 4 * i)));
        // From here on the head in the chunk holds the converted format, so code reading it
        // through the stored offset must not convert it again.
        std::memcpy(At(offset + offsetof(MdlMeshHead, vertexCode)), &format, 4);
        m_g->meshes.push_back(offset);
        return true;
    }

    bool Meshes() {
        if (m_h.meshCount > MAX_MESHES)
            return false;
        for (uint32_t i = 0; i < m_h.meshCount; ++i)
            if (!Mesh())
                return false;
        return true;
    }

    bool CollisionMeshes() {
        for (uint32_t i = 0; i < m_h.collisionMeshCount; ++i) {
            const uint32_t offset = m_in.Offset();
            MdlCollisionMeshHead h;
            const uint8_t *indices, *positions;
            if (!m_in.Read(&h) || !h.indexCount || !h.vertexCount || h.indexCount % 3 ||
                !(indices = MdlTakeItems(m_in, h.indexCount, 2)) || !(positions = MdlTakeItems(m_in, h.vertexCount, 12)) ||
                !IndicesBelow(indices, h.indexCount, h.vertexCount) ||
                !GrBoundPointsWithinLimit(h.vertexCount, positions, 12))
                return false;
            // The graphics call takes 16-bit indices, and the chunk bytes may not be aligned for
            // them, so they are copied into a proper array first.
            std::vector<uint16_t> list(h.indexCount);
            std::memcpy(list.data(), indices, list.size() * 2);
            HGrGeoset geoset = GrGeosetCreate(h.vertexCount, GR_FVF_POSITION, positions, h.indexCount, list.data(), 0);
            if (!geoset)
                return false;
            // Stored as soon as it is created, so the geometry already holds the handle if a later
            // mesh fails. Both lists grow together, and the same index in each means the same
            // mesh.
            m_g->collisionGeosets.push_back(geoset);
            m_g->collisionMeshes.push_back(offset);
        }
        return true;
    }

    bool Streaks() {
        const uint32_t count = m_h.streakCount, points = m_h.streakPointCount;
        // The division makes sure that all streak records are present, so the reads below need no
        // check.
        if (count < 1 || count > 32 || points < 1 || count > m_in.Left() / sizeof(MdlStreak))
            return false;
        m_g->streaks = m_in.Offset();
        for (uint32_t i = 0; i < count; ++i) {
            MdlStreak s{};
            m_in.Read(&s);
            if (s.bone < -1 || s.bone > MAX_BONE_SLOT || s.material >= m_g->EntryCount())
                return false;
            UseBone(s.bone);
        }
        m_g->streakPoints = m_in.Offset();
        const uint8_t * data = MdlTakeItems(m_in, points, sizeof(MdlStreakPoint));
        if (!data)
            return false;
        // All streaks share one list of points, and each point names its streak by index, so the
        // points need not be grouped.
        for (uint32_t i = 0; i < points; ++i) {
            MdlStreakPoint p;
            std::memcpy(&p, data + i * sizeof(p), sizeof(p));
            // Spacing is known to be positive before it divides, and the negated tests reject NaN.
            // A duration of 2 with a spacing of 0.01 gives 200 sections and passes; 1 with 0.00001
            // gives about 100000 and fails.
            if (p.streak >= count || !(p.duration > 0) || !(p.spacing > 0) ||
                !(p.duration / p.spacing <= MAX_STREAK_SECTIONS))
                return false;
        }
        m_g->streakCount = count;
        m_g->streakPointCount = points;
        return true;
    }

    // Only checks that each count and its items fit the chunk, and notes where the group starts.
    // The items themselves are left to VisItemsValid, which relies on these bounds.
    bool VisGroups() {
        for (uint32_t i = 0; i < m_h.visGroupCount; ++i) {
            m_g->visGroups.push_back(m_in.Offset());
            uint32_t count;
            if (!m_in.Read(&count) || !m_in.SkipItems(count, sizeof(MdlVisItem)))
                return false;
        }
        return true;
    }

    // Kinds 0-5 naming parts, lights, clouds and cloth in range; kind 3 (link locations of the
    // file) is checked when the instance is built.
    bool VisItemsValid() const {
        // Indexed by the item's kind, so the order of the values is part of the file format. A
        // section that wasn't read leaves a limit of zero, and an item naming it fails.
        const uint32_t limits[VIS_KINDS] = {m_g->PartCount(), uint32_t(m_g->lights.size()), m_g->cloudCount,
                                            UINT32_MAX, uint32_t(m_g->cloth.size()), m_g->PartCount()};
        for (uint32_t offset : m_g->visGroups) {
            const uint32_t count = MdlWordAt(m_g->data.data() + offset);
            for (uint32_t i = 0; i < count; ++i) {
                MdlVisItem item;
                std::memcpy(&item, m_g->data.data() + offset + 4 + i * sizeof(item), sizeof(item));
                // The kind is tested first because it selects the limit; the other way round an
                // unknown kind would read past the array.
                if (item.kind >= VIS_KINDS || item.index >= limits[item.kind])
                    return false;
            }
        }
        return true;
    }

    // What a particle cloud takes of an emitter: a positive interval and mass, ranges in order.
    static bool EmitterValid(const MdlEmitter & e) {
        const float ranges[5][2] = {{e.radius[0], e.radius[1]},
                                    {e.inherit[0], e.inherit[1]},
                                    {e.radialSpeed[0], e.radialSpeed[1]},
                                    {e.randomVelocity[0], e.randomVelocity[1]},
                                    {e.mass[0], e.mass[1]}};
        // Equal ends are allowed and NaN fails. As the mass range is in order, testing its lower
        // end below is enough to make both ends positive.
        for (const auto & range : ranges)
            if (!(range[0] <= range[1]))
                return false;
        return e.interval > 0 && e.mass[0] > 0;
    }

    // What a particle cloud takes of its record: a positive life and, with texture columns, the
    // rows and cells they need (without columns none of them).
    static bool CloudValid(const MdlCloud & c) {
        if (!(c.lifeMinimum > 0) || !(c.lifeMaximum >= c.lifeMinimum))
            return false;
        // A cloud without columns has to leave the related fields at zero, so leftover values are
        // rejected instead of ignored.
        if (!c.columns)
            return !c.rows && !c.firstCell && !c.cellCount && c.cellsPerSecond == 0;
        return c.rows && c.cellCount;
    }

    bool Clouds() {
        const uint32_t size = m_h.cloudBytes;
        if (!size)
            return true;
        const uint64_t clouds = m_h.cloudCount, emitters = m_h.emitterCount, obstacles = m_h.obstacleCount;
        // The three counts must account for the section's size exactly, in 64-bit arithmetic so
        // that the products can't wrap. An obstacle takes 24 bytes: 20 in a first array and a
        // 4-byte type in a second one behind it.
        if (!clouds || !emitters || clouds * sizeof(MdlCloud) + emitters * sizeof(MdlEmitter) + obstacles * 24 != size)
            return false;
        const uint32_t offset = m_in.Offset();
        if (!m_in.Take(size))
            return false;
        std::vector<MdlCloud> records(clouds);
        std::memcpy(records.data(), At(offset), clouds * sizeof(MdlCloud));
        uint64_t emitterSum = 0, obstacleSum = 0;
        for (const MdlCloud & c : records) {
            if (c.bone < -1 || c.bone > MAX_BONE_SLOT || c.material >= m_g->EntryCount() || !CloudValid(c))
                return false;
            UseBone(c.bone);
            emitterSum += c.emitterCount;
            obstacleSum += c.obstacleCount;
        }
        // Every emitter must belong to a cloud, because ownership is worked out from these counts;
        // obstacles may be left over.
        if (emitterSum != emitters || obstacleSum > obstacles)
            return false;
        // Each emitter's cloud, then the emitters ordered by link location.
        const uint32_t emitterAt = offset + uint32_t(clouds * sizeof(MdlCloud));
        // The file groups emitters by cloud, and sorting destroys that grouping, so each copy
        // carries the number of its cloud. The size of the list after the push, less one, is the
        // emitter's position in the file.
        std::vector<std::pair<MdlEmitter, uint32_t>> sorted;
        for (uint32_t c = 0; c < clouds; ++c)
            for (uint32_t k = 0; k < records[c].emitterCount; ++k) {
                sorted.push_back({});
                std::memcpy(&sorted.back().first, At(emitterAt + uint32_t(sorted.size() - 1) * sizeof(MdlEmitter)),
                            sizeof(MdlEmitter));
                sorted.back().second = c;
            }
        for (const auto & emitter : sorted)
            if (!EmitterValid(emitter.first))
                return false;
        // The sort is stable, so emitters at the same link location keep their order from the
        // file.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto & a, const auto & b) { return a.first.linkKey < b.first.linkKey; });
        // Numbers each cloud's emitters in sorted order. If cloud 0 has link keys 5 and 2 and
        // cloud 1 has key 3, the sorted keys 2, 3, 5 belong to clouds 0, 1, 0 and get ordinals 0,
        // 0, 1. Overwriting the chunk is fine here because all emitters were copied out before.
        std::vector<uint32_t> ordinals(clouds, 0);
        for (size_t i = 0; i < sorted.size(); ++i) {
            std::memcpy(At(emitterAt + uint32_t(i * sizeof(MdlEmitter))), &sorted[i].first, sizeof(MdlEmitter));
            m_g->emitterClouds.push_back(sorted[i].second);
            m_g->emitterOrdinals.push_back(ordinals[sorted[i].second]++);
        }
        // The types start behind the 20-byte parts of all obstacles: with two obstacles, at 40 and
        // 44 bytes past the emitters.
        const uint32_t typesAt = emitterAt + uint32_t(emitters * sizeof(MdlEmitter) + obstacles * 20);
        for (uint32_t i = 0; i < obstacles; ++i) {
            const uint32_t type = ModelConvertObstacle(MdlWordAt(At(typesAt + 4 * i)));
            std::memcpy(At(typesAt + 4 * i), &type, 4);
        }
        // Material numbers run through the textures first and then the materials: with three
        // textures, 4 means material 1. Both kinds get the 0x8 mark, but only a texture has its
        // sort order moved, and only from 0 or 11; other orders stay.
        for (const MdlCloud & c : records) {
            if (c.material < m_g->textures.size()) {
                ModelTexture & t = m_g->textures[c.material];
                t.aux |= 0x8;
                if (t.sortOrder == 0 || t.sortOrder == 11)
                    t.sortOrder = 15;
            } else {
                m_g->materials[c.material - m_g->textures.size()].aux |= 0x8;
            }
        }
        m_g->clouds = offset;
        m_g->cloudCount = uint32_t(clouds);
        m_g->emitterCount = uint32_t(emitters);
        m_g->obstacleCount = uint32_t(obstacles);
        return true;
    }

    // Header flags are only ever added to those the sections have set; a clear header bit removes
    // nothing. Runs last because the effects flag depends on what the cloud, cloth and lightning
    // sections stored. Streaks alone don't set it.
    void Finish() {
        const uint32_t flags = m_h.packed.flags;
        if (flags & 0x1000)
            m_g->recordFlags |= MDL_GEO_HEADER_0X1000;
        if (flags & 0x10000)
            m_g->recordFlags |= MDL_GEO_PROJECTED;
        if (flags & 0x8000)
            m_g->recordFlags |= MDL_GEO_IDENTITY_XFORM;
        if (m_g->cloudCount || !m_g->cloth.empty() || m_g->lightningCount)
            m_g->recordFlags |= MDL_GEO_EFFECTS;
        m_g->value12 = m_h.packed.value1;
        m_g->value16 = m_h.packed.value2;
        m_g->geometryFlags = flags;
    }

    ModelGeometry *  m_g;
    CMdlRecordReader m_in;
    MdlGeoHeader     m_h{};
};

}  // namespace IMdlLoadGeo

// Both name tables must be filled before the geometry chunk is parsed, since Textures and
// Materials check their name indices against them.
uint32_t MdlParseGeometry(ModelGeometry * g, HRiff riff) {
    g->textureNames = MdlReadStringTable(riff, MDL_CHUNK_TEXTURE_NAMES);
    g->materialNames = MdlReadStringTable(riff, MDL_CHUNK_MATERIAL_NAMES);
    // The parser is created inside the callback because its reader is set up from the data buffer
    // on construction, and that buffer is passed to this same call.
    const uint32_t result =
        MdlParseChunk(riff, MDL_CHUNK_GEOMETRY, &g->data, [g] { return IMdlLoadGeo::CParser(g).Run(); });
    if (result != MDL_LOAD_OK)
        MdlLoadFailed(g, result);
    // Reached after a failed parse too, so the loose-file flag doesn't depend on the result.
    if (!FileNameToId(g->name.c_str()))
        g->recordFlags |= MDL_GEO_LOOSE_FILE;
    return result;
}
