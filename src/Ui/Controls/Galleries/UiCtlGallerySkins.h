// Development builds: the product skins gallery, a product view, list, drop list, tab control,
// two links and an expand button.
#pragma once
#ifdef OV_DEV
void UiCtlGallerySkinsCreate();
#endif
