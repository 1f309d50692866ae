// A cloth as a part of a render model: a dynamic geometry source whose groups are the cloth's
// palette groups and whose vertices the cloth writes.
#pragma once
#include "Engine/Gr/GrCloth.h"

// A new "grgm" handle of the source; it holds its own handle of the cloth.
HandleRec * ModelClothSourceCreate(HGrCloth cloth, uint32_t groupCount, const uint32_t groupSizes[],
                                   uint32_t slotCount, const uint32_t slots[]);
