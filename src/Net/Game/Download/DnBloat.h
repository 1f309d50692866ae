// Expansion of compact server files: a fetched file is classified by its leading bytes and
// handed to the expander of its kind.
#pragma once
#include "Base/rtl/Array.h"

#include <cstdint>

enum : uint32_t {
    DN_BLOAT_OWNER_ONLY = 1,  // the expansion must run on the owner (application) context
    DN_BLOAT_HEAVY      = 2,  // deferred while storing is throttled
};

enum : uint32_t {
    DN_KIND_PLAIN = 0,
    DN_KIND_TEXTURE = 1,
    DN_KIND_SERVER_MAP = 2,  // never sent to clients
    DN_KIND_MAP = 3,
    DN_KIND_MODEL = 4,
    DN_KIND_MODEL5 = 5,
    DN_KIND_TERRAIN_TEXTURE = 6,
    DN_KIND_CONTAINER8 = 7,
    DN_KIND_INVALID = 8,     // a chunk container of a type no client file has
};

uint32_t DnBloatGetKind(uint32_t size, const void * data);
uint32_t DnBloatGetTypeFlags(uint32_t size, const void * data);
// Sets *failed to 0 first. Returns with *step set while more steps are to come (step may be
// null: all at once). An empty output means the data itself is kept.
void     DnBloat(uint32_t fileId, uint32_t size, const void * data, bool * failed, TArray<uint8_t> * output,
                 void ** step);
