// Development builds: the reconnect gallery (-devctls reconnect).
#pragma once
#ifdef OV_DEV
// The reconnect question with its countdown over a backdrop, opened afresh when declined. Traced:
// the dialog and its children with their placements, and the answers the backdrop hears.
void UiReconnectGalleryCreate();
#endif
