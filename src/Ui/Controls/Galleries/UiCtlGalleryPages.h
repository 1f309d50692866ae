// Development builds: the pages gallery, a drop list near the bottom of the screen and a
// three-page tab control.
#pragma once
#ifdef OV_DEV
void UiCtlGalleryPagesCreate();
#endif
