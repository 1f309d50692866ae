// The props object: made over the map's rectangle, its props made from records and placed in the
// partition, and everything released again.
#include "Engine/Map/PropsInt.h"
#include "Base/rtl/EdError.h"
#include "Engine/Gr/PostProc.h"
#include "Engine/Map/MapVisGrids.h"

#include <algorithm>
#include <cwctype>
#include <new>

namespace IProps {
namespace {

constexpr float    DETAIL_DISTANCE = 21504.0f;
constexpr float    MOST_DISTANCE = 36864.0f;
constexpr uint32_t SIZE_FACTOR = 16;  // 1,536-unit cells, the visibility grids' level 3

// Shared by the whole process and read when a props object is created; a later change does not
// reach objects that exist already.
uint32_t s_detailLevel = 1;

// The map owns the file objects, and paths that differ only in case share one. The object keeps
// the spelling of the first request.
PropModelFile * FindFile(Props * props, const wchar_t * path) {
    std::unique_ptr<PropModelFile> & file = props->files[PropsLowerPath(path)];
    if (!file) {
        file = std::make_unique<PropModelFile>();
        file->path = path;
    }
    return file.get();
}

} // namespace
} // namespace IProps

using IProps::Prop;

void PropsSetDetailLevel(uint32_t level) {
    IProps::s_detailLevel = level ? level : 1;
}

// Level 1 gives 21,504. Level 2 would give 43,008 and is cut to 36,864, so higher levels bring no
// more distance.
float PropsMaxViewDistance() {
    return std::min(float(IProps::s_detailLevel) * IProps::DETAIL_DISTANCE, IProps::MOST_DISTANCE);
}

Props * PropsCreate(const RectF & mapRect) {
    using namespace IProps;
    auto * props = new Props;
    props->maxViewDistance = PropsMaxViewDistance();
    // Tells the partition where its own data sits inside each Prop.
    PartitionInit(&props->partition, offsetof(Prop, cell));
    const uint32_t factor = PartitionSetGridFitted(&props->partition, mapRect, SIZE_FACTOR);
    props->visLevel = MapVisLevelOf(factor);
    // Uses the partition's scale, so it follows the grid setup. Rounding up makes a partly covered
    // cell count as a whole one.
    props->radiusCells = MathCeilToInt(props->maxViewDistance * props->partition.scale);
    props->postTexture = PostProcGetTexture(3);
    return props;
}

// Each prop leaves the partition while its memory is still valid. The destructor is called by hand
// because PropCreate builds props with placement new in pool memory, which `delete` must not
// touch.
void PropsDestroy(Props * props) {
    ASSERT(props);
    for (Prop * prop : props->props) {
        PartitionRemoveObject(&props->partition, prop);
        if (prop->model)
            HandleClose(prop->model);
        prop->~Prop();
        MemPoolFree(&props->pool, prop);
    }
    delete props;
}

std::wstring PropsLowerPath(const wchar_t * path) {
    std::wstring key = path;
    for (wchar_t & c : key)
        c = wchar_t(std::towlower(c));
    return key;
}

// Reads strings laid end to end and closed by an empty one: "a\0b\0\0" gives two entries. Null or
// an empty first string gives an empty list. The pointers lead into `paths`, which must outlive
// the list.
std::vector<const wchar_t *> PropsSplitPaths(const wchar_t * paths) {
    std::vector<const wchar_t *> list;
    for (const wchar_t * at = paths; at && *at; at += std::wcslen(at) + 1)
        list.push_back(at);
    return list;
}

Prop * PropCreate(Props * props, const PropBloatedRecord & record, const wchar_t * path) {
    using namespace IProps;
    auto * prop = new (MemPoolAlloc(&props->pool, sizeof(Prop), "IProps::Prop")) Prop;
    // The index is the size before the push, so that props->props[index] is this prop.
    prop->index = uint32_t(props->props.size());
    prop->position = {record.position[0], record.position[1], record.position[2]};
    prop->forward = {record.forward[0], record.forward[1], record.forward[2]};
    prop->up = {record.up[0], record.up[1], record.up[2]};
    prop->scale = record.scale;
    prop->file = FindFile(props, path);
    prop->flags = record.flags;
    props->props.push_back(prop);
    // The record's radius comes first, then the file's radius times the scale, then the default.
    // With 0 in the record, a file radius of 40 and a scale of 2, the prop gets 80.
    float radius = record.radius;
    if (radius == 0.0f)
        radius = prop->file->radius > 0.0f ? prop->file->radius * prop->scale : PROPS_DEFAULT_RADIUS;
    // Global props are listed apart and get no place in the partition; the radius worked out above
    // is not stored for them.
    if (prop->flags & PROP_GLOBAL)
        props->globals.push_back(prop);
    else
        PropPlace(props, prop, radius);
    return prop;
}

void PropPlace(Props * props, Prop * prop, float radius) {
    prop->radius = radius;
    // Only x and y count for the partition; height plays no part.
    PartitionPlaceCircle(&props->partition, prop, {prop->position.x, prop->position.y}, radius);
}

int32_t PropsFindByKey(const Props * props, uint32_t key) {
    ASSERT(props);
    const auto found = props->keyIndex.find(key);
    // The lookup takes two steps: the key gives a position in `keys`, and the entry there names
    // the prop. An unknown key gives -1.
    return found == props->keyIndex.end() ? -1 : int32_t(props->keys[found->second].prop);
}

#ifdef OV_DEV
uint32_t PropsDevCount(const Props * props) {
    return uint32_t(props->props.size());
}

PropsDevState PropsDevGetProp(const Props * props, uint32_t index) {
    ASSERT(index < props->props.size());
    const Prop & p = *props->props[index];
    return {p.position, p.forward, p.up, p.scale, p.flags, p.radius, p.opacity, p.fadeDelay, p.model,
            p.extraCount, p.key != nullptr, p.hasOverride};
}

std::vector<Vec2> PropsDevExtraPoints(const Props * props, uint32_t index) {
    ASSERT(index < props->props.size());
    const Prop & p = *props->props[index];
    // A copy of the prop's run in the array that all props share.
    return {props->extraPoints.begin() + p.extraStart, props->extraPoints.begin() + p.extraStart + p.extraCount};
}

void PropsDevPathCounts(const Props * props, uint32_t counts[3]) {
    // The points lie in one flat array, PROPS_PATH_POINT elements to each.
    counts[0] = uint32_t(props->pathPoints.size() / PROPS_PATH_POINT);
    counts[1] = uint32_t(props->pathOwners.size());
    counts[2] = uint32_t(props->pathPairs.size());
}
#endif
