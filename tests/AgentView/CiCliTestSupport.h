// What the cinematic client's tests share: the map's streaming suspension count.
#pragma once
#include "Engine/Map/Map.h"

#include <cstdint>

inline int32_t CiCliTestStreaming() {
    int32_t suspended = 0;
    uint32_t update = 0;
    MapDevGetStreaming(&suspended, &update);
    return suspended;
}
