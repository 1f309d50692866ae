// The file layer: disk files opened once per process and shared by path, read and written
// whole through the I/O back end, and archives with the streams inside them. One lock guards
// all of it. Every read returns bytes inside a reference-counted data object (followed by
// two zero bytes); each return is one use, ended by ExeFileFreeData.
#pragma once
#include "Base/rtl/Array.h"
#include "Base/rtl/File.h"
#include "Exe/ExeArchive.h"

#include <cstdint>

class CExeDiskFile;
class CExeFile;

// Error codes of the file layer beyond the back end's result classes.
enum : uint32_t {
    EXE_FILE_ERROR_DELETE  = 4,  // the disk file could not be deleted
    EXE_FILE_ERROR_IN_USE  = 5,  // open (as the other kind of object, or at all for a delete)
    EXE_FILE_ERROR_ARCHIVE = 6,  // the archive could not be opened or made new
};

// Write flags of ExeFileStreamWrite.
enum : uint32_t {
    EXE_FILE_WRITE_RAW = 1,  // store the bytes as they are
};

// Disk files: one object per full path; with FILE_OPEN_READ its contents are read whole.
CExeDiskFile *  ExeFileDiskOpen(const wchar_t fullPath[], uint32_t flags, uint32_t * error);
void            ExeFileDiskRelease(CExeDiskFile * file);
bool            ExeFileDiskDelete(const wchar_t fullPath[], uint32_t * error);
uint64_t        ExeFileDiskGetWriteTime(CExeDiskFile * file);
bool            ExeFileDiskIsComplete(CExeDiskFile * file);
// Waits for the contents (one use); null when they could not be read.
const uint8_t * ExeFileDiskRead(CExeDiskFile * file, uint32_t * size);
// Replaces the contents and queues their write; ordered writes keep the file whole should
// the program stop midway. Failures are logged (a full disk ends the program).
bool            ExeFileDiskWrite(CExeDiskFile * file, const void * bytes, uint32_t size, bool ordered);

// UTF-16 text from bytes of one use (which it takes over); *outSize in bytes.
const wchar_t * ExeFileDecodeText(const uint8_t bytes[], uint32_t size, uint32_t * outSize);
void            ExeFileFreeData(const void * bytes);
// Writers wait while this many bytes are being read or written (0: no limit).
void            ExeFileSetQueueLimit(uint32_t bytes);

// Archives and their streams.
CExeFile *      ExeFileOpenArchive(const wchar_t fullPath[], uint32_t flags, uint32_t * error,
                                   ArchiveProgressProc progress);
void            ExeFileArchiveAddRef(CExeFile * file);
void            ExeFileArchiveRelease(CExeFile * file);
uint64_t        ExeFileArchiveGetWriteTime(CExeFile * file);
bool            ExeFileStreamExists(CExeFile * file, uint32_t id, uint8_t stream);
bool            ExeFileStreamOpen(CExeFile * file, uint32_t id, uint8_t stream, uint32_t flags, bool * opened);
bool            ExeFileStreamIsComplete(CExeFile * file, uint32_t id, uint8_t stream);
// Waits for the stream's read; size 0 for a corrupt stream.
const uint8_t * ExeFileStreamRead(CExeFile * file, uint32_t id, uint8_t stream, uint32_t * size);
void            ExeFileStreamWrite(CExeFile * file, uint32_t id, uint8_t stream, const void * bytes, uint32_t size,
                                   uint32_t writeFlags, bool * opened);
void            ExeFileStreamRelease(CExeFile * file, uint32_t id, uint8_t stream, bool * opened);
bool            ExeFileAliasId(CExeFile * file, uint32_t newId, uint32_t existingId);
bool            ExeFileDeleteId(CExeFile * file, uint32_t id);
bool            ExeFileGetIdRange(CExeFile * file, uint32_t id, uint32_t * lowest, uint32_t * highest);
void            ExeFileSetWriteThrough(CExeFile * file, bool on);
// Commits what is pending and waits until the archive's tables are on the disk; false when
// a write or flush of the commit failed.
bool            ExeFileArchiveWaitCommit(CExeFile * file);
void            ExeFileListEntries(CExeFile * file, TArray<ArchiveListRecord> * records);

// Copies the listed streams (from ExeFileListEntries on the source, not empty) that the
// destination lacks; a progress result of 0 cancels.
using ExeFileCopyProgress = int (*)(void * userData, uint64_t done, uint64_t total);
void            ExeFileCopyEntries(CExeFile * source, CExeFile * destination, TArray<ArchiveListRecord> * listing,
                                   ExeFileCopyProgress progress, void * userData, bool * cancelled);

// Waits until no request of the layer is queued or in flight, and the files they held are let go.
void ExeFileWaitIdle();

#ifdef OV_DEV
// Test seams: sees every request the layer issues to the back end (operation code, offset, byte
// count).
using ExeFileTestIssueHook = void (*)(uint32_t op, uint64_t offset, uint32_t bytes);
void ExeFileTestSetIssueHook(ExeFileTestIssueHook hook);
// Reports every archive write completing from now on as failed (the bytes still reach the disk).
void ExeFileTestFailArchiveWrites(bool fail);
#endif
