// The Direct3D 9 back end: the interpreter of the graphics core's command stream.
#pragma once
#include "Engine/Gr/GrDdi.h"

DdiResult Dx9DdiExecute(uint32_t slot, uint32_t bytes, const void * buffer);

#ifdef OV_DEV
struct IDirect3D9;
// Test seam: while set, the binding creates its Direct3D object with this call instead of
// loading the system's library (null restores loading). Unloads the current object, which
// must not be in use.
void Dx9BindSetTestCreate(IDirect3D9 * (*create)());
#endif
