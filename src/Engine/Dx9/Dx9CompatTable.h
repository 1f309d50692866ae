// The hardware compatibility tables built into the program.
#pragma once
#include <cstddef>
#include <cstdint>

struct DxCompatDeviceRow {
    uint16_t vendor;
    uint16_t first;  // device ids, both inclusive
    uint16_t last;
    uint8_t  family;
    uint8_t  chipClass;
};

// A driver version as its four 16-bit parts: product, version, sub-version, build.
constexpr uint64_t DxDriverVersion(uint64_t product, uint64_t version, uint64_t subVersion, uint64_t build) {
    return product << 48 | version << 32 | subVersion << 16 | build;
}
// An open upper bound of a driver range.
constexpr uint64_t DX_DRIVER_ANY = ~uint64_t(0);

struct DxCompatRule {
    uint8_t  family;     // 0 for any
    uint8_t  chipClass;  // 0 for any
    uint8_t  system;     // 0 for any
    uint64_t driverFrom;   // inclusive
    uint64_t driverBelow;  // exclusive; DX_DRIVER_ANY for no bound
    uint32_t flags;
};

struct DxCompatLevels {
    uint8_t  chipClass;
    uint32_t first;
    uint32_t second;
};

extern const DxCompatDeviceRow DX_COMPAT_DEVICES[];
extern const size_t            DX_COMPAT_DEVICE_COUNT;
extern const DxCompatRule      DX_COMPAT_RULES[];
extern const size_t            DX_COMPAT_RULE_COUNT;
extern const DxCompatLevels    DX_COMPAT_LEVELS[];
extern const size_t            DX_COMPAT_LEVEL_COUNT;
// Family names by family number (0-9); empty for families without one.
extern const wchar_t * const   DX_COMPAT_FAMILY_NAMES[10];
