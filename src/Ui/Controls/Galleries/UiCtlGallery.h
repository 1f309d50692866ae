// Development builds: control galleries, frames that show controls on their own (-devctls NAME).
#pragma once
#ifdef OV_DEV
// Creates the gallery of that name; false (logged) when there is none.
bool UiCtlGalleryCreate(const wchar_t name[]);
#endif
