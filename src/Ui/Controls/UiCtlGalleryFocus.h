// Development builds: the focus gallery, a focus container with three focusable panels, a
// disabled one, a hidden one and a popup, in a row.
#pragma once
#ifdef OV_DEV
void UiCtlGalleryFocusCreate();
#endif
