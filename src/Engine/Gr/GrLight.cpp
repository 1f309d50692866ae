/*
 * Creates, changes and sorts lights, and manages the zones that hold them. The handle functions
 * resolve a light, change it, and drop its slot binding so that the new values get sent; changes
 * that affect where it belongs also go through UpdateMembership. That function keeps the central
 * rule: a disabled light is in neither container, an enabled point light of finite far range is in
 * its zone's partition if there is one, and other enabled lights are in the zone's list. Two
 * file-wide pointers name the initial zone, made on first use, and the current default zone.
 */
#include "Engine/Gr/GrLightInt.h"
#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrDevInt.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace IGrLight {

// Neither pointer holds a reference. The zone destructor resets them, so whoever sets a default
// zone must keep it alive for as long as it should be used.
CIGrLightZone * s_initial;
CIGrLightZone * s_default;

constexpr float UNLIMITED = std::numeric_limits<float>::infinity();

CIGrLight * Resolve(HGrLight light) {
    auto * found = static_cast<CIGrLight *>(HandleGetObject(light, HandleKey("grlt")));
    ASSERT(found);
    return found;
}

// The result is not clamped: the byte 255 at intensity 2 gives 2.0, and 128 at intensity 0.5 gives
// about 0.25.
void ScaleColour(float out[3], const uint8_t colour[3], float intensity) {
    for (int i = 0; i < 3; ++i)
        out[i] = float(colour[i]) * intensity * (1.0f / 255.0f);
}

// Tells whether the light could be in the partition, not whether it is: a point light of unlimited
// range also answers true but sits in the zone's list.
bool Partitioned(const CIGrLight * light) {
    return light->type == GR_LIGHT_POINT && light->zone->partition;
}

// The partition is flat, so height is ignored and the light covers a circle around x and y. The
// far range must be finite here, which UpdateMembership checks first.
void Place(CIGrLight * light) {
    PartitionPlaceCircle(light->zone->partition.get(), &light->placement, {light->vector.x, light->vector.y},
                         light->farRange);
}

// A point (with translation) or vector mapped by the world transform's top matrix.
Vec3 ByWorld(const Vec3 & v, bool translate) {
    const GrMatrix4x3 & world = GrTransformGetTop(GR_TRANSFORM_WORLD);
    float mapped[3];
    for (int r = 0; r < 3; ++r)
        mapped[r] = Vec3Dot({world.m[r][0], world.m[r][1], world.m[r][2]}, v) + (translate ? world.m[r][3] : 0.0f);
    return {mapped[0], mapped[1], mapped[2]};
}

CIGrLightZone * Initial() {
    if (!s_initial) {
        s_initial = new CIGrLightZone(0);
        // A default zone chosen before the first light was made stays in force.
        if (!s_default)
            s_default = s_initial;
    }
    return s_initial;
}

HGrLight Create(CIGrLightZone * zone, uint32_t type, const uint8_t colour[3], float intensity) {
    ASSERTMSG(PropIsInteractive(), "PropIsInteractive()");
    ASSERT(type <= GR_LIGHT_POINT);
    // The light takes a reference on its zone, so a zone lives at least as long as the lights made
    // through handles. It starts enabled, and the membership update below makes it findable at
    // once.
    auto * light = new CIGrLight(zone, type, true);
    ScaleColour(light->colour, colour, intensity);
    UpdateMembership(light);
    return HandleCreate(light, "HGrLight", HandleKey("grlt"), nullptr, nullptr);
}

void Recolour(CIGrLight * light, bool secondary, const uint8_t colour[3], float intensity) {
    ScaleColour(secondary ? light->colour2 : light->colour, colour, intensity);
    // Colour has no say in where a light is kept, so only the binding is dropped.
    DropBinding(light);
}

void SetEnabled(CIGrLight * light, uint32_t enabled) {
    // Repeating the current state returns early and keeps the binding, so the light need not be
    // sent again.
    if (light->enabled == enabled)
        return;
    light->enabled = enabled;
    UpdateMembership(light);
    DropBinding(light);
}

// The lights in the zone's partition, each once.
std::vector<CIGrLight *> PartitionedLights(CIGrLightZone * zone) {
    std::vector<CIGrLight *> placed;
    CPartition * partition = zone->partition.get();
    if (!partition)
        return placed;
    for (PartitionCell * cell : PartitionCollectCells(partition, PartitionClampRect(partition, zone->area))) {
        for (auto * tag = static_cast<IPartition::Tag *>(ListNext(&cell->tags, nullptr)); tag;
             tag = static_cast<IPartition::Tag *>(ListNext(&cell->tags, tag))) {
            // The partition stores the placement, not the light, so the way back goes through its
            // `light` pointer. A light that reaches over several cells has a tag in each, hence
            // the search for duplicates.
            CIGrLight * light = static_cast<CIGrLight::Placement *>(tag->object)->light;
            if (std::find(placed.begin(), placed.end(), light) == placed.end())
                placed.push_back(light);
        }
    }
    return placed;
}

// A light of another zone copied into `zone`, which holds it.
void CopyInto(CIGrLightZone * zone, const CIGrLight * source) {
    // The copy takes no reference on the zone. The zone holds its copies, so a reference back
    // would form a cycle and neither would ever be freed.
    auto * copy = new CIGrLight(zone, source->type, false);
    copy->AddRef();
    zone->copies.push_back(copy);
    std::copy(source->colour, source->colour + 3, copy->colour);
    std::copy(source->colour2, source->colour2 + 3, copy->colour2);
    copy->vector = source->vector;
    copy->nearRange = source->nearRange;
    copy->farRange = source->farRange;
    copy->enabled = source->enabled;
    copy->slot = source->slot;
    // Comes last because it reads the type, enabled state, far range and position copied above.
    UpdateMembership(copy);
}

} // namespace IGrLight

CIGrLightZone::CIGrLightZone(uint32_t flags) : lights(ListMemberOffset(&CIGrLight::link)), flags(flags) {}

CIGrLightZone::~CIGrLightZone() {
    if (IGrLight::s_initial == this)
        IGrLight::s_initial = nullptr;
    // Must follow the reset of the initial zone. When this zone is both, the default becomes null;
    // in the other order it would keep pointing at the destroyed zone.
    if (IGrLight::s_default == this)
        IGrLight::s_default = IGrLight::s_initial;
    // Copies go before the partition, because a light's destructor takes itself out of the
    // partition through its zone.
    for (CIGrLight * copy : copies)
        copy->Release();
    partition.reset();
    ListUnlinkAll(&lights);
}

// Both ranges start unlimited, so a new point light goes to the zone's list even when there is a
// partition, until GrLightSetRange gives it a finite reach.
CIGrLight::CIGrLight(CIGrLightZone * zone, uint32_t type, bool holdsZone)
    : zone(zone),
      type(type),
      nearRange(IGrLight::UNLIMITED),
      farRange(IGrLight::UNLIMITED),
      placement{{}, this},
      holdsZone(holdsZone) {
    if (holdsZone)
        zone->AddRef();
}

CIGrLight::~CIGrLight() {
    ListUnlink(&link);
    if (IGrLight::Partitioned(this))
        PartitionRemoveObject(zone->partition.get(), &placement);
    // A slot must not name a light that is gone.
    IGrLight::DropBinding(this);
    // Must be last: this may be the final reference, and the steps above still use the zone's list
    // and partition.
    if (holdsZone)
        zone->Release();
}

void IGrLight::UpdateMembership(CIGrLight * light) {
    CIGrLightZone * zone = light->zone;
    bool partitioned = Partitioned(light);
    // A far range of 50 in a zone with a grid ends here. The light leaves the list before it is
    // placed, so that walking both containers, as GrLightZoneClone does, meets it once.
    if (light->enabled && partitioned && std::isfinite(light->farRange)) {
        ListUnlink(&light->link);
        Place(light);
        return;
    }
    // Covers a light that has just been disabled or given unlimited range and may still have tags
    // in the grid.
    if (partitioned)
        PartitionRemoveObject(zone->partition.get(), &light->placement);
    if (!light->enabled)
        ListUnlink(&light->link);
    else if (light->type == GR_LIGHT_DIRECTIONAL)
        ListLink(&zone->lights, light, LIST_LINK_AFTER, nullptr);
    else
        ListLinkTail(&zone->lights, light);
}

HGrLight GrLightCreate(uint32_t type, const uint8_t colour[3], float intensity) {
    ASSERT(type <= GR_LIGHT_POINT);
    return IGrLight::Create(IGrLight::Initial(), type, colour, intensity);
}

HGrLight GrLightCreateInZone(HGrLightZone zone, uint32_t type, const uint8_t colour[3], float intensity) {
    return IGrLight::Create(GrLightZoneGet(zone), type, colour, intensity);
}

void GrLightEnable(HGrLight light) {
    IGrLight::SetEnabled(IGrLight::Resolve(light), 1);
}

void GrLightDisable(HGrLight light) {
    IGrLight::SetEnabled(IGrLight::Resolve(light), 0);
}

void GrLightSetColor(HGrLight light, const uint8_t colour[3], float intensity) {
    IGrLight::Recolour(IGrLight::Resolve(light), false, colour, intensity);
}

void GrLightSetSecondaryColor(HGrLight light, const uint8_t colour[3], float intensity) {
    IGrLight::Recolour(IGrLight::Resolve(light), true, colour, intensity);
}

void GrLightSetRange(HGrLight light, float nearRange, float farRange) {
    CIGrLight * found = IGrLight::Resolve(light);
    ASSERT(found->type == GR_LIGHT_POINT);
    // Infinity compares equal to itself, so setting an unlimited range again also counts as no
    // change.
    if (found->nearRange == nearRange && found->farRange == farRange)
        return;
    found->nearRange = nearRange;
    found->farRange = farRange;
    IGrLight::DropBinding(found);
    // A change between finite and infinite far range moves the light between partition and list.
    IGrLight::UpdateMembership(found);
}

void GrLightSetPosition(HGrLight light, const Vec3 & point, bool transform) {
    CIGrLight * found = IGrLight::Resolve(light);
    ASSERT(found->type == GR_LIGHT_POINT);
    // The comparison uses the mapped position, so the same point under a changed world matrix
    // still counts as a move.
    Vec3 position = transform ? IGrLight::ByWorld(point, true) : point;
    if (position.x == found->vector.x && position.y == found->vector.y && position.z == found->vector.z)
        return;
    found->vector = position;
    IGrLight::DropBinding(found);
    IGrLight::UpdateMembership(found);
}

void GrLightSetDirection(HGrLight light, const Vec3 & vector, bool transform) {
    CIGrLight * found = IGrLight::Resolve(light);
    ASSERT(found->type == GR_LIGHT_DIRECTIONAL);
    // Directions are mapped without translation. No membership update follows, since directional
    // lights are never partitioned.
    Vec3NormalizeFast(&found->vector, transform ? IGrLight::ByWorld(vector, false) : vector);
    IGrLight::DropBinding(found);
}

HGrLightZone GrLightZoneCreate(uint32_t flags) {
    ASSERTMSG(PropIsInteractive(), "PropIsInteractive()");
    return HandleCreate(new CIGrLightZone(flags), "HGrLightZone", HandleKey("grlz"), nullptr, nullptr);
}

CIGrLightZone * GrLightZoneGet(HGrLightZone zone) {
    auto * found = static_cast<CIGrLightZone *>(HandleGetObject(zone, HandleKey("grlz")));
    ASSERT(found);
    return found;
}

void GrLightZoneSetArea(HGrLightZone zone, const RectF & area, uint32_t n) {
    // The initial zone is not created here, so with a null handle it must already exist.
    CIGrLightZone * found = zone ? GrLightZoneGet(zone) : IGrLight::s_initial;
    ASSERT(found);
    // Lights of an earlier grid are placed again in the new one, not lost with it.
    std::vector<CIGrLight *> placed = IGrLight::PartitionedLights(found);
    if (found->partition)
        PartitionClear(found->partition.get());
    found->partition = std::make_unique<CPartition>();
    PartitionInit(found->partition.get(), offsetof(CIGrLight::Placement, entry));
    PartitionSetGrid(found->partition.get(), area, n);
    // Changed only after the old lights were collected, because PartitionedLights uses the area to
    // find the cells of the current grid.
    found->area = area;
    found->cells = n;
    for (auto * light = static_cast<CIGrLight *>(ListNext(&found->lights, nullptr)); light;) {
        auto * next = static_cast<CIGrLight *>(ListNext(&found->lights, light));
        IGrLight::UpdateMembership(light);
        light = next;
    }
    // These lights were in the old grid and not in the list, so the loop above did not reach them.
    for (CIGrLight * light : placed)
        IGrLight::UpdateMembership(light);
}

void GrLightSetDefaultZone(HGrLightZone zone) {
    IGrLight::s_default = GrLightZoneGet(zone);
}

void GrLightResetDefaultZone() {
    IGrLight::s_default = IGrLight::s_initial;
}

CIGrLightZone * GrLightGetDefaultZone() {
    return IGrLight::s_default;
}

CIGrLightZone * GrLightZoneClone(CIGrLightZone * zone) {
    ASSERT(zone);
    auto * clone = new CIGrLightZone(zone->flags);
    clone->AddRef();
    clone->cells = zone->cells;
    clone->area = zone->area;
    // The grid has to exist before any light is copied, since UpdateMembership would otherwise put
    // finite point lights in the clone's list.
    if (zone->partition) {
        clone->partition = std::make_unique<CPartition>();
        PartitionInit(clone->partition.get(), offsetof(CIGrLight::Placement, entry));
        PartitionSetGrid(clone->partition.get(), zone->area, zone->cells);
    }
    // The list and the partition together give every enabled light once. Disabled lights are in
    // neither, so the clone does not get them.
    for (auto * light = static_cast<CIGrLight *>(ListNext(&zone->lights, nullptr)); light;
         light = static_cast<CIGrLight *>(ListNext(&zone->lights, light)))
        IGrLight::CopyInto(clone, light);
    for (CIGrLight * light : IGrLight::PartitionedLights(zone))
        IGrLight::CopyInto(clone, light);
    return clone;
}
