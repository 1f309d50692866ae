// Reading and refreshing an instance's slot textures against the geometry's slot tables.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Model/MdlInstance.h"
#include "Engine/Model/MdlMatSet.h"
#include "Engine/Model/Model.h"

// Hands out duplicates, so the caller gets a handle of its own to close for each output; an empty
// slot gives null, and an output pointer passed as null is skipped.
void ModelGetTexture(HModel model, uint32_t slot, HandleRec ** texture, HandleRec ** geometryTexture) {
    const ModelInstance * m = ModelFromHandle(model);
    ASSERT(slot < MODEL_TEXTURE_SLOTS);
    const auto duplicate = [](HandleRec * handle) { return handle ? HandleDuplicate(handle) : nullptr; };
    if (texture)
        *texture = duplicate(m->textures[slot]);
    if (geometryTexture)
        *geometryTexture = duplicate(m->geometry->slotTables[1][slot]);
}

// Copies the source in geometry table 0 into the instance's own texture, while ModelGetTexture
// reports table 1. Without either texture nothing happens.
void ModelPrepareTexture(HModel model, uint32_t slot) {
    const ModelInstance * m = ModelFromHandle(model);
    ASSERT(slot < MODEL_TEXTURE_SLOTS);
    HandleRec * source = m->geometry->slotTables[0][slot];
    if (m->textures[slot] && source)
        GrTextureBlt(m->textures[slot], 0, 0, source, 0);
}
