/*
 * Opens, reads, writes and deletes registry keys and values, with the ANSI calls on Windows 9x and
 * the wide ones elsewhere. The Os functions delegate to a few helpers in IOsReg, which convert the
 * names; string data is converted by the Os functions themselves. A key from OsRegCreateKey or
 * OsRegOpenKey stays open until the caller passes it to OsRegCloseKey. A null key is accepted
 * throughout: reads give an empty string or 0, writes and deletes give false.
 */
#include "Os/OsReg.h"
#include "Base/rtl/EdError.h"
#include "Os/Win32/OsWin32Str.h"

#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

namespace IOsReg {

// ANSI forms of string data for the Windows 9x branch.
std::string ToAnsi(const wchar_t text[]) {
    std::string ansi(2 * std::wcslen(text) + 1, '\0');  // double-byte code pages: 2 bytes a unit
    // Cut to the count that OsToAnsi reports, because OsRegSetString stores size() + 1 bytes.
    ansi.resize(size_t(OsToAnsi(ansi.data(), text, int(ansi.size()))));
    return ansi;
}

// Null stands for failure. With create set, a key that already exists is simply opened.
OsRegKey CreateOrOpen(OsRegKey root, const wchar_t subKey[], uint32_t access, bool create) {
    ASSERT(subKey);
    HKEY key = nullptr;
    LONG result;
    if (!OsIsWin9x()) {
        result = create ? RegCreateKeyExW(root, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key,
                                          nullptr)
                        : RegOpenKeyExW(root, subKey, 0, access, &key);
    } else {
        IOsStr::CAnsiPath ansi(subKey);
        if (!ansi.Ok())
            return nullptr;
        result = create ? RegCreateKeyExA(root, ansi.Get(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                                          &key, nullptr)
                        : RegOpenKeyExA(root, ansi.Get(), 0, access, &key);
    }
    if (result != ERROR_SUCCESS)
        SetLastError(DWORD(result));  // the registry answers with its error instead of setting it
    return result == ERROR_SUCCESS ? key : nullptr;
}

// Reads a value of the wanted type into the buffer; false on any error or another type.
bool Query(OsRegKey key, const wchar_t name[], DWORD wanted, void * data, DWORD * bytes) {
    ASSERT(name);
    if (!key)
        return false;
    // On entry bytes holds the capacity of data, on return the number of bytes the value has.
    DWORD type = 0;
    LONG result;
    if (!OsIsWin9x()) {
        result = RegQueryValueExW(key, name, nullptr, &type, static_cast<BYTE *>(data), bytes);
    } else {
        IOsStr::CAnsiPath ansi(name);
        if (!ansi.Ok())
            return false;
        result = RegQueryValueExA(key, ansi.Get(), nullptr, &type, static_cast<BYTE *>(data), bytes);
    }
    // A value of another type that fits has already been copied into data by now, so callers must
    // not use the buffer after false.
    if (result == ERROR_SUCCESS && type != wanted)
        result = ERROR_INVALID_DATATYPE;
    if (result != ERROR_SUCCESS)
        SetLastError(DWORD(result));
    return result == ERROR_SUCCESS;
}

// The flag picks the form of the name and the call, not that of the data: text passed with
// ansiName set must already be ANSI, since RegSetValueExA takes it as such.
bool Set(OsRegKey key, const wchar_t name[], DWORD type, const void * data, DWORD bytes, bool ansiName) {
    if (!ansiName)
        return RegSetValueExW(key, name, 0, type, static_cast<const BYTE *>(data), bytes) == ERROR_SUCCESS;
    IOsStr::CAnsiPath ansi(name);
    return ansi.Ok() &&
           RegSetValueExA(key, ansi.Get(), 0, type, static_cast<const BYTE *>(data), bytes) == ERROR_SUCCESS;
}

// A sub-key or a value, by name.
bool Delete(OsRegKey key, const wchar_t name[], LONG(WINAPI * wide)(HKEY, LPCWSTR),
            LONG(WINAPI * ansi)(HKEY, LPCSTR)) {
    // Sub-keys and values share this code because their Windows calls have the same signature, so
    // the caller passes in the wide and the ANSI variant.
    ASSERT(name);
    if (!key)
        return false;
    if (!OsIsWin9x())
        return wide(key, name) == ERROR_SUCCESS;
    IOsStr::CAnsiPath ansiName(name);
    return ansiName.Ok() && ansi(key, ansiName.Get()) == ERROR_SUCCESS;
}

} // namespace IOsReg

OsRegKey OsRegLocalMachine() {
    return HKEY_LOCAL_MACHINE;
}

OsRegKey OsRegCurrentUser() {
    return HKEY_CURRENT_USER;
}

OsRegKey OsRegCreateKey(OsRegKey root, const wchar_t subKey[], uint32_t access) {
    return IOsReg::CreateOrOpen(root, subKey, access, true);
}

OsRegKey OsRegOpenKey(OsRegKey root, const wchar_t subKey[], uint32_t access) {
    return IOsReg::CreateOrOpen(root, subKey, access, false);
}

bool OsRegDeleteKey(OsRegKey key, const wchar_t subKey[]) {
    // On Windows NT the call refuses a key that still has sub-keys; on Windows 9x it deletes them
    // along with it.
    return IOsReg::Delete(key, subKey, RegDeleteKeyW, RegDeleteKeyA);
}

bool OsRegDeleteValue(OsRegKey key, const wchar_t name[]) {
    return IOsReg::Delete(key, name, RegDeleteValueW, RegDeleteValueA);
}

void OsRegCloseKey(OsRegKey key) {
    if (key)
        RegCloseKey(key);
}

void OsRegQueryString(OsRegKey key, const wchar_t name[], unsigned maxChars, wchar_t out[]) {
    ASSERT(out && maxChars);
    out[0] = 0;
    if (!OsIsWin9x()) {
        // Text that does not fit makes the query fail, so the caller gets an empty string and not
        // the start of the value.
        DWORD bytes = DWORD(maxChars * sizeof(wchar_t));
        if (!IOsReg::Query(key, name, REG_SZ, out, &bytes)) {
            out[0] = 0;
            return;
        }
        // The stored data need not end with a terminator.
        out[bytes / sizeof(wchar_t) < maxChars ? bytes / sizeof(wchar_t) : maxChars - 1] = 0;
        // With maxChars 4, an unterminated abc of 6 bytes is ended at index 3. Data of 8 bytes
        // fills the buffer, and its last character gives way to the terminator.
        out[maxChars - 1] = 0;
        return;
    }
    // One byte more than the query may fill, so the text is terminated even when the stored data
    // is not. If the query fails, out keeps the empty string set above.
    std::vector<char> ansi(maxChars + 1, '\0');
    DWORD bytes = maxChars;
    if (IOsReg::Query(key, name, REG_SZ, ansi.data(), &bytes))
        OsToWide(out, ansi.data(), int(maxChars));
}

bool OsRegQueryDword(OsRegKey key, const wchar_t name[], uint32_t * out) {
    ASSERT(out);
    DWORD value = 0;
    DWORD bytes = sizeof(value);
    // A value marked REG_DWORD can be stored with another length, so the count is checked as well.
    // Only the result tells a failure from a stored 0.
    bool ok = IOsReg::Query(key, name, REG_DWORD, &value, &bytes) && bytes == sizeof(value);
    *out = ok ? value : 0;
    return ok;
}

bool OsRegSetString(OsRegKey key, const wchar_t name[], const wchar_t text[]) {
    ASSERT(name && text);
    if (!key)
        return false;
    // The stored size includes the terminator: ab takes 6 bytes here and 3 in the ANSI branch.
    if (!OsIsWin9x())
        return IOsReg::Set(key, name, REG_SZ, text, DWORD((std::wcslen(text) + 1) * sizeof(wchar_t)), false);
    std::string ansi = IOsReg::ToAnsi(text);
    return IOsReg::Set(key, name, REG_SZ, ansi.c_str(), DWORD(ansi.size() + 1), true);
}

bool OsRegSetDword(OsRegKey key, const wchar_t name[], uint32_t value) {
    ASSERT(name);
    if (!key)
        return false;
    DWORD data = value;
    // A number has no ANSI form, so only the name depends on the Windows family.
    return IOsReg::Set(key, name, REG_DWORD, &data, sizeof(data), OsIsWin9x());
}

void OsRegReadSoftwareValue(const wchar_t subKey[], const wchar_t name[], wchar_t out[], unsigned maxChars) {
    ASSERT(subKey && name && out && maxChars);
    std::wstring path = std::wstring(L"Software\\") + subKey;
    // The user's hive is tried only when the machine key cannot be opened. If that key opens but
    // lacks the value, the result is an empty string.
    OsRegKey key = OsRegOpenKey(HKEY_LOCAL_MACHINE, path.c_str(), KEY_READ);
    if (!key)
        key = OsRegOpenKey(HKEY_CURRENT_USER, path.c_str(), KEY_READ);
    out[0] = 0;
    if (!key)
        return;
    OsRegQueryString(key, name, maxChars, out);
    OsRegCloseKey(key);
}

// The OS_REG_ access masks go to the registry calls unconverted, so a difference in value must
// stop the build.
static_assert(OS_REG_READ == KEY_READ);
static_assert(OS_REG_WRITE == KEY_WRITE);
static_assert(OS_REG_ALL == KEY_ALL_ACCESS);
