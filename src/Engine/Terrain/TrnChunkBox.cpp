#include "Engine/Terrain/TrnChunkBox.h"

#include "Base/rtl/EdError.h"

#include <cstring>

void TrnChunkBoxInit(TrnChunkBox * box, TrnChain * owner) {
    ASSERT(box && owner);
    if (box->owner)
        TrnChunkBoxFreeLeaves(box);
    if (!box->map)
        box->map = new uint8_t[TRN_BOX_MAP_BYTES];
    std::memset(box->map, 0, TRN_BOX_MAP_BYTES);
    box->map[0] = 255;
    box->owner = owner;
    box->leafCount = 1;
    box->hash = 0;
}

void TrnChunkBoxFreeLeaves(TrnChunkBox * box) {
    ASSERT(box && box->owner);
    TrnChainFree(box->owner, box->chainHead);
    box->chainHead = box->chainCursor = box->listed = box->inlineCount = 0;
}

void TrnChunkBoxDestroy(TrnChunkBox * box) {
    ASSERT(box);
    if (box->owner)
        TrnChunkBoxFreeLeaves(box);
    delete[] box->map;
    box->map = nullptr;
}
