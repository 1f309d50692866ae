// The bloated "Props" section read into a new object: header, records, the three path arrays,
// keys, texture overrides and the end, each reader in turn. Every number that names something
// or places a prop is checked before it is used.
#include "Engine/Map/PropsInt.h"
#include "Base/rtl/EdError.h"
#include "Engine/Model/MdlCursor.h"
#include "Engine/Services/MsChunk.h"

#include <cstring>

namespace IPropsLoad {
namespace {

constexpr uint32_t BLOATED = MAP_VARIANT_BLOATED;

// The state the steps share. The props under construction belong to PropsLoad until every step has
// succeeded.
struct Reader {
    Props *                      props;
    const uint8_t *              at;
    const uint8_t *              end;
    std::vector<const wchar_t *> paths;
    bool                         keepPathData;
};

using Step = bool (*)(Reader *);

// The next sub-chunk's body, which must carry that tag.
bool Body(Reader * r, uint32_t tag, CMdlCursor * body) {
    // Bloated chunks carry their length, unlike the stripped ones as PropsBloat reads them. The
    // step gets a cursor over that body alone.
    uint32_t length = 0;
    if (!MsChunkReadTag(BLOATED, &r->at, r->end, tag, &length))
        return false;
    *body = CMdlCursor(r->at, size_t(length));
    // The position passes the whole body at once, so the next step starts at the next chunk
    // however much of this one is read.
    r->at += length;
    return true;
}

bool VectorOk(const float v[3]) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// The comparisons on scale already fail for NaN and infinity. The radius has no upper limit, so it
// needs the finite test.
bool RecordOk(const PropBloatedRecord & record, size_t paths) {
    return record.path < paths && PropsCoordinateOk(record.position[0]) && PropsCoordinateOk(record.position[1]) &&
           PropsCoordinateOk(record.position[2]) && VectorOk(record.up) && VectorOk(record.forward) &&
           record.scale > 0.0f && record.scale < 10000.0f && std::isfinite(record.radius) && record.radius >= 0.0f;
}

bool Header(Reader * r) {
    if (size_t(r->end - r->at) < PROPS_HEADER)
        return false;
    uint32_t signature = 0;
    std::memcpy(&signature, r->at, sizeof signature);
    const uint8_t version = r->at[4];
    r->at += PROPS_HEADER;
    return signature == PROPS_SIGNATURE && (version == PROPS_VERSION || version == PROPS_VERSION_ALSO);
}

bool Records(Reader * r) {
    CMdlCursor in(nullptr, nullptr);
    uint16_t count = 0;
    // The count is held against the bytes present before anything is reserved for it.
    if (!Body(r, PROPS_TAG_RECORDS, &in) || !in.Read(&count) || count > in.Left() / sizeof(PropBloatedRecord))
        return false;
    Props * props = r->props;
    props->props.reserve(props->props.size() + count);
    for (uint32_t i = 0; i < count; ++i) {
        PropBloatedRecord record;
        if (!in.Read(&record) || !RecordOk(record, r->paths.size()))
            return false;
        // All props' extra points share one array, and each prop keeps a start and a count. If the
        // first has 3 points, the second starts at 3. An index is kept because a pointer would
        // break when the array grows.
        const size_t start = props->extraPoints.size();
        if (record.extraCount) {
            props->extraPoints.resize(start + record.extraCount);
            if (!in.ReadArray(props->extraPoints.data() + start, record.extraCount))
                return false;
        }
        IProps::Prop * prop = PropCreate(props, record, r->paths[record.path]);
        prop->extraStart = uint32_t(start);
        prop->extraCount = record.extraCount;
    }
    // Bytes left over after the last record make the section invalid.
    return in.AtEnd();
}

// A count and exactly that many records; copied only when kept.
template <class T>
bool PathArray(Reader * r, uint32_t tag, size_t recordSize, std::vector<T> * out) {
    CMdlCursor in(nullptr, nullptr);
    uint32_t count = 0;
    // Dividing the length avoids multiplying an unchecked 32-bit count. For points of 24 bytes, 48
    // bytes left match a count of 2, while 50 leave a remainder and are refused.
    if (!Body(r, tag, &in) || !in.Read(&count) || count != in.Left() / recordSize || in.Left() % recordSize)
        return false;
    if (r->keepPathData) {
        // The size is in elements of the destination, not records: two path points need 48 entries
        // of the byte array, while an owner or a pair takes one entry each.
        out->resize(count * recordSize / sizeof(T));
        std::memcpy(out->data(), in.Pos(), in.Left());
    }
    return true;
}

// Without keepPathData this and the two readers after it still check the chunk's shape but leave
// their arrays empty.
bool PathPoints(Reader * r) {
    return PathArray(r, PROPS_TAG_PATH_POINTS, PROPS_PATH_POINT, &r->props->pathPoints);
}

bool PathOwners(Reader * r) {
    return PathArray(r, PROPS_TAG_PATH_OWNERS, PROPS_PATH_OWNER, &r->props->pathOwners);
}

bool PathPairs(Reader * r) {
    return PathArray(r, PROPS_TAG_PATH_PAIRS, PROPS_PATH_PAIR, &r->props->pathPairs);
}

bool Keys(Reader * r) {
    CMdlCursor in(nullptr, nullptr);
    uint16_t count = 0;
    if (!Body(r, PROPS_TAG_KEYS, &in) || !in.Read(&count) || in.Left() != size_t(count) * sizeof(PropKeyRecord))
        return false;
    Props * props = r->props;
    // Sized once, before the loop, because each keyed prop holds a pointer into this array;
    // growing it later would leave those pointers dangling.
    props->keys.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        PropKeyRecord record;
        // The result needs no check, as the body's exact length was compared with the count above.
        in.Read(&record);
        if (record.prop >= props->props.size())
            return false;
        props->keys[i] = {record.key, record.prop};
        // emplace leaves an existing entry alone, so when entries 3 and 5 share a key the index
        // stays at 3.
        props->keyIndex.emplace(record.key, i);
        IProps::Prop * prop = props->props[record.prop];
        // A prop named by several entries ends up with the last of them.
        prop->key = &props->keys[i];
        // PropBuildModel later turns this flag into an infinite fade distance, so it must be set
        // before the model is built.
        if (!(prop->flags & PROP_KEYED_FADES))
            prop->flags |= PROP_NEVER_FADES;
    }
    return true;
}

// Optional: without its tag the reader goes back to where it began.
bool Overrides(Reader * r) {
    const uint8_t * start = r->at;
    uint32_t tag = 0, length = 0;
    // Running out of data also counts as no overrides here; End then fails for want of its tag.
    if (!MsChunkReadNextTag(BLOATED, &r->at, r->end, &tag, &length) || tag != PROPS_TAG_OVERRIDES) {
        r->at = start;
        return true;
    }
    // Back to the tag once more, because Body reads the tag itself.
    r->at = start;
    CMdlCursor in(nullptr, nullptr);
    uint8_t zero = 1;
    uint16_t count = 0;
    if (!Body(r, PROPS_TAG_OVERRIDES, &in) || !in.Read(&zero) || zero || !in.Read(&count) ||
        in.Left() != size_t(count) * sizeof(PropOverrideRecord))
        return false;
    Props * props = r->props;
    for (uint32_t i = 0; i < count; ++i) {
        PropOverrideRecord record;
        in.Read(&record);
        if (record.prop >= props->props.size() || record.path >= r->paths.size())
            return false;
        IProps::Prop * prop = props->props[record.prop];
        // Only the path is noted. The texture is loaded by PropBuildModel when the prop is first
        // seen, and a later entry for the same prop replaces an earlier one.
        prop->hasOverride = true;
        prop->textureOverride = r->paths[record.path];
    }
    return true;
}

// The end chunk must be there and have an empty body.
bool End(Reader * r) {
    CMdlCursor in(nullptr, nullptr);
    return Body(r, PROPS_TAG_END, &in) && in.AtEnd();
}

// Follows the order of chunks in the section. Keys and Overrides index the props, so they can only
// run after Records.
constexpr Step STEPS[] = {Header, Records, PathPoints, PathOwners, PathPairs, Keys, Overrides, End};

} // namespace
} // namespace IPropsLoad

// On success the caller owns the new object. When a step refuses the data, the half-filled object
// is destroyed and null returned.
Props * PropsLoad(const RectF & mapRect, const uint8_t * data, size_t size, const wchar_t * paths, bool keepPathData) {
    using namespace IPropsLoad;
    ASSERT(data && size);
    Reader reader{PropsCreate(mapRect), data, data + size, PropsSplitPaths(paths), keepPathData};
    for (Step step : STEPS) {
        if (!step(&reader)) {
            PropsDestroy(reader.props);
            return nullptr;
        }
    }
    return reader.props;
}
