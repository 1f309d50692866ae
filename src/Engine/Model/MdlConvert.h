// The model file's enumeration codes turned into the renderer's values. Unknown codes fall back
// to a safe value and are reported to the trace.
#pragma once
#include <cstdint>

struct ModelTextureFlags {
    uint32_t flags;
    uint32_t aux;
};

// The flags byte of a texture or material entry.
ModelTextureFlags ModelConvertTextureFlags(uint8_t stored);
// Stage operation flags (16 bits; bit 16 of a wider value maps too).
uint32_t          ModelConvertStageFlags(uint32_t stored);
uint32_t          ModelConvertSortOrder(uint8_t stored);
uint32_t          ModelConvertTextureOp(uint32_t stored);
// The slot code of a stage or stage reference: 6 is no slot; bit 0x20 carried over.
uint32_t          ModelConvertSlot(uint8_t stored);
uint32_t          ModelConvertObstacle(uint32_t stored);
// Emitter shape of a particle cloud, end-point shape of lightning, light type.
uint32_t          ModelConvertEmitterShape(uint32_t stored);
uint32_t          ModelConvertEndpointShape(uint32_t stored);
uint32_t          ModelConvertLightType(uint32_t stored);
// False for a source below -3, which nothing may use.
bool              ModelConvertCoordSource(int32_t stored, int32_t * converted);
