// How the system information record and its probes reach the system: tables of the calls
// they make, in the program's own terms. The platform fills the real tables; tests give fakes.
#pragma once
#include "Os/OsSysInfo.h"

#include <cstdint>

// The sound description OsSetSoundInfo keeps.
struct OsSoundInfo {
    char     device[24];
    char     vendor[16];
    uint32_t caps;  // (3D channels << 16) | (2D channels << 4) | EAX level
};
const OsSoundInfo * OsGetSoundInfo();

// Where a record's facts come from.
struct OsSysInfoSources {
    uint32_t (*processorCount)();
    // EAX, EBX, ECX, EDX of a CPUID leaf; false when the processor has no CPUID instruction.
    bool (*cpuid)(uint32_t leaf, uint32_t registers[4]);
    uint32_t (*cpuSpeedMhz)();
    void (*osVersion)(uint8_t * major, uint8_t * minor);
    uint64_t (*totalMemory)();
    bool (*modem)(uint32_t * connected);
    bool (*dvd)(uint32_t * found);
    void (*adapter)(uint32_t * vendor, uint32_t * device, uint32_t * build);
    uint64_t (*videoMemory)();
    uint32_t (*directXVersion)();
    const OsSoundInfo * (*sound)();
};
void OsFillSystemInfo(OsSystemInfoRecord * record, const OsSysInfoSources & sources);
// The processor count, features, signature and vendor of the record.
void OsFillProcessorInfo(OsSystemInfoRecord * record, const OsSysInfoSources & sources);

// A library's file version; false when it has none (or an oversized version block).
struct OsFileVersion {
    uint16_t major, minor, build, revision;
};
uint32_t OsDirectXVersionFrom(bool (*fileVersion)(const char library[], OsFileVersion * version));

struct OsNtVersionApi {
    // The kernel's own answer; false when the call is missing or fails.
    bool (*rtlGetVersion)(uint32_t * major, uint32_t * minor);
    // The compatibility answer: major in bits 0-7, minor in bits 8-15.
    uint32_t (*getVersion)();
};
void OsGetNtVersionWith(const OsNtVersionApi & api, uint8_t * major, uint8_t * minor);

struct OsModemApi {
    // The Internet library with its connection-state call; null when either is missing.
    void * (*load)();
    void (*unload)(void * library);
    // The connection-state call with a zeroed flags word; bit 0 of the flags: a modem.
    int (*connectedState)(void * library, uint32_t * flags);
};
bool OsIsModemConnectedWith(const OsModemApi & api, uint32_t * connected);

// Room for the system's device-interface record, checked where it is defined.
struct OsDvdInterface {
    alignas(8) unsigned char storage[32];
};
struct OsDvdApi {
    // The setup library with the five calls the probe needs; null when any is missing.
    void * (*load)();
    void (*unload)(void * library);
    // The present CD-ROM devices, and their device interfaces; null when the set is invalid.
    void * (*openClassSet)(void * library);
    void * (*openInterfaceSet)(void * library);
    void (*destroySet)(void * library, void * set);
    // The member's interface (record zeroed and sized first); false when there is none.
    bool (*enumInterface)(void * library, void * set, uint32_t index, OsDvdInterface * iface);
    // The detail's size; false unless the system asks for a buffer.
    bool (*detailSize)(void * library, void * set, OsDvdInterface * iface, uint32_t * size);
    // Fills the zeroed buffer; the device path in it, null on failure.
    const char * (*detail)(void * library, void * set, OsDvdInterface * iface, void * buffer, uint32_t size);
    // null when the device cannot be opened.
    void * (*openDevice)(const char path[]);
    // The device type the drive reports for its media; false when it does not answer.
    bool (*deviceType)(void * device, uint32_t * type);
    void (*closeDevice)(void * device);
};
bool OsProbeDvdDriveWith(const OsDvdApi & api, uint32_t * found);

// Device types of the media answer.
constexpr uint32_t OS_DEVICE_CD_ROM = 2;
constexpr uint32_t OS_DEVICE_DVD = 51;
