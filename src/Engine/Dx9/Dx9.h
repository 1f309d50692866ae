// The Direct3D 9 back end: the interpreter of the graphics core's command stream.
#pragma once
#include "Engine/Gr/GrDdi.h"

DdiResult Dx9DdiExecute(uint32_t slot, uint32_t bytes, const void * buffer);
