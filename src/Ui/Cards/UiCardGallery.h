// Development builds: the card chooser's gallery (-devctls cards).
#pragma once
#ifdef OV_DEV
// Five cards over the whole window with flat-coloured faces of the UI art and literal labels, the
// first chosen silently. Traced: the chooser's placement, its parameter, the cards' face files and
// every choice with its confirm flag ("UiCtlGallery: cards chose I confirm C").
void UiCardGalleryCreate();
#endif
