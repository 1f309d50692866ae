// Development builds: the character list selector's gallery (-devctls chselector).
#pragma once
#ifdef OV_DEV
// A selector over the window with three characters of the generated composites (standing on a
// map of region 0, one of region 5, and on map 900, which no table holds) and an empty slot.
// Traced: the selector by name, each card's character and region picture, and whether the
// portraits are on.
void UiChSelectorGalleryCreate();
#endif
