// File-system calls of the OS string layer: UTF-16 in and out, with the "A" forms on Windows 9x.
// Arguments and results are those of the Windows calls of the same names.
#pragma once
#include "Os/OsStr.h"

#include <cstdint>

constexpr uint32_t OS_PATH_CHARS = 260;  // paths are at most this long, terminator included

constexpr uint32_t OS_FILE_ATTRIBUTE_READONLY      = 0x1;
constexpr uint32_t OS_FILE_ATTRIBUTE_HIDDEN        = 0x2;
constexpr uint32_t OS_FILE_ATTRIBUTE_SYSTEM        = 0x4;
constexpr uint32_t OS_FILE_ATTRIBUTE_DIRECTORY     = 0x10;
constexpr uint32_t OS_FILE_ATTRIBUTE_NORMAL        = 0x80;
constexpr uint32_t OS_FILE_ATTRIBUTE_REPARSE_POINT = 0x400;
constexpr uint32_t OS_INVALID_FILE_ATTRIBUTES      = 0xFFFFFFFF;

using OsHandle = void *;
inline const OsHandle OS_INVALID_HANDLE = reinterpret_cast<OsHandle>(intptr_t(-1));

struct OsFileTime {
    uint32_t low;
    uint32_t high;
};

// The wide find record, field for field.
struct OsFindData {
    uint32_t   attributes;
    OsFileTime creationTime;
    OsFileTime lastAccessTime;
    OsFileTime lastWriteTime;
    uint32_t   sizeHigh;
    uint32_t   sizeLow;
    uint32_t   reserved0;
    uint32_t   reserved1;
    wchar_t    name[OS_PATH_CHARS];
    wchar_t    shortName[14];
};

uint32_t OsGetModuleFileName(OsModule module, wchar_t fileName[], uint32_t size);
// *filePart (when asked for) points at the file name inside buffer, or is null.
uint32_t OsGetFullPathName(const wchar_t fileName[], uint32_t size, wchar_t buffer[], wchar_t ** filePart);
uint32_t OsGetTempPath(uint32_t size, wchar_t buffer[]);
// The user's documents folder (created when missing) into OS_PATH_CHARS or more characters;
// returns its length, 0 with an empty path on failure.
uint32_t OsGetPersonalFolder(wchar_t path[], uint32_t chars);
uint32_t OsGetCurrentDirectory(uint32_t size, wchar_t buffer[]);
bool     OsSetCurrentDirectory(const wchar_t path[]);

OsHandle OsFindFirstFile(const wchar_t pattern[], OsFindData * data);
bool     OsFindNextFile(OsHandle find, OsFindData * data);
bool     OsFindClose(OsHandle find);

bool     OsCreateDirectory(const wchar_t path[], void * security);
bool     OsRemoveDirectory(const wchar_t path[]);
uint32_t OsGetFileAttributes(const wchar_t path[]);
bool     OsSetFileAttributes(const wchar_t path[], uint32_t attributes);
OsHandle OsCreateFile(const wchar_t path[], uint32_t access, uint32_t share, void * security,
                      uint32_t creation, uint32_t flags, OsHandle templateFile);
bool     OsCloseHandle(OsHandle handle);
bool     OsDeleteFile(const wchar_t path[]);
bool     OsMoveFile(const wchar_t from[], const wchar_t to[]);
