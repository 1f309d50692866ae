// The game's calls on the current map's props, by the key the map gives a prop: animations,
// colours, textures, path blocking and sight. A key no prop has, or no map, does nothing.
#pragma once
#include "Base/rtl/Handle.h"

#include <cstdint>

struct ConstColorTransform;

// Paints a prop's texture: the texture (a graphics texture handle), the user value it was set
// with and whether the texture is the model's slot 2.
using MapPropTextureFn = void (*)(HandleRec * texture, uint32_t user, uint32_t slot2);

// Sequence id and play flags, kept for a prop whose model is not built yet.
void MapPlayPropSequence(uint32_t key, uint32_t sequence, uint32_t flags);
void MapSetPropColorAdjust(uint32_t key, const ConstColorTransform * color);
// The slot's texture made afresh from the model's own.
void MapPreparePropTexture(uint32_t key, uint32_t slot);
// User value 0 removes the painter (which may then be null).
void MapSetPropTexturePainter(uint32_t key, uint32_t user, MapPropTextureFn painter);
void MapSetPropPathEnabled(uint32_t key, uint32_t part, uint32_t enabled);
void MapSetSightInstanceValue(uint32_t prop, uint32_t value);
// The developer keys' cycle of the props' debug display.
void MapTogglePropDebug();

#ifdef OV_DEV
#include <string>
// Development trace: each call as a line "Name(arg, ...)" (null: none); the painter last given
// for a key (null: none).
using MapDevPropHook = void (*)(const std::string & line);
void             MapDevSetPropHook(MapDevPropHook hook);
MapPropTextureFn MapDevPropTextureCallback(uint32_t key);
#endif
