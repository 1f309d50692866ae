// Files behind handles: disk files, archives, and streams of files inside an archive, which
// can be named like disk files through short encoded names. Handles are closed with
// HandleClose; every read must have been freed by then.
#pragma once
#include "Base/rtl/Handle.h"

#include <cstddef>
#include <cstdint>

using HFile = HandleRec *;     // an open disk file or archive stream
using HArchive = HandleRec *;  // an open archive

constexpr uint32_t FILE_HANDLE_KEY = HandleKey("file");

// Open flags.
enum : uint32_t {
    FILE_OPEN_READ     = 1,
    FILE_OPEN_WRITE    = 2,  // create when missing; for an archive also make it new or repair it
    FILE_OPEN_ORDERED  = 4,  // disk writes in an order that keeps the file whole on a crash
    FILE_OPEN_READONLY = 8,  // do not even try write access
    FILE_OPEN_CHECK    = 16, // an archive: check every stored file as a repair does
};

// Error codes of the handle layer; the file layer's own codes pass through.
enum : uint32_t {
    FILE_ERROR_NO_ARCHIVE = 1,  // no default archive (or an encoded name given as an archive)
    FILE_ERROR_NO_STREAM  = 2,  // the stream cannot be opened, or the id not deleted
    FILE_ERROR_BAD_PATH   = 3,  // no full path of at most 260 characters
};

// Encoded names: two or three characters above 255 and a terminator.
constexpr size_t FILE_NAME_CHARS = 4;
constexpr uint32_t FILE_MAX_ID = 4261478400u;  // 65,280 squared

void     FileIdToName(uint32_t id, wchar_t name[FILE_NAME_CHARS]);
void     FileIdStreamToName(uint32_t id, uint8_t stream, wchar_t name[FILE_NAME_CHARS]);
void     FileMakeStreamName(uint32_t id, uint8_t stream, wchar_t name[FILE_NAME_CHARS]);
// The id of an encoded name, 0 for a disk path.
uint32_t FileNameToId(const wchar_t name[]);
uint32_t FileNameToIdStream(const wchar_t name[], uint8_t * stream);

using FileProgressProc = void (*)(uint32_t step, uint32_t total);

// Opens return null and set *error on failure.
HFile    FileOpen(const wchar_t name[], uint32_t flags, uint32_t * error);
HFile    FileOpenId(uint32_t id, uint32_t flags, uint32_t * error);
HFile    FileOpenStream(HArchive archive, uint32_t id, uint8_t stream, uint32_t flags, uint32_t * error);
HArchive FileOpenArchive(const wchar_t path[], uint32_t flags, uint32_t * error, FileProgressProc progress);
// Only on a thread without a property context.
void     FileSetDefaultArchive(HArchive archive);
bool     FileHasDefaultArchive();
bool     FileDelete(const wchar_t name[], uint32_t * error);

// Archive calls take an archive, a stream of it, or null for the default archive.
bool     FileArchiveDelete(HArchive archive, uint32_t id);
bool     FileArchiveExists(HArchive archive, uint32_t id, uint8_t stream);
bool     FileArchiveExistsName(HArchive archive, const wchar_t name[]);
bool     FileArchiveGetIdRange(HArchive archive, uint32_t id, uint32_t * lowest, uint32_t * highest);
void     FileArchiveSetWriteThrough(HArchive archive, bool on);

// The last-write time (system file time) of the disk file behind a handle, found at its open.
uint64_t FileGetWriteTime(HandleRec * handle);
// The file layer's archive or disk-file object behind a handle.
void *   FileGetObject(HandleRec * handle);

// Reading: the handle must be open for reading. The bytes (followed by two zero bytes) stay
// valid until FileFreeData; null (and no data to free) when the file could not be read.
bool            FileIsComplete(HFile file);
const uint8_t * FileRead(HFile file, uint32_t * size);
// FileRead as UTF-16 text: kept with a byte-order mark, byte-swapped, or from the ANSI code page.
const wchar_t * FileReadText(HFile file, uint32_t * size);
void            FileFreeData(HFile file, const void * bytes);
// Whether the handle was opened for writing.
bool            FileIsWritable(HFile file);
// The handle must be open for writing. Archive streams are written compressed.
bool            FileWrite(HFile file, const void * bytes, uint32_t size);
