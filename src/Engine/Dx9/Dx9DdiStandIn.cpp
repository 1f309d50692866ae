// Stands in for the Direct3D 9 back end until it is built: Direct3D is unavailable.
#include "Engine/Dx9/Dx9.h"

DdiResult Dx9DdiExecute(uint32_t, uint32_t, const void *) {
    return DDI_NO_D3D;
}
