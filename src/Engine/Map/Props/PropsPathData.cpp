// Every prop's outline placed into the world for the path builders: rotated by its forward
// vector, scaled, moved and rounded to whole units, nearly straight runs dropped, and the models'
// local groups and links numbered across all props.
#include "Engine/Map/Props/PropsPath.h"
#include "Base/rtl/EdError.h"
#include "Engine/Map/PropsInt.h"
#include "Engine/Services/MsProgress.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace IPropsPathData {
namespace {

// Walks the bloated records once and turns each prop's model outline and extra points into world
// points for the path builders. For each record the outline is simplified, placed and then
// numbered; placing reads the group and link bases that numbering moves on, so that order must
// hold. Points with and without a group are gathered apart and joined at the end, the ungrouped
// ones first.
constexpr float STRAIGHT = 2.0f;  // points nearer than this to the line of their neighbours go

// Lives for one build. The bases are the highest group and link numbers given out so far, and
// owners is indexed by group number, with slot 0 standing for no group.
struct Builder {
    PropOutlineSet             outlines;
    uint32_t                   groupBase = 0;
    uint32_t                   linkBase = 0;
    std::vector<PropOutlinePoint> simplified;
    std::vector<PropPathPoint> grouped;
    std::vector<PropPathPoint> ungrouped;
    std::vector<uint16_t>      owners;
};

bool Same(const PropOutlinePoint & a, const PropOutlinePoint & b) {
    return a.flags == b.flags && a.group == b.group && a.link == b.link;
}

// Distance of p from the line through s and q, in x and y.
float LineDistance(const PropOutlinePoint & s, const PropOutlinePoint & p, const PropOutlinePoint & q) {
    const float dx = q.x - s.x, dy = q.y - s.y, px = p.x - s.x, py = p.y - s.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // When both neighbours lie on one spot there is no line to divide by, so the distance to that
    // spot is used.
    if (length == 0.0f)
        return std::sqrt(px * px + py * py);
    return std::fabs(dx * py - dy * px) / length;
}

void Simplify(const PropOutlinePoint * points, uint32_t count, std::vector<PropOutlinePoint> * out) {
    for (uint32_t i = 0; i < count;) {
        const PropOutlinePoint & s = points[i];
        out->push_back(s);
        ++i;
        if (s.flags & (PROP_OUTLINE_STOP | PROP_OUTLINE_CHAIN_END))
            continue;
        // Drops points between the kept point s and the next one kept. From (0, 0) to (10, 0), a
        // point at (5, 1) is 1 off the line and goes, while (5, 3) stays. The last point and chain
        // ends are never dropped, nor is a point whose flags, group or link differ from those of
        // s.
        while (i + 1 < count && !(points[i].flags & PROP_OUTLINE_CHAIN_END) && Same(points[i], s) &&
               LineDistance(s, points[i], points[i + 1]) < STRAIGHT)
            ++i;
    }
}

void Place(Builder * b, const PropBloatedRecord & record) {
    const float fx = record.forward[0], fy = record.forward[1], k = record.scale;
    const PropPathPoint * previous = nullptr;
    bool previousEndsChain = false;
    for (const PropOutlinePoint & p : b->simplified) {
        PropPathPoint placed{};
        // Turns the model's y axis onto the forward vector. With forward (1, 0), scale 2 and
        // position (100, 50), the point (0, 10) lands on (120, 50). Height is scaled and moved but
        // not rounded.
        placed.x = std::round((p.x * fy + p.y * fx) * k + record.position[0]);
        placed.y = std::round((fy * p.y - p.x * fx) * k + record.position[1]);
        placed.z = k * p.z + record.position[2];
        placed.group = p.group ? p.group + b->groupBase : 0;
        // Rounding can put neighbours on the same spot, and the repeat is left out. After a chain
        // end an equal point is kept, because it starts the next chain.
        if (previous && !previousEndsChain && previous->x == placed.x && previous->y == placed.y &&
            previous->z == placed.z && previous->group == placed.group)
            continue;
        placed.flags = p.flags;
        if (p.link) {
            placed.link = uint16_t(b->linkBase + p.link);
            placed.secondGroup = uint16_t(p.secondGroup ? p.secondGroup + b->groupBase : 0);
            placed.flags |= PROP_PATH_LINKED;
        }
        std::vector<PropPathPoint> & list = p.group ? b->grouped : b->ungrouped;
        list.push_back(placed);
        // Set anew after each append, since growing the list may move its points.
        previous = &list.back();
        previousEndsChain = p.flags & PROP_OUTLINE_CHAIN_END;
    }
}

// Groups and links of the record's placed points move the bases on; its groups are owned by it.
void Number(Builder * b, uint32_t index) {
    // Takes the highest numbers used, not how many there are, so gaps in a model's numbering stay
    // reserved. With base 3 and highest group 2, owners 4 and 5 get this prop and the base becomes
    // 5. A prop without an outline changes nothing.
    uint32_t links = 0, groups = 0;
    for (const PropOutlinePoint & p : b->simplified) {
        links = std::max<uint32_t>(links, p.link);
        groups = std::max<uint32_t>(groups, p.group);
    }
    // Simplify appends, so the list has to be empty before the next record.
    b->simplified.clear();
    b->linkBase += links;
    if (!groups)
        return;
    b->owners.resize(b->groupBase + groups + 1, 0);
    std::fill(b->owners.begin() + b->groupBase + 1, b->owners.end(), uint16_t(index));
    b->groupBase += groups;
}

// The progress record to that fraction of its current range.
void Advance(MsProgress * progress, float fraction) {
    if (progress->ranges.Count()) {
        const MsProgressRange & range = progress->ranges.Data()[progress->ranges.Count() - 1];
        progress->current = range.start + (range.end - range.start) * fraction;
    }
    MsProgressUpdate(progress, 0);
}

void Output(Builder * b, PropsPathData * out) {
    out->points = std::move(b->ungrouped);
    const size_t ungrouped = out->points.size();
    // A linked point and the one after it make a pair, so the last ungrouped point cannot start
    // one. Grouped points give no pairs.
    for (size_t i = 0; i + 1 < ungrouped; ++i)
        if (out->points[i].flags & PROP_PATH_LINKED) {
            out->pairs.push_back({out->points[i].x, out->points[i].y});
            out->pairs.push_back({out->points[i + 1].x, out->points[i + 1].y});
        }
    out->points.insert(out->points.end(), b->grouped.begin(), b->grouped.end());
    out->owners = std::move(b->owners);
}

} // namespace
} // namespace IPropsPathData

bool PropsBuildPathData(uint32_t count, size_t bytes, uint8_t * records, const std::vector<const wchar_t *> & paths,
                        MsProgress * progress, PropsPathData * out) {
    using namespace IPropsPathData;
    ASSERT(out && (records || !bytes));
    auto b = std::make_unique<Builder>();
    size_t at = 0;
    for (uint32_t i = 0; i < count; ++i) {
        PropBloatedRecord record;
        // The offset never passes the end, so the subtraction cannot wrap. A failure leaves the
        // output untouched, but earlier records already have their radius written.
        if (bytes - at < sizeof record)
            return false;
        std::memcpy(&record, records + at, sizeof record);
        const size_t extraBytes = size_t(record.extraCount) * sizeof(Vec2);
        if (bytes - at - sizeof record < extraBytes || record.path >= paths.size())
            return false;
        const PropOutlinePoint * outline = nullptr;
        float radius = 0.0f;
        const uint32_t points = PropOutlineFind(&b->outlines, paths[record.path], &outline, &radius);
        for (uint32_t k = 0; k < record.extraCount; ++k) {
            Vec2 extra;
            std::memcpy(&extra, records + at + sizeof record + k * sizeof extra, sizeof extra);
            // Extra points are taken as they are, without rotation, scale or group, and the last
            // one ends the chain. They are added even for a prop whose flags rule out its outline.
            b->ungrouped.push_back({extra.x, extra.y, 0.0f, 0, k + 1 == record.extraCount ? 2u : 0u, 0, 0});
        }
        const float footprint = radius * record.scale;
        std::memcpy(records + at + offsetof(PropBloatedRecord, radius), &footprint, sizeof footprint);
        at += sizeof record + extraBytes;
        if (!(record.flags & PROP_NO_OUTLINE)) {
            // The outline points into the set's shared array, which a later lookup may move, so it
            // is used up before the next record.
            Simplify(outline, points, &b->simplified);
            Place(b.get(), record);
        }
        Number(b.get(), i);
        if (progress)
            Advance(progress, float(i + 1) / float(count));
    }
    Output(b.get(), out);
    return true;
}
