// The stripped "Props" section converted into the bloated one: angles and scale dequantised into
// vectors, offsets into points, and the prop path data built from the records written after them.
#include "Engine/Map/PropsInt.h"
#include "Engine/Map/Props/PropsPath.h"
#include "Base/rtl/EdError.h"
#include "Engine/Model/MdlCursor.h"
#include "Engine/Services/MsChunk.h"

#include <cstring>

namespace IPropsBloat {
namespace {

constexpr uint32_t STRIPPED = MAP_VARIANT_STRIPPED;
constexpr uint32_t BLOATED = MAP_VARIANT_BLOATED;
// A full turn in radians: an angle byte of 64 becomes a quarter turn, about 1.5708.
constexpr float    TURN = 6.2831855f;
// Scale byte 0 gives 1/128 and 128 gives 1.00390625, so no byte gives a zero scale, which the
// loader would refuse.
constexpr float    SCALE_MIN = 1.0f / 128.0f, SCALE_MAX = 2.0f;

// Dividing by 256 and not 255 means the maximum is never reached. For angles that is needed, as a
// full turn would repeat byte 0.
float Dequantise(uint8_t q, float minimum, float maximum) {
    return float(q) * ((maximum - minimum) / 256.0f) + minimum;
}

// Writes the object's bytes as they lie in memory, so the argument's type decides the size in the
// section: the version must stay a uint8_t and the record counts a uint16_t.
template <class T>
void Put(TArray<uint8_t> * out, const T & value) {
    out->Append(reinterpret_cast<const uint8_t *>(&value), sizeof value);
}

// The state handed from step to step: the read position moves forward through the stripped data
// while out grows. Records fills pathData and PathArrays writes it out.
struct Writer {
    const uint8_t *              at;
    const uint8_t *              end;
    std::vector<const wchar_t *> paths;
    TArray<uint8_t> *            out;
    MsProgress *                 progress;
    PropsPathData                pathData;
};

// No length is asked for here, so each step's cursor runs to the end of the data and the step
// itself moves the read position past what it used.
bool Tag(Writer * w, uint32_t tag) {
    return MsChunkReadTag(STRIPPED, &w->at, w->end, tag, nullptr);
}

bool Header(Writer * w) {
    if (size_t(w->end - w->at) < PROPS_HEADER)
        return false;
    uint32_t signature = 0;
    std::memcpy(&signature, w->at, sizeof signature);
    const uint8_t version = w->at[4];
    w->at += PROPS_HEADER;
    if (signature != PROPS_SIGNATURE || (version != PROPS_VERSION && version != PROPS_VERSION_ALSO))
        return false;
    // Either accepted version is written out as PROPS_VERSION.
    Put(w->out, PROPS_SIGNATURE);
    Put(w->out, PROPS_VERSION);
    return true;
}

// Turns the three angles into two perpendicular unit vectors. All angles 0 give forward (0, 1, 0)
// and up (0, 0, -1), the world's up; a quarter turn in the third alone swings forward to (1, 0, 0)
// and leaves up as it was.
PropBloatedRecord Bloated(const PropStrippedRecord & s) {
    const float a = Dequantise(s.angles[0], 0.0f, TURN);
    const float b = Dequantise(s.angles[1], 0.0f, TURN);
    const float c = Dequantise(s.angles[2], 0.0f, TURN);
    const float sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b), sc = std::sin(c),
                cc = std::cos(c);
    PropBloatedRecord r{};
    r.path = s.path;
    std::memcpy(r.position, s.position, sizeof r.position);
    r.forward[0] = sc * cb - sa * sb * cc;
    r.forward[1] = ca * cc;
    r.forward[2] = -sb * sc - sa * cb * cc;
    r.up[0] = -ca * sb;
    r.up[1] = -sa;
    r.up[2] = -ca * cb;
    r.scale = Dequantise(s.scale, SCALE_MIN, SCALE_MAX);
    r.radius = 0.0f;  // the outline builder's
    r.flags = s.flags;
    r.extraCount = s.extraCount;
    return r;
}

bool Records(Writer * w) {
    uint16_t count = 0;
    if (!Tag(w, PROPS_TAG_RECORDS))
        return false;
    CMdlCursor in(w->at, w->end);
    // Dividing what is left bounds the count by the fixed parts of the records. The offsets
    // between them are not counted in, so each later read is still checked.
    if (!in.Read(&count) || count > in.Left() / sizeof(PropStrippedRecord))
        return false;
    // The chunk's length is known only at the end. Its place is kept as an offset, which stays
    // good when out grows and moves.
    size_t lengthAt = 0;
    MsChunkBeginWrite(BLOATED, PROPS_TAG_RECORDS, 0, &lengthAt, w->out);
    Put(w->out, count);
    // Taken after the count, so that the path builder starts on the first record.
    const size_t recordsAt = w->out->Count();
    for (uint32_t i = 0; i < count; ++i) {
        PropStrippedRecord record;
        if (!in.Read(&record) || record.path >= w->paths.size() || !PropsCoordinateOk(record.position[0]) ||
            !PropsCoordinateOk(record.position[1]) || !PropsCoordinateOk(record.position[2]))
            return false;
        Put(w->out, Bloated(record));
        for (uint32_t k = 0; k < record.extraCount; ++k) {
            int16_t offset[2];
            if (!in.Read(&offset))
                return false;
            // Offsets are signed whole units from the prop: x 1000.5 with offset -20 gives 980.5.
            Put(w->out, Vec2{record.position[0] + float(offset[0]), record.position[1] + float(offset[1])});
        }
    }
    // The builder gets a pointer into out, good only until the next append. It therefore runs once
    // all records and points are in, and before another chunk is begun.
    if (!PropsBuildPathData(count, w->out->Count() - recordsAt, w->out->Data() + recordsAt, w->paths, w->progress,
                            &w->pathData))
        return false;
    MsChunkEndWrite(BLOATED, lengthAt, w->out);
    w->at = in.Pos();
    return true;
}

// A 32-bit count, then the records as they lie in memory. The loader expects 24, 2 and 8 bytes a
// record, so a change to these types must go with the PROPS_PATH constants.
template <class T>
void PathArray(Writer * w, uint32_t tag, const std::vector<T> & records) {
    size_t lengthAt = 0;
    MsChunkBeginWrite(BLOATED, tag, 0, &lengthAt, w->out);
    Put(w->out, uint32_t(records.size()));
    w->out->Append(reinterpret_cast<const uint8_t *>(records.data()), records.size() * sizeof(T));
    MsChunkEndWrite(BLOATED, lengthAt, w->out);
}

// Reads nothing: the stripped form goes straight from the records to the keys.
bool PathArrays(Writer * w) {
    PathArray(w, PROPS_TAG_PATH_POINTS, w->pathData.points);
    PathArray(w, PROPS_TAG_PATH_OWNERS, w->pathData.owners);
    PathArray(w, PROPS_TAG_PATH_PAIRS, w->pathData.pairs);
    return true;
}

// Key records are the same in both forms and are copied whole. Their prop indices are checked by
// the loader, not here.
bool Keys(Writer * w) {
    uint16_t count = 0;
    if (!Tag(w, PROPS_TAG_KEYS))
        return false;
    CMdlCursor in(w->at, w->end);
    const uint8_t * keys = nullptr;
    if (!in.Read(&count) || !(keys = in.Take(size_t(count) * sizeof(PropKeyRecord))))
        return false;
    size_t lengthAt = 0;
    MsChunkBeginWrite(BLOATED, PROPS_TAG_KEYS, 0, &lengthAt, w->out);
    Put(w->out, count);
    w->out->Append(keys, size_t(count) * sizeof(PropKeyRecord));
    MsChunkEndWrite(BLOATED, lengthAt, w->out);
    w->at = in.Pos();
    return true;
}

// Optional in both forms: nothing is written without it.
bool Overrides(Writer * w) {
    // Looks at the tag byte without Tag, since finding another tag here is no failure and must
    // leave the position for End.
    if (w->at == w->end || *w->at != PROPS_TAG_OVERRIDES)
        return true;
    ++w->at;
    CMdlCursor in(w->at, w->end);
    uint8_t zero = 1;
    uint16_t count = 0;
    const uint8_t * entries = nullptr;
    if (!in.Read(&zero) || zero || !in.Read(&count) ||
        !(entries = in.Take(size_t(count) * sizeof(PropOverrideRecord))))
        return false;
    size_t lengthAt = 0;
    MsChunkBeginWrite(BLOATED, PROPS_TAG_OVERRIDES, 0, &lengthAt, w->out);
    Put(w->out, zero);
    Put(w->out, count);
    w->out->Append(entries, size_t(count) * sizeof(PropOverrideRecord));
    MsChunkEndWrite(BLOATED, lengthAt, w->out);
    w->at = in.Pos();
    return true;
}

bool End(Writer * w) {
    if (!Tag(w, PROPS_TAG_END))
        return false;
    size_t lengthAt = 0;
    MsChunkBeginWrite(BLOATED, PROPS_TAG_END, 0, &lengthAt, w->out);
    MsChunkEndWrite(BLOATED, lengthAt, w->out);
    return true;
}

using Step = bool (*)(Writer *);
// The order in which chunks are read and written, and the one the loader expects. PathArrays must
// come after Records, which builds its data.
constexpr Step STEPS[] = {Header, Records, PathArrays, Keys, Overrides, End};

} // namespace
} // namespace IPropsBloat

// Appends to out. When a step fails, out is cut back to its former length, so the caller's earlier
// content survives and no half section stays behind.
bool PropsBloat(const uint8_t * data, size_t size, const wchar_t * paths, MsProgress * progress,
                TArray<uint8_t> * out) {
    using namespace IPropsBloat;
    ASSERT(data && size && out);
    const size_t before = out->Count();
    Writer writer{data, data + size, PropsSplitPaths(paths), out, progress, {}};
    for (Step step : STEPS) {
        if (!step(&writer)) {
            out->Truncate(before);
            return false;
        }
    }
    return true;
}
