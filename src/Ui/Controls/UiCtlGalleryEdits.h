// Development builds: the edit gallery, a name edit and a password edit whose skin answers the
// Caps Lock warning's query.
#pragma once
#ifdef OV_DEV
void UiCtlGalleryEditsCreate();
#endif
