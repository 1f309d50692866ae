// The buffer manager: vertex and index ranges cut from shared 256 KB blocks (or blocks of their
// own when large), locked without stalls, freed at the end of the frame when dynamic, and
// blocks reclaimed when idle or fragmented.
#include "Engine/Dx9/Dx9Buffer.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrId.h"
#include "Os/OsGuard.h"

#include <d3d9.h>

#include <algorithm>
#include <cstring>

namespace IDx9Buf {

using namespace IDx9;

// Hands out vertex and index ranges from Direct3D blocks and fills them for drawing. Allocate
// appends a range to a block; Dx9BufDrawDynamic and Dx9BufDrawGeoset lock, write and unlock ranges
// and return them in a DxDrawRanges. Dynamic ranges are queued for release at birth, while geoset
// ranges stay in a cache for as long as their block lives. Dx9BufEndFrame must run once per frame:
// it frees the queued ranges, rewinds dynamic blocks, drops idle ones and advances the frame
// number that the choice of lock flags depends on.
constexpr uint32_t INDEX_STRIDE = 2;

std::vector<DxBufferBlock *> & ClassList(DxBufferManager * manager, bool index, bool large) {
    // Four lists: small and large index blocks at 0 and 1, small and large vertex blocks at 2 and
    // 3.
    return manager->classes[(index ? 0 : 2) + (large ? 1 : 0)];
}

// A freed record goes to the pool and is later handed out as another live range, so no pointer may
// be kept past Free; the check can't tell the new use from the old.
void CheckAlive(const DxBufferAlloc * alloc) {
    ASSERTMSG(alloc && alloc->state == DX_ALLOC_ALIVE, "Buffer range used after it was freed");
}

// Keeps the block list ordered by last use, the most recent at the end, and resets the idle count
// that Dx9BufEndFrame reads.
void Touch(DxBufferManager * manager, DxBufferBlock * block) {
    block->lastUse = manager->frame;
    manager->blocks.erase(block->link);
    block->link = manager->blocks.insert(manager->blocks.end(), block);
}

// Out of a list by its remembered place: the last one moves in, so a free costs the same however
// many ranges live.
void Erase(std::vector<DxBufferAlloc *> & list, uint32_t DxBufferAlloc::*place, DxBufferAlloc * alloc) {
    const uint32_t at = alloc->*place;
    ASSERTMSG(at < list.size() && list[at] == alloc, "Buffer range not where it was put");
    // With A, B, C, D and B leaving, D moves to place 1 and its remembered place is corrected. It
    // also holds when the range is itself the last one.
    list[at] = list.back();
    list[at]->*place = at;
    list.pop_back();
}

// The block goes; its ranges lose it, so their owners make them again.
void DestroyBlock(DxBufferManager * manager, DxBufferBlock * block) {
    // The records outlive the block, since caches may still point to them; a null block tells the
    // next draw to build the range again.
    for (DxBufferAlloc * alloc : block->allocs)
        alloc->block = nullptr;
    manager->blocks.erase(block->link);
    auto & list = ClassList(manager, block->index, block->large);
    list.erase(std::remove(list.begin(), list.end(), block), list.end());
    if (block->buffer)
        block->buffer->Release();
    delete block;
}

DxBufferBlock * CreateBlock(DxBufferManager * manager, DxDevice * device, bool index, bool dynamic, bool large,
                            uint32_t capacity) {
    // Kept blocks are dynamic for Direct3D as well, because the discard and no-overwrite locks
    // used here are only valid on buffers made with D3DUSAGE_DYNAMIC.
    DWORD usage = D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC;
    if (device->softwareVertexProcessing)
        usage |= D3DUSAGE_SOFTWAREPROCESSING;
    IDirect3DResource9 * buffer = nullptr;
    // Up to three tries: the default pool, the default pool again after managed resources were
    // evicted, then system memory.
    for (int attempt = 0; attempt < 3 && !buffer; ++attempt) {
        const D3DPOOL pool = attempt == 2 ? D3DPOOL_SYSTEMMEM : D3DPOOL_DEFAULT;
        HRESULT result = E_FAIL;
        if (index) {
            IDirect3DIndexBuffer9 * made = nullptr;
            result = device->device->CreateIndexBuffer(capacity, usage, D3DFMT_INDEX16, pool, &made, nullptr);
            buffer = SUCCEEDED(result) ? made : nullptr;
        } else {
            IDirect3DVertexBuffer9 * made = nullptr;
            result = device->device->CreateVertexBuffer(capacity, usage, 0, pool, &made, nullptr);
            buffer = SUCCEEDED(result) ? made : nullptr;
        }
        if (buffer)
            break;
        // A driver failure is not tried again; it asks for a device reset and the caller gets no
        // block.
        if (result == D3DERR_DRIVERINTERNALERROR) {
            device->resetRequested = 1;
            return nullptr;
        }
        ASSERTMSG(result != E_OUTOFMEMORY, "Out of memory creating a buffer");
        if (attempt == 0)
            device->device->EvictManagedResources();
    }
    if (!buffer)
        return nullptr;
    auto * block = new DxBufferBlock{};
    block->buffer = buffer;
    block->index = index;
    block->dynamic = dynamic;
    block->large = large;
    block->capacity = capacity;
    block->lastUse = manager->frame;
    // 0 means never locked. Frame numbers skip 0, so the first lock of a dynamic block always
    // discards.
    block->lastLock = 0;
    block->link = manager->blocks.insert(manager->blocks.end(), block);
    ClassList(manager, index, large).push_back(block);
    return block;
}

// Takes the first small block of the same kind with room at its end, or makes a new one; a large
// range gets a block of exactly its size. Returns null for an empty or oversized request or when
// no block can be made.
DxBufferAlloc * Allocate(DxBufferManager * manager, DxDevice * device, bool index, uint32_t owner, uint32_t stride,
                         uint32_t count, bool dynamic) {
    // Multiplied in 64 bits so that a huge count can't wrap to a small size and pass the limit.
    const uint64_t size64 = uint64_t(count) * stride;
    if (!stride || !count || size64 > 0x7FFFFFFF)
        return nullptr;
    const uint32_t size = uint32_t(size64);
    DxBufferBlock * block = nullptr;
    uint32_t padding = 0;
    const bool large = size >= DX_SMALL_LIMIT;
    if (!large) {
        for (DxBufferBlock * candidate : ClassList(manager, index, false)) {
            // Dynamic and kept ranges never share a block, because dynamic blocks are discarded
            // and rewound as a whole.
            if (candidate->dynamic != dynamic)
                continue;
            // Moves the start to a multiple of the stride, so the range can be addressed in whole
            // elements: with 100 bytes used and stride 24, pad is 20 and the range starts at 120,
            // element 5.
            const uint32_t pad = (stride - candidate->used % stride) % stride;
            if (uint64_t(candidate->capacity) - candidate->used >= uint64_t(size) + pad) {
                block = candidate;
                padding = pad;
                break;
            }
        }
        if (!block)
            block = CreateBlock(manager, device, index, dynamic, false, DX_BLOCK_BYTES);
    } else {
        block = CreateBlock(manager, device, index, dynamic, true, size);
    }
    if (!block)
        return nullptr;
    DxBufferAlloc * alloc = nullptr;
    if (!manager->pool.empty()) {
        alloc = manager->pool.back();
        manager->pool.pop_back();
    } else {
        alloc = new DxBufferAlloc{};
    }
    *alloc = DxBufferAlloc{block, owner, DX_ALLOC_ALIVE, block->used + padding, size + padding, stride, size,
                           dynamic, uint32_t(block->allocs.size()), uint32_t(manager->all.size())};
    // used marks the end of the filled part and allocated the bytes still owned. Free lowers only
    // allocated, so the gap between them shows how fragmented the block is.
    block->used += size + padding;
    block->allocated += size + padding;
    block->allocs.push_back(alloc);
    manager->all.push_back(alloc);
    // Queued at once and marked as retired, so a caller may drop a dynamic range at any point
    // without cleaning up.
    if (dynamic)
        manager->retire.push_back(alloc);
    return alloc;
}

// The record goes back to the pool; its block gives back the bytes, or goes when the range
// was all of it.
void Free(DxBufferManager * manager, DxBufferAlloc * alloc) {
    CheckAlive(alloc);
    // The block may already be gone or emptied; then only the record itself has to be returned.
    if (DxBufferBlock * block = alloc->block) {
        Erase(block->allocs, &DxBufferAlloc::inBlock, alloc);
        // True when the range fills its block, as a large one does; nothing else can live there,
        // so the block goes with it.
        if (alloc->offset == 0 && alloc->reserved >= block->capacity)
            DestroyBlock(manager, block);
        else
            block->allocated -= std::min(block->allocated, alloc->reserved);
    }
    Erase(manager->all, &DxBufferAlloc::inAll, alloc);
    alloc->state = DX_ALLOC_FREED;
    alloc->block = nullptr;
    manager->pool.push_back(alloc);
}

// A range of the frame is freed at its end; a kept one now.
void Retire(DxBufferManager * manager, DxBufferAlloc * alloc) {
    if (!alloc)
        return;
    // The flag says the range is already queued. Without it a second call, or a call on a dynamic
    // range, would have it freed twice.
    if (alloc->retire)
        return;
    alloc->retire = true;
    manager->retire.push_back(alloc);
}

// Null means the block isn't locked and must not be unlocked. A driver failure asks for a device
// reset; other failures go to DX9_CHECK.
void * LockBlock(DxDevice * device, DxBufferBlock * block, uint32_t offset, uint32_t size, DWORD flags) {
    void * bits = nullptr;
    HRESULT result = block->index
                         ? static_cast<IDirect3DIndexBuffer9 *>(block->buffer)->Lock(offset, size, &bits, flags)
                         : static_cast<IDirect3DVertexBuffer9 *>(block->buffer)->Lock(offset, size, &bits, flags);
    if (result == D3DERR_DRIVERINTERNALERROR) {
        device->resetRequested = 1;
        return nullptr;
    }
    DX9_CHECK(result);
    return bits;
}

void UnlockBlock(DxBufferBlock * block) {
    if (block->index)
        DX9_CHECK(static_cast<IDirect3DIndexBuffer9 *>(block->buffer)->Unlock());
    else
        DX9_CHECK(static_cast<IDirect3DVertexBuffer9 *>(block->buffer)->Unlock());
}

// Writes into a locked range run guarded: a fault is logged once and the range still unlocked.
struct GuardedWrite {
    void (*write)(void * context);
    void * context;
};

bool s_faultLogged;

void RunWrite(void * argument) {
    auto * call = static_cast<GuardedWrite *>(argument);
    call->write(call->context);
}

// True when the write ran to its end. After false the range may be partly written, and the caller
// still has to unlock it. The log flag is shared by all ranges, so only the first fault of the run
// is reported.
bool Guarded(void (*write)(void *), void * context, const char kind[], const char source[], const char data[],
             const void * at, uint32_t size) {
    GuardedWrite call{write, context};
    if (OsCallGuarded(RunWrite, &call))
        return true;
    if (!s_faultLogged) {
        s_faultLogged = true;
        LogPrintA(LOG_LEVEL_ERROR, "Exception while outputting %s %s %s to 0x%08x size %u.\n", kind, source, data,
                  unsigned(uintptr_t(at)), size);
    }
    return false;
}

struct ConvertCall {
    const DdiCallbacks * core;
    void * dst;
    uint32_t dstCode;
    const void * src;
    uint32_t srcCode;
    uint32_t count;
    const GrMatrix4x3 * palette;
};

void Convert(void * argument) {
    auto * call = static_cast<ConvertCall *>(argument);
    call->core->fvfConvertVertices(call->dst, call->dstCode, call->src, call->srcCode, call->count, call->palette);
}

struct CopyCall {
    void * dst;
    const void * src;
    size_t bytes;
};

void Copy(void * argument) {
    auto * call = static_cast<CopyCall *>(argument);
    std::memcpy(call->dst, call->src, call->bytes);
}

// Index triples in descending order of their key; ties by their indices ascending.
void SortTriangles(uint16_t * indices, uint32_t count, const std::vector<float> & depth, uint32_t sortFlags) {
    struct Triple {
        uint16_t v[3];
    };
    // At least one key bit must be set. If several are, 0x20000 wins over 0x40000, and the largest
    // depth is used when neither is set.
    ASSERTMSG(sortFlags & 0xE0000, "Sorted triangles without a sort key");
    auto key = [&](const Triple & t) {
        // Each index must be below the number of depths. Depths 1, 2 and 6 give key 1 with
        // 0x20000, 9 with 0x40000 and 6 otherwise; the sum orders triangles as their mean would.
        const float a = depth[t.v[0]], b = depth[t.v[1]], c = depth[t.v[2]];
        if (sortFlags & 0x20000)
            return std::min({a, b, c});
        if (sortFlags & 0x40000)
            return a + b + c;
        return std::max({a, b, c});
    };
    auto * triples = reinterpret_cast<Triple *>(indices);
    std::sort(triples, triples + count / 3, [&](const Triple & x, const Triple & y) {
        const float kx = key(x), ky = key(y);
        if (kx != ky)
            return kx > ky;
        // The tie rule gives triangles of equal depth the same order in each frame, which
        // std::sort alone doesn't promise.
        return std::lexicographical_compare(x.v, x.v + 3, y.v, y.v + 3);
    });
}

// Grows the table on demand: geoset 5 in a table of 3 makes it 6 long, with empty entries between.
// Growth may move the entries, so a reference is good only until the next call.
DxGeosetCache & Cache(DxDevice * device, uint32_t geoset) {
    if (device->geosetCaches.size() <= geoset)
        device->geosetCaches.resize(size_t(geoset) + 1, DxGeosetCache{});
    return device->geosetCaches[geoset];
}

// Adapts the source's format bits to what the program flags ask for. The order counts, since a 0x4
// added by the first two tests is seen by the last: format 0x70 with flags 0x300000 becomes 0x74
// and then 0x40.
uint32_t BufferFormat(uint32_t format, uint32_t programFlags) {
    if ((programFlags & 0x80000) && !(format & 0x8))
        format |= 0x4;
    if (programFlags & 0x100000)
        format |= 0x4;
    if ((programFlags & 0x200000) && (!(format & 0x40) || (format & 0x34) == 0x34))
        format = (format & ~0x34u) | 0x40;
    return format;
}

} // namespace IDx9Buf

using namespace IDx9;

IDx9::DxBufferManager * Dx9BufManager(IDx9::DxDevice * device) {
    // Made on first use; Dx9BufReleaseAll clears the pointer, so a later draw starts with a new
    // manager.
    if (!device->buffers)
        device->buffers = new DxBufferManager{};
    return device->buffers;
}

IDx9::DxBufferAlloc * Dx9BufAllocVertices(IDx9::DxBufferManager * manager, IDx9::DxDevice * device, uint32_t owner,
                                          uint32_t stride, uint32_t count, bool dynamic) {
    ASSERTMSG(owner, "Vertex range without a vertex code");
    return IDx9Buf::Allocate(manager, device, false, owner, stride, count, dynamic);
}

IDx9::DxBufferAlloc * Dx9BufAllocIndices(IDx9::DxBufferManager * manager, IDx9::DxDevice * device, uint32_t count,
                                         bool dynamic) {
    return IDx9Buf::Allocate(manager, device, true, 0, IDx9Buf::INDEX_STRIDE, count, dynamic);
}

void * Dx9BufLock(IDx9::DxBufferManager * manager, IDx9::DxDevice * device, IDx9::DxBufferAlloc * alloc) {
    IDx9Buf::CheckAlive(alloc);
    DxBufferBlock * block = alloc->block;
    // The range has lost its block; the caller must allocate another.
    if (!block)
        return nullptr;
    // No-overwrite promises Direct3D that data already in use stays untouched. That holds because
    // ranges are appended behind the used part.
    DWORD flags = D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK;
    // The first lock of a dynamic block in a frame discards it, so the driver can supply new
    // memory while the old contents are still being read. Later locks in that frame must not
    // discard, or they would lose the ranges just written.
    if (block->dynamic && block->lastLock != manager->frame)
        flags = D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK;
    if (device->adapter.compat & DX_COMPAT_NO_LOCK_FLAGS)
        flags = 0;
    // lastLock is updated only after success, so after a failed first lock the next one still
    // discards.
    void * bits = IDx9Buf::LockBlock(device, block, alloc->offset, alloc->size, flags);
    if (bits)
        block->lastLock = manager->frame;
    return bits;
}

void Dx9BufUnlock(IDx9::DxBufferAlloc * alloc) {
    IDx9Buf::CheckAlive(alloc);
    if (alloc->block)
        IDx9Buf::UnlockBlock(alloc->block);
}

void Dx9BufGetRange(const IDx9::DxBufferAlloc * alloc, uint32_t * first, uint32_t * count) {
    IDx9Buf::CheckAlive(alloc);
    // Offset 120, size 240 and stride 24 give first 5 and count 10. The padding added in Allocate
    // makes the division exact.
    ASSERTMSG(alloc->offset % alloc->stride == 0 && alloc->size % alloc->stride == 0, "Range not in whole elements");
    *first = alloc->offset / alloc->stride;
    *count = alloc->size / alloc->stride;
}

void Dx9BufSetVertexStream(IDx9::DxDevice * device, IDx9::DxStreamState * state, IDx9::DxBufferAlloc * alloc) {
    IDx9Buf::CheckAlive(alloc);
    // Comes before the early return, so a block that stays bound for many frames still counts as
    // used. The range must still have its block.
    IDx9Buf::Touch(device->buffers, alloc->block);
    if (state->vertexBlock == alloc->block && state->stride == alloc->stride)
        return;
    // Bound from the block's start, so ranges of equal stride in one block share the binding and a
    // draw reaches its own range through the first element from Dx9BufGetRange.
    DX9_CHECK(device->device->SetStreamSource(0, static_cast<IDirect3DVertexBuffer9 *>(alloc->block->buffer), 0,
                                              alloc->stride));
    state->vertexBlock = alloc->block;
    state->stride = alloc->stride;
}

void Dx9BufSetIndices(IDx9::DxDevice * device, IDx9::DxStreamState * state, IDx9::DxBufferAlloc * alloc) {
    IDx9Buf::CheckAlive(alloc);
    IDx9Buf::Touch(device->buffers, alloc->block);
    // No stride to compare, because all index ranges hold 16-bit indices.
    if (state->indexBlock == alloc->block)
        return;
    DX9_CHECK(device->device->SetIndices(static_cast<IDirect3DIndexBuffer9 *>(alloc->block->buffer)));
    state->indexBlock = alloc->block;
}

bool Dx9BufDrawDynamic(IDx9::DxDevice * device, const IDx9::DxDynamicSource & source, const GrMatrix4x3 * transform,
                       IDx9::DxDrawRanges * out) {
    *out = {};
    DxBufferManager * manager = Dx9BufManager(device);
    const uint32_t code = Dx9FvfFromGrFvf(source.format);
    DxBufferAlloc * vertices =
        Dx9BufAllocVertices(manager, device, code, GrFvfGetVertexSize(source.format), source.vertexCount, true);
    if (!vertices)
        return false;
    DxBufferAlloc * indices = source.indexCount ? Dx9BufAllocIndices(manager, device, source.indexCount, true) : nullptr;
    // The vertex range needs no cleanup on this path: it is dynamic and already queued for the end
    // of the frame.
    if (source.indexCount && !indices)
        return false;
    void * vertexBits = Dx9BufLock(manager, device, vertices);
    void * indexBits = indices ? Dx9BufLock(manager, device, indices) : nullptr;
    // The source's callback writes vertices and indices in one go, so it runs only when every
    // range it needs is locked.
    if (vertexBits && (!indices || indexBits)) {
        struct Call {
            const DxDynamicSource * source;
            void * vertices;
            uint16_t * indices;
            const GrMatrix4x3 * transform;
        } call{&source, vertexBits, static_cast<uint16_t *>(indexBits), transform};
        IDx9Buf::Guarded(
            [](void * argument) {
                auto * c = static_cast<Call *>(argument);
                c->source->output(c->source->context, c->vertices, c->indices, c->transform);
            },
            &call, "dynamic", "dynaset", "vertices", vertexBits, vertices->size);
    }
    // Each lock that succeeded is undone, also when the other failed or the write faulted. A fault
    // alone doesn't make the draw fail.
    if (vertexBits)
        Dx9BufUnlock(vertices);
    if (indexBits)
        Dx9BufUnlock(indices);
    if (!vertexBits || (indices && !indexBits))
        return false;
    *out = {vertices, indices, code, source.vertexCount, false};
    return true;
}

bool Dx9BufDrawGeoset(IDx9::DxDevice * device, uint32_t programFlags, const DdiCmdBatchPart * record,
                      const IDx9::DxGeosetPart & part, IDx9::DxDrawRanges * out) {
    using namespace IDx9Buf;
    *out = {};
    DxBufferManager * manager = Dx9BufManager(device);
    const DdiCallbacks * core = device->callbacks;
    const uint32_t geoset = record->geometryId;
    const uint32_t sortFlags = record->materialFlags & 0xE0000;
    DxGeosetCache & cache = Cache(device, geoset);
    bool cached = false;
    // Kept ranges are reused while their blocks live.
    if (cache.vertices && !cache.vertices->block) {
        Retire(manager, cache.vertices);
        cache.vertices = nullptr;
    }
    // Sorted triangles are ordered anew for each draw, so kept indices are given up; the next
    // unsorted draw makes them again.
    if (cache.indices && (!cache.indices->block || sortFlags)) {
        Retire(manager, cache.indices);
        cache.indices = nullptr;
    }
    DxBufferAlloc * vertices = cache.vertices;
    DxBufferAlloc * indices = cache.indices;
    uint32_t vertexCode = cache.vertexCode;
    bool pretransformed = cache.pretransformed;
    uint32_t sourceCount = 0, sourceFormat = 0;
    const void * source = nullptr;
    const bool newVertices = !vertices;
    if (newVertices) {
        core->geosetGetData(geoset, &sourceCount, &source, &sourceFormat);
        uint32_t format = BufferFormat(sourceFormat, programFlags);
        pretransformed = false;
        // The count is tested first, since the last vertex is read next and an empty geoset has
        // none.
        if ((format & 0x2) && sourceCount) {
            const uint32_t size = GrFvfGetVertexSize(sourceFormat);
            // Only the last vertex's byte is compared with bonePalette, so the test speaks for the
            // whole geoset only when no earlier vertex holds a larger one.
            const uint8_t highest = static_cast<const uint8_t *>(source)[size_t(sourceCount - 1) * size + 12];
            pretransformed = highest >= device->bonePalette || (device->adapter.compat & DX_COMPAT_PRETRANSFORM_SKIN);
        }
        // Vertices transformed here with the palette no longer need the 0x2 data, so the buffer's
        // format drops it.
        if (pretransformed)
            format &= ~0x2u;
        vertexCode = Dx9FvfFromGrFvf(format);
        // Pretransformed vertices hold this draw's palette, so their range is dynamic and never
        // cached; other vertices are kept for later draws.
        vertices = Dx9BufAllocVertices(manager, device, vertexCode, GrFvfGetVertexSize(format), sourceCount,
                                       pretransformed);
        if (!vertices)
            return false;
        void * bits = Dx9BufLock(manager, device, vertices);
        if (!bits) {
            Retire(manager, vertices);
            return false;
        }
        ConvertCall call{core, bits, format, source, sourceFormat, sourceCount, pretransformed ? part.palette : nullptr};
        const bool filled = Guarded(Convert, &call, pretransformed ? "dynamic" : "static", "geoset", "vertices", bits,
                                    vertices->size);
        Dx9BufUnlock(vertices);
        // Only a completely written range is cached. A failed one is retired and tried again at
        // the next draw; for a pretransformed range, already queued, Retire does nothing.
        if (!pretransformed && filled) {
            cache.vertices = vertices;
            cache.vertexCode = vertexCode;
            cache.pretransformed = 0;
            cached = true;
        } else {
            Retire(manager, vertices);
        }
    }
    uint32_t vertexCount = cache.indexVertexCount;
    // With new vertices the vertex count is asked for again even when the kept indices can be
    // used.
    if (newVertices || !indices) {
        uint32_t indexCount = 0;
        const uint16_t * sourceIndices = nullptr;
        core->geosetGetIndices(geoset, &indexCount, &sourceIndices, &vertexCount);
        if (!indices) {
            // Keeps whole triangles only: 10 indices become 9. Fewer than three leave 0, for which
            // Allocate returns null and the draw is refused.
            indexCount -= indexCount % 3;
            indices = Dx9BufAllocIndices(manager, device, indexCount, sortFlags != 0);
            if (!indices)
                return false;
            void * bits = Dx9BufLock(manager, device, indices);
            if (!bits) {
                Retire(manager, indices);
                return false;
            }
            CopyCall call{bits, sourceIndices, size_t(indexCount) * 2};
            const bool filled = Guarded(Copy, &call, sortFlags ? "dynamic" : "static", "geoset", "indices", bits,
                                        indices->size);
            // Sorting needs at least two triangles and a depth plane; without them the source
            // order stays. It works on the copied indices in place, so it must end before the
            // unlock.
            if (filled && sortFlags && indexCount >= 6 && part.depthPlane) {
                // Vertices from the cache leave source unset, so the geoset's data is fetched now
                // to compute the depths.
                if (!source)
                    core->geosetGetData(geoset, &sourceCount, &source, &sourceFormat);
                std::vector<float> depth(sourceCount);
                core->fvfTransformVertices(depth.data(), source, sourceFormat, sourceCount, part.depthPlane);
                SortTriangles(static_cast<uint16_t *>(bits), indexCount, depth, sortFlags);
            }
            Dx9BufUnlock(indices);
            if (!sortFlags && filled) {
                cache.indices = indices;
                cached = true;
            } else if (!sortFlags) {
                Retire(manager, indices);
            }
        }
        // After a sorted draw no indices are cached, so the next draw asks for the count again and
        // nothing needs to be stored.
        if (!sortFlags)
            cache.indexVertexCount = vertexCount;
    }
    // Reported only when this draw put a new range into the cache, not when it reused old ones.
    if (cached)
        core->idSetResident(device->slot, GR_KIND_GEOSET, geoset);
    if (core->perfAddCounter)
        core->perfAddCounter(pretransformed ? 15 : 14, vertexCount);
    *out = {vertices, indices, vertexCode, vertexCount, pretransformed};
    return true;
}

void Dx9BufEndFrame(IDx9::DxDevice * device) {
    using namespace IDx9Buf;
    DxBufferManager * manager = device->buffers;
    if (!manager)
        return;
    std::vector<DxBufferAlloc *> retire;
    // Swapped out first, so the manager starts the next frame with an empty queue while the old
    // one is freed.
    retire.swap(manager->retire);
    for (DxBufferAlloc * alloc : retire)
        Free(manager, alloc);
    // Walks a copy, because DestroyBlock takes the block out of the list being read.
    for (DxBufferBlock * block : std::vector<DxBufferBlock *>(manager->blocks.begin(), manager->blocks.end())) {
        if (manager->frame - block->lastUse >= DX_BLOCK_IDLE_FRAMES) {
            DestroyBlock(manager, block);
        } else if (block->dynamic) {
            // All ranges of a dynamic block were freed just above, so filling can start again at
            // 0; the new frame number makes the next lock discard.
            block->used = block->allocated = 0;
        } else if (block->used > block->capacity / 4 * 3 && block->allocated < block->capacity / 4) {
            // Fragmented: its ranges are made again elsewhere and the block starts empty.
            for (DxBufferAlloc * alloc : block->allocs)
                alloc->block = nullptr;
            block->allocs.clear();
            block->used = block->allocated = 0;
            // Size 0 locks the whole buffer, and discarding it lets the driver keep the old memory
            // until pending draws are done with it. Later locks of a kept block don't discard.
            if (LockBlock(device, block, 0, 0, D3DLOCK_DISCARD))
                UnlockBlock(block);
        }
    }
    // Skips 0 when the counter wraps, since lastLock 0 stands for never locked.
    if (++manager->frame == 0)
        manager->frame = 1;
}

// Needed before a device reset, as Direct3D wants default-pool buffers released first.
void Dx9BufReleaseAll(IDx9::DxDevice * device) {
    using namespace IDx9Buf;
    DxBufferManager * manager = device->buffers;
    if (!manager)
        return;
    ASSERTMSG(!device->inDrawBatch, "Buffers released inside a draw batch");
    // Blocks go before the records, because DestroyBlock writes to the records of its ranges.
    while (!manager->blocks.empty())
        DestroyBlock(manager, manager->blocks.front());
    // Each record is in exactly one of the two lists, since Free moves it from all to pool, so
    // none is deleted twice.
    for (DxBufferAlloc * alloc : manager->all)
        delete alloc;
    for (DxBufferAlloc * alloc : manager->pool)
        delete alloc;
    delete manager;
    device->buffers = nullptr;
    // The caches point to records deleted above, so they have to go too.
    device->geosetCaches.clear();
}

void Dx9BufReleaseGeoset(IDx9::DxDevice * device, uint32_t id) {
    if (id >= device->geosetCaches.size() || !device->buffers)
        return;
    DxGeosetCache & cache = device->geosetCaches[id];
    // The ranges stay alive until the end of the frame, so draws already prepared this frame keep
    // their data. Retire accepts null for a part that was never cached.
    IDx9Buf::Retire(device->buffers, cache.vertices);
    IDx9Buf::Retire(device->buffers, cache.indices);
    cache = DxGeosetCache{};
}
