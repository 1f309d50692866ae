// The map's ground cover (`ZnZones`): zone definitions and the models they name, and the zones
// with their coverage grids and BSPs; the map's "Zones" section loads it (bloated form) and is
// bloated into that form from the raw one. Model file names are the section's dependency list.
#pragma once
#include "Base/rtl/Array.h"
#include "Base/rtl/RtlMath.h"

#include <cstddef>
#include <cstdint>

struct ZnZones;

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
// Appends the bloated form of a raw body; false, with nothing appended, when malformed.
bool      ZnBloat(const RectF & mapRect, uint32_t mapFlags, const uint8_t * body, size_t size, TArray<uint8_t> * out);
