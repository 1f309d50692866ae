// Development builds: the drop-down menu of the galleries: the toggle image opener in two colours
// named "opener", and its list named "list" in one colour, traced with its placement, its
// entries' notifications and its end, then filled by the gallery.
#pragma once
#ifdef OV_DEV
#include "Engine/Frame/Frame.h"

// Called as the list opens: the gallery adds its entries.
using UiDevDropMenuFill = void (*)(FrameId menu, FrameId list);

FrameId UiDevDropMenuCreate(FrameId parent, uint32_t childId, Vec2 at, UiDevDropMenuFill fill);
#endif
