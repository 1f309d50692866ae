// What the map's lifecycle and frame cycle share: the current map that must be there, and the
// development trace of their steps.
#pragma once

struct MapObject;

MapObject * MapGetCurrentRequired();

#ifdef OV_DEV
// Reports the step's name to the procedure a test set.
void MapTrace(const char step[]);
#else
inline void MapTrace(const char[]) {}
#endif
