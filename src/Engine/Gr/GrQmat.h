// Compiled material images: "QMAT" version 4, chunks "GRMT", "GRSN" and "DX9S".
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

constexpr uint32_t GrChunkId(const char text[5]) {
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
           uint32_t(uint8_t(text[3])) << 24;
}
inline uint32_t GrQmatReadU32(const uint8_t * bytes) {
    uint32_t value;
    std::memcpy(&value, bytes, 4);
    return value;
}

constexpr uint32_t GR_QMAT_MAGIC = GrChunkId("QMAT");
constexpr uint32_t GR_QMAT_VERSION = 4;
constexpr uint32_t GR_CHUNK_GRMT = GrChunkId("GRMT");
constexpr uint32_t GR_CHUNK_GRSN = GrChunkId("GRSN");
constexpr uint32_t GR_CHUNK_DX9S = GrChunkId("DX9S");

// The chunk (its id field) whose 8-byte head and data lie inside the image, or null.
const uint8_t * GrMaterialChunkFind(uint32_t size, const void * image, uint32_t id);

struct GrMaterialParams {
    uint32_t flags;          // material object flags
    uint32_t sortOrder;
    uint32_t textureCount;
    uint32_t coordSetCount;
    uint32_t transformCount;
    uint32_t textureTypes;   // bit i: texture i is a cube texture
    uint32_t masks[4];       // textures needed per level
};

// Reads "GRMT": false when it is missing, short or out of range.
bool GrMaterialReadParams(uint32_t size, const void * image, GrMaterialParams * params);

// The stage network of "GRSN", translated; transform references go through the creator's list.
struct GrStageNetwork {
    std::vector<uint32_t> ops;
    std::vector<uint32_t> stageFlags;
    std::vector<int32_t>  coordSets;
    std::vector<int32_t>  transforms;
    std::vector<int32_t>  textures;
};

enum GrNetworkRead { GR_NETWORK_NONE, GR_NETWORK_OK, GR_NETWORK_BAD };
GrNetworkRead GrMaterialReadNetwork(uint32_t size, const void * image, const std::vector<uint32_t> & transformList,
                                    GrStageNetwork * network);
