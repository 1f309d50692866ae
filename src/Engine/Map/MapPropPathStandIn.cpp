// Stands in for the path data's prop path maps until they are built: there are none to switch.
#include "Engine/Map/MapPropPath.h"

void MapPathSetPropPathEnabled(uint32_t, uint32_t, bool) {}
