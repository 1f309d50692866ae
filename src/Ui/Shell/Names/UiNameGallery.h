// Development builds: the name entry gallery (-devctls names).
#pragma once
#ifdef OV_DEV
// A character name entry over a backdrop, focused. Traced: the entry, its edit and its rule lines
// ("rule-N", rule N) with their placements; "names rules" with the shown lines' rules in order
// whenever the edit reports a change.
void UiNameGalleryCreate();
#endif
