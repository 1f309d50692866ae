// Props: the placed models of a map, loaded from the "Props" section, shown each frame where the
// camera sees them, faded while they stand between the camera and its focus, and re-dressed by
// the game through their keys.
#pragma once
#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/RtlMath.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct Props;
struct MsProgress;

// Called when a prop's texture is painted: the texture, the user value it was set with and
// whether the texture is the model's slot 2.
using PropsPainterFn = void (*)(HandleRec * texture, uint32_t user, uint32_t slot2);

// An empty object over the map's rectangle.
Props * PropsCreate(const RectF & mapRect);
// The bloated section read into a new object; `paths` is the section's dependency list (null:
// none). None when the body does not read; `keepPathData` keeps the prop path arrays.
Props * PropsLoad(const RectF & mapRect, const uint8_t * data, size_t size, const wchar_t * paths, bool keepPathData);
// Appends the bloated section converted from the stripped one; false when it does not convert.
bool    PropsBloat(const uint8_t * data, size_t size, const wchar_t * paths, MsProgress * progress,
                   TArray<uint8_t> * out);
void    PropsDestroy(Props * props);

// The detail level later objects take their view distance from (0 counts as 1).
void    PropsSetDetailLevel(uint32_t level);
float   PropsMaxViewDistance();

// Once a frame before drawing: the camera, what it looks at and the environment's view distance.
void PropsUpdate(Props * props, const Vec3 & eye, const Vec3 & focus, float viewDistance);
// Appends the render models of the props in view to `list` and, with `reflectionList`, those of
// the props that are drawn in the reflection too. The reflection pass animates the props seen past
// the water into `list`.
void PropsDraw(Props * props, bool reflection, uint32_t frameKey, float elapsed, std::vector<HandleRec *> * list,
               std::vector<HandleRec *> * reflectionList);
// Fading of props that block the view (off while streaming is suspended).
void PropsEnableFading(Props * props, bool enable);
// Debug display modes 0-6 (6 normal); the mode before.
uint32_t PropsCycleDebugMode(Props * props);

// The game's calls on props by index: -1 when no prop has the key.
int32_t PropsFindByKey(const Props * props, uint32_t key);
// False while the prop's model is not built.
bool    PropsPrepareTexture(Props * props, uint32_t index, uint32_t slot);
void    PropsPlaySequence(Props * props, uint32_t index, uint32_t sequence, uint32_t flags);
void    PropsSetColourAdjust(Props * props, uint32_t index, const float values[5]);
// User value 0 removes the painter.
void    PropsSetTexturePainter(Props * props, uint32_t index, uint32_t user, PropsPainterFn painter);

#ifdef OV_DEV
// Test seams: the number of props and what one holds.
struct PropsDevState {
    Vec3        position;
    Vec3        forward;
    Vec3        up;
    float       scale;
    uint32_t    flags;
    float       radius;  // the one it is in the partition with
    float       opacity;
    float       fadeDelay;
    HandleRec * model;
    uint32_t    extraCount;
    bool        keyed;
    bool        textureOverride;
};
uint32_t      PropsDevCount(const Props * props);
PropsDevState PropsDevGetProp(const Props * props, uint32_t index);
// The extra outline points of a prop and the stored path arrays' counts (points, owners, pairs).
std::vector<Vec2> PropsDevExtraPoints(const Props * props, uint32_t index);
void              PropsDevPathCounts(const Props * props, uint32_t counts[3]);
#endif

// Read-only questions on the props, by prop index (asserted below the count).
struct PropPathPoint;
struct PropsExportRecord {
    const wchar_t * path;  // owned by the props
    Vec3            position;
    Vec3            forward;
    Vec3            up;
    float           scale;
    int32_t         key;  // -1: none
    uint32_t        flags;
    uint32_t        index;
};
uint32_t        PropsGetCount(const Props * props);
// Null while the prop's model is not built.
const wchar_t * PropsGetFileName(const Props * props, uint32_t index);
// A new handle the caller closes; null while the model is not built.
HandleRec *     PropsGetModel(const Props * props, uint32_t index);
// The height of the model's collision geoset `part` (from 0) under the point; false with 0 while
// the model is not built.
bool PropsCollisionTest(const Props * props, uint32_t index, uint32_t part, const Vec3 & point, float value,
                        float * height);
// The prop's bounding cylinder along the unit direction within *distance, which becomes the
// horizontal distance to the entry.
bool PropsIntersectCylinder(const Props * props, uint32_t index, const Vec3 & origin, const Vec3 & direction,
                            float * distance);
// The prop's models as drawn this frame; *distance shrinks to the nearest hit.
bool PropsIntersectModels(const Props * props, uint32_t index, const Vec3 & origin, const Vec3 & direction,
                          float * distance);
// The visible props' collision geosets swept from `from` along `direction` within *distance
// (in direction lengths, shrunk to the nearest hit): its prop and 1-based geoset, 0 for none.
bool PropsSweepVisible(const Props * props, const Vec3 & from, const Vec3 & direction, float * distance,
                       uint32_t * prop, uint32_t * contact);
void PropsExport(const Props * props, std::vector<PropsExportRecord> * out);
// The path data kept after a bloat: tag 1's points and tag 3's pair points appended.
void PropsGetPathData(const Props * props, std::vector<PropPathPoint> * points, std::vector<Vec2> * pairs);
const uint16_t * PropsGetPathOwners(const Props * props, uint32_t * count);
