// Stands in for the file layer: disk files read and written whole on the caller's thread; no archive opens.
#include "Base/rtl/EdError.h"
#include "Base/rtl/FileLayer.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Str.h"
#include "Exe/ExeIo.h"
#include "Os/OsCritSect.h"
#include "Os/OsStr.h"
#include "Os/OsStrFile.h"

#include <algorithm>
#include <atomic>
#include <new>

namespace IFileLayer {

// Bytes with a use count, followed by two zero bytes; handed out as the bytes' address.
struct Data {
    // Starts at one for the creator, and whoever drops the last use frees the block.
    std::atomic<uint32_t> uses;
    uint32_t size;

    // The bytes begin right behind the header, and Of steps one header back, so it accepts only an
    // address that Bytes returned.
    uint8_t * Bytes() { return reinterpret_cast<uint8_t *>(this + 1); }
    static Data * Of(const void * bytes) {
        return reinterpret_cast<Data *>(const_cast<uint8_t *>(static_cast<const uint8_t *>(bytes))) - 1;
    }
};

Data * NewData(uint32_t size) {
    // The extra two bytes let the contents be read as a terminated string of 8-bit or 16-bit
    // units. An empty file still gets a block, so its address is not null.
    auto * data = new (ALLOC(sizeof(Data) + size + 2, 0)) Data{{1}, size};
    data->Bytes()[size] = data->Bytes()[size + 1] = 0;
    return data;
}

// Accepts null. ExeFileFreeData calls this without the lock, which is why the count is atomic.
void EndUse(Data * data) {
    if (data && --data->uses == 0) {
        data->~Data();
        FREE(data);
    }
}

// Whole files are read into one block.
constexpr uint64_t MAX_WHOLE_FILE = 0x7FFF0000;

} // namespace IFileLayer

class CExeDiskFile {
public:
    wchar_t path[OS_PATH_CHARS];
    CExeDiskFile * next = nullptr;  // in the list of open files
    uint32_t refs = 1;
    ExeIoFile * io = nullptr;
    // Result code that came with a successful open. When it is not zero, a later open of the same
    // path for writing fails with it.
    uint32_t writeRefusal = 0;
    uint64_t writeTime = 0;
    uint64_t size = 0;        // as last written
    uint64_t highestEnd = 0;  // of any write
    // The file's own use of the block. Readers hold uses of their own, so a write can replace the
    // block while they still read the old one.
    IFileLayer::Data * contents = nullptr;
    // Set when contents exists but its bytes could not be read; the next write clears it.
    bool readFailed = false;
};

namespace IFileLayer {

// Guards the list, the reference counts and the contents. It is held during disk access too, so
// work on one file waits for work on another.
COsCritSect s_lock;
CExeDiskFile * s_open;

CExeDiskFile * Find(const wchar_t path[]) {
    for (CExeDiskFile * file = s_open; file; file = file->next) {
        // Case is ignored, so spellings that differ only in case share one record.
        if (StrCmpIW(file->path, path) == 0)
            return file;
    }
    return nullptr;
}

// Flush completions report to the waiting writer through its result word.
void Completed(ExeIoFile *, uint32_t, void * request, uintptr_t *) {
    const auto * fields = static_cast<const ExeIoFileRequest *>(request);
    *reinterpret_cast<uint32_t *>(fields->userWord) = fields->result;
}

// Under the lock.
void ReadContents(CExeDiskFile * file) {
    // The block is kept even after a failed read, so later opens see contents and do not read
    // again; readFailed tells the two cases apart.
    Data * data = NewData(uint32_t(file->size));
    if (file->size && ExeIoFileRead(file->io, data->Bytes(), 0, uint32_t(file->size), EXE_IO_REQ_NOW, 0)) {
        LogPrintW(LOG_LEVEL_ERROR, L"File read failed: %ls", file->path);
        file->readFailed = true;
    }
    file->contents = data;
}

bool Flush(CExeDiskFile * file, int64_t at) {
    // Completed writes the result into this local through its address, so the function must not
    // return before the wait has ended.
    uint32_t result = ~0u;
    uint32_t id = ExeIoFileFlush(file->io, 1, at, reinterpret_cast<uintptr_t>(&result));
    ExeIoWaitRequest(id, EXE_WAIT_FOREVER);
    return result == EXE_IO_OK;
}

} // namespace IFileLayer

// Each open path has one record, shared by its openers. Every successful open adds a reference
// that ExeFileDiskRelease must drop.
CExeDiskFile * ExeFileDiskOpen(const wchar_t fullPath[], uint32_t flags, uint32_t * error) {
    using namespace IFileLayer;
    ASSERT(fullPath && error);
    COsLock hold(s_lock);
    CExeDiskFile * file = Find(fullPath);
    if (file) {
        if ((flags & FILE_OPEN_WRITE) && file->writeRefusal) {
            *error = file->writeRefusal;
            return nullptr;
        }
        ++file->refs;
    } else {
        uint32_t mode = 0;
        if (flags & FILE_OPEN_READONLY)
            mode |= EXE_IO_OPEN_READONLY;
        if (flags & FILE_OPEN_WRITE)
            mode |= EXE_IO_OPEN_CREATE;
        uint32_t result = EXE_IO_OK;
        uint64_t size = 0, time = 0;
        ExeIoFile * io = ExeIoFileOpen(fullPath, Completed, &result, mode, 0, &size, &time);
        if (!io) {
            *error = result;
            return nullptr;
        }
        if ((flags & FILE_OPEN_READ) && size > MAX_WHOLE_FILE) {
            LogPrintW(LOG_LEVEL_ERROR, L"File too large to read whole: %ls", fullPath);
            ExeIoFileClose(io, -1);
            *error = EXE_IO_BAD_PATH;
            return nullptr;
        }
        file = new CExeDiskFile;
        StrCopyW(file->path, fullPath, OS_PATH_CHARS);
        file->io = io;
        file->writeRefusal = result;
        file->writeTime = time;
        file->size = file->highestEnd = size;
        file->next = s_open;
        s_open = file;
    }
    // A record first opened without the read flag has no contents yet, so a later reader loads
    // them here.
    if ((flags & FILE_OPEN_READ) && !file->contents)
        ReadContents(file);
    *error = 0;
    return file;
}

void ExeFileDiskRelease(CExeDiskFile * file) {
    using namespace IFileLayer;
    ASSERT(file);
    COsLock hold(s_lock);
    ASSERT(file->refs);
    if (--file->refs)
        return;
    // Walking the links rather than the records lets the head and a middle record be unlinked the
    // same way.
    for (CExeDiskFile ** link = &s_open; *link; link = &(*link)->next) {
        if (*link == file) {
            *link = file->next;
            break;
        }
    }
    // A shorter rewrite leaves old bytes behind its end until now.
    ExeIoFileClose(file->io, file->size < file->highestEnd ? int64_t(file->size) : -1);
    // Drops only the file's use; a block still held by a reader outlives the record.
    EndUse(file->contents);
    delete file;
}

// Refuses while the path is open. The lock covers both the look-up and the deletion, so no open
// through this layer can slip between them.
bool ExeFileDiskDelete(const wchar_t fullPath[], uint32_t * error) {
    using namespace IFileLayer;
    ASSERT(fullPath && error);
    COsLock hold(s_lock);
    if (Find(fullPath))
        *error = EXE_FILE_ERROR_IN_USE;
    else if (!ExeIoDeleteFile(fullPath))
        *error = EXE_FILE_ERROR_DELETE;
    else
        *error = 0;
    return *error == 0;
}

uint64_t ExeFileDiskGetWriteTime(CExeDiskFile * file) {
    ASSERT(file);
    // The time found at the open; writes do not change it.
    return file->writeTime;
}

bool ExeFileDiskIsComplete(CExeDiskFile * file) {
    ASSERT(file);
    return true;  // read at its open
}

// Hands out the shared block without a copy. The caller owns one use and gives it back with
// ExeFileFreeData. Null means that nothing was loaded or that the read failed, while an empty file
// gives an address and size 0.
const uint8_t * ExeFileDiskRead(CExeDiskFile * file, uint32_t * size) {
    using namespace IFileLayer;
    ASSERT(file && size);
    COsLock hold(s_lock);
    *size = 0;
    if (!file->contents || file->readFailed)
        return nullptr;
    ++file->contents->uses;
    *size = file->contents->size;
    return file->contents->Bytes();
}

bool ExeFileDiskWrite(CExeDiskFile * file, const void * bytes, uint32_t size, bool ordered) {
    using namespace IFileLayer;
    ASSERT(file && (bytes || !size));
    COsLock hold(s_lock);
    // A fresh block instead of a change in place, because readers may still hold the old one.
    Data * data = NewData(size);
    if (size)
        MemCopy(data->Bytes(), bytes, size);
    EndUse(file->contents);
    file->contents = data;
    file->readFailed = false;

    const uint64_t current = file->size;
    bool ok = true;
    auto write = [&](uint64_t offset, uint64_t count) {
        if (count) {
            // The write stands before "&& ok" so that it runs even after an earlier one has
            // failed.
            ok = ExeIoFileWrite(file->io, data->Bytes() + offset, offset, uint32_t(count), EXE_IO_REQ_NOW, 0) ==
                     EXE_IO_OK && ok;
            file->highestEnd = std::max(file->highestEnd, offset + count);
        }
    };
    // Without ordering the bytes are overwritten in place. Going from 300 to 100 bytes leaves
    // highestEnd at 300, and the release then cuts the file to 100.
    if (!ordered || size == current) {
        write(0, size);
    } else if (size < current) {
        // Whole, then cut and flushed.
        write(0, size);
        ok = Flush(file, size) && ok;
        file->highestEnd = size;
    } else {
        // The new tail first; the old part is overwritten only once the tail is on the disk.
        write(current, size - current);
        // Growing from 100 to 250 bytes writes 100 to 249, flushes, then writes 0 to 99. From an
        // empty file this first write already covers everything, so the rest is skipped.
        if (current) {
            ok = Flush(file, -1) && ok;
            write(0, current);
        }
    }
    file->size = size;
    if (!ok)
        LogPrintW(LOG_LEVEL_ERROR, L"File write failed: %ls", file->path);
    return ok;
}

// Takes over the caller's use of bytes, which must come from this layer. The result is either the
// same block or a new one, and only the result is to be freed. The size is in bytes and includes
// the byte-order mark.
const wchar_t * ExeFileDecodeText(const uint8_t bytes[], uint32_t size, uint32_t * outSize) {
    using namespace IFileLayer;
    ASSERT(bytes && outSize);
    // Read low byte first: FF FE gives 0xFEFF, text already in the right order. Fewer than two
    // bytes count as ANSI.
    const uint16_t first = size >= 2 ? uint16_t(bytes[0] | bytes[1] << 8) : 0;
    if (first == 0xFEFF) {
        *outSize = size;
        return reinterpret_cast<const wchar_t *>(bytes);
    }
    Data * data;
    if (first == 0xFFFE) {
        // The other byte order: every unit swapped (an odd last byte stays).
        data = NewData(size);
        uint8_t * out = data->Bytes();
        MemCopy(out, bytes, size);
        for (uint32_t k = 0; k + 1 < size; k += 2)
            std::swap(out[k], out[k + 1]);
        *outSize = size;
    } else {
        // ANSI text up to its terminating zero, behind a byte-order mark.
        data = NewData(2 * size + 2);
        // Cleared because the text may need fewer units than it has bytes, while outSize counts
        // them all.
        MemZero(data->Bytes(), 2 * size + 2);
        auto * text = reinterpret_cast<wchar_t *>(data->Bytes());
        text[0] = 0xFEFF;
        // Three bytes give a block of 8: the mark and three units. The fourth unit of room is the
        // two spare bytes NewData adds.
        OsMultiByteToWide(text + 1, reinterpret_cast<const char *>(bytes), int(size + 1), OS_CP_ACP);
        *outSize = 2 * size + 2;
    }
    // Only now, since the conversion reads from the old block.
    EndUse(Data::Of(bytes));
    return reinterpret_cast<const wchar_t *>(data->Bytes());
}

void ExeFileFreeData(const void * bytes) {
    ASSERT(bytes);
    IFileLayer::EndUse(IFileLayer::Data::Of(bytes));
}

// Fails for every path, so no CExeFile comes from here and the archive functions below stop the
// program if called.
CExeFile * ExeFileOpenArchive(const wchar_t fullPath[], uint32_t, uint32_t * error, FileProgressProc) {
    ASSERT(fullPath && error);
    *error = EXE_FILE_ERROR_ARCHIVE;
    return nullptr;
}

void ExeFileArchiveRelease(CExeFile *) {
    FATAL("No archive layer");
}

uint64_t ExeFileArchiveGetWriteTime(CExeFile *) {
    FATAL("No archive layer");
}

bool ExeFileStreamExists(CExeFile *, uint32_t, uint8_t) {
    FATAL("No archive layer");
}

bool ExeFileStreamOpen(CExeFile *, uint32_t, uint8_t, uint32_t, bool *) {
    FATAL("No archive layer");
}

bool ExeFileStreamIsComplete(CExeFile *, uint32_t, uint8_t) {
    FATAL("No archive layer");
}

const uint8_t * ExeFileStreamRead(CExeFile *, uint32_t, uint8_t, uint32_t *) {
    FATAL("No archive layer");
}

void ExeFileStreamWrite(CExeFile *, uint32_t, uint8_t, const void *, uint32_t, uint32_t, bool *) {
    FATAL("No archive layer");
}

void ExeFileStreamRelease(CExeFile *, uint32_t, uint8_t, bool *) {
    FATAL("No archive layer");
}

bool ExeFileDeleteId(CExeFile *, uint32_t) {
    FATAL("No archive layer");
}

bool ExeFileGetIdRange(CExeFile *, uint32_t, uint32_t *, uint32_t *) {
    FATAL("No archive layer");
}

void ExeFileSetWriteThrough(CExeFile *, bool) {
    FATAL("No archive layer");
}
