// File dependency lists: the manifest parsed into a table by base id, expansion of base ids
// into every file they need (dependencies first), and plain pair lists of a manifest.
#pragma once
#include <cstdint>
#include <vector>

struct FcPair {
    uint32_t fileId;
    uint32_t baseId;
};
static_assert(sizeof(FcPair) == 8);

// Manifest load results; 6-8 reject manifests whose expansion could not be trusted.
enum : uint32_t {
    FC_DEP_OK            = 0,
    FC_DEP_SHORT         = 1,  // missing, under 4 bytes, or a record cut off before its ids
    FC_DEP_BAD_START     = 2,
    FC_DEP_ZERO_FILE     = 3,
    FC_DEP_ZERO_BASE     = 4,
    FC_DEP_UNTERMINATED  = 5,  // a dependency list runs past the end
    FC_DEP_DUPLICATE     = 6,  // a base id listed twice
    FC_DEP_DANGLING      = 7,  // a dependency without a record
    FC_DEP_CYCLE         = 8,
};

// Replaces the table on success; a failed load leaves it as it was.
uint32_t FcDepLoad(uint32_t size, const void * data);
// Replaces the pairs by the files they need, each once and after its dependencies. Base ids
// without a record are dropped. With noExpansion only the listed files are kept.
void     FcDepExpand(std::vector<FcPair> * pairs, bool noExpansion);
void     FcDepListAll(std::vector<FcPair> * pairs);
// The file id of a base id, 0 when the table has none.
uint32_t FcDepFind(uint32_t baseId);
// A manifest's pairs sorted by base id and ended by {0xFFFFFFFF, 0xFFFFFFFF}; false (pairs
// empty) when it does not parse.
bool     FcDepSortedPairs(uint32_t size, const void * data, std::vector<FcPair> * pairs);
void     FcDepClear();
