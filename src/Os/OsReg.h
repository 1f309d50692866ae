// The registry over UTF-16 names; on Windows 9x (the OS string layer's flag) names and string
// data go through the ANSI code page. A null key reads and writes nothing; failures come back
// as null keys, empty strings and false, and are not logged.
#pragma once
#include <cstdint>

struct HKEY__;
using OsRegKey = HKEY__ *;

constexpr uint32_t OS_REG_READ  = 0x20019;
constexpr uint32_t OS_REG_WRITE = 0x20006;
constexpr uint32_t OS_REG_ALL   = 0xF003F;

OsRegKey OsRegLocalMachine();
OsRegKey OsRegCurrentUser();

// Names and sub-keys must not be null. A failed open or query leaves the registry's error for
// OsGetLastError.
OsRegKey OsRegCreateKey(OsRegKey root, const wchar_t subKey[], uint32_t access);
OsRegKey OsRegOpenKey(OsRegKey root, const wchar_t subKey[], uint32_t access);
bool     OsRegDeleteKey(OsRegKey key, const wchar_t subKey[]);
bool     OsRegDeleteValue(OsRegKey key, const wchar_t name[]);
void     OsRegCloseKey(OsRegKey key);
// A REG_SZ value into out (maxChars units, always terminated); empty for anything else.
void     OsRegQueryString(OsRegKey key, const wchar_t name[], unsigned maxChars, wchar_t out[]);
// A REG_DWORD value; 0 and false for anything else.
bool     OsRegQueryDword(OsRegKey key, const wchar_t name[], uint32_t * out);
bool     OsRegSetString(OsRegKey key, const wchar_t name[], const wchar_t text[]);
bool     OsRegSetDword(OsRegKey key, const wchar_t name[], uint32_t value);
// A string value of "Software\<subKey>" under the local machine, else under the current user.
void     OsRegReadSoftwareValue(const wchar_t subKey[], const wchar_t name[], wchar_t out[], unsigned maxChars);
