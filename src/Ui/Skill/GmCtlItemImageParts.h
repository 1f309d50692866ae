// The item image's shared class resources (its materials and part quads) and its texture cells.
#pragma once
#include "Base/rtl/RtlMath.h"
#include "Ui/Skill/GmCtlItemImage.h"

struct HandleRec;

constexpr uint32_t GM_ITEM_MATERIALS = 7;

// Class set-up and tear-down: twice, or a tear-down without a set-up, is fatal.
void        GmItemImageClassSetUp();
void        GmItemImageClassTearDown();
// Borrowed handles: the part's material (null for the icon, whose material is the item's) and quad.
HandleRec * GmItemImagePartMaterial(uint32_t part);
HandleRec * GmItemImagePartGeoset(uint32_t part);
HandleRec * GmItemImageFixedIcon();
// The texture translation that shows cell n of the part's grid.
Vec2        GmItemImageCellOffset(uint32_t part, uint32_t cell);
// A new material of an icon texture.
HandleRec * GmItemImageIconMaterial(HandleRec * texture);
