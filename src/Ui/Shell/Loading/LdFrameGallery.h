// Development builds: the loading gallery (-devctls loading).
#pragma once
#ifdef OV_DEV
// The loading screen over the whole window as the game-screen frame makes it, for a map with a
// loading picture and the scene-view flag clear. Traced: the map and its picture's file, and the
// picture, band, strip and bar with their placements.
void LdFrameGalleryCreate();
#endif
