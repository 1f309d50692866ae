// Animation sequences: lookup by id with the alias table, primary play with its cross-fade,
// overlays, the time advance with looping, and the queries.
#include "Engine/Model/MdlSeq.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Model/MdlDecompAnim.h"
#include "Engine/Model/MdlLink.h"
#include "Engine/Model/MdlSound.h"
#include "Engine/Model/MdlTrigger.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace IMdlSeq {

// Times are whole units of 1e-5 s. This is also twice LOOP_SEAM, the length a sequence must exceed
// for its two seam windows not to overlap.
constexpr int32_t  CROSS_FADE = 20000;   // 0.2 s
constexpr int32_t  LOOP_SEAM = 10000;    // 0.1 s either side of the loop point
constexpr float    UNITS_PER_SECOND = 100000.0f;
// An alias with this target counts as having no substitute.
constexpr uint32_t NO_FALLBACK = 0xFFFFFFFF;
constexpr uint32_t LOG_DEVELOPER = 0;  // developer lines

struct Aliases {
    bool                                   loaded = false;
    std::unordered_map<uint32_t, uint32_t> fallbacks;
};

Aliases & AliasTable() {
    static Aliases aliases;
    return aliases;
}

// Truncates towards zero: 0.25 s becomes 25000.
int32_t Units(float seconds) {
    return int32_t(seconds * UNITS_PER_SECOND);
}

// The first record with the id, or the count.
size_t LowerBound(const ModelFile * file, uint32_t id) {
    // Needs the table sorted by id; records sharing an id are then adjacent, and this gives the
    // first of them.
    const auto & table = file->sequences;
    return size_t(std::lower_bound(table.begin(), table.end(), id,
                                   [](const ModelSequence & s, uint32_t key) { return s.id < key; }) -
                  table.begin());
}

const ModelSequence * Find(const ModelFile * file, uint32_t id) {
    const size_t at = LowerBound(file, id);
    return at < file->sequences.size() && file->sequences[at].id == id ? &file->sequences[at] : nullptr;
}

// How far after the sequence's start a loop resumes; 0 repeats the whole sequence.
int32_t LoopOffset(const ModelSequence & s) {
    return int32_t(s.before);
}

// Divisor above 0; the remainder is never negative.
int32_t Modulo(int64_t value, int64_t divisor) {
    // The % operator takes the sign of the dividend, so -3 by 10 leaves -3, which is raised to 7.
    const int64_t r = value % divisor;
    return int32_t(r < 0 ? r + divisor : r);
}

// Sound events of the state's sequence in [a, b) counted from its start, its triggers in the
// same span on the file's time line.
void FireEvents(ModelInstance * m, const ModelSequenceState & state, int32_t a, int32_t b) {
    ModelFireSoundEvents(m, state, a, b);
    const int32_t start = state.sequence->start;
    ModelFireTriggers(m, state, int32_t(int64_t(a) + start), int32_t(int64_t(b) + start));
}

void MarkDirty(ModelInstance * m) {
    m->flags |= MODEL_FLAG_DIRTY;
}

// The secondary state's weight while the blend runs; false (and the blend ended) otherwise.
bool Blend(ModelInstance * m, int32_t step, float * weight) {
    // Elapsed time is advanced before the test, so the weight belongs to the new moment. Ending
    // clears both counters, and a zero duration is how the other functions recognise that no blend
    // is running.
    m->blendElapsed += step;
    if (m->blendElapsed > 0 && m->blendElapsed < m->blendDuration) {
        *weight = ModelBlendWeight(m) * m->blendFactor;
        if (ModelAdvanceSequenceState(m, &m->secondary, step))
            MarkDirty(m);
        return true;
    }
    m->blendElapsed = 0;
    m->blendDuration = 0;
    *weight = 0;
    return false;
}

// Across the loop point an even mix of the end and the start, fading out 0.1 s either side.
float LoopSeam(ModelInstance * m) {
    // Only sequences that loop to their very start get a seam, and only if longer than 0.2 s. Such
    // a sequence would otherwise jump from its last pose to its first.
    const ModelSequence * s = m->primary.sequence;
    if (!s || (m->primary.flags & (MODEL_PLAY_NO_FADE | MODEL_PLAY_ONCE)) || LoopOffset(*s) != 0 ||
        s->end - s->start <= CROSS_FADE)
        return 0;
    const int32_t t = m->primary.time;
    if (t - s->start < LOOP_SEAM) {
        // The secondary state is held at the opposite end and only its weight changes. At 2500
        // units past the start, the end pose weighs 0.5 - 0.125 = 0.375; at 10000 it has reached
        // 0.
        m->secondary = {m->primary.flags, s->end, s};
        m->blendFactor = 0;
        return 0.5f - float(t - s->start) * 0.00005f;
    }
    if (s->end - t < LOOP_SEAM) {
        m->secondary = {m->primary.flags, s->start, s};
        m->blendFactor = 0;
        return 0.5f - float(s->end - t) * 0.00005f;
    }
    return 0;
}

// Layers that report no change (a finished play-once layer, an empty sequence) are removed.
void AdvanceLayered(ModelInstance * m, int32_t step) {
    bool changed = false;
    // The predicate advances the layer as well as judging it, which works because erase_if applies
    // it exactly once to each element.
    std::erase_if(m->layered, [&](ModelLayeredSequence & layer) {
        const bool moved = ModelAdvanceSequenceState(m, &layer.state, step);
        changed = changed || moved;
        return !moved;
    });
    if (changed)
        MarkDirty(m);
}

// The deformer record of (sequence id, key) in the sequence's animation source; null without.
const uint8_t * FindDeformer(const ModelFile * file, const ModelSequence & s, uint32_t key) {
    const ModelFile * source = file;
    // Source 0 is the file itself and k is parts[k - 1], so source 2 reads parts[1]. A number
    // beyond the loaded parts finds nothing.
    if (s.source) {
        if (s.source > file->parts.size())
            return nullptr;
        source = file->parts[s.source - 1];
    }
    for (uint32_t offset : source->deformers) {
        // The head is copied out because an offset into the byte data need not be aligned for the
        // struct.
        MdlDeformerHead head;
        std::memcpy(&head, source->data.data() + offset, sizeof(head));
        if (head.sequenceId == s.id && head.key == key)
            return source->data.data() + offset;
    }
    return nullptr;
}

// A sequence already layered is only updated: its flags change and it restarts unless
// MODEL_PLAY_KEEP is given, but its weight stays as it was. Otherwise one layer is added for each
// bone its deformer record names.
void LayeredPlay(ModelInstance * m, const ModelSequence & s, uint32_t key, float weight, uint32_t flags) {
    bool found = false;
    for (ModelLayeredSequence & layer : m->layered) {
        // Layers are matched by the address of their sequence record, so the file's sequence table
        // must not move while layers point into it.
        if (layer.state.sequence != &s)
            continue;
        found = true;
        layer.state.flags = uint8_t(flags);
        if (!(flags & MODEL_PLAY_KEEP))
            layer.state.time = s.start;
    }
    if (found) {
        MarkDirty(m);
        return;
    }
    const uint8_t * record = FindDeformer(m->file, s, key);
    if (!record) {
        LogPrintA(IMdlSeq::LOG_DEVELOPER, "model %ls has no deformers for sequence 0x%x:%d",
                  MdlShowName(m->file->name.c_str()).c_str(), s.id, int32_t(key));
        return;
    }
    MdlDeformerHead head;
    std::memcpy(&head, record, sizeof(head));
    for (uint32_t i = 0; i < head.count; ++i) {
        uint32_t bone;
        // The bone numbers follow the head as 4-byte words; a 0 names no bone and is skipped.
        std::memcpy(&bone, record + sizeof(head) + 4 * i, sizeof(bone));
        if (bone)  // counted from 1
            m->layered.push_back({{uint8_t(flags), s.start, &s}, bone - 1, weight});
    }
    // Keeps the list ordered by bone; the stable sort leaves layers on the same bone in the order
    // they were played.
    std::stable_sort(m->layered.begin(), m->layered.end(),
                     [](const ModelLayeredSequence & a, const ModelLayeredSequence & b) { return a.bone < b.bone; });
    MarkDirty(m);
}

}  // namespace IMdlSeq

// Tries the exact id, then its alias, then settles for the first sequence, so null means the file
// has no sequences at all. An alias is followed once: the fallback's own alias is not looked up.
const ModelSequence * ModelFindSequence(const ModelFile * file, uint32_t id) {
    using namespace IMdlSeq;
    if (file->sequences.empty())
        return nullptr;
    if (const ModelSequence * s = Find(file, id))
        return s;
    const Aliases & aliases = AliasTable();
    if (aliases.loaded) {
        const auto entry = aliases.fallbacks.find(id);
        if (entry != aliases.fallbacks.end() && entry->second != NO_FALLBACK)
            if (const ModelSequence * s = Find(file, entry->second))
                return s;
    }
    return &file->sequences[0];
}

// Ramps up over fadeIn, stays at 1, then ramps down over fadeOut. With a duration of 50000, fadeIn
// 10000 and fadeOut 20000, elapsed 2500 gives 0.25 and 40000 gives 0.5. While elapsed lies between
// 0 and the duration, a zero fade time never reaches its division.
float ModelBlendWeight(const ModelInstance * m) {
    const int32_t e = m->blendElapsed, d = m->blendDuration, in = m->fadeIn, out = m->fadeOut;
    if (e < in)
        return 1.0f - float(in - e) / float(in);
    if (d - out < e)
        return 1.0f - float(e + out - d) / float(out);
    return 1.0f;
}

// Replaces the primary sequence and decides what happens to the secondary: dropped, left running,
// or replaced by the old primary so that it fades out.
void ModelStartSequence(ModelInstance * m, const ModelSequence * s, uint32_t flags) {
    using namespace IMdlSeq;
    // Asking to keep what already plays changes only its flags; its time and any running blend go
    // on.
    if ((flags & MODEL_PLAY_KEEP) && m->primary.sequence == s) {
        m->primary.flags = uint8_t(flags);
        MarkDirty(m);
        return;
    }
    if (flags & MODEL_PLAY_NO_FADE) {
        m->blendElapsed = m->blendDuration = 0;
        m->blendFactor = 0;
        m->flags &= ~MODEL_FLAG_OVERLAY;
    } else if (m->flags & MODEL_FLAG_OVERLAY) {
        const float a = ModelBlendWeight(m) * m->blendFactor;
        // At a weight of 0.5 or more the overlay plays on and only the primary beneath it changes.
        // Below that, a weight of 0.25 gives the old primary a factor of 0.75 and a fade of 5000
        // units. The overlay flag stays set until Blend ends that fade.
        if (a < 0.5f) {
            // The overlay becomes the fade-out of the old primary from the weight it had.
            m->blendFactor = 1.0f - a;
            m->secondary = m->primary;
            m->blendDuration = m->fadeOut = int32_t(a * 0.2f * UNITS_PER_SECOND);
            m->fadeIn = 0;
            m->blendElapsed = 0;
        }
    } else if (m->blendElapsed >= m->blendDuration || ModelBlendWeight(m) * m->blendFactor < 0.5f) {
        // Reached when no fade is running or the secondary is already below half weight. An
        // earlier fade still at half or more is left to finish, since its secondary dominates the
        // pose. With no fade-in, the old primary starts at full weight and falls evenly to 0.
        m->blendFactor = 1.0f;
        m->secondary = m->primary;
        m->blendDuration = m->fadeOut = CROSS_FADE;
        m->fadeIn = 0;
        m->blendElapsed = 0;
    }
    // Must follow the copies into the secondary above, as it overwrites the whole state, speed
    // included.
    m->primary = {uint8_t(flags), (flags & MODEL_PLAY_FROM_END) ? s->end : s->start, s};
    MarkDirty(m);
    // Passes the id of the sequence found, which differs from the requested one after a fallback.
    ModelPassSequence(m, s->id);
}

// Moves one state by a step and fires the events it crosses. False tells the caller that nothing
// moved, which is what makes AdvanceLayered drop a layer.
bool ModelAdvanceSequenceState(ModelInstance * m, ModelSequenceState * state, int32_t step) {
    using namespace IMdlSeq;
    if (state->speed != 1.0f)
        step = int32_t(std::lround(double(step) * state->speed));
    const ModelSequence * s = state->sequence;
    if (!s)
        return false;
    // A held state keeps its time but still reports true if it has any length, so a held layer is
    // not removed.
    if (state->flags & MODEL_PLAY_HOLD)
        return s->start != s->end;
    const int32_t old = state->time;
    // Summed in 64 bits, so a large step cannot overflow before the range test.
    const int64_t time = int64_t(old) + step;
    if (time >= s->start && time < s->end) {
        state->time = int32_t(time);
        FireEvents(m, *state, old - s->start, state->time - s->start);
        return true;
    }
    if (s->start == s->end)
        return false;
    const int64_t loop = int64_t(s->start) + LoopOffset(*s);
    const int64_t span = int64_t(s->end) - loop;
    // Play-once sequences stop at the end, as do those whose loop point leaves nothing to repeat.
    // The step that arrives there returns true and fires the remaining events; later ones return
    // false.
    if ((state->flags & MODEL_PLAY_ONCE) || span <= 0) {
        state->time = s->end;
        if (old >= s->end)
            return false;
        FireEvents(m, *state, old - s->start, s->end - s->start);
        return true;
    }
    // With start 0, end 100000 and loop offset 20000, a step from 95000 to 105000 lands on 25000:
    // 85000 past the loop point, less one span of 80000. A time of -5000 wraps back from the end
    // to 75000.
    state->time = time >= s->end ? int32_t(loop + Modulo(time - loop, span)) : int32_t(s->end - Modulo(s->end - time, span));
    // The crossed time is fired in two pieces, in the example 95000 to 100000 and then 20000 to
    // 25000. A step spanning several loops does not repeat the events of the loops between.
    FireEvents(m, *state, old - s->start, s->end - s->start);
    FireEvents(m, *state, LoopOffset(*s), state->time - s->start);
    return true;
}

// Returns the weight of the secondary state for this frame. The primary moves first because the
// loop seam is judged from its new time.
float ModelAdvanceSequences(ModelInstance * m, int32_t step) {
    using namespace IMdlSeq;
    if (ModelAdvanceSequenceState(m, &m->primary, step))
        MarkDirty(m);
    float weight = 0;
    if (m->flags & MODEL_FLAG_OVERLAY) {
        if (!Blend(m, step, &weight))
            m->flags &= ~MODEL_FLAG_OVERLAY;
    }
    // The flag is read again because the overlay may just have ended. That also zeroed the
    // duration, so this is skipped and the loop seam can apply in the same frame.
    if (!(m->flags & MODEL_FLAG_OVERLAY) && m->blendDuration != 0)
        Blend(m, step, &weight);
    if (!(m->flags & MODEL_FLAG_OVERLAY) && m->blendDuration == 0)
        weight = LoopSeam(m);
    AdvanceLayered(m, step);
    return weight;
}

void ModelPlaySequence(HModel model, uint32_t id, uint32_t flags) {
    ModelInstance * m = ModelFromHandle(model);
    if (const ModelSequence * s = ModelFindSequence(m->file, id))
        ModelStartSequence(m, s, flags);
}

void ModelPlaySequenceEx(HModel model, uint32_t id, float speed, uint32_t flags) {
    ModelInstance * m = ModelFromHandle(model);
    const ModelSequence * s = ModelFindSequence(m->file, id);
    if (!s)
        return;
    // The speed is set after the start, which would overwrite it. With MODEL_PLAY_KEEP on the
    // running sequence, this changes its speed without a restart.
    ModelStartSequence(m, s, flags);
    // Speeds come from animation data: NaN plays at the normal speed, the rest within 0-100.
    m->primary.speed = std::isnan(speed) ? 1.0f : std::clamp(speed, 0.0f, MODEL_SPEED_MAX);
}

void ModelPlaySequenceIndex(HModel model, uint32_t index, uint32_t flags) {
    ModelInstance * m = ModelFromHandle(model);
    if (m->file->sequences.empty())
        return;
    ASSERT(index < m->file->sequences.size());
    ModelStartSequence(m, &m->file->sequences[index], flags);
}

// Plays part of a sequence over the primary by using the secondary state, so it displaces a
// running cross-fade. `weight` is the peak that the fades scale. A request made while another
// overlay runs is ignored.
void ModelPlaySequenceRange(HModel model, uint32_t index, float offset, float duration, float fadeIn, float fadeOut,
                            float weight) {
    using namespace IMdlSeq;
    ModelInstance * m = ModelFromHandle(model);
    ASSERT(weight > 0 && weight <= 1);
    if (m->file->sequences.empty() || (m->flags & MODEL_FLAG_OVERLAY))
        return;
    const int32_t d = Units(duration), in = Units(fadeIn), out = Units(fadeOut);
    // The fades may not overlap, since ModelBlendWeight applies only one ramp at a time.
    ASSERT(d >= in + out);
    ASSERT(index < m->file->sequences.size());
    const ModelSequence & s = m->file->sequences[index];
    m->blendElapsed = 0;
    // An offset past the end is cut to the end. The flags of 0 let the sequence loop if the
    // duration outlasts it.
    m->secondary = {0, int32_t(std::min<int64_t>(int64_t(s.start) + Units(offset), s.end)), &s};
    m->blendFactor = weight;
    m->blendDuration = d;
    m->fadeIn = in;
    m->fadeOut = out;
    m->flags |= uint32_t(MODEL_FLAG_OVERLAY) | MODEL_FLAG_DIRTY;
    ModelPassSequence(m, s.id);
}

// Uses the same fallbacks as playing does, so an unknown id gives a substitute's index and -1
// means the file has no sequences.
int32_t ModelGetSequenceById(HModel model, uint32_t id) {
    const ModelFile * f = ModelFromHandle(model)->file;
    const ModelSequence * s = ModelFindSequence(f, id);
    return s ? int32_t(s - f->sequences.data()) : -1;
}

// Counts exact matches only, without aliases. For an unknown id the count is 0 and *first is where
// the id would be inserted.
void ModelGetSequenceInfo(HModel model, uint32_t id, uint32_t * count, uint32_t * first) {
    ASSERT(count && first);
    const ModelFile * f = ModelFromHandle(model)->file;
    const size_t at = IMdlSeq::LowerBound(f, id);
    size_t end = at;
    while (end < f->sequences.size() && f->sequences[end].id == id)
        ++end;
    *count = uint32_t(end - at);
    *first = uint32_t(at);
}

void ModelGetSequenceTiming(HModel model, uint32_t index, uint32_t * id, float * length, uint32_t * word) {
    const ModelFile * f = ModelFromHandle(model)->file;
    // The outputs are left untouched when the file has no sequences, so the caller must set them
    // beforehand.
    if (f->sequences.empty())
        return;
    if (index >= f->sequences.size()) {
        LogPrintA(LOG_LEVEL_ERROR, "Attempt to query invalid sequence %d on model %ls", int32_t(index),
                  MdlShowName(f->name.c_str()).c_str());
        index = 0;
    }
    // The length converts units to seconds: 250000 units give 2.5.
    const ModelSequence & s = f->sequences[index];
    *id = s.id;
    *length = float(int64_t(s.end) - s.start) * 0.00001f;
    *word = s.last;
}

// Appends in table order without clearing the vector first, unlike ModelGetSequenceByIndex.
void ModelListSequences(HModel model, std::vector<uint32_t> * ids) {
    for (const ModelSequence & s : ModelFromHandle(model)->file->sequences)
        ids->push_back(s.id);
}

void ModelGetSequenceByIndex(HModel model, uint32_t index, std::vector<ModelSequenceKey> * keys) {
    ASSERT(keys);
    keys->clear();
    const ModelFile * f = ModelFromHandle(model)->file;
    if (index >= f->sequences.size())
        return;
    const ModelSequence & s = f->sequences[index];
    // Event ranges come from the file: keep to the events that exist.
    for (size_t e = s.firstEvent; e < size_t(s.firstEvent) + s.eventCount && e < f->events.size(); ++e)
        keys->push_back({f->events[e].kind, f->events[e].time});
}

void ModelPlayLayeredSequence(HModel model, uint32_t id, float weight, uint32_t flags) {
    ModelInstance * m = ModelFromHandle(model);
    // Only the exact id will do here: a substitute sequence would deform the wrong bones.
    const ModelSequence * s = IMdlSeq::Find(m->file, id);
    if (!s) {
        LogPrintA(IMdlSeq::LOG_DEVELOPER, "model %ls has no deformers for sequence 0x%x",
                  MdlShowName(m->file->name.c_str()).c_str(), id);
        return;
    }
    IMdlSeq::LayeredPlay(m, *s, 0, std::clamp(weight, 0.0f, 1.0f), flags);
}

void ModelStopLayeredSequence(HModel model, uint32_t id) {
    ModelInstance * m = ModelFromHandle(model);
    // Removes the layers of every bone at once. Find gives the same first record that
    // ModelPlayLayeredSequence used, so the addresses match.
    if (const ModelSequence * s = IMdlSeq::Find(m->file, id))
        std::erase_if(m->layered, [s](const ModelLayeredSequence & layer) { return layer.state.sequence == s; });
}

void ModelSetSequenceWeight(HModel model, uint32_t id, float weight) {
    ModelInstance * m = ModelFromHandle(model);
    const ModelSequence * s = IMdlSeq::Find(m->file, id);
    // NaN must be refused here because std::clamp would let it through.
    if (!s || std::isnan(weight))
        return;
    weight = std::clamp(weight, 0.0f, 1.0f);
    for (ModelLayeredSequence & layer : m->layered) {
        if (layer.state.sequence == s) {
            layer.weight = weight;
            IMdlSeq::MarkDirty(m);
        }
    }
}

// Sets the time directly, so no sounds or triggers fire for the part skipped. For a sequence from
// 100000 to 300000, a fraction of 0.25 gives 150000.
void ModelSetLayeredSequencePhase(HModel model, uint32_t id, float fraction) {
    ModelInstance * m = ModelFromHandle(model);
    const ModelSequence * s = IMdlSeq::Find(m->file, id);
    if (!s)
        return;
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    for (ModelLayeredSequence & layer : m->layered)
        if (layer.state.sequence == s)
            layer.state.time = int32_t(s->start + fraction * float(int64_t(s->end) - s->start));
}

// May be called once only, and counts as loaded even with no pairs. If an id appears twice, its
// later pair wins.
void ModelLoadSequenceAliases(uint32_t n, const uint32_t pairs[][2]) {
    IMdlSeq::Aliases & aliases = IMdlSeq::AliasTable();
    ASSERT(!aliases.loaded);
    aliases.loaded = true;
    for (uint32_t i = 0; i < n; ++i)
        aliases.fallbacks[pairs[i][0]] = pairs[i][1];
}
