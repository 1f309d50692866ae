// Mannequins: dressed character figures the server places in the world without an agent, each a
// player composite standing at a point, facing a direction and playing one fixed animation.
#pragma once
#include "AgentView/Composite/Cps.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Model/Model.h"

#include <cstddef>
#include <cstdint>

constexpr uint32_t AV_MANNEQUIN_SLOTS = 64;
constexpr uint32_t AV_MANNEQUIN_ITEMS = 5;
constexpr uint32_t AV_MANNEQUIN_FILE_FLAGS = 16;  // the downloader's urgent class
constexpr float    AV_MANNEQUIN_RANGE = 5000.0f;
constexpr float    AV_MANNEQUIN_SCALE = 2.5f;
constexpr uint32_t AV_MANNEQUIN_SEQUENCE = 0x8985FC38;

struct CMannequin {
    Vec2             facing = {1.0f, 0.0f};
    Vec3             position = {};
    HCompositePlayer composite = nullptr;
    HModel           model = nullptr;
};

// The slot's appearance and up to five items (ids, dyes, flags); the figure stands where the
// slot's last init put it. Slots above 63 and counts above 5 are refused with a level-2 line.
void AvMannequinSet(uint32_t slot, uint32_t appearance, uint32_t count, const uint32_t ids[5],
                    const uint32_t dyes[5], const uint32_t flags[5]);
void AvMannequinClear(uint32_t slot);
// The position as the float bits of three words and the facing: kept for the next set.
void AvMannequinInit(uint32_t slot, const uint32_t words[3], const float facing[2]);
// The figures within 5000 units of the point into the draw list (each entry with a reference of
// its own); they do not advance.
void AvMannequinAnimate(const Vec3 & point, float elapsed, ModelRenderList * models);
// The view manager's draw step: the mannequins near the camera.
void AvMannequinsDraw(ModelRenderList * shared);
void AvMannequinDestroyAll();

// The table's size and a slot (null when never created).
size_t             AvMannequinTableSize();
const CMannequin * AvMannequinGet(uint32_t slot);
