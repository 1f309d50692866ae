// Development builds: the models gallery, a 3-D model view of the generator's textured box under a
// coloured light, a button that moves its camera, and a web link.
#pragma once
#ifdef OV_DEV
void UiCtlGalleryModelsCreate();
#endif
