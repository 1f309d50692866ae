// Development builds: the button gallery, engine and product buttons in their states, a radio
// row, a static text and a letterboxed picture.
#pragma once
#ifdef OV_DEV
void UiCtlGalleryButtonsCreate();
#endif
