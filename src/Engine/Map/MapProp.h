// Props of the current map that the server changes on command: animations, colours, textures,
// path blocking and sight.
#pragma once
#include "Base/rtl/Handle.h"

#include <cstdint>

struct ConstColorTransform;

// Called when the map prepares a prop's texture: the texture (a graphics texture handle), the
// prop's team key and whether the prop shows an emblem.
using MapPropTextureFn = void (*)(HandleRec * texture, uint32_t teamKey, uint32_t flag);

// key: an animation sequence key (0 none); mode bits: 1 and 2 loop, 4 hold the last frame.
void MapPlayPropSequence(uint32_t prop, uint32_t key, uint32_t mode);
void MapSetPropModel(uint32_t prop, const ConstColorTransform * color);
void MapPreparePropTexture(uint32_t prop, uint32_t layer);
// file 0: the prop's own texture again (callback null).
void MapSetPropTexture(uint32_t prop, uint32_t file, MapPropTextureFn callback);
void MapSetPropPathEnabled(uint32_t prop, uint32_t path, uint32_t enabled);
void MapSetSightInstanceValue(uint32_t prop, uint32_t value);

#ifdef OV_DEV
#include <string>
// Test seams of the stand-in: each call as a line "Name(arg, ...)" (null: none); the texture
// callback last given for a prop (null: none).
using MapDevPropHook = void (*)(const std::string & line);
void             MapDevSetPropHook(MapDevPropHook hook);
MapPropTextureFn MapDevPropTextureCallback(uint32_t prop);
#endif
