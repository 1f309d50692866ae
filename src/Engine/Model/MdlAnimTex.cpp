/*
 * Evaluates an instance's texture transforms and material constants and passes them to the
 * renderer. For a texture animation, offset and scale keys are built into the current texture
 * transform, which is then stored on the render model under the animation's index. Material
 * constants are first evaluated into one table, then handed to the parts through the material set
 * that fits the current opacity. Both kinds read key tracks in place from the model's file, timed
 * either by a playing sequence or by the looping model clock.
 */
#include "Engine/Model/MdlAnimTex.h"

#include "Engine/Gr/GrTrans.h"
#include "Engine/Model/MdlAnimBones.h"
#include "Engine/Model/MdlAnimKeys.h"
#include "Engine/Model/MdlLoadRead.h"
#include "Engine/Model/MdlMatSet.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t KEY_BYTES = 12;
// Without the animated bit, so that bit alone does not let ModelAnimateMaterialParams run.
constexpr uint32_t MATERIAL_ANIMS = MODEL_FLAG_MATERIAL_ANIMS & ~MODEL_FLAG_ANIMATED;

// One of the two tracks of a texture animation: offsets, then scales.
struct TexTrack {
    const uint8_t * times = nullptr;
    uint32_t        count = 0;
    int64_t Last() const { return count ? int32_t(MdlWordAt(times + 4 * size_t(count - 1))) : 0; }
    void    At(int32_t t, float out[3]) const {
        // The values start after all the times, so the count is needed to find them.
        ModelKeyFloats(times + 4 * size_t(count), KEY_BYTES, 3, ModelKeyLookup(times, count, 4, t), out);
    }
};

struct TexAnim {
    Vec3     base{};
    uint32_t flags = 0;
    TexTrack offset, scale;
};

TexAnim ReadTexAnim(const ModelFile * f, const ModelTexAnim & record) {
    TexAnim a;
    std::memcpy(&a.base, record.head.head + 4, sizeof(a.base));
    a.flags = MdlWordAt(record.head.head + 16) | record.flags;
    // Two 16-bit counts, then the offset times and values, then the scale times and values. With 3
    // offset keys the scale track starts 4 + 3 × 16 = 52 bytes after record.keys.
    const uint8_t * at = f->data.data() + record.keys;
    uint16_t counts[2];
    std::memcpy(counts, at, sizeof(counts));
    at += sizeof(counts);
    a.offset = {at, counts[0]};
    at += size_t(counts[0]) * (4 + KEY_BYTES);
    a.scale = {at, counts[1]};
    return a;
}

// Offset and scale of one animation at one time, each left alone where its track is absent.
void Evaluate(const TexAnim & a, int32_t t, float offset[3], float scale[3]) {
    if (a.offset.count)
        a.offset.At(t, offset);
    if (a.scale.count)
        a.scale.At(t, scale);
}

float TrackFloat(const uint8_t * keys, uint32_t count, uint32_t stride, int32_t t) {
    float v = 0;
    ModelKeyFloats(keys + 4, stride, 1, ModelKeyLookup(keys, count, stride, t), &v);
    return v;
}

}  // namespace

void ModelAnimateTextures(ModelInstance * m, float w, int64_t clock) {
    if (!ModelAnimatable(m))
        return;
    const ModelFile * f = m->file;
    for (uint32_t i = 0; i < f->texAnims.size(); ++i) {
        const TexAnim a = ReadTexAnim(f, f->texAnims[i]);
        float offset[3] = {0, 0, 0}, scale[3] = {1, 1, 1};
        if (a.flags & MODEL_TEX_ANIM_ON_CLOCK) {
            // Both tracks share the longer one's loop. If offsets end at 1000 and scales at 1500,
            // the offset holds its last key from 1000 until the loop restarts.
            Evaluate(a, ModelLoopTime(clock, std::max(a.offset.Last(), a.scale.Last())), offset, scale);
        } else if (w != 0) {
            // Starting from offset 0 and scale 1 lets an absent track blend to no effect. With w =
            // 0.25, offsets 0 and 1 give 0.25.
            float oa[3] = {0, 0, 0}, sa[3] = {1, 1, 1}, ob[3] = {0, 0, 0}, sb[3] = {1, 1, 1};
            Evaluate(a, m->primary.time, oa, sa);
            Evaluate(a, m->secondary.time, ob, sb);
            for (int c = 0; c < 3; ++c) {
                offset[c] = (1 - w) * oa[c] + w * ob[c];
                scale[c] = (1 - w) * sa[c] + w * sb[c];
            }
        } else {
            Evaluate(a, m->primary.time, offset, scale);
        }
        // The calls build on one another from the identity, and translation and scale do not
        // commute, so their order is part of the result.
        GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
        GrTransformTranslate(GR_TRANSFORM_TEXTURE, {a.base.x + offset[0], a.base.y + offset[1], a.base.z + offset[2]});
        GrTransformScale(GR_TRANSFORM_TEXTURE, {scale[0], scale[1], scale[2]});
        GrTransformTranslate(GR_TRANSFORM_TEXTURE, {-0.5f, -0.5f, 0});
        if (a.flags & MDL_TEX_ANIM_PROJECTED) {
            // Cancels the shift by -0.5 just above; the scale then halves x and y and flips y.
            GrTransformTranslate(GR_TRANSFORM_TEXTURE, {0.5f, 0.5f, 0});
            GrTransformScale(GR_TRANSFORM_TEXTURE, {0.5f, -0.5f, 1});
        }
        // Takes no matrix argument: it relies on the texture transform just built, so it has to
        // come last in the loop.
        GrModelSetTextureTransform(m->renderModel, i);
    }
}

const std::vector<uint32_t> & ModelConstantTracks(const ModelFile * f, uint32_t flags) {
    // The two bits together choose the kind of track: both mean bytes, neither means four floats.
    // ModelConstantValue picks its stride and decoding from the same bits, so a change here needs
    // one there.
    switch (flags & (MODEL_CONSTANT_SCALAR | MODEL_CONSTANT_COLOR)) {
    case MODEL_CONSTANT_SCALAR | MODEL_CONSTANT_COLOR:
        return f->byteTracks;
    case MODEL_CONSTANT_SCALAR:
        return f->scalarTracks;
    case MODEL_CONSTANT_COLOR:
        return f->colorTracks;
    default:
        return f->float4Tracks;
    }
}

void ModelConstantValue(const ModelInstance * m, const ModelConstant & c, int64_t clock, float out[4]) {
    const ModelFile * f = m->file;
    const std::vector<uint32_t> & tracks = ModelConstantTracks(f, c.first);
    // Cleared first, so a constant without a valid track comes out as four zeros.
    std::fill(out, out + 4, 0.0f);
    if (c.second == 0 || c.second > tracks.size())
        return;
    const uint8_t * at = f->data.data() + tracks[c.second - 1];
    MdlTrackHead head;
    std::memcpy(&head, at, sizeof(head));
    const uint8_t * keys = at + sizeof(head);
    const uint32_t flags = c.first & (MODEL_CONSTANT_SCALAR | MODEL_CONSTANT_COLOR);
    const uint32_t stride = flags == (MODEL_CONSTANT_SCALAR | MODEL_CONSTANT_COLOR) ? sizeof(MdlByteKey)
                            : flags == 0                                         ? sizeof(MdlFloat4Key)
                                                                                 : 8;
    int32_t t = m->primary.time;
    if (!(c.first & MODEL_CONSTANT_SEQUENCE_TIME)) {
        // Fewer than two keys make the length 0 and so the time 0, which ModelKeyLookup answers
        // with the one key.
        const int64_t length = head.count < 2 ? 0
                                              : int64_t(int32_t(MdlWordAt(keys + size_t(head.count - 1) * stride))) -
                                                    int32_t(MdlWordAt(keys));
        t = ModelLoopTime(clock, length);
    }
    const ModelKeySpot spot = ModelKeyLookup(keys, head.count, stride, t);
    if (flags == (MODEL_CONSTANT_SCALAR | MODEL_CONSTANT_COLOR)) {
        uint8_t b = 0;
        ModelKeyBytes(keys + 4, stride, 1, spot, &b);
        // One byte fills all four components: 51 gives 0.2 in each.
        std::fill(out, out + 4, float(b) / 255.0f);
    } else if (flags == MODEL_CONSTANT_SCALAR) {
        std::fill(out, out + 4, TrackFloat(keys, head.count, stride, t));
    } else if (flags == MODEL_CONSTANT_COLOR) {
        uint8_t bgra[4];
        ModelKeyBytes(keys + 4, stride, 4, spot, bgra);
        // Keys hold blue first, the output red first, so the outer two colours swap places.
        const float rgba[4] = {float(bgra[2]), float(bgra[1]), float(bgra[0]), float(bgra[3])};
        for (int k = 0; k < 4; ++k)
            out[k] = rgba[k] / 255.0f;
    } else {
        ModelKeyFloats(keys + 4, stride, 4, spot, out);
    }
}

void ModelAnimateMaterialParams(ModelInstance * m, int64_t clock) {
    const bool opaque = (m->flags & MODEL_CREATE_OPAQUE_ONLY) || m->currentOpacity == 255;
    // The translucent set serves only an instance below full opacity that was not created
    // opaque-only.
    const ModelMaterialSet * set = opaque ? m->opaqueSet : m->translucentSet;
    if (!(m->flags & MATERIAL_ANIMS) || !ModelAnimatable(m) || !set)
        return;
    const ModelGeometry * g = m->geometry;
    // Reused from frame to frame: the frame update runs on one thread.
    static std::vector<std::array<float, 4>> values;
    // The table is filled once before the parts are visited, so parts that share a constant do not
    // evaluate its track again.
    values.resize(g->constants.size());
    for (size_t i = 0; i < values.size(); ++i)
        ModelConstantValue(m, g->constants[i], clock, values[i].data());
    const std::vector<uint32_t> & indexes = g->partMaterials;
    for (uint32_t part = 0; part < indexes.size(); ++part) {
        const uint32_t material = indexes[part];
        if (material >= set->constantStarts.size() || material >= set->constantEnds.size())
            continue;
        // The end is exclusive: start 4 and end 6 visit entries 4 and 5 of the set's list. Each
        // entry is an index into the geometry's constants and so into `values`; indexes out of
        // range are passed over.
        for (uint32_t k = set->constantStarts[material]; k < set->constantEnds[material] && k < set->constants.size(); ++k) {
            const uint32_t index = set->constants[k];
            if (index < values.size())
                GrModelSetPartConstant(m->renderModel, part, g->constants[index].key, values[index].data());
        }
    }
}
