// Bone pass: poses of one source, blends of two, layered sequences on single bones, lights on
// bones. Files are checked once loaded; what they claim beyond their tables is logged and skipped.
#include "Engine/Model/MdlAnimBones.h"

#include "Base/rtl/Log.h"
#include "Engine/Gr/GrCloud.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Model/MdlAnimKeys.h"
#include "Engine/Model/MdlFormat.h"
#include "Engine/Model/MdlLink.h"
#include "Engine/Model/MdlView.h"

#include <cstring>

namespace {

// Levels the pass may hold on the world stack above the placement (the stack has 30 in all).
constexpr uint32_t MAX_DEPTH = 24;

// The tracks point into the source file's data and own nothing, so a record is valid only while
// that data stays loaded and unmoved.
struct BoneRecord {
    Vec3       pivot{};
    uint32_t   flags = 0;
    ModelTrack position, rotation, scale;
};

// Track block of bone j: three key counts, then times and values of position, rotation, scale.
bool ReadBone(const ModelFile * source, uint32_t j, BoneRecord * out) {
    // On failure `out` is left untouched, and the pass poses the bone from the primary source
    // alone.
    if (!source || j >= source->boneTracks.size())
        return false;
    const ModelBoneTrack & track = source->boneTracks[j];
    std::memcpy(&out->pivot, track.head.words, sizeof(Vec3));
    out->flags = track.head.words[3];
    // Each key block holds all its times, 4 bytes each, before its values, 12 bytes for a vector
    // and 16 for a quaternion. With 2 position keys, the rotation block begins 32 bytes after the
    // position block.
    const uint8_t * at = source->data.data() + track.keys;
    MdlKeyCounts counts;
    std::memcpy(&counts, at, sizeof(counts));
    at += sizeof(counts);
    out->position = {at, counts.positions};
    at += size_t(counts.positions) * (4 + 12);
    out->rotation = {at, counts.rotations};
    at += size_t(counts.rotations) * (4 + 16);
    out->scale = {at, counts.scales};
    return true;
}

void TrackFloats(const ModelTrack & track, uint32_t components, int32_t t, float out[]) {
    ModelKeyFloats(track.Values(), 4 * components, components, ModelKeyLookup(track.times, track.count, 4, t), out);
}

void TrackQuat(const ModelTrack & track, int32_t t, float out[4]) {
    ModelKeyQuat(track.Values(), ModelKeyLookup(track.times, track.count, 4, t), out);
}

// Files may hold scales the stack refuses: those bones keep their unscaled pose.
void Scale(const Vec3 & s) {
    // Written as a test for greater than zero, so a NaN component fails it too and the scale is
    // skipped.
    if (s.x > 0 && s.y > 0 && s.z > 0)
        GrTransformScale(GR_TRANSFORM_WORLD, s);
}

// Expects a unit quaternion in x, y, z, w order; the position fills the fourth element of each
// row. The identity (0, 0, 0, 1) leaves a pure translation, and a quarter turn about z, (0, 0,
// 0.707, 0.707), gives rows that start (0, 1, 0) and (-1, 0, 0).
void MultRotation(const float q[4], const Vec3 & p) {
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    const GrMatrixRow r0 = {1 - 2 * y * y - 2 * z * z, 2 * x * y + 2 * z * w, 2 * x * z - 2 * y * w, p.x};
    const GrMatrixRow r1 = {2 * x * y - 2 * z * w, 1 - 2 * x * x - 2 * z * z, 2 * y * z + 2 * x * w, p.y};
    const GrMatrixRow r2 = {2 * x * z + 2 * y * w, 2 * y * z - 2 * x * w, 1 - 2 * x * x - 2 * y * y, p.z};
    GrTransformMultMatrix(GR_TRANSFORM_WORLD, r0, r1, r2);
}

// Bones that face the camera keep their position and scale and take the view's rotation: the
// vertical-axis one when both bits are set.
void Billboard(uint32_t flags) {
    if (!(flags & (MODEL_BONE_FACE_CAMERA | MODEL_BONE_VERTICAL_AXIS)))
        return;
    const ModelViewEntry & view = ModelViewTop();
    const auto & rows = (flags & MODEL_BONE_VERTICAL_AXIS) ? view.vertical : view.facing;
    // The rotation gathered so far, the parents' included, has to go before the view's rows are
    // multiplied in, or the two would combine. Callers apply the bone's scale after this.
    GrTransformNormalize(GR_TRANSFORM_WORLD, GR_MATRIX_REMOVE_ROTATION);
    GrTransformMultMatrix(GR_TRANSFORM_WORLD, rows[0], rows[1], rows[2]);
}

// Applies position and rotation, then the camera turn, then the scale; BlendedPose keeps the same
// order. Position keys are offsets from the pivot, so a bone without tracks just moves to its
// pivot, and the pass cancels that when it takes the pivot off.
void SinglePose(const BoneRecord & a, int32_t t) {
    Vec3 position = a.pivot;
    if (a.position.Present()) {
        float v[3];
        TrackFloats(a.position, 3, t, v);
        position = {position.x + v[0], position.y + v[1], position.z + v[2]};
    }
    if (a.rotation.Present()) {
        float q[4];
        TrackQuat(a.rotation, t, q);
        MultRotation(q, position);
    } else {
        GrTransformTranslate(GR_TRANSFORM_WORLD, position);
    }
    Billboard(a.flags);
    if (a.scale.Present()) {
        float s[3];
        TrackFloats(a.scale, 3, t, s);
        Scale({s[0], s[1], s[2]});
    }
}

// A track that only one source has is blended against rest: no offset, no rotation, a scale of 1.
// With w = 0.25, an offset of 4 found only in `a` gives 3, and a scale of 2 found only in `a`
// gives 0.75 * 2 + 0.25 * 1 = 1.75. Pivot and flags come from `a` alone.
void BlendedPose(const BoneRecord & a, int32_t ta, const BoneRecord & b, int32_t tb, float w) {
    Vec3 position = a.pivot;
    float v[3];
    if (a.position.Present()) {
        TrackFloats(a.position, 3, ta, v);
        position = {position.x + (1 - w) * v[0], position.y + (1 - w) * v[1], position.z + (1 - w) * v[2]};
    }
    if (b.position.Present()) {
        TrackFloats(b.position, 3, tb, v);
        position = {position.x + w * v[0], position.y + w * v[1], position.z + w * v[2]};
    }
    if (a.rotation.Present() || b.rotation.Present()) {
        float qa[4] = {0, 0, 0, 1}, qb[4] = {0, 0, 0, 1}, q[4];
        if (a.rotation.Present())
            TrackQuat(a.rotation, ta, qa);
        if (b.rotation.Present())
            TrackQuat(b.rotation, tb, qb);
        ModelQuatNlerp(qa, qb, w, q);
        MultRotation(q, position);
    } else {
        GrTransformTranslate(GR_TRANSFORM_WORLD, position);
    }
    Billboard(a.flags);
    if (a.scale.Present() || b.scale.Present()) {
        float sa[3] = {1, 1, 1}, sb[3] = {1, 1, 1};
        if (a.scale.Present())
            TrackFloats(a.scale, 3, ta, sa);
        if (b.scale.Present())
            TrackFloats(b.scale, 3, tb, sb);
        Scale({(1 - w) * sa[0] + w * sb[0], (1 - w) * sa[1] + w * sb[1],
              (1 - w) * sa[2] + w * sb[2]});
    }
}

// Must run while the bone's matrix is on top of the world stack and its pivot is not yet taken
// off. The same three floats serve as a position for type 0 and as a direction for other types.
void PlaceLight(const ModelInstance * m, uint32_t index) {
    const MdlLight & light = m->geometry->lights[index];
    Vec3 v;
    std::memcpy(&v, light.data, sizeof(v));
    HGrLight handle = index < m->lights.size() ? HGrLight(m->lights[index]) : nullptr;
    if (!handle)
        return;
    if (light.type != 0)
        GrLightSetDirection(handle, v, true);
    else
        GrLightSetPosition(handle, v, true);
}

// How far the pass has placed the file's link locations, the emitters and the streak points.
struct LinkCursors {
    uint32_t link = 0, emitters = 0, points = 0;
    bool     AtEnds(const ModelInstance * m) const {
        const ModelGeometry * g = m->geometry;
        return link == m->file->links.size() && emitters == g->emitterCount && points == g->streakPointCount;
    }
};


// Emitters are sorted by their location's key; each is handed the bone's matrix at the location,
// taken back out of the transform slot its cloud is drawn in.
void PlaceEmitters(ModelInstance * m, const MdlLinkLocation & link, const Vec3 & offset, LinkCursors * at) {
    const ModelGeometry * g = m->geometry;
    const uint8_t * emitters = g->data.data() + g->clouds + size_t(g->cloudCount) * sizeof(MdlCloud);
    for (uint32_t e = 0; e < g->emitterCount && e < g->emitterClouds.size(); ++e) {
        MdlEmitter r;
        std::memcpy(&r, emitters + size_t(e) * sizeof(r), sizeof(r));
        const uint32_t cloud = g->emitterClouds[e];
        if (r.linkKey != link.key || cloud >= m->clouds.size())
            continue;
        MdlCloud c;
        std::memcpy(&c, g->data.data() + g->clouds + size_t(cloud) * sizeof(c), sizeof(c));
        GrTransformPush(GR_TRANSFORM_WORLD);
        GrTransformTranslate(GR_TRANSFORM_WORLD, offset);
        GrTransformPush(GR_TRANSFORM_WORLD);
        GrModelLoadTransform(m->renderModel, c.bone < 0 ? g->RootSlot() : 0);
        GrTransformInvert(GR_TRANSFORM_WORLD);
        GrCloudSetEmitterTransform(m->clouds[cloud], g->emitterOrdinals[e]);
        GrTransformPop(GR_TRANSFORM_WORLD, 1);
        ++at->emitters;
    }
}

void PlaceStreakPoints(ModelInstance * m, const MdlLinkLocation & link, const GrMatrix4x3 & top, LinkCursors * at) {
    const ModelGeometry * g = m->geometry;
    for (uint32_t i = 0; i < g->streakPointCount && i < m->streakVectors.size(); ++i) {
        MdlStreakPoint p;
        std::memcpy(&p, g->data.data() + g->streakPoints + size_t(i) * sizeof(p), sizeof(p));
        // The first link alone decides which bone places the point; both of its directions are
        // turned by that bone's matrix.
        if (p.links[0] != link.key)
            continue;
        m->streakVectors[i] = {GrMatrixApplyDirection(top, {p.directions[0], p.directions[1], p.directions[2]}),
                               GrMatrixApplyDirection(top, {p.directions[3], p.directions[4], p.directions[5]})};
        ++at->points;
    }
}

// The bone's `count` link locations, in table order, under the bone's matrix; false when the
// table ends first.
bool PlaceLinks(ModelInstance * m, uint32_t count, LinkCursors * at) {
    // The cursor runs on from bone to bone: after a first bone with 3 locations, a bone with 2
    // takes entries 3 and 4. Bones must therefore come in table order. A count of 0 places nothing
    // and returns true.
    const ModelFile * f = m->file;
    for (uint32_t k = 0; k < count; ++k, ++at->link) {
        if (at->link >= f->links.size() || at->link >= m->links.size())
            return false;
        const MdlLinkLocation & link = f->links[at->link];
        const GrMatrix4x3 & top = GrTransformGetTop(GR_TRANSFORM_WORLD);
        Vec3 offset;
        std::memcpy(&offset, link.data, sizeof(offset));
        ModelLinkLocation & record = m->links[at->link];
        record.position = GrMatrixApplyPoint(top, offset);
        record.direction = GrMatrixApplyDirection(top, {0, 1, 0});
        record.key = link.key;
        ModelPlaceChildren(record, offset);
        PlaceEmitters(m, link, offset, at);
        PlaceStreakPoints(m, link, GrTransformGetTop(GR_TRANSFORM_WORLD), at);
    }
    return true;
}

// Slot matrices of consecutive bones gathered into one write. Written before anything that may
// read or write slots (link locations place children and emitters) and at the end of the pass,
// so every slot changes in the same order as with one write per bone. The debug overlay takes
// the same matrices when it asks for them (`overlay` null otherwise).
class CSlotBatch {
public:
    CSlotBatch(HGrModel model, HGrModel overlay) : m_model(model), m_overlay(overlay) {}

    void Add(uint32_t slot, const GrMatrix4x3 & matrix) {
        // A batch is one unbroken run of slots, written out when it is full or when the new slot
        // does not follow the last. With no links in between, 70 slots go out as 32, 32 and 6.
        if (m_count == CAPACITY || (m_count && slot != m_first + m_count))
            Flush();
        if (!m_count)
            m_first = slot;
        m_matrices[m_count++] = matrix;
    }

    void Flush() {
        if (m_count) {
            GrModelSetTransforms(m_model, m_first, m_count, m_matrices);
            if (m_overlay)
                GrModelSetTransforms(m_overlay, m_first, m_count, m_matrices);
        }
        m_count = 0;
    }

private:
    static constexpr uint32_t CAPACITY = 32;
    HGrModel                  m_model;
    HGrModel                  m_overlay;
    uint32_t                  m_first = 0;
    uint32_t                  m_count = 0;
    GrMatrix4x3               m_matrices[CAPACITY];
};

} // namespace

void ModelLogMismatch(const ModelInstance * m, const char * what) {
    // The flag sits on the file, so instances that share it log once between them, and a later
    // mismatch of another kind is dropped too.
    if (m->file->mismatchLogged)
        return;
    m->file->mismatchLogged = true;
    LogPrintA(LOG_LEVEL_ERROR, "Model %ls: its %s do not match its tables.", m->file->name.c_str(), what);
}

const ModelFile * ModelSequenceSource(const ModelInstance * instance, const ModelSequence * sequence) {
    // Source 0 is the model's own file and source n is parts[n - 1]. A number past the parts gives
    // null, which callers have to handle.
    if (!sequence || sequence->source == 0)
        return instance->file;
    return sequence->source <= instance->file->parts.size() ? instance->file->parts[sequence->source - 1] : nullptr;
}

// Walks the primary source's bones in order. Their flags decide stack moves, lights, links and
// slots, while the other sources add only their tracks. Each bone is posed, its light and links
// are placed, its pivot is taken off, and the matrix then goes to the next slot.
void ModelAnimateBones(ModelInstance * m, float w) {
    const ModelFile * primary = ModelSequenceSource(m, m->primary.sequence);
    // At weight 0 the secondary source is not looked up, so a missing one does no harm; at another
    // weight a missing one ends the pass before a slot is written.
    const ModelFile * secondary = w != 0 ? ModelSequenceSource(m, m->secondary.sequence) : nullptr;
    if (!ModelAnimatable(m) || !primary || (w != 0 && !secondary))
        return;
    const int32_t ta = m->primary.time, tb = m->secondary.time;
    // Bones fill the slots below the root slot, which the batch leaves alone.
    const uint32_t slots = m->geometry->RootSlot();
    uint32_t slot = 0, light = 0;
    LinkCursors links;
    const auto mismatch = [m](const char * what) { ModelLogMismatch(m, what); };
    size_t layer = 0;
    uint32_t depth = 0;  // levels pushed since the entry
    CSlotBatch batch(m->renderModel, (m->flags & MODEL_FLAG_OVERLAY_TRANSFORMS) ? m->overlayModel : nullptr);
    for (uint32_t j = 0; j < primary->boneTracks.size(); ++j) {
        BoneRecord a, b;
        ReadBone(primary, j, &a);
        uint32_t pops = a.flags & MODEL_BONE_POP_MASK;
        // Each bone adds one level and drops `pops`: 0 goes one deeper, 1 stays level, and 3 at
        // depth 5 ends at 3. Values out of range are clamped: 9 at depth 2 becomes 3 and ends at
        // 0, while 0 at depth 24 becomes 1 and stays at 24.
        if (pops > depth + 1 || depth + 1 - pops > MAX_DEPTH) {
            mismatch("stack levels");
            pops = pops > depth + 1 ? depth + 1 : depth + 1 - MAX_DEPTH;
        }
        GrTransformPushPop(GR_TRANSFORM_WORLD, pops);
        depth = depth + 1 - pops;
        // Relies on the layered entries being sorted by bone, because this cursor only moves
        // forward.
        while (layer < m->layered.size() && m->layered[layer].bone < j)
            ++layer;
        // A bone with layered entries is not blended with the secondary sequence, whatever `w` is.
        if (layer < m->layered.size() && m->layered[layer].bone == j) {
            for (; layer < m->layered.size() && m->layered[layer].bone == j; ++layer) {
                const ModelLayeredSequence & l = m->layered[layer];
                if (ReadBone(ModelSequenceSource(m, l.state.sequence), j, &b))
                    BlendedPose(a, ta, b, l.state.time, l.weight);
                else
                    SinglePose(a, ta);
            }
        } else if (w != 0 && ReadBone(secondary, j, &b)) {
            BlendedPose(a, ta, b, tb, w);
        } else {
            SinglePose(a, ta);
        }
        if (a.flags & MODEL_BONE_LIGHT) {
            // Lights belong to bones by order alone, so the index advances even when the light has
            // no handle; otherwise later bones would take the wrong lights.
            if (light < m->geometry->lights.size())
                PlaceLight(m, light++);
            else
                mismatch("lights");
        }
        const uint32_t linkCount = (a.flags & MODEL_BONE_LINK_MASK) >> MODEL_BONE_LINK_SHIFT;
        if (linkCount)
            batch.Flush();
        if (!PlaceLinks(m, linkCount, &links))
            mismatch("link locations");
        // With the pivot off, the matrix acts on points in model space. Child bones start from
        // this matrix, so their pivots are in model space too, while the links placed above are
        // relative to this bone's pivot.
        GrTransformTranslate(GR_TRANSFORM_WORLD, {-a.pivot.x, -a.pivot.y, -a.pivot.z});
        // Such a bone still hands its matrix down to its children but uses up no slot, so slot
        // numbers can fall behind bone numbers.
        if (a.flags & MODEL_BONE_NO_SLOT)
            continue;
        // Goes on to the next bone instead of stopping, so that the stack, lights and links of
        // later bones stay in step.
        if (slot >= slots) {
            mismatch("transform slots");
            continue;
        }
        batch.Add(slot++, GrTransformGetTop(GR_TRANSFORM_WORLD));
    }
    batch.Flush();
    // The source records the depth its last bone should end at, which shows up pop counts that
    // were in range but do not add up.
    if (primary->boneValue != depth)
        mismatch("stack levels");
    if (!links.AtEnds(m))
        mismatch("link locations, emitters or streak points");  // some were never placed
    if (depth)
        GrTransformPop(GR_TRANSFORM_WORLD, depth);
}
