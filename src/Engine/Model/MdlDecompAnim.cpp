/*
 * Unpacks an animation chunk into a flat layout appended to the caller's buffer.
 * MdlDecompAnimation hands over to Expand, which reads the packed header and size records, lets
 * ReadSections decode the sections into separate arrays, and merges sequences from further sources
 * if the callback adds some. The arrays are then written in output order. Sounds refer to the
 * final sequence table, so they are resolved after the merge, and the header is patched last
 * because its counts are settled on the way. A failed step returns false up the chain, and the
 * entry point cuts the buffer back.
 */
#include "Engine/Model/MdlDecompAnim.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Engine/Model/MdlBytes.h"
#include "Engine/Model/MdlDecomp.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace IMdlDecompAnim {

// The sections of a packed chunk, read before any is written: 4001 stores them in another order.
struct Sections {
    // The byte arrays already hold their section in output form. Events, sequences and sounds stay
    // typed because they are merged, resolved or sorted before they are written.
    std::vector<uint8_t>          links, bones, vis, deformers, sounds, texAnims;
    std::vector<uint8_t>          colours, scalars, framed, byteTracks, float4, triggers;
    std::vector<uint32_t>         eventTimes;
    std::vector<uint8_t>          eventKinds;
    std::vector<MdlSequencePacked> sequences;
    std::vector<MdlSoundPacked>   soundRecords;
    std::vector<MdlSoundExtra>    soundExtras;
};

// Records {uint32 key, uint32 k, k × keyBytes}.
bool CopyTracks(CMdlCursor & in, uint32_t limit, uint32_t keyBytes, uint32_t * count, std::vector<uint8_t> * out) {
    // The lambda walks over one record to find its end: the head, then as many keys as the head
    // counts. With 8-byte keys a record of 3 keys is the head and 24 bytes.
    return MdlCopyRecords(in, limit, count, out, [keyBytes](CMdlCursor & c) {
        MdlTrackHead head;
        return c.Read(&head) && c.SkipItems(head.count, keyBytes);
    });
}

// `count` key times, then `count` keys of `keyBytes` copied as they are.
bool ExpandKeys(CMdlCursor & in, uint32_t count, uint32_t keyBytes, std::vector<uint8_t> * out) {
    std::vector<uint32_t> times(count);
    if (!MdlExpandKeyTimes(in, count, times.data()))
        return false;
    // The output has all times first and then all keys, the same order as the input, so the keys
    // can be copied once the times are decoded.
    MdlAppendArray(out, times);
    return MdlCopyItems(in, count, keyBytes, out);
}

bool ExpandRotations(CMdlCursor & in, uint32_t count, std::vector<uint8_t> * out) {
    std::vector<uint32_t> times(count);
    if (!MdlExpandKeyTimes(in, count, times.data()))
        return false;
    MdlAppendArray(out, times);
    // The running angle codes of the three axes. Each key stores its difference from the key
    // before, so a key cannot be decoded without all earlier ones.
    uint16_t x = 0, y = 0, z = 0;
    MdlQuat previous{};
    for (uint32_t i = 0; i < count; ++i) {
        if (!ExpandSignedDeltaVLEToWord(in, &x, x) || !ExpandSignedDeltaVLEToWord(in, &y, y) ||
            !ExpandSignedDeltaVLEToWord(in, &z, z))
            return false;
        MdlQuat q = MdlRotationKey(x, y, z);
        // Neighbouring keys on one side, so interpolation takes the short way.
        const bool flip = i == 0 ? q.w < 0
                                 : q.x * previous.x + q.y * previous.y + q.z * previous.z + q.w * previous.w < 0;
        // q and -q are the same rotation, so negating all four parts changes nothing but the way
        // taken between keys. The first key has no neighbour and is turned to a w that is not
        // negative.
        if (flip)
            q = {-q.x, -q.y, -q.z, -q.w};
        MdlAppendValue(out, q);
        // Keeps the key as written, after a flip; comparing with the unflipped one would break the
        // chain of signs along the track.
        previous = q;
    }
    return true;
}

bool ExpandBones(CMdlCursor & in, MdlAnimHeader * header, std::vector<uint8_t> * out) {
    uint32_t count = 0;
    // Every bone needs at least its packed head, so a count the remaining bytes cannot hold is
    // refused before it sizes an allocation.
    if (!in.Read(&count) || !in.Read(&header->boneValue) || count > in.Left() / sizeof(MdlBoneTrackHeadPacked))
        return false;
    header->boneTrackCount = count;
    // Room for all heads comes first, and each is patched in when its bone is read, while counts
    // and keys are appended behind. With 3 bones the array is head 0, 1, 2, then the data of bone
    // 0, 1, 2. The patch offsets count from the array's start, so it must be empty on entry.
    out->resize(size_t(count) * sizeof(MdlBoneTrackHead));
    for (uint32_t i = 0; i < count; ++i) {
        MdlBoneTrackHeadPacked packed;
        if (!in.Read(&packed))
            return false;
        MdlBoneTrackHead head;
        std::copy(std::begin(packed.words), std::end(packed.words), head.words);
        MdlPatch(out, size_t(i) * sizeof(head), head);
        MdlAppendValue(out, MdlKeyCounts{packed.positionKeys, packed.rotationKeys, packed.scaleKeys});
        if (!ExpandKeys(in, packed.positionKeys, sizeof(MdlVec3), out) ||
            !ExpandRotations(in, packed.rotationKeys, out) || !ExpandKeys(in, packed.scaleKeys, sizeof(MdlVec3), out))
            return false;
    }
    return true;
}

// Same layout as the bones: a block of heads, then for each entry its two key counts and its two
// tracks, each with times before keys.
bool ExpandTexAnims(CMdlCursor & in, MdlAnimHeader * header, std::vector<uint8_t> * out) {
    uint32_t count = 0;
    if (!in.Read(&count) || !in.Read(&header->texAnimValue) || count > in.Left() / sizeof(MdlTexAnimHeadPacked))
        return false;
    header->texAnimCount = count;
    out->resize(size_t(count) * sizeof(MdlTexAnimHead));
    for (uint32_t i = 0; i < count; ++i) {
        MdlTexAnimHeadPacked packed;
        if (!in.Read(&packed))
            return false;
        MdlTexAnimHead head;
        std::copy(std::begin(packed.head), std::end(packed.head), head.head);
        MdlPatch(out, size_t(i) * sizeof(head), head);
        MdlAppendValue(out, packed.a);
        MdlAppendValue(out, packed.b);
        if (!ExpandKeys(in, packed.a, sizeof(MdlTexAnimKey), out) || !ExpandKeys(in, packed.b, sizeof(MdlTexAnimKey), out))
            return false;
    }
    return true;
}

bool ReadEvents(CMdlCursor & in, Sections * s) {
    uint32_t count = 0;
    // An event takes 5 bytes, a 32-bit time and an 8-bit kind, stored as two arrays in a row. The
    // header keeps the count in 16 bits, hence the upper limit.
    if (!in.Read(&count) || count > 0xffff || count > in.Left() / 5)
        return false;
    s->eventTimes.resize(count);
    s->eventKinds.resize(count);
    return in.ReadArray(s->eventTimes.data(), count) && in.ReadArray(s->eventKinds.data(), count);
}

bool ReadSounds(CMdlCursor & in, Sections * s) {
    uint32_t word = 0, extras = 0;
    if (!in.Read(&word) || !in.Read(&extras))
        return false;
    // The first word carries both the record count and the flag that tells which of the two record
    // forms follows.
    const uint32_t count = word & MDL_SOUND_COUNT_MASK;
    for (uint32_t i = 0; i < count; ++i) {
        MdlSoundPacked record;
        if (word & MDL_SOUND_WIDE_RECORDS) {
            if (!in.Read(&record))
                return false;
        } else {
            MdlSoundPackedOld old;
            if (!in.Read(&old))
                return false;
            // Both forms end up as one record type, so later steps need not tell them apart. The
            // values are given in the member order of MdlSoundPacked and must follow any change to
            // it.
            record = {old.a, old.sequenceId, old.occurrence, old.b, old.c, old.d, old.e, old.f};
        }
        // The list grows with each record read, so a count that is too large ends at a failed read
        // and not in a huge allocation.
        s->soundRecords.push_back(record);
    }
    if (extras > in.Left() / sizeof(MdlSoundExtra))
        return false;
    s->soundExtras.resize(extras);
    return in.ReadArray(s->soundExtras.data(), extras);
}

bool ReadTriggers(CMdlCursor & in, MdlAnimHeader * header, std::vector<uint8_t> * out) {
    uint32_t count = 0;
    // A trigger takes 4 + 1 + 1 bytes. This test covers the three reads below, whose results are
    // not looked at again.
    if (!in.Read(&count) || count > 0xffff || count > in.Left() / 6)
        return false;
    header->triggerCount = uint16_t(count);
    std::vector<uint32_t> values(count);
    std::vector<uint8_t> first(count), second(count);
    in.ReadArray(values.data(), count);
    in.ReadArray(first.data(), count);
    in.ReadArray(second.data(), count);
    MdlAppendArray(out, values);
    // The two byte arrays are widened to 32 bits and interleaved behind the values: 2 triggers
    // grow from 12 bytes to 8 + 16 = 24.
    for (uint32_t i = 0; i < count; ++i) {
        MdlAppendValue(out, uint32_t(first[i]));
        MdlAppendValue(out, uint32_t(second[i]));
    }
    return true;
}

// The first index of `id` in a table sorted by id (binary search that stays inside the table
// whatever its order).
uint32_t LowerBound(const std::vector<MdlSequence> & table, uint32_t id) {
    size_t low = 0, high = table.size();
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (table[mid].id < id)
            low = mid + 1;
        else
            high = mid;
    }
    return uint32_t(low);
}

// Sound effects resolved to sequence indexes, sorted, and written as indexes, bodies, extras.
void WriteSounds(const Sections & s, const std::vector<MdlSequence> & table, const wchar_t * modelName,
                 MdlAnimHeader * header, std::vector<uint8_t> * out) {
    struct Resolved {
        uint32_t     index;
        MdlSoundBody body;
    };
    std::vector<Resolved> kept;
    for (const MdlSoundPacked & r : s.soundRecords) {
        // A record names its sequence by id and by its place among those sharing the id; the sum
        // is taken in 64 bits so that it cannot wrap back into the table.
        const uint64_t at = uint64_t(LowerBound(table, r.sequenceId)) + r.occurrence;
        uint32_t index;
        // With ids 3, 5, 5, 9 the record 5:1 becomes index 2, while 5:2 lands on id 9 and does not
        // match. The id for any sequence is tried after the lookup, so a real sequence with that
        // id wins.
        if (at < table.size() && table[size_t(at)].id == r.sequenceId) {
            index = uint32_t(at);
        } else if (r.sequenceId == MDL_SOUND_ANY_SEQUENCE_ID) {
            index = MDL_SOUND_ANY_SEQUENCE;
        } else {
            LogPrintA(LOG_LEVEL_ERROR, "Model (%ls): Sound effect missing sequence %u:%u",
                      MdlShowName(modelName).c_str(), r.sequenceId, unsigned(r.occurrence));
            continue;
        }
        kept.push_back({index, {r.a, r.b, r.c, r.d, r.e, r.f}});
    }
    // Ordered by sequence index, then by `a` as a signed number, so 0xFFFFFFFF comes before 0.
    // Records equal in both keep their order from the chunk.
    std::stable_sort(kept.begin(), kept.end(), [](const Resolved & l, const Resolved & r) {
        if (l.index != r.index)
            return l.index < r.index;
        return int32_t(l.body.a) < int32_t(r.body.a);
    });
    // Index i belongs to body i: both loops must run over the same sorted list.
    for (const Resolved & k : kept)
        MdlAppendValue(out, k.index);
    for (const Resolved & k : kept)
        MdlAppendValue(out, k.body);
    MdlAppendArray(out, s.soundExtras);
    // Dropped records are not counted. The caller has already appended the header, so it must
    // patch it after this call.
    header->soundCount = uint32_t(kept.size());
    header->soundExtraCount = uint32_t(s.soundExtras.size());
}

// The sections in their packed order, each into its working array.
bool ReadSections(CMdlCursor & in, MdlAnimHeader * header, Sections * s) {
    // Sections follow one another without offsets, so the order of the blocks below is the format
    // itself, and a section read wrongly shifts all that come after it. The count of an absent
    // section stays at the zero the caller set.
    const uint32_t flags = header->packed.sections;
    auto has = [flags](uint32_t flag) { return (flags & flag) != 0; };
    uint32_t count = 0;
    if (has(MDL_ANIM_LINKS)) {
        if (!in.Read(&count) || !MdlCopyItems(in, count, sizeof(MdlLinkLocation), &s->links))
            return false;
        header->linkCount = count;
    }
    if (has(MDL_ANIM_BONES) && !ExpandBones(in, header, &s->bones))
        return false;
    if (has(MDL_ANIM_EVENTS) && !ReadEvents(in, s))
        return false;
    // Stands outside the condition because the array is simply empty when there are no events.
    header->eventCount = uint16_t(s->eventTimes.size());
    // The sequences have no section flag; their number comes from the packed header.
    const uint32_t sequences = header->packed.sequenceCount;
    if (sequences > in.Left() / sizeof(MdlSequencePacked))
        return false;
    s->sequences.resize(sequences);
    in.ReadArray(s->sequences.data(), sequences);
    if (has(MDL_ANIM_DEFORMERS)) {
        // A deformer section that is present but empty is refused.
        if (!MdlCopyRecords(in, 0xffff, &count, &s->deformers, [](CMdlCursor & c) {
                MdlDeformerHead head;
                return c.Read(&head) && c.SkipItems(head.count, 4);
            }) || count == 0)
            return false;
        header->deformerCount = uint16_t(count);
    }
    if (has(MDL_ANIM_SOUNDS) && !ReadSounds(in, s))
        return false;
    if (has(MDL_ANIM_COLOR_TRACKS)) {
        if (!CopyTracks(in, 0xffff, 8, &count, &s->colours))
            return false;
        header->colorTrackCount = uint16_t(count);
    }
    if (has(MDL_ANIM_TEX_ANIMS) && !ExpandTexAnims(in, header, &s->texAnims))
        return false;
    // These three sections differ in flag, key size and count field, and the rows stand in the
    // order of the data. Their counts are single bytes in the header, hence the limit of 0xff.
    const struct {
        uint32_t               flag;
        uint32_t               keyBytes;
        uint8_t *              count;
        std::vector<uint8_t> * out;
    } bytesCounted[] = {{MDL_ANIM_FRAMED, 8, &header->framedCount, &s->framed},
                        {MDL_ANIM_BYTE, 5, &header->byteTrackCount, &s->byteTracks},
                        {MDL_ANIM_FLOAT4, 20, &header->float4Count, &s->float4}};
    for (const auto & b : bytesCounted) {
        if (!has(b.flag))
            continue;
        if (!CopyTracks(in, 0xff, b.keyBytes, &count, b.out))
            return false;
        *b.count = uint8_t(count);
    }
    if (has(MDL_ANIM_TRIGGERS) && !ReadTriggers(in, header, &s->triggers))
        return false;
    if (has(MDL_ANIM_VISIBILITY)) {
        if (!MdlCopyRecords(in, 0xffffffff, &count, &s->vis, [](CMdlCursor & c) {
                MdlVisTrackHead head;
                return c.Read(&head) && c.SkipItems(head.count, 4);
            }))
            return false;
        header->visTrackCount = count;
    }
    if (has(MDL_ANIM_SCALAR)) {
        if (!CopyTracks(in, 0xff, 8, &count, &s->scalars))
            return false;
        header->scalarCount = uint8_t(count);
    }
    // Every byte has to be used up; leftover ones fail the chunk as a cut-off section does.
    return in.AtEnd();
}

// The values go by the member order of MdlSequence: the first member starts as 0, and `d` stands
// before `c`.
MdlSequence Bloated(const MdlSequencePacked & p) {
    return {0, p.id, p.start, p.end, p.firstEvent, p.endEvent, p.d, p.c};
}

bool Expand(CMdlCursor & in, const wchar_t * modelName, const MdlAnimGather & gather, std::vector<uint8_t> * out,
            MdlAnimResult * result) {
    MdlAnimHeader header{};
    if (!in.Read(&header.packed))
        return false;
    result->flags = header.packed.flags;
    const uint32_t sizes = header.packed.sizeRecordCount;
    if (sizes > in.Left() / sizeof(MdlSizeRecord))
        return false;
    result->sizes.resize(sizes);
    in.ReadArray(result->sizes.data(), sizes);
    Sections s;
    if (!ReadSections(in, &header, &s))
        return false;

    // Entry 0 is the model itself; the callback can append further sources behind it.
    std::vector<MdlAnimSource> list(1);
    list[0].name = modelName;
    for (const MdlSequencePacked & p : s.sequences)
        list[0].sequences.push_back(Bloated(p));
    if (gather)
        gather({header.packed.modelSignature, header.packed.visSignature, header.boneTrackCount}, &list);
    std::vector<MdlSequence> table;
    std::vector<uint32_t> times;
    std::vector<uint8_t> kinds;
    // Nothing was added, so the model's own arrays are moved over as they are and the header's
    // counts still hold.
    if (list.size() < 2) {
        table = std::move(list[0].sequences);
        times = std::move(s.eventTimes);
        kinds = std::move(s.eventKinds);
    } else {
        list[0].eventTimes = s.eventTimes;
        list[0].eventKinds = s.eventKinds;
        if (!MdlCombineSkeletons(list, modelName, &table, &times, &kinds))
            return false;
        // The header was filled from the model's own chunk, so both counts have to be replaced by
        // those of the merged arrays.
        header.packed.sequenceCount = uint32_t(table.size());
        header.eventCount = uint16_t(times.size());
        // Starts at 1 to leave out the model itself. Each name is written as 16-bit units with a
        // closing zero, so the names ab and c become a, b, 0, c, 0 and the file count is 2.
        for (size_t i = 1; i < list.size(); ++i) {
            const std::wstring & name = list[i].name;
            for (wchar_t c : name)
                MdlAppendValue(&result->names, uint16_t(c));
            MdlAppendValue(&result->names, uint16_t(0));
        }
        result->fileCount = uint32_t(list.size() - 1);
    }

    // The buffer may already hold data, so the header's place is remembered. This first copy
    // reserves the space; the sound counts are not known yet.
    const size_t start = out->size();
    MdlAppendValue(out, header);
    MdlAppendArray(out, result->sizes);
    MdlAppendArray(out, s.links);
    MdlAppendArray(out, s.bones);
    MdlAppendArray(out, s.vis);
    MdlAppendArray(out, times);
    MdlAppendArray(out, kinds);
    MdlAppendArray(out, table);
    MdlAppendArray(out, s.deformers);
    // Needs the merged table, since the indexes it writes point into the table appended just
    // above.
    WriteSounds(s, table, modelName, &header, out);
    for (const std::vector<uint8_t> * section :
         {&s.texAnims, &s.colours, &s.scalars, &s.framed, &s.byteTracks, &s.float4, &s.triggers})
        MdlAppendArray(out, *section);
    MdlPatch(out, start, header);
    return true;
}

}  // namespace IMdlDecompAnim

// Turns three angle codes into a quaternion by way of a rotation matrix. The codes 0 to 65535 span
// -π to π evenly. Codes 0, 0, 0 turn each axis by -π, which together, up to rounding, is no
// rotation: the matrix is the identity, the trace 3, s is 2 and w is 1.
MdlQuat MdlRotationKey(uint16_t codeX, uint16_t codeY, uint16_t codeZ) {
    constexpr double PI = 3.14159265358979323846;
    auto angle = [](uint16_t v) { return double(v) * (2 * PI / 65535) - PI; };
    const double x = angle(codeX), y = angle(codeY), z = angle(codeZ);
    const double cx = std::cos(x), sx = std::sin(x), cy = std::cos(y), sy = std::sin(y);
    const double cz = std::cos(z), sz = std::sin(z);
    // M = X · Y · Z, row-major.
    const double xy[3][3] = {{cy, 0, -sy}, {sx * sy, cx, sx * cy}, {cx * sy, -sx, cx * cy}};
    const double zm[3][3] = {{cz, sz, 0}, {-sz, cz, 0}, {0, 0, 1}};
    double m[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = xy[r][0] * zm[0][c] + xy[r][1] * zm[1][c] + xy[r][2] * zm[2][c];
    double qx, qy, qz, qw;
    const double trace = m[0][0] + m[1][1] + m[2][2];
    // Each branch takes the root for a part that is large enough and divides the others by it.
    // With a positive trace that is w, and s is above 1, so the division needs no test.
    if (trace > 0) {
        const double s = std::sqrt(trace + 1);
        qw = s / 2;
        qx = (m[1][2] - m[2][1]) * 0.5 / s;
        qy = (m[2][0] - m[0][2]) * 0.5 / s;
        qz = (m[0][1] - m[1][0]) * 0.5 / s;
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        // Here x is the largest part. For the diagonal 1, -1, -1 the trace is -1, s is the root of
        // 4, and x becomes 1 with the rest 0.
        const double s = std::sqrt(m[0][0] - (m[1][1] + m[2][2]) + 1);
        const double f = s ? 0.5 / s : 0;
        qx = s / 2;
        qw = (m[1][2] - m[2][1]) * f;
        qy = (m[1][0] + m[0][1]) * f;
        qz = (m[2][0] + m[0][2]) * f;
    } else if (m[1][1] > m[2][2]) {
        // The same with y as the largest part; a tie between diagonal entries falls through to a
        // later branch because the comparisons are strict.
        const double s = std::sqrt(m[1][1] - (m[2][2] + m[0][0]) + 1);
        const double f = s ? 0.5 / s : 0;
        qy = s / 2;
        qw = (m[2][0] - m[0][2]) * f;
        qz = (m[2][1] + m[1][2]) * f;
        qx = (m[1][0] + m[0][1]) * f;
    } else {
        const double s = std::sqrt(m[2][2] - (m[0][0] + m[1][1]) + 1);
        const double f = s ? 0.5 / s : 0;
        qz = s / 2;
        qw = (m[0][1] - m[1][0]) * f;
        qx = (m[2][0] + m[0][2]) * f;
        qy = (m[2][1] + m[1][2]) * f;
    }
    // The work is done in double and narrowed once, at the end.
    return {float(qx), float(qy), float(qz), float(qw)};
}

std::wstring MdlShowName(const wchar_t * name) {
    // A name that yields a non-zero id is shown as that id in hex, any other as it is. The width
    // of 8 includes the prefix, so 0x1234 prints as 0x001234; the longest text has 10 characters
    // and fits the buffer.
    if (const uint32_t id = FileNameToId(name)) {
        wchar_t text[16];
        std::swprintf(text, 16, L"%#08x", id);
        return text;
    }
    return name;
}

bool MdlDecompAnimation(const uint8_t * data, const uint8_t * end, std::vector<uint8_t> * out,
                        const wchar_t * modelName, const MdlAnimGather & gather, MdlAnimResult * result) {
    *result = {};
    CMdlCursor in(data, end);
    // Four bytes or fewer count as no animation: success, with an empty result and nothing
    // appended.
    if (in.Left() <= 4)
        return true;
    const size_t start = out->size();
    // Read through a cursor of its own so that `in` stays at the start, and taken beforehand
    // because the flags are reported even when the expansion fails.
    const uint32_t flags = [&] {
        MdlAnimHeaderPacked h{};
        CMdlCursor(data, end).Read(&h);
        return h.flags;
    }();
    if (IMdlDecompAnim::Expand(in, modelName, gather, out, result))
        return true;
    // Takes back whatever was appended and clears the partly filled result, so a failed chunk
    // leaves the buffer at its old length and reports nothing but the flags.
    out->resize(start);
    *result = {};
    result->flags = flags;
    return false;
}
