// Development builds: the menus gallery (-devctls menus).
#pragma once
#ifdef OV_DEV
// A drop-down menu with icon entries, a section with its title bar and a re-authentication panel
// over a backdrop, their frames and notifications traced.
void UiMenusGalleryCreate();
#endif
