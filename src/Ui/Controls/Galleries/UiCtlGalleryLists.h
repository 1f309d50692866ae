// Development builds: the lists gallery, selection lists of selectable texts with numbers.
#pragma once
#ifdef OV_DEV
void UiCtlGalleryListsCreate();
#endif
