// Development builds: the customising gallery, a window with its place handle and a drop-down
// menu, with placements, written slots and the menu's list traced.
#pragma once
#ifdef OV_DEV
void UiCtlGalleryCustomiseCreate();
#endif
