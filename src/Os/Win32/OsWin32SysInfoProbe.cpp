// The system calls of the probes: the setup library (optical drives), the Internet library
// (connection state) and the kernel's version, each found at run time.
#include "Base/rtl/Mem.h"
#include "Os/OsLibrary.h"
#include "Os/OsSysInfo.h"
#include "Os/OsSysInfoProbe.h"
#include "Os/Win32/OsWin32Proc.h"

#include <windows.h>
#include <setupapi.h>
#include <winioctl.h>

#include <cstring>

namespace IOsProbeDvd {
// The CD-ROM device class and the CD-ROM device interface class.
constexpr GUID CDROM_CLASS = {0x4d36e965, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
constexpr GUID CDROM_INTERFACE = {0x53f56308, 0xb6bf, 0x11d0, {0x94, 0xf2, 0x00, 0xa0, 0xc9, 0x1e, 0xfb, 0x8b}};
// Room for the whole media type list, although DeviceType reads just its first field.
constexpr DWORD MEDIA_ANSWER_BYTES = 2048;

// DataOf views the storage of the opaque OsDvdInterface as this setup structure, so the structure
// must fit.
static_assert(sizeof(SP_DEVICE_INTERFACE_DATA) <= sizeof(OsDvdInterface));

// The loaded setup library with its entry points. It travels through the probe as an untyped
// pointer, which Of turns back.
struct Library {
    HMODULE module;
    HDEVINFO(WINAPI * getClassDevs)(const GUID *, PCSTR, HWND, DWORD);
    BOOL(WINAPI * enumInterfaces)(HDEVINFO, PSP_DEVINFO_DATA, const GUID *, DWORD, PSP_DEVICE_INTERFACE_DATA);
    BOOL(WINAPI * getDetail)(HDEVINFO, PSP_DEVICE_INTERFACE_DATA, PSP_DEVICE_INTERFACE_DETAIL_DATA_A, DWORD, PDWORD,
                             PSP_DEVINFO_DATA);
    BOOL(WINAPI * destroyList)(HDEVINFO);
};

Library * Of(void * library) {
    return static_cast<Library *>(library);
}

SP_DEVICE_INTERFACE_DATA * DataOf(OsDvdInterface * iface) {
    return reinterpret_cast<SP_DEVICE_INTERFACE_DATA *>(iface->storage);
}

// Succeeds only when every entry point is found, so the functions below call through the pointers
// without testing them. The result belongs to the caller and goes back through Unload.
void * Load() {
    HMODULE module = OsLoadSystemLibrary(L"setupapi.dll");
    if (!module)
        return nullptr;
    Library library{module};
    library.getClassDevs = OsWin32Proc<decltype(library.getClassDevs)>(module, "SetupDiGetClassDevsA");
    library.enumInterfaces = OsWin32Proc<decltype(library.enumInterfaces)>(module, "SetupDiEnumDeviceInterfaces");
    library.getDetail = OsWin32Proc<decltype(library.getDetail)>(module, "SetupDiGetDeviceInterfaceDetailA");
    library.destroyList = OsWin32Proc<decltype(library.destroyList)>(module, "SetupDiDestroyDeviceInfoList");
    // Never called, but a library without it is not the one the probe knows.
    const bool property = GetProcAddress(module, "SetupDiGetDeviceRegistryPropertyA") != nullptr;
    if (!library.getClassDevs || !library.enumInterfaces || !library.getDetail || !library.destroyList || !property) {
        FreeLibrary(module);
        return nullptr;
    }
    // The local copy ends with this function, so the caller gets one on the heap.
    return MEMDUP(&library, sizeof(library), 0);
}

// The module handle is read from the block, so the block is freed last.
void Unload(void * library) {
    FreeLibrary(Of(library)->module);
    FREE(library);
}

// The setup library reports failure as INVALID_HANDLE_VALUE; it becomes null here so that callers
// have one value to test.
void * OpenSet(void * library, const GUID * guid, DWORD flags) {
    HDEVINFO set = Of(library)->getClassDevs(guid, nullptr, nullptr, flags);
    return set == INVALID_HANDLE_VALUE ? nullptr : set;
}

// Without DIGCF_DEVICEINTERFACE the GUID is taken as a setup class, and the set holds the present
// devices of that class.
void * OpenClassSet(void * library) {
    return OpenSet(library, &CDROM_CLASS, DIGCF_PRESENT);
}

// DIGCF_DEVICEINTERFACE makes the GUID an interface class. EnumInterface needs a set opened this
// way.
void * OpenInterfaceSet(void * library) {
    return OpenSet(library, &CDROM_INTERFACE, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
}

void DestroySet(void * library, void * set) {
    Of(library)->destroyList(set);
}

// Fills iface with the interface at a zero-based index. False means either the end of the list or
// a failure. The setup library rejects a structure whose cbSize is not set beforehand.
bool EnumInterface(void * library, void * set, uint32_t index, OsDvdInterface * iface) {
    std::memset(iface, 0, sizeof(*iface));
    DataOf(iface)->cbSize = sizeof(SP_DEVICE_INTERFACE_DATA);
    return Of(library)->enumInterfaces(set, nullptr, &CDROM_INTERFACE, index, DataOf(iface));
}

// Asks for the detail without a buffer. That call is expected to fail with
// ERROR_INSUFFICIENT_BUFFER while reporting the bytes needed, so this particular error counts as
// success here.
bool DetailSize(void * library, void * set, OsDvdInterface * iface, uint32_t * size) {
    DWORD required = 0;
    Of(library)->getDetail(set, DataOf(iface), nullptr, 0, &required, nullptr);
    *size = required;
    return GetLastError() == ERROR_INSUFFICIENT_BUFFER;
}

// Returns the device path, which points into the caller's buffer and lives no longer than it. The
// size should come from DetailSize for the same interface.
const char * Detail(void * library, void * set, OsDvdInterface * iface, void * buffer, uint32_t size) {
    auto * detail = static_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A *>(buffer);
    if (size < sizeof(*detail))
        return nullptr;
    // cbSize is the size of the fixed structure, not of the buffer; the buffer's size goes in as a
    // separate argument.
    detail->cbSize = sizeof(*detail);
    if (!Of(library)->getDetail(set, DataOf(iface), detail, size, nullptr, nullptr))
        return nullptr;
    // The path must end inside the buffer. With DevicePath at offset 4 and a size of 100, the
    // search for the terminator covers 96 bytes.
    const size_t room = size - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);
    return std::memchr(detail->DevicePath, 0, room) ? detail->DevicePath : nullptr;
}

// Sharing both read and write lets the open succeed while other programs have the drive open in
// those modes. Failure becomes null, as in OpenSet.
void * OpenDevice(const char path[]) {
    HANDLE device = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    return device == INVALID_HANDLE_VALUE ? nullptr : device;
}

// The answer begins with the 32-bit device type, which is copied out. An answer shorter than those
// four bytes counts as failure and leaves type unwritten.
bool DeviceType(void * device, uint32_t * type) {
    alignas(8) unsigned char answer[MEDIA_ANSWER_BYTES];
    DWORD returned = 0;
    if (!DeviceIoControl(device, IOCTL_STORAGE_GET_MEDIA_TYPES_EX, nullptr, 0, answer, sizeof(answer), &returned,
                         nullptr) ||
        returned < sizeof(uint32_t))
        return false;
    std::memcpy(type, answer, sizeof(*type));
    return true;
}

void CloseDevice(void * device) {
    CloseHandle(device);
}

// Filled by position; the order must match the fields of OsDvdApi.
constexpr OsDvdApi s_api = {Load,          Unload,       OpenClassSet, OpenInterfaceSet, DestroySet, EnumInterface,
                            DetailSize,    Detail,       OpenDevice,   DeviceType,       CloseDevice};
} // namespace IOsProbeDvd

namespace IOsProbeModem {
using ConnectedState = BOOL(WINAPI *)(LPDWORD, DWORD);

// Checks for the export up front, because CallConnectedState calls the function it looks up
// without a null test.
void * Load() {
    HMODULE module = OsLoadSystemLibrary(L"wininet.dll");
    if (module && !GetProcAddress(module, "InternetGetConnectedState")) {
        FreeLibrary(module);
        return nullptr;
    }
    return module;
}

void Unload(void * library) {
    FreeLibrary(static_cast<HMODULE>(library));
}

// Passes on the flags even when the result is 0, so the caller can judge both.
int CallConnectedState(void * library, uint32_t * flags) {
    DWORD state = 0;
    const BOOL result =
        OsWin32Proc<ConnectedState>(static_cast<HMODULE>(library), "InternetGetConnectedState")(&state, 0);
    *flags = state;
    return result;
}

constexpr OsModemApi s_api = {Load, Unload, CallConnectedState};
} // namespace IOsProbeModem

namespace IOsNtVersion {
bool RtlGetVersion(uint32_t * major, uint32_t * minor) {
    using GetVersionFn = LONG(WINAPI *)(RTL_OSVERSIONINFOEXW *);
    // ntdll is mapped into each Windows process, and GetModuleHandleW adds no reference, so
    // nothing is freed.
    HMODULE ntdll = GetModuleHandleW(L"ntdll");
    const auto getVersion = ntdll ? OsWin32Proc<GetVersionFn>(ntdll, "RtlGetVersion") : nullptr;
    RTL_OSVERSIONINFOEXW info{};
    // Five 32-bit fields, 128 wide characters and 8 closing bytes make 20 + 256 + 8 = 284. The
    // call checks this size.
    static_assert(sizeof(info) == 284);
    info.dwOSVersionInfoSize = sizeof(info);
    if (!getVersion || getVersion(&info) != 0)
        return false;
    *major = info.dwMajorVersion;
    *minor = info.dwMinorVersion;
    return true;
}

// Packs major in the lowest byte and minor in the next, so 6.1 ends in 0x0106. Unlike
// RtlGetVersion, it can reflect a compatibility setting.
uint32_t CompatibilityVersion() {
    return GetVersion();
}

constexpr OsNtVersionApi s_api = {RtlGetVersion, CompatibilityVersion};
} // namespace IOsNtVersion

// The probe's sequence of steps lives in OsProbeDvdDriveWith; this binds it to the real system
// calls. The two functions below do the same for their tables.
bool OsProbeDvdDrive(uint32_t * found) {
    return OsProbeDvdDriveWith(IOsProbeDvd::s_api, found);
}

bool OsIsModemConnected(uint32_t * connected) {
    return OsIsModemConnectedWith(IOsProbeModem::s_api, connected);
}

void OsGetNtVersion(uint8_t * major, uint8_t * minor) {
    OsGetNtVersionWith(IOsNtVersion::s_api, major, minor);
}
