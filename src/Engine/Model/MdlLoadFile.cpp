// Chunk 4001 into a `ModelFile`, with its string tables and part files.
#include "Base/rtl/Log.h"
#include "Engine/Model/MdlAnimFiles.h"
#include "Engine/Model/MdlDecompAnim.h"
#include "Engine/Model/MdlImage.h"
#include "Engine/Model/MdlLoad.h"
#include "Engine/Model/MdlLoadRead.h"
#include "Engine/Model/MdlNames.h"

#include <algorithm>
#include <cmath>

namespace IMdlLoadFile {

constexpr MdlVec3 DEFAULT_SIZE = {36.0f, 72.0f, 0.0f};

// Records {uint32 key, uint32 k, k keys of `keyBytes` bytes, each starting with its time}; the
// tracks that animation evaluates need two keys at least, with rising times.
bool Tracks(CMdlRecordReader & in, uint32_t count, size_t keyBytes, bool evaluated, std::vector<uint32_t> * offsets) {
    for (uint32_t i = 0; i < count; ++i) {
        offsets->push_back(in.Offset());
        MdlTrackHead head;
        const uint8_t * keys = nullptr;
        if (!in.Read(&head) || !(keys = MdlTakeItems(in, head.count, keyBytes)))
            return false;
        if (evaluated && (head.count < 2 || !MdlKeyTimesValid(keys, head.count, keyBytes)))
            return false;
    }
    return true;
}

bool Sizes(CMdlRecordReader & in, const MdlAnimHeader & h, ModelFile * f) {
    // The count is capped by the bytes left before anything is allocated, so a huge count cannot
    // ask for huge memory; the comparison below then refuses it.
    std::vector<MdlSizeRecord> records(std::min<size_t>(h.packed.sizeRecordCount, in.Left() / sizeof(MdlSizeRecord)));
    if (records.size() != h.packed.sizeRecordCount || !in.ReadArray(records.data(), records.size()))
        return false;
    size_t next = 0;
    // Records are matched in rising order of kind, and a kind without one takes the values of the
    // first record. Kinds 0 and 2 in the stream give size 1 a copy of record 0, and size 2 the
    // values of record 1.
    for (uint32_t kind = 0; kind < 3; ++kind) {
        if (records.empty())
            f->sizes[kind] = DEFAULT_SIZE;
        else if (next < records.size() && records[next].kind == kind)
            std::memcpy(&f->sizes[kind], records[next++].values, sizeof(MdlVec3));
        else
            std::memcpy(&f->sizes[kind], records[0].values, sizeof(MdlVec3));
    }
    return true;
}

bool BoneTracks(CMdlRecordReader & in, const MdlAnimHeader & h, ModelFile * f) {
    // At least one bone track is required, and the end of ParseChunk relies on it when it reads
    // track 0. Dividing the bytes left, where multiplying the count might overflow, keeps the
    // check sound.
    if (!(h.packed.sections & MDL_ANIM_BONES) || h.boneTrackCount == 0 ||
        h.boneTrackCount > in.Left() / sizeof(MdlBoneTrackHead))
        return false;
    f->boneTracks.resize(h.boneTrackCount);
    // The heads of all tracks come first and the key blocks after them, hence two loops. The count
    // check above already covers these reads.
    for (ModelBoneTrack & t : f->boneTracks)
        in.Read(&t.head);
    for (ModelBoneTrack & t : f->boneTracks) {
        // The offset points at the key counts, not at the first key time.
        t.keys = in.Offset();
        MdlKeyCounts k;
        if (!in.Read(&k))
            return false;
        // Each list holds all its times and then all its values: two positions take 8 bytes of
        // times and 24 of values. An empty list takes no bytes.
        for (const auto & [count, valueBytes] : {std::pair<uint32_t, size_t>{k.positions, 12}, {k.rotations, 16},
                                                 {k.scales, 12}}) {
            const uint8_t * times = MdlTakeItems(in, count, 4);
            if (!times || !MdlKeyTimesValid(times, count, 4) || !in.SkipItems(count, valueBytes))
                return false;
        }
    }
    return true;
}

bool VisTracks(CMdlRecordReader & in, const MdlAnimHeader & h, ModelFile * f) {
    for (uint32_t i = 0; i < h.visTrackCount; ++i) {
        f->visTracks.push_back(in.Offset());
        MdlVisTrackHead head;
        // A track may have no keys or at least two, but not a single one.
        if (!in.Read(&head) || head.count == 1 || !in.SkipItems(head.count, 4))
            return false;
    }
    return true;
}

bool Events(CMdlRecordReader & in, const MdlAnimHeader & h, ModelFile * f) {
    const uint32_t n = h.eventCount;
    // All times precede all kinds, so three events take 12 + 3 bytes.
    const uint8_t * times = MdlTakeItems(in, n, 4);
    const uint8_t * kinds = in.Take(n);
    if (!times || !kinds)
        return false;
    f->events.resize(n);
    // Times are stored as whole steps of 0.00001: 150000 becomes 1.5.
    for (uint32_t i = 0; i < n; ++i)
        f->events[i] = {kinds[i], float(MdlWordAt(times + 4 * i)) * 0.00001f};
    return true;
}

bool Sequences(CMdlRecordReader & in, const MdlAnimHeader & h, ModelFile * f) {
    const uint32_t n = h.packed.sequenceCount;
    if (n == 0 || n > in.Left() / sizeof(MdlSequence))
        return false;
    for (uint32_t i = 0; i < n; ++i) {
        MdlSequence s{};
        in.Read(&s);
        // The event range is half open and checked against the events already read, so Events must
        // run first. Without an event section only the range 0 to 0 passes. `sourceFile` may equal
        // the number of part names.
        if (s.sourceFile > f->partNames.size() || s.firstEvent > s.endEvent || s.endEvent > f->events.size())
            return false;
        // The event range is kept as a count and a start: first 2 and end 5 become 3 events from
        // 2.
        f->sequences.push_back({s.id, s.sourceFile, int32_t(s.start), int32_t(s.end), s.c, s.d,
                                uint32_t(s.endEvent - s.firstEvent), s.firstEvent});
    }
    return true;
}

bool Deformers(CMdlRecordReader & in, const MdlAnimHeader & h, ModelFile * f) {
    for (uint32_t i = 0; i < h.deformerCount; ++i) {
        f->deformers.push_back(in.Offset());
        MdlDeformerHead head;
        const uint8_t * bones = nullptr;
        if (!in.Read(&head) || !(bones = MdlTakeItems(in, head.count, 4)))
            return false;
        for (uint32_t b = 0; b < head.count; ++b)
            if (MdlWordAt(bones + 4 * b) == 0 || MdlWordAt(bones + 4 * b) > f->boneTracks.size())
                return false;
    }
    return true;
}

bool Sounds(CMdlRecordReader & in, const MdlAnimHeader & h, ModelFile * f) {
    const uint32_t n = h.soundCount, extras = h.soundExtraCount;
    // One division covers both arrays that follow, the sequence words and the bodies.
    if (n > in.Left() / (4 + sizeof(MdlSoundBody)))
        return false;
    f->soundSequences.resize(n);
    f->soundBodies.resize(n);
    if (!in.ReadArray(f->soundSequences.data(), n) || !in.ReadArray(f->soundBodies.data(), n) ||
        extras > in.Left() / sizeof(MdlSoundExtra))
        return false;
    f->soundExtras.resize(extras);
    in.ReadArray(f->soundExtras.data(), extras);
    // The names come from their own chunk, read before this one. If that table is missing or
    // broken it is empty, and any sound then fails the section.
    const size_t names = f->soundNames.size();
    for (const MdlSoundBody & body : f->soundBodies)
        if (body.b >= names)
            return false;
    for (const MdlSoundExtra & extra : f->soundExtras)
        if (MdlWordAt(extra.data) >= names)
            return false;
    return true;
}

bool TexAnims(CMdlRecordReader & in, const MdlAnimHeader & h, ModelFile * f) {
    const uint32_t n = h.texAnimCount;
    if (n > in.Left() / sizeof(MdlTexAnimHead))
        return false;
    f->texAnimValue = h.texAnimValue;
    f->texAnims.resize(n);
    for (ModelTexAnim & t : f->texAnims)
        in.Read(&t.head);
    for (ModelTexAnim & t : f->texAnims) {
        t.keys = in.Offset();
        uint16_t counts[2];
        if (!in.Read(&counts))
            return false;
        // Both key lists have the form of the bone lists, times before values, here with 12 bytes
        // a value.
        for (uint16_t count : counts) {
            const uint8_t * times = MdlTakeItems(in, count, 4);
            if (!times || !MdlKeyTimesValid(times, count, 4) || !in.SkipItems(count, 12))
                return false;
        }
    }
    return true;
}

bool Triggers(CMdlRecordReader & in, const MdlAnimHeader & h, ModelFile * f) {
    const uint32_t n = h.triggerCount;
    if (n > in.Left() / 12)
        return false;
    f->triggerTimes.resize(n);
    f->triggerEntries.resize(n);
    in.ReadArray(f->triggerTimes.data(), n);
    in.ReadArray(f->triggerEntries.data(), n);
    for (uint32_t i = 0; i < n; ++i) {
        // Times are compared as signed, so 0xFFFFFFFF counts as -1 and may stand before 0. Equal
        // times are allowed.
        if (i && int32_t(f->triggerTimes[i]) < int32_t(f->triggerTimes[i - 1]))
            return false;
        // Only an entry whose first word is 0 has its second word checked as an index into the
        // spawn names.
        if (f->triggerEntries[i][0] == 0 && f->triggerEntries[i][1] >= f->spawnNames.size())
            return false;
    }
    return true;
}

// The sections carry no offsets: each reader starts where the one before stopped, so the calls
// must keep the order of the stream. Later sections are also checked against earlier ones, such as
// deformers against bone tracks. The first failure ends the parse with that section's code.
uint32_t ParseChunk(ModelFile * f) {
    CMdlRecordReader in(f->data);
    MdlAnimHeader h;
    if (!in.Read(&h))
        return MDL_LOAD_HEADER;
    const uint32_t s = h.packed.sections;
    if (!Sizes(in, h, f))
        return MDL_LOAD_SIZES;
    // The count in the header matters only when the section flag is set.
    const uint32_t links = s & MDL_ANIM_LINKS ? h.linkCount : 0;
    if (links > in.Left() / sizeof(MdlLinkLocation))
        return MDL_LOAD_LINKS;
    f->links.resize(links);
    in.ReadArray(f->links.data(), links);
    if (!BoneTracks(in, h, f))
        return MDL_LOAD_BONES;
    f->boneValue = h.boneValue;
    if ((s & MDL_ANIM_VISIBILITY) && !VisTracks(in, h, f))
        return MDL_LOAD_VISIBILITY;
    if ((s & MDL_ANIM_EVENTS) && !Events(in, h, f))
        return MDL_LOAD_EVENTS;
    if (!Sequences(in, h, f))
        return MDL_LOAD_SEQUENCES;
    if ((s & MDL_ANIM_DEFORMERS) && !Deformers(in, h, f))
        return MDL_LOAD_DEFORMERS;
    if ((s & MDL_ANIM_SOUNDS) && !Sounds(in, h, f))
        return MDL_LOAD_SOUNDS;
    if ((s & MDL_ANIM_TEX_ANIMS) && !TexAnims(in, h, f))
        return MDL_LOAD_TEX_ANIMS;
    // These kinds share one record layout and differ in key size and checks. The rows stand in
    // stream order, so moving one would misread those after it.
    const struct {
        uint32_t flag, count, keyBytes, result;
        bool     evaluated;
        std::vector<uint32_t> * offsets;
    } tracks[] = {{MDL_ANIM_COLOR_TRACKS, h.colorTrackCount, 8, MDL_LOAD_COLOR_TRACKS, true, &f->colorTracks},
                  {MDL_ANIM_SCALAR, h.scalarCount, 8, MDL_LOAD_CLOUDS, true, &f->scalarTracks},
                  {MDL_ANIM_FRAMED, h.framedCount, 8, MDL_LOAD_FRAMED, false, &f->framedTracks},
                  {MDL_ANIM_BYTE, h.byteTrackCount, sizeof(MdlByteKey), MDL_LOAD_BYTE_TRACKS, true, &f->byteTracks},
                  {MDL_ANIM_FLOAT4, h.float4Count, sizeof(MdlFloat4Key), MDL_LOAD_FLOAT4_TRACKS, true,
                   &f->float4Tracks}};
    for (const auto & t : tracks)
        if ((s & t.flag) && !Tracks(in, t.count, t.keyBytes, t.evaluated, t.offsets))
            return t.result;
    if ((s & MDL_ANIM_TRIGGERS) && !Triggers(in, h, f))
        return MDL_LOAD_TRIGGERS;

    f->linkKey = h.packed.value36;
    // The four bytes are copied as the bits of a float, not converted as a number.
    std::memcpy(&f->scale, &h.packed.value40, sizeof(float));
    f->modelSignature = h.packed.modelSignature;
    f->visSignature = h.packed.visSignature;
    f->animFlags = h.packed.flags;
    f->fadeDistance = h.packed.fadeDistance;
    // Written as a negated test so that NaN also gets the derived distance.
    if (!(f->fadeDistance > 0)) {
        // The default size gives max(2 * 36, 72) = 72, times both factors about 489, which is
        // raised to 3000. A reach of 1000 gives about 6788 and stays within the limits.
        const float reach = std::max(2 * f->sizes[0].x, f->sizes[0].y) * 5.2083335f * 1.3032253f;
        f->fadeDistance = std::clamp(reach, 3000.0f, 16000.0f);
    }
    // Either bit is enough. CheckFading may clear the flag again once the geometry is known.
    if (s & 0x6)
        f->recordFlags |= MDL_FILE_DISTANCE_FADE;
    if (s & 0x1)
        f->recordFlags |= MDL_FILE_COMPOSITE;
    // Still means one sequence and one bone track without keys, and nothing else here that changes
    // over time. The two words read at +0 and +2 overlap and together cover the first six bytes of
    // the key counts.
    const bool still = f->sequences.size() == 1 && f->visTracks.empty() && f->boneTracks.size() == 1 &&
                       int32_t(f->boneValue) >= 0 && f->colorTracks.empty() && f->texAnims.empty() &&
                       MdlWordAt(f->data.data() + f->boneTracks[0].keys) == 0 &&
                       MdlWordAt(f->data.data() + f->boneTracks[0].keys + 2) == 0;
    if (!still)
        f->recordFlags |= MDL_FILE_ANIMATED;
    return MDL_LOAD_OK;
}

// Part files that name part files in turn: at most this deep, and never round.
constexpr int MAX_PART_DEPTH = MDL_ANIM_MAX_DEPTH;

uint32_t LoadEachPart(ModelFile * f) {
    for (const std::wstring & partName : f->partNames) {
        MdlNamedFile named;
        ModelFile * part = nullptr;
        if (MdlResolveName(f->name.c_str(), partName.c_str(), &named)) {
            wchar_t idName[FILE_NAME_CHARS];
            if (named.id)
                FileIdToName(named.id, idName);
            // Loading a part runs MdlParseFile on it, which comes back to LoadParts for the parts
            // it names itself.
            ModelLoad(named.id ? idName : named.path.c_str(), nullptr, &part, nullptr);
        }
        // A part still loading its own parts is one that led here: if A names B and B names A, the
        // cache returns A with `loadingParts` set, and the circle is refused.
        if (!part || part->sequences.empty() || part->loadingParts) {
            LogPrintA(LOG_LEVEL_ERROR, "Model: load failed on '%ls' (%u)", MdlShowName(f->name.c_str()).c_str(),
                      MDL_LOAD_FILE_NO_PARTS);
            if (part)
                ModelCacheRecordDrop(part);
            return MDL_LOAD_PART_FILE;
        }
        // Each entry in `parts` holds its own reference. As the first failure stops the loop,
        // `parts` matches `partNames` index by index.
        ModelCacheRecordAddRef(part);
        f->parts.push_back(part);
    }
    return MDL_LOAD_OK;
}

// The part files of chunk 4008, each loaded (file only) and counted.
uint32_t LoadParts(ModelFile * f) {
    // Shared by the nested calls that come back through ModelLoad, so it measures how deep the
    // chain of part files is.
    static int depth = 0;
    if (f->partNames.empty())
        return MDL_LOAD_OK;
    if (depth >= MAX_PART_DEPTH)
        return MDL_LOAD_PART_FILE;
    ++depth;
    // Set before any part loads, because a nested load can find this record in the cache.
    f->loadingParts = true;
    const uint32_t result = LoadEachPart(f);
    f->loadingParts = false;
    --depth;
    return result;
}

}  // namespace IMdlLoadFile

std::vector<std::wstring> MdlReadStringTable(HRiff riff, uint32_t id) {
    const CMdlChunk chunk(riff, id);
    std::vector<std::wstring> names;
    if (!chunk.data)
        return names;
    CMdlCursor in(chunk.data, chunk.size);
    uint32_t count = 0;
    // Even an empty string takes two bytes for its terminator, so a larger count cannot be true.
    if (in.Read(&count) && count <= in.Left() / 2) {
        const uint8_t * at = in.Pos();
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t * start = at;
            if (!BufReadStringW(&at, in.End())) {
                // One unreadable string empties the whole table, as dropping it alone would shift
                // the indices of the rest.
                names.clear();
                break;
            }
            // The bytes passed include the terminator: "ab" takes 6 bytes, and 6 / 2 - 1 gives 2
            // characters.
            std::wstring name(size_t(at - start) / 2 - 1, L'\0');
            std::memcpy(name.data(), start, name.size() * 2);
            names.push_back(std::move(name));
        }
    }
    return names;
}

uint32_t MdlParseFile(ModelFile * f, HRiff riff) {
    using namespace IMdlLoadFile;
    // The tables must be in place before the chunk is parsed, since its sequences, sounds and
    // triggers are checked against their sizes.
    f->soundNames = MdlReadStringTable(riff, MDL_CHUNK_SOUND_NAMES);
    f->partNames = MdlReadStringTable(riff, MDL_CHUNK_ANIM_FILE_NAMES);
    f->spawnNames = MdlReadStringTable(riff, MDL_CHUNK_SPAWN_NAMES);
    uint32_t result = MdlParseChunk(riff, MDL_CHUNK_ANIM, &f->data, [f] { return ParseChunk(f); });
    // Parts load only after the file's own sections have passed, so a broken file pulls in no
    // others.
    if (result == MDL_LOAD_OK)
        result = LoadParts(f);
    if (result != MDL_LOAD_OK)
        MdlLoadFailed(f, result);
    return result;
}
