// An in-memory owner of the archive container: a byte vector as the disk file and a queue of the
// asynchronous writes, flushes and barriers, completed in order when a test says so.
#pragma once
#include "Exe/ExeArchive.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

class CArchiveDisk {
public:
    enum Kind { WRITE, FLUSH, BARRIER };
    struct Request {
        Kind kind;
        uint64_t offset;
        Bytes data;
    };

    explicit CArchiveDisk(Bytes file = {}) : m_file(std::move(file)) {}
    ~CArchiveDisk();

    // Opens the container on the file (write access with `create`); null when it cannot be opened.
    CExeArchive * Open(bool create, ArchiveProgressProc progress = nullptr, bool check = false);
    // Closes the container and truncates the file to its end mark when `truncate`.
    uint64_t Close(bool truncate = true);
    CExeArchive * Archive() const { return m_archive; }

    // Completes the oldest queued request (writes reach the file); false when none is queued.
    bool CompleteOne();
    void CompleteAll();
    const std::deque<Request> & Queue() const { return m_queue; }

    // The next `count` writes fail; the flush or barrier after them reports the failure.
    void FailWrites(uint32_t count) { m_failWrites = count; }
    void FailNextFlush() { m_failFlush = true; }

    const Bytes & File() const { return m_file; }
    Bytes & File() { return m_file; }
    // Requests in order as text: "W offset size", "F", "B", "C offset size" (creation write).
    std::vector<std::string> & Trace() { return m_trace; }

    // The header tail read from the file: table offset, table size and flags.
    uint64_t TailOffset() const;
    uint32_t TailSize() const;
    uint32_t TailFlags() const;

private:
    static void FlushRequest(void * owner);
    static void StreamRead(void * owner, void * buffer, uint64_t offset, uint32_t size);
    static bool TableRead(void * owner, void * buffer, uint64_t offset, uint32_t size);
    static void BarrierRequest(void * owner);
    static void Write(void * owner, const void * data, uint64_t offset, uint32_t size);
    static bool CreationWrite(void * owner, const void * data, uint64_t offset, uint32_t size);
    void Apply(uint64_t offset, const uint8_t * data, size_t size);

    Bytes m_file;
    CExeArchive * m_archive = nullptr;
    std::deque<Request> m_queue;
    std::vector<std::string> m_trace;
    uint32_t m_failWrites = 0;
    bool m_failFlush = false;
    bool m_writeFailed = false;
};

// Reads a stream through the container and checks it against its stored CRC; false when the
// stream is missing or its bytes do not match.
bool ArchiveReadStream(CExeArchive * archive, uint32_t id, uint8_t stream, Bytes * data);
// Checks the container's invariants: extents inside the end mark, block-aligned, no two sharing a
// block (free extents included), chains reachable from named heads only, and with `crcs` every
// stream's CRC. Returns the first fault found, or empty.
std::string ArchiveCheckInvariants(CExeArchive * archive, bool crcs = true);

Bytes ArchiveReadFile(const std::string & path);
bool  ArchiveWriteFile(const std::string & path, const Bytes & data);
