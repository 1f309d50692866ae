// The node pool of the chunk boxes' leaf chains: nodes of sixteen 16-bit values linked by index.
// Node 0 is reserved, so index 0 means none; nodes hold no pointer, so the pool can move.
#pragma once
#include "Base/rtl/Array.h"

#include <cstdint>

struct TrnChainNode {
    uint16_t next;
    uint16_t values[16];
};
static_assert(sizeof(TrnChainNode) == 34);

constexpr uint32_t TRN_CHAIN_MAX_NODES = 65535;

struct TrnChain {
    TArray<TrnChainNode> nodes{65536 / sizeof(TrnChainNode)};
    uint16_t freeHead = 0;
};

void           TrnChainInit(TrnChain * pool);
// A node off the free list, growing the pool by one node when the list is empty.
uint16_t       TrnChainAlloc(TrnChain * pool);
// Returns the chain that starts at `head` node by node; 0 is an empty chain.
void           TrnChainFree(TrnChain * pool, uint16_t head);
TrnChainNode * TrnChainAt(TrnChain * pool, uint16_t index);
