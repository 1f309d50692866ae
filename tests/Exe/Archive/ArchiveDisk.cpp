/*
 * Backs an archive container with a byte vector in place of a disk file. The container's write,
 * flush and barrier callbacks only append to a queue and a trace; the vector changes, and the
 * container hears of completion, when CompleteOne takes the oldest request. Reads and creation
 * writes act on the vector at once, so a read does not see a write that is still queued. The free
 * functions below read streams back against their CRCs, walk the container's tables for broken
 * invariants, and load or save whole files.
 */
#include "ArchiveDisk.h"

#include "Base/rtl/Crc.h"
#include "Exe/ExeArchiveInternal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

// Covers a test that leaves early, as after a failed ASSERT. Close nulls the pointer, so a
// container is not closed twice.
CArchiveDisk::~CArchiveDisk() {
    if (m_archive)
        ExeArchiveClose(m_archive);
}

// Passes `this` as the owner the static callbacks cast back, so the disk must stay at its address
// while the container is open. An earlier container must be closed first, because its pointer is
// overwritten.
CExeArchive * CArchiveDisk::Open(bool create, ArchiveProgressProc progress, bool check) {
    // Zeroed so that a read-only open leaves the four write-side callbacks null.
    ArchiveCallbacks callbacks{};
    callbacks.streamRead = StreamRead;
    callbacks.tableRead = TableRead;
    if (create) {
        callbacks.flushRequest = FlushRequest;
        callbacks.barrierRequest = BarrierRequest;
        callbacks.write = Write;
        callbacks.creationWrite = CreationWrite;
    }
    m_archive = ExeArchiveOpen(create, callbacks, this, m_file.size(), progress, check);
    return m_archive;
}

// The queue is not drained here: a write still queued would be applied by a later CompleteOne and
// could grow the truncated file again. Call CompleteAll first.
uint64_t CArchiveDisk::Close(bool truncate) {
    uint64_t endMark = ExeArchiveClose(m_archive);
    m_archive = nullptr;
    if (truncate)
        m_file.resize(endMark);
    return endMark;
}

// A write past the end grows the file and fills the gap with zeros: 8 bytes at 512 in a 100-byte
// file make it 520 long.
void CArchiveDisk::Apply(uint64_t offset, const uint8_t * data, size_t size) {
    if (m_file.size() < offset + size)
        m_file.resize(offset + size);
    std::memcpy(m_file.data() + offset, data, size);
}

bool CArchiveDisk::CompleteOne() {
    if (m_queue.empty())
        return false;
    // Taken off the queue before the container is told, so requests it adds during that call
    // simply line up behind.
    Request request = std::move(m_queue.front());
    m_queue.pop_front();
    if (request.kind == WRITE) {
        // A failed write drops its bytes and reports nothing yet. After FailWrites(2), a queue of
        // W W W F loses two writes, applies the third and fails the flush.
        if (m_failWrites) {
            --m_failWrites;
            m_writeFailed = true;
        } else {
            Apply(request.offset, request.data.data(), request.data.size());
        }
        return true;
    }
    // The first flush or barrier after a failed write reports it and clears it. A failure set by
    // FailNextFlush passes over barriers and waits for a flush.
    bool failed = m_writeFailed || (request.kind == FLUSH && m_failFlush);
    m_writeFailed = false;
    if (request.kind == FLUSH)
        m_failFlush = false;
    if (m_archive)
        ExeArchiveOnIoComplete(m_archive, request.kind == FLUSH ? ARCHIVE_IO_FLUSH : ARCHIVE_IO_BARRIER, failed);
    return true;
}

void CArchiveDisk::CompleteAll() {
    while (CompleteOne()) {
    }
}

// The three tail readers copy fields at 16, 24 and 28 in host byte order, so the file must hold at
// least 32 bytes.
uint64_t CArchiveDisk::TailOffset() const {
    uint64_t value;
    std::memcpy(&value, m_file.data() + 16, 8);
    return value;
}

uint32_t CArchiveDisk::TailSize() const {
    uint32_t value;
    std::memcpy(&value, m_file.data() + 24, 4);
    return value;
}

uint32_t CArchiveDisk::TailFlags() const {
    uint32_t value;
    std::memcpy(&value, m_file.data() + 28, 4);
    return value;
}

void CArchiveDisk::FlushRequest(void * owner) {
    auto disk = static_cast<CArchiveDisk *>(owner);
    disk->m_queue.push_back({FLUSH, 0, {}});
    disk->m_trace.push_back("F");
}

void CArchiveDisk::BarrierRequest(void * owner) {
    auto disk = static_cast<CArchiveDisk *>(owner);
    disk->m_queue.push_back({BARRIER, 0, {}});
    disk->m_trace.push_back("B");
}

// Bytes past the end read as zeros: 64 bytes at 980 of a 1000-byte file give 20 real bytes and 44
// zeros.
void CArchiveDisk::StreamRead(void * owner, void * buffer, uint64_t offset, uint32_t size) {
    auto disk = static_cast<CArchiveDisk *>(owner);
    std::memset(buffer, 0, size);
    if (offset < disk->m_file.size())
        std::memcpy(buffer, disk->m_file.data() + offset, std::min<uint64_t>(size, disk->m_file.size() - offset));
}

bool CArchiveDisk::TableRead(void * owner, void * buffer, uint64_t offset, uint32_t size) {
    auto disk = static_cast<CArchiveDisk *>(owner);
    // Unlike StreamRead, all or nothing. Subtracting after the offset test keeps a huge offset
    // from wrapping the sum.
    if (offset > disk->m_file.size() || size > disk->m_file.size() - offset)
        return false;
    std::memcpy(buffer, disk->m_file.data() + offset, size);
    return true;
}

void CArchiveDisk::Write(void * owner, const void * data, uint64_t offset, uint32_t size) {
    auto disk = static_cast<CArchiveDisk *>(owner);
    auto bytes = static_cast<const uint8_t *>(data);
    // The request owns a copy, so the caller's buffer may change before the write completes.
    disk->m_queue.push_back({WRITE, offset, Bytes(bytes, bytes + size)});
    disk->m_trace.push_back("W " + std::to_string(offset) + " " + std::to_string(size));
}

bool CArchiveDisk::CreationWrite(void * owner, const void * data, uint64_t offset, uint32_t size) {
    auto disk = static_cast<CArchiveDisk *>(owner);
    // Bypasses the queue, so FailWrites does not affect it.
    disk->Apply(offset, static_cast<const uint8_t *>(data), size);
    disk->m_trace.push_back("C " + std::to_string(offset) + " " + std::to_string(size));
    return true;
}

bool ArchiveReadStream(CExeArchive * archive, uint32_t id, uint8_t stream, Bytes * data) {
    uint32_t index, size, trailer;
    data->clear();
    if (!ExeArchiveGetStreamInfo(archive, id, stream, &index, &size, &trailer))
        return false;
    // An empty stream counts as read, with no CRC to compare.
    if (!size)
        return true;
    data->resize(size);
    uint32_t crc = 0;
    ExeArchiveReadStream(archive, index, data->data(), &crc);  // the test disk reads at once
    return CrcUpdate(0, data->data(), size) == crc;
}

std::string ArchiveCheckInvariants(CExeArchive * archive, bool crcs) {
    using namespace IArchive;
    const auto & mft = archive->mft;
    const uint64_t block = archive->blockSize;
    const uint64_t endMark = archive->space.EndMark();
    std::map<uint64_t, uint64_t> taken;  // offset -> end rounded to blocks
    auto take = [&](uint64_t offset, uint64_t size, const std::string & what) -> std::string {
        // With 512-byte blocks, 700 bytes at 1024 end at 2048, so a neighbour starting inside the
        // slack is caught too.
        uint64_t end = offset + (size + block - 1) / block * block;
        if (offset % block)
            return what + " not aligned";
        if (end > endMark)
            return what + " beyond the end mark";
        // Extents already taken are disjoint and sorted, so only two neighbours matter: the next
        // must not start before this end, nor the previous end after this offset.
        auto next = taken.lower_bound(offset);
        if (next != taken.end() && next->first < end)
            return what + " overlaps";
        if (next != taken.begin() && std::prev(next)->second > offset)
            return what + " overlaps";
        taken[offset] = end;
        return {};
    };
    for (size_t i = 0; i < mft.size(); ++i) {
        if (!mft[i].size)
            continue;
        if (std::string fault = take(mft[i].offset, mft[i].size, "entry " + std::to_string(i)); !fault.empty())
            return fault;
    }
    uint64_t lastFreeEnd = 0;
    for (const Extent & extent : archive->space.FreeExtents()) {
        if (std::string fault = take(extent.offset, extent.size, "free extent"); !fault.empty())
            return fault;
        lastFreeEnd = std::max(lastFreeEnd, extent.offset + extent.size);
    }
    // Free space at the tail must show as a lower end mark, not as an extent. Zero means there
    // were no free extents.
    if (lastFreeEnd && lastFreeEnd == endMark)
        return "a free extent ends at the end mark";
    // Chains: every used file entry reachable from exactly one named head.
    std::vector<int> reached(mft.size(), 0);
    for (uint32_t head = 0; head < archive->aliasFirst.size(); ++head) {
        if (!DirNamed(archive, head))
            continue;
        if (head < FIRST_FILE_ENTRY || head >= mft.size() || !IsChainHead(mft[head]))
            return "directory names a non-head " + std::to_string(head);
        std::set<uint8_t> streams;
        // Link 0 ends a chain. A count already above zero means a loop, or an entry shared with
        // another chain.
        for (uint32_t at = head; at; at = mft[at].next) {
            if (at >= mft.size() || reached[at]++)
                return "chain of " + std::to_string(head) + " is not a path";
            if (!streams.insert(mft[at].stream).second)
                return "stream twice in chain " + std::to_string(head);
        }
        for (uint32_t id : DirAliases(archive, head)) {
            if (IArchive::DirFind(archive, id) != head)
                return "alias list and directory disagree";
            // Without `crcs` the set is empty and nothing is read.
            for (uint8_t stream : crcs ? streams : std::set<uint8_t>{}) {
                Bytes data;
                if (!ArchiveReadStream(archive, id, stream, &data))
                    return "stream " + std::to_string(id) + ":" + std::to_string(stream) + " does not match its CRC";
            }
        }
    }
    // The reverse direction: a used entry that no walk above reached is an orphan.
    for (size_t i = FIRST_FILE_ENTRY; i < mft.size(); ++i)
        if ((mft[i].flags & MFT_FLAG_USED) && !reached[i])
            return "entry " + std::to_string(i) + " is in no named chain";
    return {};
}

// A file that cannot be opened gives the same empty result as an empty one.
Bytes ArchiveReadFile(const std::string & path) {
    Bytes data;
    if (FILE * f = std::fopen(path.c_str(), "rb")) {
        uint8_t buffer[65536];
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            data.insert(data.end(), buffer, buffer + got);
        std::fclose(f);
    }
    return data;
}

bool ArchiveWriteFile(const std::string & path, const Bytes & data) {
    FILE * f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // fclose stands first so the file is closed even after a short write; buffered bytes may also
    // fail only there.
    return std::fclose(f) == 0 && ok;
}
