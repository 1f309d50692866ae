// Inside the Direct3D 9 back end: ranges of vertex and index buffers cut from shared blocks,
// and the draw items that fill them.
#pragma once
#include "Engine/Dx9/Dx9Int.h"

#include <cstdint>
#include <list>
#include <vector>

struct IDirect3DResource9;

namespace IDx9 {

constexpr uint32_t DX_BLOCK_BYTES = 256 * 1024;
constexpr uint32_t DX_SMALL_LIMIT = DX_BLOCK_BYTES * 2 / 3;  // 174,762: below is small
constexpr uint32_t DX_ALLOC_ALIVE = 0xBFFBB0F0;
constexpr uint32_t DX_ALLOC_FREED = 0xDEADBEEF;
constexpr uint32_t DX_BLOCK_IDLE_FRAMES = 601;

struct DxBufferBlock;

struct DxBufferAlloc {
    DxBufferBlock * block;  // null once the block is gone
    uint32_t owner;         // back-end vertex code; 0 for indices
    uint32_t state;
    uint32_t offset;
    uint32_t reserved;      // size and alignment padding
    uint32_t stride;
    uint32_t size;
    bool     retire;        // freed at the end of the frame
    uint32_t inBlock;       // its place in the block's list
    uint32_t inAll;         // its place in the manager's list
};

struct DxBufferBlock {
    IDirect3DResource9 * buffer;  // vertex or index buffer
    bool     index;
    bool     dynamic;
    bool     large;
    uint32_t used;       // high-water mark
    uint32_t allocated;  // live bytes
    uint32_t capacity;
    uint32_t lastUse;
    uint32_t lastLock;
    std::vector<DxBufferAlloc *> allocs;
    std::list<DxBufferBlock *>::iterator link;
};

struct DxBufferManager {
    std::vector<DxBufferAlloc *> all;
    std::list<DxBufferBlock *> blocks;  // least recently used first
    std::vector<DxBufferBlock *> classes[4];  // index small, index large, vertex small, vertex large
    std::vector<DxBufferAlloc *> retire;
    std::vector<DxBufferAlloc *> pool;
    uint32_t frame = 1;
};

// What the draw state remembers of the bound stream and indices.
struct DxStreamState {
    const DxBufferBlock * vertexBlock;
    uint32_t stride;
    const DxBufferBlock * indexBlock;
};

// A draw item's ranges.
struct DxDrawRanges {
    DxBufferAlloc * vertices;
    DxBufferAlloc * indices;
    uint32_t vertexCode;
    uint32_t vertexCount;
    bool pretransformed;
};

// A dynamic source as the render queue hands it over: its format and counts, and the writer
// of its vertices (transformed by the part's matrix) and indices.
struct DxDynamicSource {
    uint32_t format;  // the renderer's vertex format
    uint32_t vertexCount;
    uint32_t indexCount;
    void (*output)(void * context, void * vertices, uint16_t * indices, const GrMatrix4x3 * transform);
    void * context;
};

// What a geoset item takes from the model: the part's bone palette (for vertices transformed
// while converting) and the depth plane of the item's group (for sorted triangles).
struct DxGeosetPart {
    const GrMatrix4x3 * palette;
    const float (*depthPlane)[4];
};

} // namespace IDx9

// The device's manager, made at its first draw item.
IDx9::DxBufferManager * Dx9BufManager(IDx9::DxDevice * device);
IDx9::DxBufferAlloc * Dx9BufAllocVertices(IDx9::DxBufferManager * manager, IDx9::DxDevice * device, uint32_t owner,
                                          uint32_t stride, uint32_t count, bool dynamic);
IDx9::DxBufferAlloc * Dx9BufAllocIndices(IDx9::DxBufferManager * manager, IDx9::DxDevice * device, uint32_t count,
                                         bool dynamic);
void *   Dx9BufLock(IDx9::DxBufferManager * manager, IDx9::DxDevice * device, IDx9::DxBufferAlloc * alloc);
void     Dx9BufUnlock(IDx9::DxBufferAlloc * alloc);
void     Dx9BufGetRange(const IDx9::DxBufferAlloc * alloc, uint32_t * first, uint32_t * count);
void     Dx9BufSetVertexStream(IDx9::DxDevice * device, IDx9::DxStreamState * state, IDx9::DxBufferAlloc * alloc);
void     Dx9BufSetIndices(IDx9::DxDevice * device, IDx9::DxStreamState * state, IDx9::DxBufferAlloc * alloc);
bool     Dx9BufDrawDynamic(IDx9::DxDevice * device, const IDx9::DxDynamicSource & source,
                           const GrMatrix4x3 * transform, IDx9::DxDrawRanges * out);
bool     Dx9BufDrawGeoset(IDx9::DxDevice * device, uint32_t programFlags, const DdiCmdBatchPart * record,
                          const IDx9::DxGeosetPart & part, IDx9::DxDrawRanges * out);
