#pragma once
#ifdef OV_DEV
// Development builds: the dialogs gallery (-devctls dialogs).
void UiCtlGalleryDialogsCreate();
#endif
