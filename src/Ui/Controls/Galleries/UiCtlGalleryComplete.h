// Development builds: the complete gallery, the product's auto-complete edit near the bottom of
// the screen and the small product controls, traced for the screen check.
#pragma once
#ifdef OV_DEV
void UiCtlGalleryCompleteCreate();
#endif
