/*
 * Turns library versions into one generation code, asking for the newest library first and
 * stopping at the first that qualifies. Thresholds come in pairs with different major versions,
 * and a version is measured only against the one that shares its major.
 */
#include "Os/OsSysInfoProbe.h"

namespace IOsSysInfoDx {
// Later than or equal to the least version within the same major version.
bool AtLeast(const OsFileVersion & version, const OsFileVersion & least) {
    if (version.major != least.major)
        return false;
    if (version.minor != least.minor)
        return version.minor > least.minor;
    if (version.build != least.build)
        return version.build > least.build;
    return version.revision >= least.revision;
}

bool AtLeastAny(const OsFileVersion & version, const OsFileVersion & a, const OsFileVersion & b) {
    return AtLeast(version, a) || AtLeast(version, b);
}
} // namespace IOsSysInfoDx

uint32_t OsDirectXVersionFrom(bool (*fileVersion)(const char library[], OsFileVersion * version)) {
    using IOsSysInfoDx::AtLeastAny;
    OsFileVersion version;
    if (fileVersion("d3d9.dll", &version))
        return uint32_t(version.major) << 16 | 0x9020;
    if (fileVersion("d3d8.dll", &version)) {
        if (AtLeastAny(version, {4, 8, 1, 901}, {5, 1, 2600, 901}))
            return 0x8161;
        if (AtLeastAny(version, {4, 8, 1, 881}, {5, 1, 2600, 881}))
            return 0x8120;
    }
    // Also reached when d3d8.dll exists but is older than both of its pairs.
    if (fileVersion("ddraw.dll", &version) && AtLeastAny(version, {4, 8, 0, 400}, {5, 1, 2258, 400}))
        return 0x8020;
    return 0;
}
