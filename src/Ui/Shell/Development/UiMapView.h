// Development builds: the map file of the -devmap option, opened as the current map at the UI's
// start and closed at its end; without a control gallery a flight camera drives its frame cycle.
#pragma once
#ifdef OV_DEV
#include "Base/rtl/Handle.h"

#include <cstdint>

// Opens archive file `fileId` as the current map (the default map when it does not load) and,
// when it has a terrain and no control gallery shows it, starts the flight over it; false for
// id 0 or without a terrain.
bool UiMapViewCreate(uint32_t fileId);
bool UiMapViewActive();
// Renders the models the last frame's map draw listed, from its camera.
void UiMapViewDraw(HandleRec * device, uint32_t width, uint32_t height);
// Closes the map.
void UiMapViewRelease();
#endif
