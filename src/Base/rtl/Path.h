// Path editing on top of the OS path layer, and the program's name constants.
// Every operation writes a terminated path of at most size characters.
#pragma once
#include <cstddef>
#include <cstdint>

// Drive and folder of the running program, with the trailing separator.
void PathGetExeFolder(wchar_t out[], size_t size);
// folder and name joined; out may be the folder or the name buffer.
void PathCombine(wchar_t out[], const wchar_t folder[], const wchar_t name[], size_t size);
// Drive and folder of the path.
void PathRemoveFilename(wchar_t out[], const wchar_t path[], size_t size);
void PathRemoveExtension(wchar_t out[], const wchar_t path[], size_t size);
// The path with its extension replaced (out must not be the extension buffer).
void PathSetExtension(wchar_t out[], const wchar_t path[], const wchar_t extension[], size_t size);
// The path with the extension added only when it has none.
void PathSetDefaultExtension(wchar_t out[], const wchar_t path[], const wchar_t extension[], size_t size);
// File name and extension without drive and folder.
void PathGetFilename(wchar_t out[], const wchar_t path[], size_t size);

// The program's names: short form (file and window names), display name, product code.
const wchar_t * AppGetShortName();
const wchar_t * AppGetDisplayName();
const wchar_t * AppGetProductCode();
uint32_t        AppGetBuild();
