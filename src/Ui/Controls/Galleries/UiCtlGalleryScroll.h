// Development builds: the scroll gallery, a scrolling view over a tall content of coloured bands.
#pragma once
#ifdef OV_DEV
void UiCtlGalleryScrollCreate();
#endif
