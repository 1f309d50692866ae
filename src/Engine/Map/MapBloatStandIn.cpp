// Stands in for the map expanders until the world map is built: a map must be a well-formed
// chunk container; terrain textures are bloated as the terrain loads them.
#include "Base/rtl/Riff.h"
#include "Engine/Map/Map.h"
#include "Engine/Terrain/Texture/TrnTexture.h"

bool MapBloatFile(uint32_t, uint32_t size, const void * data, uint32_t, uint32_t, uint32_t) {
    HRiff riff = RiffGetType(size, data) == 3 ? RiffOpen(RIFF_OPEN_BORROW, size, data) : nullptr;
    if (!riff)
        return false;
    HandleClose(riff);
    return true;
}

void MapBloatTerrainTexture(uint32_t size, const void * data, TArray<uint8_t> * output) {
    // A file that does not bloat adds nothing: it is kept as it came and the terrain substitutes it.
    TrnBloatTexture(size, data, output);
}
