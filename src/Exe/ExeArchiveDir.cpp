// The directory: file ids to the first entries of their chains, with aliases.
#include "Exe/ExeArchiveInternal.h"

#include "Base/rtl/Crc.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"

#include <algorithm>

namespace IArchive {

// Maps file ids to table indexes and back. slotOfId leads from an id to its slot and so to an
// index, while aliasFirst and aliasNext chain the slots that name one index, storing position + 1
// so that 0 can end a list. DirInsert and DirRemove keep these structures in step. LoadDirectory
// rebuilds them from the stored slots and then reconciles them with the table entries, so the
// table must already be loaded.
void ResetDirectory(CExeArchive * archive) {
    archive->slots.clear();
    archive->freeSlots.clear();
    archive->slotOfId.clear();
    archive->aliasFirst.clear();
    archive->aliasNext.clear();
}

// aliasFirst grows when something is linked, so an index past its end simply has no name.
bool DirNamed(const CExeArchive * archive, uint32_t index) {
    return index < archive->aliasFirst.size() && archive->aliasFirst[index];
}

std::vector<uint32_t> DirAliases(const CExeArchive * archive, uint32_t index) {
    std::vector<uint32_t> ids;
    for (uint32_t at = DirNamed(archive, index) ? archive->aliasFirst[index] : 0; at; at = archive->aliasNext[at - 1])
        ids.push_back(archive->slots[at - 1].id);
    return ids;
}

namespace {

// Puts the slot at the front of the index's list. If aliasFirst[20] is 3, linking position 6 sets
// aliasNext[6] to 3 and aliasFirst[20] to 7.
void Link(CExeArchive * archive, uint32_t position, uint32_t index) {
    if (archive->aliasFirst.size() <= index)
        archive->aliasFirst.resize(std::max<size_t>(index + 1, archive->mft.size()), 0);
    if (archive->aliasNext.size() <= position)
        archive->aliasNext.resize(std::max<size_t>(position + 1, archive->slots.size()), 0);
    archive->aliasNext[position] = archive->aliasFirst[index];
    archive->aliasFirst[index] = position + 1;
}

}  // namespace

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
    Link(archive, position, index);
}

uint32_t DirRemove(CExeArchive * archive, uint32_t id) {
    auto found = archive->slotOfId.find(id);
    ASSERT(found != archive->slotOfId.end());
    uint32_t position = found->second;
    uint32_t index = archive->slots[position].index;
    archive->slotOfId.erase(found);
    // LoadDirectory reads an id of 0 as a free slot, so a cleared slot is free again after a
    // reload.
    archive->slots[position] = {};
    if (position + 1 == archive->slots.size())
        archive->slots.pop_back();
    else
        archive->freeSlots.push_back(position);
    // The pointer stands on the field that holds position + 1, be it aliasFirst or an aliasNext,
    // so front and middle slots unlink alike. In the list 5, 3, removing position 2 stops at
    // aliasNext[4] and writes 0 there.
    uint32_t * link = &archive->aliasFirst[index];
    while (*link != position + 1) {
        ASSERT(*link);
        link = &archive->aliasNext[*link - 1];
    }
    *link = archive->aliasNext[position];
    if (archive->aliasFirst[index])
        return 0;
    return index;
}

void DirRemoveAndFree(CExeArchive * archive, uint32_t id) {
    if (uint32_t index = DirRemove(archive, id))
        FreeChain(archive, index);
}

// A false return can leave the directory partly filled; the caller must load another table or
// reset it.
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
    archive->slotOfId.reserve(slots.size());
    archive->aliasFirst.assign(n, 0);
    archive->aliasNext.assign(slots.size(), 0);
    // Going backwards leaves the lowest free position at the back of freeSlots, where DirInsert
    // takes it first, and puts aliases in ascending slot order.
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
        Link(archive, position, slot.index);
    }
    // Drops names whose entry is not the head of a file chain. DirAliases returns a copy, so
    // DirRemove can relink the list during the loop.
    for (uint32_t index = 0; index < n; ++index) {
        if (!DirNamed(archive, index) || (index >= FIRST_FILE_ENTRY && IsChainHead(archive->mft[index])))
            continue;
        LogPrintA(LOG_LEVEL_ERROR, "Entry %u exists in directory but not mft", index);
        for (uint32_t id : DirAliases(archive, index))
            DirRemove(archive, id);
    }
    // The reverse case: a head without a name is freed. FreeChain can shrink the table, so the
    // size is read again on each pass.
    for (uint32_t index = FIRST_FILE_ENTRY; index < archive->mft.size(); ++index) {
        if (!IsChainHead(archive->mft[index]) || DirNamed(archive, index))
            continue;
        LogPrintA(LOG_LEVEL_ERROR, "Entry %u exists in mft but not directory", index);
        FreeChain(archive, index);
    }
    // Entries that no chain head reaches (a head that lost its flag) could never be freed.
    std::vector<uint8_t> linked(archive->mft.size(), 0);
    for (const MftEntry & entry : archive->mft)
        if ((entry.flags & MFT_FLAG_USED) && entry.next)
            linked[entry.next] = 1;
    for (uint32_t index = FIRST_FILE_ENTRY; index < archive->mft.size(); ++index) {
        if ((archive->mft[index].flags & 3) != MFT_FLAG_USED || linked[index])
            continue;
        LogPrintA(LOG_LEVEL_ERROR, "Entry %u exists in mft but not directory", index);
        FreeEntries(archive, index);
    }
    return true;
}

}  // namespace IArchive
