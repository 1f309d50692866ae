// Development builds: the progress gallery, the engine bar with a label and the product bars A-D
// at 0, 50 and 100 percent and running.
#pragma once
#ifdef OV_DEV
void UiCtlGalleryProgressCreate();
#endif
