#pragma once
#ifdef OV_DEV
// Development builds: the mark-up text gallery (-devctls markup).
void UiCtlGalleryMarkupCreate();
#endif
