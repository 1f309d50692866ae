// Stands in for graphics geometry and effects until it is built: nothing is queued or shared.
#include "Engine/Gr/GrGeom.h"

void GrModelReleaseQueue(uint32_t) {}

void GrTransformReleaseView() {}
