// The system information record: a compact description of the machine that is sent to the
// authentication server (so its layout is fixed byte for byte), and the probes behind it.
#pragma once
#include <cstddef>
#include <cstdint>

// Processor feature bits of the record.
enum : uint16_t {
    OS_CPU_3DNOW = 0x1,  // AMD processors only
    OS_CPU_CMOV  = 0x2,
    OS_CPU_EST   = 0x4,  // enhanced SpeedStep
    OS_CPU_HT    = 0x8,
    OS_CPU_MMX   = 0x10,
    OS_CPU_PSN   = 0x20,  // processor serial number
    OS_CPU_SSE   = 0x40,
    OS_CPU_SSE2  = 0x80,
    OS_CPU_SSE3  = 0x100,
    OS_CPU_TSC   = 0x200,
};

// Probe bits of the record.
enum : uint32_t {
    OS_PROBE_MODEM        = 0x1,  // the Internet connection goes through a modem
    OS_PROBE_MODEM_FAILED = 0x2,
    OS_PROBE_DVD          = 0x4,  // a DVD drive was found
    OS_PROBE_DVD_FAILED   = 0x8,
};

constexpr uint8_t  OS_SYSTEM_INFO_VERSION = 3;
constexpr uint16_t OS_SYSTEM_INFO_SIZE = 92;

// Little-endian, zero-filled before filling.
struct OsSystemInfoRecord {
    uint8_t  version;     // OS_SYSTEM_INFO_VERSION
    uint8_t  zero1;
    uint16_t size;        // OS_SYSTEM_INFO_SIZE
    uint8_t  processors;  // low byte of the count
    uint8_t  zero5;
    uint16_t features;    // OS_CPU_*
    uint16_t clockMhz;    // 0 without a time-stamp counter
    uint16_t signature;   // family, model and stepping in bits 8-11, 4-7 and 0-3
    char     vendor[12];  // not terminated
    uint8_t  osMajor;
    uint8_t  osMinor;
    uint16_t memoryMb;
    uint32_t probes;      // OS_PROBE_*
    uint32_t adapterDevice;
    uint32_t driverBuild;
    uint32_t adapterVendor;
    uint16_t videoMemoryMb;
    uint16_t direct3d;    // Direct3D generation code
    char     soundDevice[24];
    char     soundVendor[16];
    uint32_t soundCaps;   // packed as OsSetSoundInfo stores it
};
static_assert(sizeof(OsSystemInfoRecord) == OS_SYSTEM_INFO_SIZE);
static_assert(offsetof(OsSystemInfoRecord, vendor) == 12 && offsetof(OsSystemInfoRecord, probes) == 28);
static_assert(offsetof(OsSystemInfoRecord, direct3d) == 46 && offsetof(OsSystemInfoRecord, soundCaps) == 88);

// Fills the whole record (the clock measurement blocks for at least 100 ms).
void OsGetSystemInfo(OsSystemInfoRecord * record);
// Fills only the processor count, features, signature and vendor; quick and heap-free.
void OsGetProcessorInfo(OsSystemInfoRecord * record);

// Bytes to MiB, rounded; larger than the field holds gives 0xFFFF.
uint16_t OsSysInfoMegabytes(uint64_t bytes);

// Direct3D generation code from the versions of the installed Direct3D libraries.
uint32_t OsGetDirectXVersion();
// Local video memory in bytes; 0 when it cannot be asked.
uint64_t OsGetVideoMemory();
// The first adapter's ids and driver build; untouched when they cannot be asked.
void     OsGetD3d8AdapterInfo(uint32_t * vendor, uint32_t * device, uint32_t * build);
// Processor clock in MHz, measured against the millisecond clock over at least 100 ms.
uint32_t OsMeasureCpuSpeed();
// The true version of the operating system.
void     OsGetNtVersion(uint8_t * major, uint8_t * minor);
// Each probe returns whether it could run and sets its flag (0 on entry).
bool     OsIsModemConnected(uint32_t * connected);
bool     OsProbeDvdDrive(uint32_t * found);

// The sound system describes its output device whenever it starts one.
void OsSetSoundInfo(const char device[], const char vendor[], uint32_t channels2d, uint32_t channels3d,
                    uint32_t eaxLevel);
