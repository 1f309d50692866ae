// Bone sets and seams of the gathered meshes: vertices in runs by the set of bones that moves
// them, seam vertices welded into one copy per texture coordinate, moved to the set of all the
// bones their occurrences use.
#include "Base/rtl/Log.h"
#include "Engine/Model/MdlCombineCloth.h"
#include "Engine/Model/MdlCombineData.h"
#include "Engine/Model/MdlDecompAnim.h"
#include "Engine/Model/MdlFvf.h"
#include "Engine/Model/MdlLoadRead.h"
#include "Engine/Model/Model.h"

#include <algorithm>

namespace MdlCombine {

namespace {

#ifdef OV_DEV
bool s_welding = true;  // off: seam vertices stay with their own part, as any other vertex
#endif

constexpr uint32_t MAX_SET_NUMBER = 255;
constexpr uint32_t TEX_SETS = 0xff00;

// NewSet may hand back a set that already exists for these bones, so the flag is added to those it
// has.
GroupData * MarkedSet(CContext * c, MaterialGroup * g, const uint32_t * bones, uint32_t count, uint32_t used) {
    GroupData * set = c->NewSet(g, bones, count);
    set->used |= used;
    for (uint32_t i = 0; i < count; ++i)
        c->MarkUsed(bones[i]);
    return set;
}

// Cloth groups and colliders need their sets even when no mesh vertex uses them; SET_REFERENCED
// gets them a number in WeldSeams.
void ClothSets(CContext * c, MaterialGroup * g) {
    for (const std::vector<uint8_t> & record : g->cloth) {
        const ClothLayout l = ClothLayoutOf(record.data());
        uint32_t bone = 0;
        for (uint32_t i = 0; i < l.groupCount; ++i) {
            const uint32_t n = MdlWordAt(record.data() + l.groupSizes + 4 * i);
            uint32_t bones[MAX_SET_BONES];
            // The bone numbers of all groups lie back to back, so the position runs on from group
            // to group: with sizes 2 and 3, the second group reads words 2 to 4. A size must not
            // exceed MAX_SET_BONES.
            for (uint32_t k = 0; k < n; ++k, ++bone)
                bones[k] = MdlWordAt(record.data() + l.boneNumbers + 4 * bone);
            MarkedSet(c, g, bones, n, SET_REFERENCED);
        }
        for (uint32_t i = 0; i < l.colliderCount; ++i) {
            const uint32_t bone = MdlWordAt(record.data() + l.colliders + i * MDL_CLOTH_COLLIDER_BYTES);
            MarkedSet(c, g, &bone, 1, SET_REFERENCED);
        }
    }
}

uint32_t MatrixGroup(const MaterialGroup * g, const SourceMesh & m, uint32_t vertex) {
    return MdlWordAt(m.vertices + size_t(vertex) * g->vertexSize + ModelFvfOffset(g->vertexCode, GR_FVF_MATRIX_INDEX));
}

// A format without texture coordinates counts as equal, so its seam vertices can be welded
// whatever else differs.
bool SameTexCoords(const MaterialGroup * g, const uint8_t * a, const uint8_t * b) {
    return !(g->vertexCode & TEX_SETS) || ModelFvfTexCoordsEqual(g->vertexCode, a, b, g->vertexSize);
}

// Records one occurrence of a seam vertex. The first with given texture coordinates in a material
// group becomes a command and goes into its set's runs; later ones only hang on that command.
// Three occurrences in one group, two of them with equal coordinates, give two commands, one with
// a further copy.
void SeamCopy(CContext * c, MaterialGroup * g, uint32_t meshIndex, uint32_t vertex, uint64_t key) {
    SourceMesh & m = g->meshes[meshIndex];
    const uint8_t * at = m.vertices + size_t(vertex) * g->vertexSize;
    GroupData * set = m.matrixSets[MatrixGroup(g, m, vertex)];
    CopyVertex * copy = c->NewCopy();
    *copy = {nullptr, nullptr, 1, at, vertex, meshIndex, c->FindSeam(key, at, g->vertexCode)};
    SeamVertex * seam = copy->seam;
    // Noted for welded occurrences too, since WeldSeams needs the bones of every one of them.
    SeamGroup * occurrence = c->NewSeamGroup();
    occurrence->set = set;
    occurrence->next = seam->groups;
    seam->groups = occurrence;
    for (SeamCopyCmd * cmd = seam->cmds; cmd; cmd = cmd->next)
        if (cmd->group == g && SameTexCoords(g, cmd->first->first, at)) {
            cmd->further.Append(copy);
            return;
        }
    SeamCopyCmd * cmd = c->NewCommand();
    cmd->first = copy;
    cmd->set = set;
    cmd->group = g;
    cmd->next = seam->cmds;
    seam->cmds = cmd;
    // Unlike WalkMesh, this leaves the set's bones unmarked; WeldSeams decides whether a bone that
    // only seams use is kept.
    set->runs.Append(copy);
    set->used |= SET_HOLDS_RUNS;
}

// The mesh's vertices in runs of one matrix group between its seam vertices.
void WalkMesh(CContext * c, MaterialGroup * g, uint32_t meshIndex) {
    SourceMesh & m = g->meshes[meshIndex];
    const uint32_t v = m.head.vertexCount;
    uint32_t item = 0;
    const auto seamAt = [&](uint32_t vertex) {
#ifdef OV_DEV
        if (!s_welding)
            return false;
#endif
        // Only the current item is compared, so the seam list must be in ascending vertex order.
        // The vertex is in the low 16 bits of the item's first word.
        return item < m.head.seamCount && (MdlWordAt(m.seams + item * sizeof(MdlSeamItem)) & 0xffff) == vertex;
    };
    for (uint32_t i = 0; i < v;) {
        if (seamAt(i)) {
            const uint8_t * at = m.seams + item * sizeof(MdlSeamItem);
            // The 64-bit seam key is put together from two words, the lower one first.
            SeamCopy(c, g, meshIndex, i, MdlWordAt(at + 4) | uint64_t(MdlWordAt(at + 8)) << 32);
            ++item;
            ++i;
            continue;
        }
        const uint32_t start = i, matrix = MatrixGroup(g, m, i);
        // The run takes at least the vertex it starts at, so the outer loop moves on. With matrix
        // groups 0, 0, 1, 1, 1 and a seam at vertex 3, the runs are 0-1, 2 and 4, with the seam
        // copy between the last two.
        while (i < v && MatrixGroup(g, m, i) == matrix && !seamAt(i))
            ++i;
        GroupData * set = m.matrixSets[matrix];
        CopyVertex * copy = c->NewCopy();
        *copy = {nullptr, nullptr, i - start, m.vertices + size_t(start) * g->vertexSize, start, meshIndex, nullptr};
        set->runs.Append(copy);
        set->used |= SET_HOLDS_RUNS;
        for (uint32_t k = 0; k < set->count; ++k)
            c->MarkUsed(set->bones[k]);
    }
}

}  // namespace

void BuildBoneSets(CContext * c) {
    for (MaterialGroup * g : c->groups) {
        for (SourceMesh & m : g->meshes) {
            uint32_t slot = 0;
            // The slots of all matrix groups follow one another, so sizes 2 and 1 take slots 0-1
            // and slot 2. The sets are pushed in group order because a vertex's matrix index looks
            // them up directly.
            for (uint32_t k = 0; k < m.head.groupCount; ++k) {
                const uint32_t n = MdlWordAt(m.groups + 4 * k);
                uint32_t bones[MAX_SET_BONES];
                for (uint32_t b = 0; b < n; ++b)
                    bones[b] = MdlWordAt(m.slots + 4 * (slot + b));
                slot += n;
                m.matrixSets.push_back(c->NewSet(g, bones, n));
            }
        }
        ClothSets(c, g);
        for (const SourceCloud & cloud : g->clouds)
            if (cloud.record.bone > 0)
                c->MarkUsed(uint32_t(cloud.record.bone));
        // Comes after the loop above, as the walk needs each mesh's matrixSets filled.
        for (uint32_t i = 0; i < g->meshes.size(); ++i)
            WalkMesh(c, g, i);
    }
}

// Must run after BuildBoneSets has gone through all the groups, because a seam is judged by the
// bones that any of them marked.
void WeldSeams(CContext * c) {
    for (SeamVertex * seam : c->seams) {
        std::vector<uint32_t> bones;
        for (const SeamGroup * s = seam->groups; s; s = s->next)
            for (uint32_t k = 0; k < s->set->count; ++k) {
                const uint32_t bone = s->set->bones[k];
                // Bones not in use elsewhere are left out, and each is taken once. Occurrences on
                // {3, 5} and {5, 7}, with 7 unused, give the set {3, 5}.
                if (c->bones[bone].state != BONE_USED || std::find(bones.begin(), bones.end(), bone) != bones.end())
                    continue;
                if (bones.size() < MAX_SET_BONES)
                    bones.push_back(bone);
                else
                    LogPrintA(LOG_LEVEL_ERROR, "too many seam groups for combine");
            }
        // With no used bone to move to, the copies stay in their own sets and those bones are
        // marked instead, so seams handled later see them as used.
        if (bones.empty()) {
            for (const SeamGroup * s = seam->groups; s; s = s->next)
                for (uint32_t k = 0; k < s->set->count; ++k)
                    c->MarkUsed(s->set->bones[k]);
            continue;
        }
        for (SeamCopyCmd * cmd = seam->cmds; cmd; cmd = cmd->next) {
            GroupData * target = c->NewSet(cmd->group, bones.data(), uint32_t(bones.size()));
            if (target == cmd->set)
                continue;
            // The copy has to leave its old runs before joining the target's, since its links
            // serve one list at a time. A set left without runs loses the flag and gets no number
            // unless something else refers to it.
            cmd->set->runs.Remove(cmd->first);
            if (!cmd->set->runs.head)
                cmd->set->used &= ~SET_HOLDS_RUNS;
            target->runs.Append(cmd->first);
            target->used |= SET_HOLDS_RUNS;
            cmd->set = target;
        }
    }
    bool tooMany = false;
    for (MaterialGroup * g : c->groups) {
        // Numbers start at 0 in each material group and skip unused sets, so they are given only
        // after all seams have moved. 256 sets still fit as 0 to 255; a 257th is logged, and the
        // numbering stands.
        int32_t number = 0;
        for (GroupData * set : g->sets)
            if (set->used)
                set->number = number++;
        tooMany |= number > int32_t(MAX_SET_NUMBER) + 1;
    }
    if (tooMany)
        LogPrintA(LOG_LEVEL_ERROR, "Too many groups for '%ls'", MdlShowName(c->file->name.c_str()).c_str());
}

}  // namespace MdlCombine

#ifdef OV_DEV
void ModelDevSetSeamWelding(bool on) {
    MdlCombine::s_welding = on;
}
#endif
