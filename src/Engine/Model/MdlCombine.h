// Combining the part geometries of a composite model into the instance's own geometry: one mesh
// per (texture or material entry, visibility group), vertices regrouped by the bones that move
// them, seams welded, unused bones dropped from the file's skeleton and every bone renumbered.
#pragma once
#include "Base/rtl/Handle.h"
#include "Engine/Model/MdlRecords.h"

namespace MdlCombine {

// `geometry` comes empty and is filled; `file` is the composite's private copy, reverted to
// its loaded state. A part of another skeleton or visibility signature, or one breaking a rule
// of combining, is left out (logged) with 0 in `out`; every other part gives its geometry flag
// word. A result past the format's limits empties `geometry` (the placeholder is drawn), logged,
// and returns false; `file` must then be reverted by the caller.
bool CombineParts(ModelGeometry * geometry, uint32_t count, ModelGeometry * const parts[], ModelFile * file,
                  HandleRec * const textures[], uint32_t out[]);

}  // namespace MdlCombine
