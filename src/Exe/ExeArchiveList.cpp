// Listing the archive's streams and the id ranges of aliased files.
#include "Exe/ExeArchiveInternal.h"

#include "Base/rtl/EdError.h"

#include <algorithm>

using namespace IArchive;

namespace {

// Reports streams and id ranges by walking the alias lists of the directory and the entry chains
// of the table, changing neither. The ids must not be empty, since the iterators are dereferenced;
// both callers pass the aliases of an index that has at least one.
void IdRange(const std::vector<uint32_t> & ids, uint32_t * lowest, uint32_t * highest) {
    auto range = std::minmax_element(ids.begin(), ids.end());
    *lowest = *range.first;
    *highest = *range.second;
}

}  // namespace

bool ExeArchiveGetIdRange(CExeArchive * archive, uint32_t id, uint32_t * lowest, uint32_t * highest) {
    ASSERT(archive && lowest && highest);
    uint32_t head = id ? DirFind(archive, id) : 0;
    if (!head) {
        *lowest = *highest = 0;
        return false;
    }
    // For aliases 7, 3 and 9 this gives 3 and 9; it does not mean that the ids between them name
    // the same file.
    IdRange(DirAliases(archive, head), lowest, highest);
    return true;
}

void ExeArchiveListEntries(CExeArchive * archive, TArray<ArchiveListRecord> * records) {
    ASSERT(archive && records);
    for (uint32_t head = 0; head < archive->aliasFirst.size(); ++head) {
        if (!archive->aliasFirst[head])
            continue;
        uint32_t lowest, highest;
        IdRange(DirAliases(archive, head), &lowest, &highest);
        // One record goes out per stream of the chain, and all of them carry the id range of the
        // head.
        for (uint32_t at = head; at; at = archive->mft[at].next) {
            const MftEntry & entry = archive->mft[at];
            records->Push({entry.offset, entry.size + entry.trailerLength, entry.stream, 0, 0, lowest, highest});
        }
    }
}
