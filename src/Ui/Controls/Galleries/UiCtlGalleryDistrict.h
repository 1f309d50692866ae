#pragma once
#ifdef OV_DEV
// Development builds: the district selector gallery (-devctls district).
void UiCtlGalleryDistrictCreate();
#endif
