// The path data's side of the props' calls: a prop part's path map on or off.
#pragma once
#include <cstdint>

void MapPathSetPropPathEnabled(uint32_t prop, uint32_t part, bool enabled);
