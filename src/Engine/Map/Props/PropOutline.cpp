// A model's collision outline for the props' path data, read once per model path and bloat. The
// points come from content: an outline with a point that is no number of model size leaves the
// prop without path data.
#include "Engine/Map/Props/PropsPath.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Engine/Map/PropsInt.h"
#include "Engine/Model/MdlCollision.h"
#include "Engine/Model/Model.h"

#include <cmath>
#include <cstring>

namespace IPropOutline {
namespace {

constexpr uint32_t RADIUS_ID = 0;
// Model space is at most this far from the origin; placed, the rounding stays exact.
constexpr float MAX_MODEL_COORDINATE = 1.0e6f;

struct Entry {
    uint32_t id;
    float    value;
};

bool PointOk(const PropOutlinePoint & p) {
    for (float v : {p.x, p.y, p.z})
        if (!std::isfinite(v) || std::fabs(v) > MAX_MODEL_COORDINATE)
            return false;
    return true;
}

// The value of the first entry with the radius id, else the last entry's.
float Radius(const std::vector<MdlCollisionRecord> & entries) {
    float radius = 0.0f;
    for (const MdlCollisionRecord & record : entries) {
        Entry e;
        std::memcpy(&e, record.data, sizeof e);
        radius = e.value;
        if (e.id == RADIUS_ID)
            break;
    }
    return std::isfinite(radius) && radius >= 0.0f && radius <= MAX_MODEL_COORDINATE ? radius : 0.0f;
}

void Read(PropOutlineSet * set, const wchar_t * path, PropOutline * outline) {
    HFile file = ModelOpenCollision(path, nullptr);
    if (!file)
        return;
    std::vector<MdlCollisionRecord> points, entries;
    ModelParseFile(file, nullptr, nullptr, &points, &entries);
    HandleClose(file);
    outline->radius = Radius(entries);
    const size_t start = set->points.size();
    set->points.resize(start + points.size());
    std::memcpy(set->points.data() + start, points.data(), points.size() * sizeof(PropOutlinePoint));
    for (size_t i = start; i < set->points.size(); ++i) {
        if (!PointOk(set->points[i])) {
            LogPrintA(LOG_LEVEL_ERROR, "Prop outline of '%ls': point %u is damaged", path, uint32_t(i - start));
            set->points.resize(start);
            return;
        }
    }
    outline->start = uint32_t(start);
    outline->count = uint32_t(points.size());
}

} // namespace
} // namespace IPropOutline

uint32_t PropOutlineFind(PropOutlineSet * set, const wchar_t * path, const PropOutlinePoint ** first, float * radius) {
    ASSERT(set && path && first && radius);
    std::unique_ptr<PropOutline> & outline = set->byPath[PropsLowerPath(path)];
    if (!outline) {
        outline = std::make_unique<PropOutline>();
        const uint32_t id = FileNameToId(path);
        if (id && (!FileHasDefaultArchive() || !FileArchiveExists(nullptr, id, 0)))
            LogPrintA(LOG_LEVEL_ERROR, "Prop FileExists: %08x", id);
        IPropOutline::Read(set, path, outline.get());
    }
    *first = outline->count ? set->points.data() + outline->start : nullptr;
    *radius = outline->radius;
    return outline->count;
}
