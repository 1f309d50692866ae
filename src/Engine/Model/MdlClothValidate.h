// Whether a cloth simulation mesh can be simulated: every pinned vertex (0 to pinned - 1) is in
// the mesh and every edge joins through edges of the mesh to a pinned vertex.
#pragma once
#include <cstdint>

// 1 valid, 0 invalid; logs the first edge that hangs from no pinned vertex.
uint32_t MdlClothValidate(uint32_t vertexCount, uint32_t indexCount, const uint16_t indices[], uint32_t pinnedCount);
