// The state bits of an instance's flags word, above its creation flags (Model.h): every bit the
// model code sets or reads, in one place.
#pragma once
#include <cstdint>

enum : uint32_t {
    MODEL_FLAG_TEXTURES_CHECKED   = 0x20,        // the creation flag, also set by the texture wait
    MODEL_FLAG_SHOW_GEOSETS       = 0x80,        // geoset parts shown again every frame
    MODEL_FLAG_OVERLAY_TRANSFORMS = 0x400,       // the overlay model takes the bone transforms too
    MODEL_FLAG_FOLLOW_OPACITY     = 0x2000,      // a child takes its parent's opacity
    MODEL_FLAG_FOLLOW_SEQUENCE    = 0x4000,      // a child plays its parent's sequence
    MODEL_FLAG_POSITION_ONLY      = 0x8000,      // a child placed by position only
    MODEL_FLAG_OVERLAY            = 0x10000,
    MODEL_FLAG_OWN_AXES           = 0x20000,
    MODEL_FLAG_HAS_ANIMATION      = 0x40000,
    MODEL_FLAG_UNLINK_AT_END      = 0x80000,
    MODEL_FLAG_EFFECTS_ENDING     = 0x100000,    // geoset parts hidden
    MODEL_FLAG_ALWAYS_ANIMATE     = 0x200000,    // a child animated while its link location is inactive
    MODEL_FLAG_SOUNDS             = 0x400000,
    MODEL_FLAG_LINKED             = 0x800000,
    MODEL_FLAG_BUILT              = 0x1000000,
    MODEL_FLAG_PREPARED           = 0x2000000,
    MODEL_FLAG_DIRTY              = 0x4000000,
    MODEL_FLAG_IMPOSTOR           = 0x8000000,
    MODEL_FLAG_CLOUDS_ACTIVE      = 0x10000000,
    MODEL_FLAG_COLORS             = 0x20000000,
    MODEL_FLAG_ANIMATED           = 0x1040000,   // built, and something to animate
    MODEL_FLAG_COLOR_TRACKS       = 0x40040000,
    MODEL_FLAG_MATERIAL_ANIMS     = 0x80040000,
};

// Any of these makes a frame recompute the instance: dirty, impostor, clouds, colours, colour
// and material animations.
constexpr uint32_t MODEL_FLAGS_UPDATE = 0xFC000000;
// Instance flags that give a frame more to do than appending render models.
constexpr uint32_t MODEL_FLAGS_FULL_FRAME = MODEL_FLAGS_UPDATE | MODEL_FLAG_SHOW_GEOSETS | MODEL_FLAG_EFFECTS_ENDING;
