/*
 * Works out part colours, visibility, light values and cloud steps for one instance and hands them
 * to the renderer. Colour and visibility tracks come from the source file of the primary sequence,
 * light tracks from the geometry, and all are looked up in place in the loaded data. Visibility
 * also leaves active flags for links and clouds in the instance. The cloud step reads those flags,
 * so clouds stepped before visibility would emit by the flags of the frame before.
 */
#include "Engine/Model/MdlAnimParts.h"

#include "Engine/Gr/GrCloud.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Model/MdlAnimBones.h"
#include "Engine/Model/MdlAnimKeys.h"
#include "Engine/Model/MdlConvert.h"
#include "Engine/Model/MdlLoadRead.h"

#include <cstring>

namespace {

// Drops the animated bit, so that bit alone does not pass the flag test in ModelAnimateColors.
constexpr uint32_t HAS_COLOR_TRACKS = MODEL_FLAG_COLOR_TRACKS & ~MODEL_FLAG_ANIMATED;
constexpr uint32_t AUX_KEYED_COLORS = 0x1;  // clouds colour themselves from their key table
constexpr uint32_t AUX_SEQUENCE_TIME = 0x4;

enum : uint32_t { VIS_PART = 0, VIS_LIGHT = 1, VIS_CLOUD = 2, VIS_LINK = 3, VIS_CLOTH = 4, VIS_PART_2 = 5 };

// Length of a track whose keys are `stride` bytes apart, from its first time to its last.
int64_t TrackLength(const uint8_t * times, uint32_t count, uint32_t stride) {
    if (count < 2)
        return 0;
    // Widened before subtracting, as two 32-bit times can lie further apart than 32 bits hold. The
    // 0 for short tracks makes ModelLoopTime return 0.
    return int64_t(int32_t(MdlWordAt(times + size_t(count - 1) * stride))) - int32_t(MdlWordAt(times));
}

// A part shown or hidden, on the debug overlay too when it mirrors the model's parts.
void ShowPart(ModelInstance * m, uint32_t part, bool on) {
    GrModelSetPartVisible(m->renderModel, part, on);
    if (m->overlayModel && (m->flags & MODEL_FLAG_OVERLAY_TRANSFORMS))
        GrModelSetPartVisible(m->overlayModel, part, on);
}

void ShowGroup(ModelInstance * m, uint32_t group, bool on) {
    const ModelGeometry * g = m->geometry;
    // A visibility track may have no group in this geometry; it then changes nothing.
    if (group >= g->visGroups.size())
        return;
    const uint8_t * at = g->data.data() + g->visGroups[group];
    const uint32_t count = MdlWordAt(at);
    for (uint32_t i = 0; i < count; ++i) {
        MdlVisItem item;
        std::memcpy(&item, at + 4 + i * sizeof(item), sizeof(item));
        switch (item.kind) {
        case VIS_PART:
        case VIS_PART_2:
            ShowPart(m, item.index, on);
            break;
        case VIS_LIGHT:
            if (item.index < m->lights.size() && m->lights[item.index])
                on ? GrLightEnable(m->lights[item.index]) : GrLightDisable(m->lights[item.index]);
            break;
        case VIS_LINK:
            if (item.index < m->links.size())
                m->links[item.index].active = on;
            break;
        case VIS_CLOTH:
            // Cloth parts are numbered after the meshes and clouds: with 5 meshes and 2 clouds,
            // cloth 1 is part 8.
            ShowPart(m, uint32_t(g->meshes.size()) + g->cloudCount + item.index, on);
            break;
        case VIS_CLOUD:
            // Entries added here start at 1, so clouds that no group mentions stay active;
            // existing entries keep their state.
            m->cloudActive.resize(m->clouds.size(), 1);
            if (item.index < m->cloudActive.size())
                m->cloudActive[item.index] = on;
            break;
        default:
            break;
        }
    }
}

} // namespace

uint32_t ModelBaseColor(const ModelInstance * m) {
    const auto & tint = m->textureParams[3];
    // Cut toward zero, so 0.5 gives 127. The mask keeps a channel from spilling into its neighbour
    // in the packed word.
    const auto byte = [](float value) { return uint32_t(int32_t(value * 255.0f)) & 0xFF; };
    return (m->currentOpacity & 0xFF) << 24 | byte(tint[0]) << 16 | byte(tint[1]) << 8 | byte(tint[2]);
}

uint32_t ModelTrackColor(const ModelFile * source, uint32_t index, int32_t t, uint32_t opacity) {
    // Index 0 means no track. That and an index out of range give white at the given opacity.
    if (!source || index == 0 || index > source->colorTracks.size())
        return (opacity & 0xFF) << 24 | 0xFFFFFF;
    const uint8_t * at = source->data.data() + source->colorTracks[index - 1];
    MdlTrackHead head;
    std::memcpy(&head, at, sizeof(head));
    const uint8_t * keys = at + sizeof(head);
    uint8_t bgra[4];
    ModelKeyBytes(keys + 4, 8, 4, ModelKeyLookup(keys, head.count, 8, t), bgra);
    // Integer division drops the rest: key alpha 200 at opacity 128 gives 25600 / 255 = 100.
    const uint32_t alpha = bgra[3] * (opacity & 0xFF) / 255;
    return alpha << 24 | uint32_t(bgra[2]) << 16 | uint32_t(bgra[1]) << 8 | bgra[0];
}

int32_t ModelTrackLoopTime(const ModelFile * source, uint32_t index, int64_t clock) {
    if (!source || index == 0 || index > source->colorTracks.size())
        return 0;
    const uint8_t * at = source->data.data() + source->colorTracks[index - 1];
    // The loop length runs from the first key to the last, but the result counts from 0. Keys from
    // 0 to 1000 put clock 2300 at 300.
    return ModelLoopTime(clock, TrackLength(at + 8, MdlWordAt(at + 4), 8));
}

void ModelAnimateColors(ModelInstance * m, int64_t clock) {
    if (!(m->flags & (MODEL_FLAG_COLORS | HAS_COLOR_TRACKS)))
        return;
    const uint32_t base = ModelBaseColor(m);
    // Read before the flag is cleared. Parts without a track get the base colour only on such a
    // frame, while those with a track are set on each run.
    const bool dirty = m->flags & MODEL_FLAG_COLORS;
    m->flags &= ~MODEL_FLAG_COLORS;
    if ((m->flags & MODEL_CREATE_OPAQUE_ONLY) || !ModelAnimatable(m))
        return;
    const ModelGeometry * g = m->geometry;
    const ModelFile * source = ModelSequenceSource(m, m->primary.sequence);
    const std::vector<uint32_t> & entries = g->partMaterials;
    // The last streakCount parts are left out of the loop.
    const uint32_t clouds = uint32_t(g->meshes.size()), end = g->PartCount() - g->streakCount;
    for (uint32_t part = 0; part < end && part < entries.size(); ++part) {
        uint32_t aux = 0, track = 0;
        const bool entry = g->EntryColorTrack(entries[part], &aux, &track);
        if (entry && part >= clouds && part < clouds + g->cloudCount && (aux & AUX_KEYED_COLORS))
            continue;
        if (track) {
            // A track marked for sequence time follows the primary sequence; the others loop on
            // the model clock.
            const int32_t t = (aux & AUX_SEQUENCE_TIME) ? m->primary.time : ModelTrackLoopTime(source, track, clock);
            const uint32_t colour = ModelTrackColor(source, track, t, m->currentOpacity);
            GrModelSetPartColor(m->renderModel, part, colour);
        } else if (dirty) {
            GrModelSetPartColor(m->renderModel, part, base);
        }
    }
}

void ModelAnimateVisibility(ModelInstance * m) {
    const ModelFile * source = ModelSequenceSource(m, m->primary.sequence);
    if (!source || !ModelAnimatable(m))
        return;
    // Track i drives group i, and its state is bit i of groupsOn, hence the limit of 32.
    // head.group is something else: the bit of m->visibility that must be set for the group to
    // show at all.
    for (uint32_t i = 0; i < source->visTracks.size() && i < 32; ++i) {
        const uint8_t * at = source->data.data() + source->visTracks[i];
        MdlVisTrackHead head;
        std::memcpy(&head, at, sizeof(head));
        bool on = false;
        if (head.group < 32 && (m->visibility >> head.group & 1)) {
            uint32_t state = head.word;
            if (head.count >= 2) {
                const uint8_t * times = at + sizeof(head);
                // At the last key ModelKeyLookup still answers with the segment before it, which
                // has the wrong parity, so the end is handled apart. With times 0, 100, 200 and
                // word 0, time 150 is segment 1 and shows the group; time 200 gives state 2 & 1 =
                // 0 and hides it.
                if (m->primary.time >= int32_t(MdlWordAt(times + 4 * (head.count - 1))))
                    state = (head.count - 1) & 1;
                else
                    state = ModelKeyLookup(times, head.count, 4, m->primary.time).segment & 1;
            }
            // The head's word is the state that counts as hidden, so a track with fewer than two
            // keys stays off.
            on = state != head.word;
        }
        const uint32_t bit = 1u << i;
        // Only a change reaches ShowGroup, so groupsOn must stay in step with what was last
        // applied.
        if (on == bool(m->groupsOn & bit))
            continue;
        m->groupsOn ^= bit;
        ShowGroup(m, i, on);
    }
}

void ModelAnimateLights(ModelInstance * m) {
    const ModelGeometry * g = m->geometry;
    for (uint32_t offset : g->lightAnims) {
        const uint8_t * at = g->data.data() + offset;
        MdlLightAnimHead head;
        std::memcpy(&head, at, sizeof(head));
        if (head.light == 0 || head.light > g->lights.size() || head.light > m->lights.size())
            continue;
        const MdlLight & light = g->lights[head.light - 1];
        uint8_t colour[3] = {light.colour[0], light.colour[1], light.colour[2]};
        // The light's fixed values stand wherever a track below has no keys.
        float values[3] = {light.intensity, light.rangeStart, light.rangeEnd};
        at += sizeof(head);
        if (head.a) {
            ModelKeyBytes(at + 4 * head.a, 3, 3, ModelKeyLookup(at, head.a, 4, m->primary.time), colour);
            // Each block holds its times first, then its values, and `at` must pass both to reach
            // the next one. Colour keys take 4 + 3 = 7 bytes and the float keys 8, so two colour
            // keys put the intensity block 14 bytes on.
            at += size_t(head.a) * 7;
        }
        const uint32_t counts[3] = {head.b, head.c, head.d};
        for (int k = 0; k < 3; ++k) {
            if (!counts[k])
                continue;
            ModelKeyFloats(at + 4 * counts[k], 4, 1, ModelKeyLookup(at, counts[k], 4, m->primary.time), &values[k]);
            at += size_t(counts[k]) * 8;
        }
        HGrLight handle = m->lights[head.light - 1];
        if (!handle)
            continue;
        GrLightSetColor(handle, colour, values[0]);
        // As at the build: only point lights have a range, whatever keys a file gives another kind.
        if (values[2] != 0 && ModelConvertLightType(light.type) == GR_LIGHT_POINT)
            GrLightSetRange(handle, values[1], values[2]);
    }
}

bool ModelAnimateClouds(ModelInstance * m, int32_t step) {
    constexpr int32_t CLOUD_STEP = 500;
    m->cloudTime += step;
    // No cloud was stepped, so none can be reported empty yet.
    if (m->cloudTime < CLOUD_STEP)
        return true;
    const ModelGeometry * g = m->geometry;
    m->cloudActive.resize(m->clouds.size(), 1);
    // The emitter records follow straight after the cloud records.
    const uint8_t * emitters = g->data.data() + g->clouds + size_t(g->cloudCount) * sizeof(MdlCloud);
    bool alive = false;
    for (uint32_t c = 0; c < m->clouds.size(); ++c) {
        std::vector<uint32_t> emit;
        for (uint32_t e = 0; e < g->emitterCount && e < g->emitterClouds.size(); ++e) {
            if (g->emitterClouds[e] != c)
                continue;
            MdlEmitter r;
            std::memcpy(&r, emitters + size_t(e) * sizeof(r), sizeof(r));
            // An emitter whose key matches no link counts as linked.
            bool linked = true;
            for (size_t l = 0; l < m->file->links.size() && l < m->links.size(); ++l)
                if (m->file->links[l].key == r.linkKey)
                    linked = m->links[l].active != 0;
            emit.push_back(m->cloudActive[c] && linked);
        }
        // `|=` calls the update for each cloud even when an earlier one is alive. The whole
        // gathered time is passed on, so steps of 300 and 300 give 0.006 s and the reset to 0
        // loses nothing.
        alive |= GrCloudUpdate(m->clouds[c], ModelWind(), float(m->cloudTime) * 0.00001f, uint32_t(emit.size()),
                               emit.data()) != 0;
    }
    m->cloudTime = 0;
    return alive;
}
