// The installer's texts and fixed data, the product key and the installation's registry values,
// shared by the install-folder choice and the installer.
#pragma once
#include "Os/OsSystem.h"

#include <cstddef>
#include <cstdint>

constexpr uint32_t IN_TEXTS = 15;
enum : uint32_t {
    IN_TEXT_TITLE            = 0,   // captions, shortcut names, the documents sub-folder
    IN_TEXT_LOCATION         = 1,
    IN_TEXT_FOLDERS          = 2,
    IN_TEXT_DIALOG_CAPTION   = 3,
    IN_TEXT_INVALID_FOLDER   = 4,   // also the caption of the folder error boxes
    IN_TEXT_CREATE_FAILED    = 5,
    IN_TEXT_OK               = 6,
    IN_TEXT_CANCEL           = 7,
    IN_TEXT_DEFAULT_FOLDER   = 8,
    IN_TEXT_WEB_NAME         = 9,
    IN_TEXT_SUPPORT_NAME     = 10,
    IN_TEXT_WEB_ADDRESS      = 11,
    IN_TEXT_SUPPORT_ADDRESS  = 12,
    IN_TEXT_NO_SPACE         = 13,  // format: required MB, available MB
    IN_TEXT_UNINSTALLED      = 14,
};

// Where a registry value was found (or which roots to read).
enum : uint32_t {
    IN_ROOT_MACHINE = 0x1,
    IN_ROOT_USER    = 0x2,
    IN_ROOT_BOTH    = 0x3,
};

// Once, early at start-up: the texts stay owned by the caller. A second call is a programming error.
void InInit(const char * const texts[IN_TEXTS], const OsGuid & instance);
bool InIsInitialized();
const char *    InGetText(uint32_t index);
void            InGetTextW(uint32_t index, size_t size, wchar_t out[]);
const wchar_t * InGetTitle();
const OsGuid &  InGetInstanceGuid();
// "Software\Tallomer\" and the product's display name.
const wchar_t * InGetProductKey();
const wchar_t * InGetVendorKey();

// A string value of the product key from the user root, else the machine root (limited to roots,
// at most OS_PATH_CHARS units); every root that holds it (0 and empty when none).
uint32_t InReadRegistryString(const wchar_t name[], size_t size, wchar_t out[], uint32_t roots = IN_ROOT_BOTH);
uint32_t InReadDword(const wchar_t name[], uint32_t * out);
// The registered program file as a full path (empty when absent or not a valid path).
void     InGetInstallPath(size_t size, wchar_t out[]);
uint32_t InGetRegisteredPath(size_t size, wchar_t out[], uint32_t roots = IN_ROOT_BOTH);

// The installation disc's folder; with a null text the product's key goes in both roots.
void    InGetCdPath(wchar_t out[], size_t size);
void    InSetCdPath(const wchar_t productName[], const wchar_t text[]);
// Written only under the roots where the installation's "Path" was found.
void    InSetChapterInstalled(uint32_t chapter);
int32_t InGetTerritory();  // -1 when unknown
void    InSetTerritory(uint32_t territory);
