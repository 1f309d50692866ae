// The DirectSound device's information for system reports: the default output device's
// description, its driver file's version and maker, the channel counts and the reverb level.
#include "Engine/Sound/Win32/DsDevInt.h"
#include "Base/rtl/EdError.h"
#include "Engine/Sound/Win32/SndDsLib.h"
#include "Os/OsStr.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <windows.h>

namespace IDsDev {
namespace {

// Builds a short text report on the default playback device and stores its names in State.
// GatherInfo enumerates the devices, and OnDevice picks out the one whose identifier equals the
// default's. DescribeDriver then reads that driver file's version resource for the version lines
// and the vendor. The report takes the channel counts and reverb level from State, so those must
// be set before GatherInfo runs; it does its work once and returns at once afterwards.
constexpr DWORD MAX_VERSION_BYTES = 8192;
constexpr WORD  LANGUAGE_US = 1033;
constexpr WORD  CODE_PAGE_UNICODE = 1200;

// Indexed by the reverb level; GatherInfo clamps the index to 5, the last entry.
const char * const EAX_NAMES[] = {"None", "EAX 1", "EAX 2", "EAX 3", "EAX 4", "EAX 5"};

struct Gathered {
    bool        done = false;
    std::string text;
};

Gathered & Info() {
    static Gathered s_info;
    return s_info;
}

struct Walk {
    uint32_t        count = 0;
    bool            found = false;
    std::string     description;
    std::string     module;
};

// In development builds the test seam answers if it supplies this call; otherwise the system
// library does.
HRESULT DeviceId(GUID * id) {
#ifdef OV_DEV
    if (g_system && g_system->getDeviceId)
        return g_system->getDeviceId(&DSDEVID_DefaultPlayback, id);
#endif
    return SndDsLibGetDeviceId(&DSDEVID_DefaultPlayback, id);
}

BOOL CALLBACK OnDevice(LPGUID guid, LPCSTR description, LPCSTR module, LPVOID context) {
    Walk & walk = *static_cast<Walk *>(context);
    // Every entry is counted, matching or not. DirectSound lists the primary driver with a null
    // identifier, so that entry adds to the count but can never be the match.
    ++walk.count;
    GUID wanted{};
    if (guid && description && module && SUCCEEDED(DeviceId(&wanted)) && IsEqualGUID(*guid, wanted)) {
        walk.found = true;
        walk.description = description;
        walk.module = module;
    }
    // Going on after a match keeps the device count complete.
    return TRUE;
}

// Declared apart from its definition because GCC does not accept the attribute there; it lets the
// compiler check the arguments against the format.
void Append(std::string & text, const char format[], ...) __attribute__((format(gnu_printf, 2, 3)));
void Append(std::string & text, const char format[], ...) {
    // One call adds at most 599 characters; anything longer is cut off, still terminated.
    char line[600];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    text += line;
}

} // namespace

void CopyName(char (&to)[NAME_CHARS], const std::string & from) {
    // Names longer than 47 characters are cut to leave room for the terminator.
    std::snprintf(to, NAME_CHARS, "%s", from.c_str());
}

namespace {

std::wstring Wide(const std::string & text) {
    std::wstring wide(text.size(), L'\0');
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), wide.data(), int(wide.size()));
    // Double-byte characters give fewer wide ones than there were bytes, so the string is trimmed
    // to the length written. Empty text or a failed conversion gives an empty string.
    wide.resize(length > 0 ? size_t(length) : 0);
    return wide;
}

std::string Narrow(const wchar_t text[]) {
    char out[NAME_CHARS * 4] = {};
    // The zeroed buffer and the size given one short keep the last byte as terminator.
    WideCharToMultiByte(CP_ACP, 0, text, -1, out, sizeof out - 1, nullptr, nullptr);
    return out;
}

// The driver file's version resource (at most MAX_VERSION_BYTES); the 8-bit calls on Windows 9x.
std::vector<BYTE> ReadVersion(const std::string & module) {
    std::vector<BYTE> data;
    DWORD ignored = 0;
    if (OsIsWin9x()) {
        char folder[MAX_PATH];
        const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
        // A result of MAX_PATH or more is the size needed, not a length written, so the folder
        // would be unusable.
        if (!length || length >= MAX_PATH)
            return {};
        const std::string path = std::string(folder) + "\\drivers\\" + module;
        // A file without a version resource reports size 0, which leaves the vector empty and ends
        // in an empty result.
        data.resize(std::min(GetFileVersionInfoSizeA(path.c_str(), &ignored), MAX_VERSION_BYTES));
        if (data.empty() || !GetFileVersionInfoA(path.c_str(), 0, DWORD(data.size()), data.data()))
            return {};
        return data;
    }
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (!length || length >= MAX_PATH)
        return {};
    const std::wstring path = std::wstring(folder) + L"\\drivers\\" + Wide(module);
    data.resize(std::min(GetFileVersionInfoSizeW(path.c_str(), &ignored), MAX_VERSION_BYTES));
    if (data.empty() || !GetFileVersionInfoW(path.c_str(), 0, DWORD(data.size()), data.data()))
        return {};
    return data;
}

// The value returned points into data, so it is valid only while that vector lives unchanged.
// Windows 9x data was read with the 8-bit call and must be queried with it too.
bool Query(std::vector<BYTE> & data, const char block[], void ** value, UINT * size) {
    if (OsIsWin9x())
        return VerQueryValueA(data.data(), block, value, size) && *value;
    const std::wstring wide(block, block + std::strlen(block));
    // Widening character by character is enough because the block names passed in are plain ASCII.
    return VerQueryValueW(data.data(), wide.c_str(), value, size) && *value;
}

// The driver file's version lines, and its maker as the vendor.
void DescribeDriver(std::string & text, const std::string & module) {
    std::vector<BYTE> data = ReadVersion(module);
    if (data.empty())
        return;
    void * value = nullptr;
    UINT size = 0;
    if (Query(data, "\\", &value, &size) && size >= sizeof(VS_FIXEDFILEINFO)) {
        const auto * fixed = static_cast<const VS_FIXEDFILEINFO *>(value);
        Append(text, "Version (MS) = 0x%08x\r\n", unsigned(fixed->dwFileVersionMS));
        Append(text, "Version (LS) = 0x%08x\r\n", unsigned(fixed->dwFileVersionLS));
    }
    // Four bytes are the first language and code page pair; further pairs are not looked at.
    if (!Query(data, "\\VarFileInfo\\Translation", &value, &size) || size < 4)
        return;
    const auto * translation = static_cast<const WORD *>(value);
    // The string block below is named after this pair in hexadecimal: 1033 is 0x0409 and 1200 is
    // 0x04b0. For any other pair the version lines stay in the report and the vendor name is left
    // as it was.
    if (translation[0] != LANGUAGE_US || translation[1] != CODE_PAGE_UNICODE)
        return;
    if (!Query(data, "\\StringFileInfo\\040904b0\\CompanyName", &value, &size) || !size)
        return;
    const std::string vendor = OsIsWin9x() ? std::string(static_cast<const char *>(value))
                                           : Narrow(static_cast<const wchar_t *>(value));
    Append(text, "Company      = %s\r\n", vendor.c_str());
    CopyName(Dev().vendorName, vendor);
}

} // namespace

void GatherInfo() {
    State & d = Dev();
    Gathered & info = Info();
    if (info.done)
        return;
    info.done = true;
    Walk walk;
    std::string text;
#ifdef OV_DEV
    if (g_system && g_system->enumerate)
        g_system->enumerate(OnDevice, &walk);
    else
#endif
        SndDsLibEnumerate(OnDevice, &walk);
    // Without a match the names in State are left alone, and the report holds only the channel,
    // reverb and count lines.
    if (walk.found) {
        Append(text, "Description  = %s\r\nModule       = %s\r\n", walk.description.c_str(), walk.module.c_str());
        CopyName(d.deviceName, walk.description);
        DescribeDriver(text, walk.module);
    }
    Append(text, "3D channels  = %i\r\n2D channels  = %i\r\nEAX support  = %s\r\nDevice count = %i\r\n",
           int(d.channels3d), int(d.channels2d), EAX_NAMES[std::min<uint32_t>(d.eaxLevel, 5)], int(walk.count));
    info.text = text;
    EdWriteSection("DirectSound Device Info", text.c_str());
}

} // namespace IDsDev

#ifdef OV_DEV
const char * DsDevGetInfoText() {
    // The pointer refers to the stored string, so it should not be kept across a reset or a new
    // gathering.
    return IDsDev::Info().text.c_str();
}

void DsDevResetInfo() {
    IDsDev::Info() = {};
    // The names are put back by hand because GatherInfo overwrites them only when it finds
    // something.
    IDsDev::CopyName(IDsDev::Dev().deviceName, "Unknown Device");
    IDsDev::CopyName(IDsDev::Dev().vendorName, "Unknown Vendor");
}
#endif
