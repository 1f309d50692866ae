/*
 * Hands out pool nodes by index and threads returned ones through `next` into a free list, reused
 * last in, first out. TrnChainInit must come first, since it lays down the reserved node 0.
 */
#include "Engine/Terrain/TrnChain.h"

#include "Base/rtl/EdError.h"

void TrnChainInit(TrnChain * pool) {
    ASSERT(pool);
    pool->nodes.Truncate(0);
    *pool->nodes.Append(1) = {};
    pool->freeHead = 0;
}

uint16_t TrnChainAlloc(TrnChain * pool) {
    ASSERT(pool && pool->nodes.Count());
    if (!pool->freeHead) {
        // With 65535 nodes the new index is 65535, the last that fits 16 bits.
        ASSERT(pool->nodes.Count() <= TRN_CHAIN_MAX_NODES);
        const auto index = uint16_t(pool->nodes.Count());
        *pool->nodes.Append(1) = {};
        return index;
    }
    const uint16_t index = pool->freeHead;
    TrnChainNode * node = TrnChainAt(pool, index);
    pool->freeHead = node->next;
    // Unlinked from the free list; the old values stay.
    node->next = 0;
    return index;
}

void TrnChainFree(TrnChain * pool, uint16_t head) {
    // A corrupt chain would loop; no chain is longer than the pool.
    for (size_t guard = 0; head; ++guard) {
        ASSERT(guard < pool->nodes.Count());
        TrnChainNode * node = TrnChainAt(pool, head);
        const uint16_t next = node->next;
        node->next = pool->freeHead;
        pool->freeHead = head;
        head = next;
    }
}

TrnChainNode * TrnChainAt(TrnChain * pool, uint16_t index) {
    ASSERT(pool && index && index < pool->nodes.Count());
    return &pool->nodes[index];
}
