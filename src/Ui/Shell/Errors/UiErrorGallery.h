// Development builds: the errors gallery (-devctls errors).
#pragma once
#ifdef OV_DEV
// An error box whose text has links 1-9, a two-button box, a net-cancel box and a countdown
// from 15, over a backdrop. Traced: the boxes and the links with their placements, the
// countdown's texts as they show and the notifications the backdrop hears.
void UiErrorGalleryCreate();
#endif
