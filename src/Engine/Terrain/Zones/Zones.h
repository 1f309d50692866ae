// The map's ground cover (`ZnZones`): zone definitions and the models they name, and the zones
// with their coverage grids and BSPs; the map's "Zones" section loads it (bloated form) and is
// bloated into that form from the raw one. Model file names are the section's dependency list.
#pragma once
#include "Base/rtl/Array.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Model/Model.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct ZnZones;
struct EnvObject;
namespace ITerrain { struct CTerrain; }

constexpr uint32_t ZN_SECTION_SIGNATURE = 0x59220320;
constexpr uint32_t ZN_SECTION_VERSION = 10;

// Process-wide: the ground-cover detail level of zones objects created later (0 counts as 1).
void ZnSetDetailLevel(uint32_t level);
// An empty, interactive zones object over the map rectangle (the map's flags word).
ZnZones * ZnCreate(const RectF & mapRect, uint32_t mapFlags);
void      ZnDestroy(ZnZones * zones);
// A zones object from a bloated body; `names` are the dependency list (each name ends with a
// zero, the list with an empty name; null for none). Null, without a message, when malformed.
ZnZones * ZnLoad(const RectF & mapRect, uint32_t mapFlags, const uint8_t * body, size_t size, const wchar_t * names);
// What the ground cover stands on and the environment it sways in (the section handlers set them).
void ZnSetTerrain(ZnZones * zones, ITerrain::CTerrain * terrain);
void ZnSetEnvironment(ZnZones * zones, EnvObject * environment);
// Off: objects the view looks through no longer fade (the map's streaming suspension).
void ZnSetUpdateEnabled(ZnZones * zones, bool on);
// The level windows follow the viewer; the draw lists follow the viewer and the view target.
void ZnUpdate(ZnZones * zones, const Vec3 & viewer, const Vec3 & target);
// Animates pass 0 (main) or 1 (reflection) into the list, fading the objects of the main pass;
// `frame` stamps what was animated so that a second pass of a frame does not advance it again.
void ZnDraw(ZnZones * zones, uint32_t pass, float seconds, float windSway, uint32_t frame, ModelRenderList * list);

// One placed object as the path and sight builds take it.
struct ZnExportRecord {
    const wchar_t * model;
    Vec3  position;
    Vec3  forward;
    Vec3  up;
    float collisionRadius;  // the model's, scaled
    float scale;
};
constexpr uint32_t ZN_EXPORT_SKIP_ZERO = 1;  // records without a collision radius are left out
// Every object of levels `lowest`..4 over the whole map, each cell once, without models; the
// windows around the viewer are restored afterwards.
void ZnPopulateArea(ZnZones * zones, uint32_t lowest, uint32_t flags, std::vector<ZnExportRecord> * list);

// Appends the bloated form of a raw body; false, with nothing appended, when malformed.
bool      ZnBloat(const RectF & mapRect, uint32_t mapFlags, const uint8_t * body, size_t size, TArray<uint8_t> * out);
