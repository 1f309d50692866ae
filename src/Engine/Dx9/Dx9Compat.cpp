// Hardware identification: an adapter's chip found by its PCI ids, and the compatibility flags
// and level values that the tables give its chip, driver version and system.
#include "Engine/Dx9/Dx9Int.h"
#include "Engine/Dx9/Dx9CompatTable.h"
#include "Base/rtl/Str.h"

#include <d3d9.h>
#include <windows.h>

// Turns an adapter's PCI ids, driver version and Windows version into compatibility flags, two
// level values and a family name. Dx9CompatIdentify reads the ids from Direct3D and passes them to
// Dx9CompatLookup, with the system number that Dx9CompatSystem makes from the packed version. The
// lookup has to settle family and chip class first, because the rules and level values are matched
// against them. Only the adapter record is written; the tables are read and never changed.
uint32_t Dx9CompatSystem(uint32_t version) {
    const uint32_t major = version & 0xff;
    const uint32_t minor = (version >> 8) & 0xff;
    struct System {
        uint32_t major, minor, number;
    };
    // The third number is what the rules' system column holds, so the two must change together.
    // Version 5.1 arrives as 0x0105, which splits into major 5 and minor 1 and gives 5.
    static constexpr System SYSTEMS[] = {{4, 0, 1}, {4, 10, 2}, {4, 90, 3}, {5, 0, 4}, {5, 1, 5}, {6, 0, 6}};
    for (const System & system : SYSTEMS)
        if (system.major == major && system.minor == minor)
            return system.number;
    // A version outside the list gets 0, so rules that name a system skip it and rules for any
    // system still apply.
    return 0;
}

// Works in three passes: the device rows give family and chip class, the matching rules add up
// their flags, and the chip class picks the level values. An unknown vendor keeps family 0 and
// class 0, so it can only match rules that leave both open.
DxCompatResult Dx9CompatLookup(uint32_t vendor, uint32_t device, uint64_t driverVersion, uint32_t system) {
    DxCompatResult result{0, 0, 0, {2, 2}, L""};
    bool found = false;
    // Runs on past rows of the right vendor until an id range fits. If none does, the family stays
    // set and the chip class stays 0, which shuts out the rules tied to one class.
    for (size_t i = 0; i < DX_COMPAT_DEVICE_COUNT && !found; ++i) {
        const DxCompatDeviceRow & row = DX_COMPAT_DEVICES[i];
        if (row.vendor != vendor)
            continue;
        // An unknown chip of a known vendor still belongs to the vendor's family.
        result.family = row.family;
        if (device >= row.first && device <= row.last) {
            result.chipClass = row.chipClass;
            found = true;
        }
    }
    for (size_t i = 0; i < DX_COMPAT_RULE_COUNT; ++i) {
        const DxCompatRule & rule = DX_COMPAT_RULES[i];
        // A zero in the rule's family, class or system matches anything; a non-zero one must be
        // equal.
        if ((rule.family && rule.family != result.family) || (rule.chipClass && rule.chipClass != result.chipClass) ||
            (rule.system && rule.system != system))
            continue;
        // The range is half open: from 6.14.10.5664 and below 6.14.10.5673 takes in build 5672 but
        // not 5673. DX_DRIVER_ANY lifts the upper limit.
        if (driverVersion < rule.driverFrom || (rule.driverBelow != DX_DRIVER_ANY && driverVersion >= rule.driverBelow))
            continue;
        // Flags pile up over all matching rules, so no rule can take away what another has set.
        // Device 0x5159 of vendor 0x1002 is class 13; with driver 6.14.10.6200 on system 5 it gets
        // 0x10, 0x40 and 0x400000, together 0x400050.
        result.flags |= rule.flags;
    }
    // Set whatever the tables say, even for an unknown vendor.
    result.flags |= IDx9::DX_COMPAT_CLIP_EMULATED;
    for (size_t i = 0; i < DX_COMPAT_LEVEL_COUNT; ++i) {
        if (DX_COMPAT_LEVELS[i].chipClass == result.chipClass) {
            result.values[0] = DX_COMPAT_LEVELS[i].first;
            result.values[1] = DX_COMPAT_LEVELS[i].second;
        }
    }
    // The family comes from a device row or is 0, and it is used as an index without a range
    // check.
    result.name = DX_COMPAT_FAMILY_NAMES[result.family];
    return result;
}

// Sets the defaults before the device type is checked, so an adapter that is not a HAL device
// leaves with levels 2 and 2 and no flags. Its ids and family name are not touched in that case.
void Dx9CompatIdentify(IDirect3D9 * d3d, IDx9::DxAdapter * adapter) {
    adapter->compatValues[0] = 2;
    adapter->compatValues[1] = 2;
    adapter->compat = 0;
    if (adapter->deviceType != IDx9::DX_DEVICE_TYPE_HAL)
        return;
    // Zeroed, so ids that were never filled in read as vendor 0, which has no device row.
    D3DADAPTER_IDENTIFIER9 identifier{};
    DX9_CHECK(d3d->GetAdapterIdentifier(adapter->ordinal, 0, &identifier));
    adapter->vendorId = identifier.VendorId;
    adapter->deviceId = identifier.DeviceId;
    // Packs the four 16-bit parts of the version with the major part on top, so that a plain
    // integer comparison orders versions. Version 6.14.10.5664 has the halves 0x0006000E and
    // 0x000A1620. The high half must be widened before the shift, since a 32-bit value can't be
    // shifted by 32.
    const uint64_t driver = uint64_t(uint32_t(identifier.DriverVersion.HighPart)) << 32 |
                            uint32_t(identifier.DriverVersion.LowPart);
    // The low word of GetVersion holds the major version in its low byte and the minor in the
    // next; the mask drops the build bits above them.
    const DxCompatResult found =
        Dx9CompatLookup(identifier.VendorId, identifier.DeviceId, driver, Dx9CompatSystem(GetVersion() & 0xffff));
    adapter->compat = found.flags;
    adapter->compatValues[0] = found.values[0];
    adapter->compatValues[1] = found.values[1];
    StrCopyW(adapter->family, found.name, IDx9::DX_FAMILY_CHARS);
}
