// The map's debug displays that this build leaves out: each says so in the log.
#include "Engine/Map/Map.h"
#include "Base/rtl/Log.h"

void MapShowDebugTexture() {
    LogPrintA(0, "The map's debug texture is only shown in Dev. build versions.");
}

void MapTogglePathDisplay(const uint8_t colour[4]) {
    LogPrintA(0, "Path display (colour %u %u %u %u) is only enabled for Dev. build versions.", colour[0], colour[1],
              colour[2], colour[3]);
}
