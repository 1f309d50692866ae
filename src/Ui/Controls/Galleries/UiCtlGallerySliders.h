// Development builds: the sliders gallery, a horizontal and a vertical slider with their values
// traced.
#pragma once
#ifdef OV_DEV
void UiCtlGallerySlidersCreate();
#endif
