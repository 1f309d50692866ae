// What the file handles ask of the file layer (disk files shared by path, archives and their
// streams). Its disk files are stood in for by FileLayerStandIn.cpp until the archive layer,
// which owns them, arrives; archives cannot be opened before then.
#pragma once
#include "Base/rtl/File.h"

#include <cstdint>

class CExeDiskFile;
class CExeFile;

// Error codes of the file layer beyond the back end's result classes.
enum : uint32_t {
    EXE_FILE_ERROR_DELETE  = 4,  // the disk file could not be deleted
    EXE_FILE_ERROR_IN_USE  = 5,  // open (as the other kind of object, or at all for a delete)
    EXE_FILE_ERROR_ARCHIVE = 6,  // the archive could not be opened or made new
};

// Disk files: one object per full path; with FILE_OPEN_READ its contents are read whole.
CExeDiskFile *  ExeFileDiskOpen(const wchar_t fullPath[], uint32_t flags, uint32_t * error);
void            ExeFileDiskRelease(CExeDiskFile * file);
bool            ExeFileDiskDelete(const wchar_t fullPath[], uint32_t * error);
uint64_t        ExeFileDiskGetWriteTime(CExeDiskFile * file);
bool            ExeFileDiskIsComplete(CExeDiskFile * file);
// The contents (one use, ended by ExeFileFreeData); null when they could not be read.
const uint8_t * ExeFileDiskRead(CExeDiskFile * file, uint32_t * size);
// Replaces the contents; ordered writes keep the file whole should the program stop midway.
bool            ExeFileDiskWrite(CExeDiskFile * file, const void * bytes, uint32_t size, bool ordered);

// UTF-16 text from bytes of one use (which it takes over); *outSize in bytes.
const wchar_t * ExeFileDecodeText(const uint8_t bytes[], uint32_t size, uint32_t * outSize);
void            ExeFileFreeData(const void * bytes);

// Archives and their streams.
CExeFile *      ExeFileOpenArchive(const wchar_t fullPath[], uint32_t flags, uint32_t * error,
                                   FileProgressProc progress);
void            ExeFileArchiveRelease(CExeFile * file);
uint64_t        ExeFileArchiveGetWriteTime(CExeFile * file);
bool            ExeFileStreamExists(CExeFile * file, uint32_t id, uint8_t stream);
bool            ExeFileStreamOpen(CExeFile * file, uint32_t id, uint8_t stream, uint32_t flags, bool * opened);
bool            ExeFileStreamIsComplete(CExeFile * file, uint32_t id, uint8_t stream);
const uint8_t * ExeFileStreamRead(CExeFile * file, uint32_t id, uint8_t stream, uint32_t * size);
void            ExeFileStreamWrite(CExeFile * file, uint32_t id, uint8_t stream, const void * bytes, uint32_t size,
                                   uint32_t writeFlags, bool * opened);
void            ExeFileStreamRelease(CExeFile * file, uint32_t id, uint8_t stream, bool * opened);
bool            ExeFileDeleteId(CExeFile * file, uint32_t id);
bool            ExeFileGetIdRange(CExeFile * file, uint32_t id, uint32_t * lowest, uint32_t * highest);
void            ExeFileSetWriteThrough(CExeFile * file, bool on);
