// Development builds: the table gallery, a three-column list with a header and 60 rows.
#pragma once
#ifdef OV_DEV
void UiCtlGalleryTableCreate();
#endif
