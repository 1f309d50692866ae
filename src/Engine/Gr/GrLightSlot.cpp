// The device's 32 light slots: lights chosen for a model are bound to them, least recently
// bound slot first, and a light is sent only when its binding is new.
#include "Engine/Gr/GrBound.h"
#include "Engine/Gr/GrLightInt.h"
#include "Engine/Gr/GrPerfInt.h"
#include "Engine/Gr/GrDevInt.h"

#include <algorithm>
#include <cmath>

namespace IGrLight {

// A null entry means the slot is free. This table alone decides who holds a slot: a light's own
// slot field may be left over from an earlier binding, so it counts only while the entry here
// points back at that light.
CIGrLight * s_owners[GR_LIGHT_SLOTS];
// Slot numbers, least recently bound first.
uint8_t     s_usage[GR_LIGHT_SLOTS] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                       16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
// Largest number of lights bound by a single completed ChooseZone since the last
// GrLightFrameStatistic.
uint32_t    s_frameMost;
int32_t     s_queryStamp;

// The rotation shifts the entries before the slot up by one: 5, 9, 3 becomes 3, 5, 9 for slot 3.
// The table stays a permutation of all slot numbers, so the search finds its entry.
void MoveToFront(uint32_t slot) {
    uint8_t * at = std::find(s_usage, s_usage + GR_LIGHT_SLOTS, slot);
    std::rotate(s_usage, at, at + 1);
}

void MoveToBack(uint32_t slot) {
    uint8_t * at = std::find(s_usage, s_usage + GR_LIGHT_SLOTS, slot);
    std::rotate(at, at + 1, s_usage + GR_LIGHT_SLOTS);
}

// The light's slot, sending it when the binding is new; GR_LIGHT_SLOTS when every free
// candidate is already in the batch.
uint32_t Bind(uint32_t device, CIGrLight * light, uint32_t batchMask) {
    // Still bound, so no command is appended; only the slot's age is renewed.
    if (s_owners[light->slot] == light) {
        MoveToBack(light->slot);
        return light->slot;
    }
    uint32_t slot = light->slot;
    // A free old slot is taken again as it is; otherwise another has to be found.
    if (s_owners[slot]) {
        uint8_t * end = s_usage + GR_LIGHT_SLOTS;
        // Slots in the batch mask are passed over, as lights already chosen for the batch occupy
        // them. With the order 4, 7, 1 and mask 0x10, slot 4 is skipped and 7 is taken.
        uint8_t * free = std::find_if(s_usage, end, [&](uint8_t s) { return !(batchMask >> s & 1); });
        if (free == end)
            return GR_LIGHT_SLOTS;
        slot = *free;
    }
    // Overwriting the owner is all that unbinds the previous light: its slot field stays, but no
    // longer matches this table.
    s_owners[slot] = light;
    MoveToBack(slot);
    light->slot = slot;
    auto * command = IGrDev::Append<DdiCmdSetLight>(IGrDev::FromId(device), DDI_BUFFER_MAIN, DDI_CMD_SET_LIGHT);
    command->slot = slot;
    command->lightType = light->type;
    std::copy(light->colour, light->colour + 3, command->colour);
    std::copy(light->colour2, light->colour2 + 3, command->colour2);
    command->vector[0] = light->vector.x;
    command->vector[1] = light->vector.y;
    command->vector[2] = light->vector.z;
    command->nearRange = light->nearRange;
    command->farRange = light->farRange;
    return slot;
}

bool Reaches(const CIGrLight * light, const GrSphere & sphere) {
    // An infinite near range reaches everything, so the vector is not read as a position.
    if (std::isinf(light->nearRange))
        return true;
    const Vec3 & p = light->vector;
    float far = light->farRange;
    GrBoundVolume volume = {sphere.centre, sphere.radius, {sphere.radius, sphere.radius, sphere.radius}};
    return GrBoundTest(volume, {p.x - far, p.y - far, p.z - far}, {p.x + far, p.y + far, p.z + far});
}

// Holds the caller's sphere by reference and its masks by pointer, so it must not outlive the
// GrLightChooseForModel call.
struct Choice {
    uint32_t         device;
    const GrSphere & sphere;
    bool             pointLights;
    uint32_t *       modelMask;
    uint32_t *       batchMask;
};

bool BindFor(const Choice & choice, CIGrLight * light, uint32_t * bound) {
    uint32_t slot = Bind(choice.device, light, *choice.batchMask);
    if (slot == GR_LIGHT_SLOTS)
        return false;
    *choice.modelMask |= 1u << slot;
    *choice.batchMask |= 1u << slot;
    ++*bound;
    return true;
}

// Returns false at the first light that finds no slot; bits set up to then stay in both masks.
bool ChooseZone(const Choice & choice, CIGrLightZone * zone) {
    uint32_t bound = 0;
    for (auto * light = static_cast<CIGrLight *>(ListNext(&zone->lights, nullptr)); light;
         light = static_cast<CIGrLight *>(ListNext(&zone->lights, light))) {
        if (light->type == GR_LIGHT_POINT) {
            // In a partitioned zone, point lights of finite range are found through the cells
            // below, so the list may hold only the unlimited ones.
            ASSERT(!zone->partition || std::isinf(light->farRange));
            if (!choice.pointLights)
                continue;
        }
        if (Reaches(light, choice.sphere) && !BindFor(choice, light, &bound))
            return false;
    }
    if (zone->partition && choice.pointLights) {
        CPartition * partition = zone->partition.get();
        const GrSphere & s = choice.sphere;
        RectF square = {s.centre.x - s.radius, s.centre.y - s.radius, s.centre.x + s.radius, s.centre.y + s.radius};
        // A light can be tagged in several cells; marking its placement with this query's number
        // makes the later meetings skip it.
        int32_t stamp = ++s_queryStamp & 0x7fffffff;
        for (PartitionCell * cell : PartitionCollectCells(partition, PartitionClampRect(partition, square))) {
            for (auto * tag = static_cast<IPartition::Tag *>(ListNext(&cell->tags, nullptr)); tag;
                 tag = static_cast<IPartition::Tag *>(ListNext(&cell->tags, tag))) {
                auto * placement = static_cast<CIGrLight::Placement *>(tag->object);
                if (placement->entry.marks[0] == stamp)
                    continue;
                placement->entry.marks[0] = stamp;
                if (Reaches(placement->light, s) && !BindFor(choice, placement->light, &bound))
                    return false;
            }
        }
    }
    s_frameMost = std::max(s_frameMost, bound);
    return true;
}

} // namespace IGrLight

// A light whose slot has since gone to another is left alone. A freed slot goes to the front, to
// be reused first and to keep free slots ahead of owned ones.
void IGrLight::DropBinding(CIGrLight * light) {
    if (s_owners[light->slot] != light)
        return;
    s_owners[light->slot] = nullptr;
    MoveToFront(light->slot);
}

// Zones are served in order: second zone, the model's own or the default, then the initial one, so
// earlier zones get slots first. The model mask starts empty, while the batch mask keeps growing
// over the models of a batch.
bool GrLightChooseForModel(uint32_t device, CIGrLightZone * modelZone, CIGrLightZone * secondZone,
                           const GrSphere & sphere, bool pointLights, uint32_t * modelMask, uint32_t * batchMask) {
    using IGrLight::ChooseZone;
    const IGrLight::Choice choice{device, sphere, pointLights, modelMask, batchMask};
    *modelMask = 0;
    if (secondZone && !ChooseZone(choice, secondZone))
        return false;
    CIGrLightZone * zone = modelZone ? modelZone : IGrLight::s_default;
    if (!zone)
        return true;
    if (!ChooseZone(choice, zone))
        return false;
    CIGrLightZone * initial = IGrLight::s_initial;
    if (!initial || zone == initial || (zone->flags & GR_LIGHT_ZONE_EXCLUSIVE))
        return true;
    return ChooseZone(choice, initial);
}

// Walks from the most recently bound slot and stops at the first free one. That suffices because
// Bind moves owned slots to the back and DropBinding moves free ones to the front.
void GrLightForgetBindings() {
    for (uint32_t i = GR_LIGHT_SLOTS; i-- > 0 && IGrLight::s_owners[IGrLight::s_usage[i]];)
        IGrLight::s_owners[IGrLight::s_usage[i]] = nullptr;
}

void GrLightFrameStatistic() {
    IGrPerf::AddCounter(GR_PERF_LIGHTS, IGrLight::s_frameMost);
    IGrLight::s_frameMost = 0;
}
