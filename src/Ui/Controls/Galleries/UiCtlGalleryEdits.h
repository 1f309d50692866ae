// Development builds: the edit gallery, a name edit, a password edit whose skin answers the
// Caps Lock warning's query and an edit that hosts the input method.
#pragma once
#ifdef OV_DEV
#include "Engine/Frame/Frame.h"

void UiCtlGalleryEditsCreate();
// The procedure of the edit that hosts the input method (the product's edit box unless a test
// program names another, such as the engine's edit); set before the gallery is created.
void UiCtlGalleryEditsSetImeEditProc(FrameProc proc);
#endif
