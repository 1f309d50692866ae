/*
 * Starts the sounds a sequence reaches, keeps them at the instance and sends them value changes. A
 * fired event goes through ModelStartSound and is stored with its unplaced offset, so
 * ModelMoveSounds can place it again whenever the instance has moved. MODEL_FLAG_SOUNDS ties the
 * two together: starting sets it, and moving clears it once both sound lists are empty. The
 * instance's sound values reach new sounds at their start and running ones through
 * ModelSetSoundValue.
 */
#include "Engine/Model/MdlSound.h"
#include "Engine/Gr/GrMatrix.h"
#include "Engine/Model/MdlNames.h"

#include <algorithm>
#include <cstring>

namespace IMdlSound {

Vec3 Place(const ModelInstance * m, const Vec3 & offset) {
    GrMatrix4x3 placement = {};
    ModelComputePlacement(m->position, m->forward, m->up, m->scale, placement.m[0], placement.m[1], placement.m[2]);
    return GrMatrixApplyPoint(placement, offset);
}

}  // namespace IMdlSound

// Only the low 16 bits of each word count and they are signed: 0xFFF6 gives -10.
Vec3 ModelSoundOffset(const MdlSoundBody & body) {
    return {float(int16_t(body.d)), float(int16_t(body.e)), float(int16_t(body.f))};
}

HSound ModelStartSound(ModelInstance * m, const MdlSoundBody & body, uint32_t flags) {
    const ModelFile * f = m->file;
    const wchar_t * name = f->soundNames[body.b].c_str();
    MdlNamedFile named;
    if (!MdlResolveName(f->name.c_str(), name, &named))
        return nullptr;
    // The word holds the bits of a float, so they are copied rather than converted: 0x3F800000
    // becomes 1.0.
    float argument;
    std::memcpy(&argument, &body.c, sizeof(argument));
    HSound sound = SndPlayAt(named.id ? name : named.path.c_str(), flags,
                             IMdlSound::Place(m, ModelSoundOffset(body)), argument);
    // Values set before this sound existed are sent now; ModelSetSoundValue reaches only the
    // sounds already in the lists.
    for (const auto & [key, value] : m->soundValues)
        SndScriptSend(sound, key, value);
    m->flags |= MODEL_FLAG_SOUNDS;
    return sound;
}

void ModelFireSoundEvents(ModelInstance * m, const ModelSequenceState & state, int32_t a, int32_t b) {
    const ModelFile * f = m->file;
    if ((m->flags & MODEL_CREATE_NO_SOUNDS) || !state.sequence || a >= b)
        return;
    // The sequence's position in the file's array is the key of the sorted soundSequences;
    // soundBodies runs parallel to it, so a position in the found range also picks the body.
    const auto index = uint32_t(state.sequence - f->sequences.data());
    const auto range = std::equal_range(f->soundSequences.begin(), f->soundSequences.end(), index);
    const uint32_t flags = (m->flags & MODEL_CREATE_SOUND_2000) ? MODEL_SOUND_EVENT_FLAGS_2000 : MODEL_SOUND_EVENT_FLAGS;
    for (auto at = range.first; at != range.second; ++at) {
        const MdlSoundBody & body = f->soundBodies[size_t(at - f->soundSequences.begin())];
        const auto time = int32_t(body.a);
        // The window is half open, so adjoining steps fire an event once: time 100 is left out of
        // [0, 100) and taken by [100, 200).
        if (time < a || time >= b)
            continue;
        if (HSound sound = ModelStartSound(m, body, flags))
            m->sounds.push_back({sound, ModelSoundOffset(body)});
    }
}

void ModelMoveSounds(ModelInstance * m) {
    if (!(m->flags & MODEL_FLAG_SOUNDS))
        return;
    // Cleared first and set again below only if a sound is left, so later calls return early for a
    // silent instance.
    m->flags &= ~MODEL_FLAG_SOUNDS;
    for (auto * list : {&m->sounds, &m->ambientSounds}) {
        for (size_t i = 0; i < list->size();) {
            // A refused position means the sound is over. The last element takes its place and `i`
            // stays, so the moved element is examined next; the list's order is not kept.
            if (SndSetPosition((*list)[i].sound, IMdlSound::Place(m, (*list)[i].offset))) {
                ++i;
                continue;
            }
            HandleClose((*list)[i].sound);
            (*list)[i] = list->back();
            list->pop_back();
        }
    }
    if (!m->sounds.empty() || !m->ambientSounds.empty())
        m->flags |= MODEL_FLAG_SOUNDS;
}

void ModelSetSoundValue(HModel model, uint32_t key, uint32_t value) {
    ModelInstance * m = ModelFromHandle(model);
    auto & values = m->soundValues;
    // The values stay sorted by key with one pair per key, which this search and the insert at its
    // result rely on.
    const auto at = std::lower_bound(values.begin(), values.end(), key,
                                     [](const std::pair<uint32_t, uint32_t> & e, uint32_t k) { return e.first < k; });
    if (at != values.end() && at->first == key) {
        if (at->second == value)
            return;
        at->second = value;
    } else {
        values.insert(at, {key, value});
    }
    for (const auto * list : {&m->sounds, &m->ambientSounds})
        for (const ModelSound & s : *list)
            SndScriptSend(s.sound, key, value);
}
