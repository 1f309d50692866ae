// Development builds: the menus gallery, a drop-down menu with icon entries and a section with
// its title bar, their frames and notifications traced.
#pragma once
#ifdef OV_DEV
void UiCtlGalleryMenusCreate();
#endif
