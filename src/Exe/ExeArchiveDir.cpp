// The directory: file ids to the first entries of their chains, with aliases.
#include "Exe/ExeArchiveInternal.h"

#include "Base/rtl/Crc.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"

#include <algorithm>
#include <set>

namespace IArchive {

void ResetDirectory(CExeArchive * archive) {
    archive->slots.clear();
    archive->freeSlots.clear();
    archive->slotOfId.clear();
    archive->aliases.clear();
}

uint32_t DirFind(const CExeArchive * archive, uint32_t id) {
    auto found = archive->slotOfId.find(id);
    return found == archive->slotOfId.end() ? 0 : archive->slots[found->second].index;
}

void DirInsert(CExeArchive * archive, uint32_t id, uint32_t index) {
    ASSERT(id && index >= FIRST_FILE_ENTRY && index < archive->mft.size());
    ASSERT(!archive->slotOfId.count(id));
    uint32_t position;
    if (!archive->freeSlots.empty()) {
        position = archive->freeSlots.back();
        archive->freeSlots.pop_back();
    } else {
        position = uint32_t(archive->slots.size());
        archive->slots.push_back({});
    }
    archive->slots[position] = {id, index};
    archive->slotOfId[id] = position;
    archive->aliases[index].push_back(id);
}

uint32_t DirRemove(CExeArchive * archive, uint32_t id) {
    auto found = archive->slotOfId.find(id);
    ASSERT(found != archive->slotOfId.end());
    uint32_t position = found->second;
    uint32_t index = archive->slots[position].index;
    archive->slotOfId.erase(found);
    archive->slots[position] = {};
    if (position + 1 == archive->slots.size())
        archive->slots.pop_back();
    else
        archive->freeSlots.push_back(position);
    auto list = archive->aliases.find(index);
    ASSERT(list != archive->aliases.end());
    auto & ids = list->second;
    ids.erase(std::find(ids.begin(), ids.end(), id));
    if (!ids.empty())
        return 0;
    archive->aliases.erase(list);
    return index;
}

void DirRemoveAndFree(CExeArchive * archive, uint32_t id) {
    if (uint32_t index = DirRemove(archive, id))
        FreeChain(archive, index);
}

bool LoadDirectory(CExeArchive * archive, const MftEntry & entry) {
    ResetDirectory(archive);
    if (entry.size % sizeof(ArchiveDirSlot))
        return false;
    std::vector<ArchiveDirSlot> slots(entry.size / sizeof(ArchiveDirSlot));
    if (entry.size && !archive->callbacks.tableRead(archive->owner, slots.data(), entry.offset, entry.size))
        return false;
    if (CrcUpdate(0, slots.data(), entry.size) != entry.crc)
        return false;
    const uint32_t n = uint32_t(archive->mft.size());
    archive->slots = slots;
    for (uint32_t position = uint32_t(slots.size()); position-- > 0;) {
        const ArchiveDirSlot & slot = slots[position];
        if (!slot.id) {
            archive->freeSlots.push_back(position);
            continue;
        }
        if (int32_t(slot.index) <= 0)
            continue;  // kept, names nothing
        if (slot.index >= n || !archive->slotOfId.emplace(slot.id, position).second)
            return false;
        archive->aliases[slot.index].push_back(slot.id);
    }
    std::set<uint32_t> named;
    for (const auto & list : archive->aliases)
        named.insert(list.first);
    for (uint32_t index : named) {
        if (index >= FIRST_FILE_ENTRY && IsChainHead(archive->mft[index]))
            continue;
        LogPrintA(2, "Entry %u exists in directory but not mft", index);
        std::vector<uint32_t> ids = archive->aliases[index];
        for (uint32_t id : ids)
            DirRemove(archive, id);
    }
    for (uint32_t index = FIRST_FILE_ENTRY; index < archive->mft.size(); ++index) {
        if (!IsChainHead(archive->mft[index]) || named.count(index))
            continue;
        LogPrintA(2, "Entry %u exists in mft but not directory", index);
        FreeChain(archive, index);
    }
    return true;
}

}  // namespace IArchive
