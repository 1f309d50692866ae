// Development builds: the input-method gallery, a candidate list fed a two-page block and a
// vertical reading window, both in the IME layer's layout.
#pragma once
#ifdef OV_DEV
void UiCtlGalleryImeCreate();
#endif
