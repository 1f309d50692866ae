// Development builds: the focus gallery, a focus container with three focusable panels, a
// disabled one, a hidden one in a row, and a popup above them.
#pragma once
#ifdef OV_DEV
void UiCtlGalleryFocusCreate();
#endif
