// Development builds: the tabard views gallery (-devctls tabards).
#pragma once
#ifdef OV_DEV
// Over a backdrop, traced by name: "cape" and "cape-twin" (one design, one picture), "cape-full"
// (the full-size variant with the cape art's second stage), "default" (the default look in a team
// colour), "refused" (a design beyond the tables: nothing drawn) and "empty" (no record).
void UiTabardGalleryCreate();
#endif
