/*
 * Reads and writes the installation's registry values under the user and machine roots. Reads go
 * through ROOTS in order, so a user value hides a machine value. The chapter and territory writes
 * first ask InstalledRoots where the installation is registered and touch just those roots, while
 * the disc path is written to both.
 */
#include "Base/rtl/InText.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Str.h"
#include "Os/OsPath.h"
#include "Os/OsReg.h"

namespace IInReg {

constexpr wchar_t PATH[] = L"Path";
constexpr wchar_t CD[] = L"CD";
constexpr wchar_t TERRITORY[] = L"Territory";

// The user root first, then the machine root.
struct Root {
    uint32_t bit;
    OsRegKey (*key)();
};
// The order matters: the reading functions take the value of the first root that has one.
constexpr Root ROOTS[] = {{IN_ROOT_USER, OsRegCurrentUser}, {IN_ROOT_MACHINE, OsRegLocalMachine}};

// Calls write with the product key opened for writing under each root named by roots.
template <class Write>
void WriteUnder(uint32_t roots, const wchar_t keyPath[], Write write) {
    for (const Root & root : ROOTS) {
        if (!(roots & root.bit))
            continue;
        OsRegKey key = OsRegCreateKey(root.key(), keyPath, OS_REG_ALL);
        write(key);
        OsRegCloseKey(key);
    }
}

// The roots that hold the installation's "Path" value.
uint32_t InstalledRoots() {
    uint32_t roots = 0;
    for (const Root & root : ROOTS) {
        wchar_t path[OS_PATH_CHARS];
        OsRegKey key = OsRegOpenKey(root.key(), InGetProductKey(), OS_REG_READ);
        OsRegQueryString(key, PATH, OS_PATH_CHARS, path);
        OsRegCloseKey(key);
        // An empty "Path" counts as not installed.
        if (path[0])
            roots |= root.bit;
    }
    return roots;
}

} // namespace IInReg

uint32_t InReadRegistryString(const wchar_t name[], size_t size, wchar_t out[], uint32_t roots) {
    ASSERT(name && out && size);
    out[0] = 0;
    uint32_t found = 0;
    for (const IInReg::Root & root : IInReg::ROOTS) {
        if (!(roots & root.bit))
            continue;
        wchar_t text[OS_PATH_CHARS];
        OsRegKey key = OsRegOpenKey(root.key(), InGetProductKey(), OS_REG_READ);
        OsRegQueryString(key, name, OS_PATH_CHARS, text);
        OsRegCloseKey(key);
        if (!text[0])
            continue;
        // The first text found is kept, but the loop goes on to collect the other root's bit: a
        // value in both roots gives the user's text and 0x3. An empty string counts as absent.
        if (!found)
            StrCopyW(out, text, size);
        found |= root.bit;
    }
    return found;
}

uint32_t InReadDword(const wchar_t name[], uint32_t * out) {
    ASSERT(name && out);
    for (const IInReg::Root & root : IInReg::ROOTS) {
        OsRegKey key = OsRegOpenKey(root.key(), InGetProductKey(), OS_REG_READ);
        bool found = OsRegQueryDword(key, name, out);
        OsRegCloseKey(key);
        // Unlike the string read, this stops at the first hit, so the result is a single root bit.
        if (found)
            return root.bit;
    }
    *out = 0;
    return 0;
}

uint32_t InGetRegisteredPath(size_t size, wchar_t out[], uint32_t roots) {
    wchar_t path[OS_PATH_CHARS];
    uint32_t found = InReadRegistryString(IInReg::PATH, OS_PATH_CHARS, path, roots);
    // A value that cannot be made a full path is reported like a missing one, with no root bits.
    if (!found || !PathGetFullPath(out, path, size)) {
        out[0] = 0;
        return 0;
    }
    return found;
}

void InGetInstallPath(size_t size, wchar_t out[]) {
    InGetRegisteredPath(size, out);
}

void InGetCdPath(wchar_t out[], size_t size) {
    InReadRegistryString(IInReg::CD, size, out);
}

void InSetCdPath(const wchar_t productName[], const wchar_t text[]) {
    ASSERT(productName);
    wchar_t keyPath[OS_PATH_CHARS];
    // The vendor key ends in a backslash, so the product name follows directly.
    StrPrintfW(keyPath, OS_PATH_CHARS, L"%ls%ls", InGetVendorKey(), productName);
    if (text) {
        IInReg::WriteUnder(IN_ROOT_BOTH, keyPath, [&](OsRegKey key) { OsRegSetString(key, IInReg::CD, text); });
        return;
    }
    // A null text deletes the whole product key, not just the disc value.
    for (const IInReg::Root & root : IInReg::ROOTS)
        OsRegDeleteKey(root.key(), keyPath);
}

void InSetChapterInstalled(uint32_t chapter) {
    wchar_t name[32];
    // Chapter 3 gives the value name "Chapter 3". If no root holds the installation, nothing is
    // written.
    StrPrintfW(name, 32, L"%ls %d", L"Chapter", int(chapter));
    IInReg::WriteUnder(IInReg::InstalledRoots(), InGetProductKey(),
                       [&](OsRegKey key) { OsRegSetString(key, name, L"1"); });
}

int32_t InGetTerritory() {
    uint32_t territory;
    // A stored 0xFFFFFFFF also comes back as -1 and so reads as unknown.
    return InReadDword(IInReg::TERRITORY, &territory) ? int32_t(territory) : -1;
}

void InSetTerritory(uint32_t territory) {
    IInReg::WriteUnder(IInReg::InstalledRoots(), InGetProductKey(),
                       [&](OsRegKey key) { OsRegSetDword(key, IInReg::TERRITORY, territory); });
}
