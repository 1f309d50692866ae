// The compass's map texture: one strip rebuild (the centre 32 map pixels on, so the region moves
// by one strip: it is filled and a texture made of the whole 8 KiB buffer with its material) against GrTextureCreate
// of the same buffer alone (target 0.5x). No archive: every part takes the fallback block.
#include "BenchUtil.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Prop.h"
#include "Client/Mission/MsCli.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Map/MapNav.h"
#include "Ui/Game/Compass/CompassMap.h"

#include <vector>

int main() {
    PropContext * context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
    PropSetContext(context);
    PropSetSlot(MSCLI_PROP_SLOT, MsCliContextCreate());
    constexpr float SIZE = 1.0e6f, STRIP = 32 * 96.0f;
    MapDevSetRect(0.0f, 0.0f, SIZE, SIZE);
    CCompassMap * map = CompassMapCreate({0, 0, 192, 192});
    float x = 10000.0f;
    CompassMapUpdate(map, {x, SIZE / 2}, {0, 1});
    auto ours = [&] {
        x += STRIP;
        if (x > SIZE - 10000.0f)
            x = 10000.0f;
        CompassMapUpdate(map, {x, SIZE / 2}, {0, 1});
    };
    // What the map's buffer holds here: the fallback's all-0xFF block everywhere.
    std::vector<uint8_t> buffer(COMPASS_MAP_BYTES, 0xFF);
    auto ref = [&] {
        ImgBuffer table[2] = {buffer.data(), nullptr};
        HandleClose(GrTextureCreate(table, IMG_DXT1, {COMPASS_MAP_SIZE, COMPASS_MAP_SIZE}, 1, 16));
    };
    const std::vector<BenchSide> sides = BenchInterleaved({ours, ref});
    BenchPrintBestTimes("compass_map_rebuild", sides[0], sides[1]);
    CompassMapDestroy(map);
    MsCliContextDestroy(PropGetSlot(MSCLI_PROP_SLOT));
    PropSetSlot(MSCLI_PROP_SLOT, nullptr);
    PropSetContext(nullptr);
    PropContextDestroy(context);
    return 0;
}
