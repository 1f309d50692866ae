// Development builds: the edit gallery, a name edit, a password edit whose skin answers the
// Caps Lock warning's query and an edit that hosts the input method.
#pragma once
#ifdef OV_DEV
void UiCtlGalleryEditsCreate();
#endif
