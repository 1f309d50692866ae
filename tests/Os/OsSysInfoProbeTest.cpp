// The probes' steps against fake systems, the exception guard, and the real record.
#include "Exe/ExeTestSupport.h"
#include "Os/OsGuard.h"
#include "Os/OsSysInfo.h"
#include "Os/OsSysInfoProbe.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A fake machine's optical drives, and what the probe did with them.
struct Drive {
    std::string path;
    bool opens = true;
    bool answers = true;
    uint32_t type = OS_DEVICE_CD_ROM;
    // When false, DetailSize reports failure, which must end the probe before it reaches later
    // drives.
    bool sizeAsked = true;    // the system asks for a detail buffer
    bool detailWorks = true;
};

struct Machine {
    bool library = true;
    bool classSet = true;
    bool interfaceSet = true;
    std::vector<Drive> drives;
    // What happened.
    int loads = 0, unloads = 0, setsOpened = 0, setsDestroyed = 0, devicesOpened = 0, devicesClosed = 0;
    // Holds each index the probe asked for, including the one past the last drive that ends the
    // enumeration.
    std::vector<uint32_t> enumerated;
};
// Load and OpenDevice get no context argument, so the fake's state has to be global.
Machine g_machine;
// Only the addresses matter: they serve as distinct handles, which lets the fakes check that the
// right one comes back.
int g_library, g_classSet, g_interfaceSet;

void * Load() {
    if (!g_machine.library)
        return nullptr;
    // Counted only on success, so the test can demand exactly one unload for each load and none
    // after a failed one.
    ++g_machine.loads;
    return &g_library;
}

void Unload(void * library) {
    EXPECT_EQ(library, &g_library);
    ++g_machine.unloads;
}

void * OpenClassSet(void *) {
    // Adding the bool counts a set only when it is really handed out, to be matched later by
    // setsDestroyed.
    g_machine.setsOpened += g_machine.classSet;
    return g_machine.classSet ? &g_classSet : nullptr;
}

void * OpenInterfaceSet(void *) {
    g_machine.setsOpened += g_machine.interfaceSet;
    return g_machine.interfaceSet ? &g_interfaceSet : nullptr;
}

void DestroySet(void *, void *) {
    ++g_machine.setsDestroyed;
}

// The index is written into the interface's storage even when it is past the end; only the return
// value tells the probe to stop. The later callbacks recover the drive from that storage.
bool EnumInterface(void *, void * set, uint32_t index, OsDvdInterface * iface) {
    EXPECT_EQ(set, &g_interfaceSet);
    g_machine.enumerated.push_back(index);
    std::memcpy(iface->storage, &index, sizeof(index));
    return index < g_machine.drives.size();
}

// Valid only after EnumInterface returned true for this interface, since the index is not checked
// against the drive list.
const Drive & DriveOf(const OsDvdInterface * iface) {
    uint32_t index;
    std::memcpy(&index, iface->storage, sizeof(index));
    return g_machine.drives[index];
}

// The size is 8 leading bytes, the path and its terminator. For the 13-character path
// \\?\ide#dvd#6 that is 8 + 13 + 1 = 22. It is written even when the call reports failure.
bool DetailSize(void *, void *, OsDvdInterface * iface, uint32_t * size) {
    *size = uint32_t(8 + DriveOf(iface).path.size() + 1);
    return DriveOf(iface).sizeAsked;
}

const char * Detail(void *, void *, OsDvdInterface * iface, void * buffer, uint32_t size) {
    const Drive & drive = DriveOf(iface);
    if (!drive.detailWorks)
        return nullptr;
    // The path starts after the same 8 bytes that DetailSize counted; the two must change
    // together.
    char * path = static_cast<char *>(buffer) + 8;
    EXPECT_EQ(size, 8 + drive.path.size() + 1);
    std::memcpy(path, drive.path.c_str(), drive.path.size() + 1);
    return path;
}

// The device handle is the address of the Drive inside g_machine.drives, so that vector must not
// change while a probe runs. Of drives with equal paths, the first that opens is returned.
void * OpenDevice(const char path[]) {
    for (Drive & drive : g_machine.drives) {
        if (drive.path == path && drive.opens) {
            ++g_machine.devicesOpened;
            return &drive;
        }
    }
    return nullptr;
}

// The type is stored even when the drive does not answer, so the probe has to go by the return
// value.
bool DeviceType(void * device, uint32_t * type) {
    const Drive * drive = static_cast<const Drive *>(device);
    *type = drive->type;
    return drive->answers;
}

void CloseDevice(void *) {
    ++g_machine.devicesClosed;
}

// The entries are matched by position. Unload and CloseDevice share a signature, as do
// OpenClassSet and OpenInterfaceSet, so swapping either pair would still compile.
const OsDvdApi FAKE_DVD = {Load,       Unload, OpenClassSet, OpenInterfaceSet, DestroySet, EnumInterface,
                           DetailSize, Detail, OpenDevice,   DeviceType,       CloseDevice};

TEST(OsProbeDvd, FindsDvdDrivesAndReleasesWhatItOpened) {
    struct Case {
        const char * name;
        Machine machine;
        bool success;
        uint32_t found;
        size_t enumerations;
    };
    const Drive cd{"\\\\?\\ide#cdromdrive#1"};
    Drive dvdByName{"\\\\?\\ide#CdRomDVD-ROM#2"};
    // This drive cannot be opened, which leaves the probe only the "DVD" in its path to go by.
    dvdByName.opens = false;
    // This one opens and answers with the CD-ROM type, and that answer must outweigh the "dvd" in
    // its path.
    Drive namedDvdButCd{"\\\\?\\scsi#dvdwriter#3"};
    Drive dvd{"\\\\?\\ide#cdromdrive#4"};
    dvd.type = OS_DEVICE_DVD;
    Drive silent{"\\\\?\\ide#cdromdrive#5"};
    silent.answers = false;
    Drive noSize{"\\\\?\\ide#dvd#6"};
    noSize.sizeAsked = false;
    Drive noDetail{"\\\\?\\ide#dvd#7"};
    noDetail.detailWorks = false;
    Machine noLibrary;
    noLibrary.library = false;
    Machine noClassSet;
    noClassSet.classSet = false;
    Machine noInterfaceSet;
    noInterfaceSet.interfaceSet = false;

    // The last number is how many times EnumInterface is called. A search without a hit makes one
    // call more than there are drives: two CD drives give indexes 0, 1 and the failing 2, so 3. A
    // hit stops at once: CD, DVD, CD ends at index 1, so 2. A failed detail step also stops at
    // once, so the DVD drive behind it is not reached and the probe fails after 1 call.
    const Case cases[] = {
        {"no setup library", noLibrary, false, 0, 0},
        {"no class set", noClassSet, false, 0, 0},
        {"no interface set", noInterfaceSet, false, 0, 0},
        {"no drives", Machine{}, false, 0, 1},
        {"a CD drive", Machine{.drives = {cd}}, true, 0, 2},
        {"DVD by name only", Machine{.drives = {dvdByName}}, true, 1, 1},
        {"DVD by name, then a CD drive", Machine{.drives = {dvdByName, cd}}, true, 1, 1},
        {"named dvd but a CD drive, then a CD drive", Machine{.drives = {namedDvdButCd, cd}}, true, 0, 3},
        {"CD then DVD then CD", Machine{.drives = {cd, dvd, cd}}, true, 1, 2},
        {"a drive that does not answer", Machine{.drives = {silent}}, false, 0, 2},
        {"no detail size", Machine{.drives = {noSize, dvd}}, false, 0, 1},
        {"no detail", Machine{.drives = {noDetail, dvd}}, false, 0, 1},
    };
    for (const Case & c : cases) {
        // Assigning the whole machine also sets the counters and the list of indexes back to zero
        // for the next case.
        g_machine = c.machine;
        // The 7 is neither possible answer, so it shows whether the probe stores a result on its
        // failure paths too.
        uint32_t found = 7;
        EXPECT_EQ(OsProbeDvdDriveWith(FAKE_DVD, &found), c.success) << c.name;
        EXPECT_EQ(found, c.found) << c.name;
        EXPECT_EQ(g_machine.enumerated.size(), c.enumerations) << c.name;
        // Whatever path the probe leaves by, each library, set and device that was opened must
        // have been released the same number of times.
        EXPECT_EQ(g_machine.unloads, g_machine.loads) << c.name;
        EXPECT_EQ(g_machine.setsDestroyed, g_machine.setsOpened) << c.name;
        EXPECT_EQ(g_machine.devicesClosed, g_machine.devicesOpened) << c.name;
    }
}

// A fake Internet library.
struct Internet {
    bool library = true;
    int result = 1;
    uint32_t flags = 0;
    bool faults = false;
    int unloads = 0;
};
// The lambdas below capture nothing, as conversion to function pointers requires, so they reach
// their settings through this global.
Internet g_internet;

const OsModemApi FAKE_MODEM = {
    [] { return g_internet.library ? static_cast<void *>(&g_internet) : nullptr; },
    [](void *) { ++g_internet.unloads; },
    [](void *, uint32_t * flags) {
        // The probe must clear the flags before the call, or stale bits could be read as a
        // connection.
        EXPECT_EQ(*flags, 0u);
        // The write through null raises an access violation inside the library call, which the
        // probe has to survive and report as a failure.
        if (g_internet.faults)
            *static_cast<volatile uint32_t *>(nullptr) = 1;
        *flags = g_internet.flags;
        return g_internet.result;
    },
};

TEST(OsProbeModem, ReportsModemConnections) {
    struct Case {
        const char * name;
        Internet internet;
        bool success;
        uint32_t connected;
        int unloads;
    };
    // A connection is reported only when the call returns nonzero and bit 0 of the flags is set:
    // flags 1 | 4 give 1, flags 2 give 0, and flags 1 with result 0 also give 0. Both zero answers
    // still count as successful probes.
    const Case cases[] = {
        {"no library", {.library = false}, false, 0, 0},
        {"LAN only", {.flags = 2}, true, 0, 1},
        {"modem and proxy", {.flags = 1 | 4}, true, 1, 1},
        {"offline modem", {.result = 0, .flags = 1}, true, 0, 1},
        {"exception", {.faults = true}, false, 0, 0},  // the library stays loaded
    };
    for (const Case & c : cases) {
        g_internet = c.internet;
        CExeLogCollector log;
        uint32_t connected = 7;
        EXPECT_EQ(OsIsModemConnectedWith(FAKE_MODEM, &connected), c.success) << c.name;
        EXPECT_EQ(connected, c.connected) << c.name;
        EXPECT_EQ(g_internet.unloads, c.unloads) << c.name;
        // The message must appear exactly once after a fault and not at all otherwise.
        EXPECT_EQ(log.Count(L"InternetGetConnectedState() has thrown an exception."), c.internet.faults ? 1u : 0u)
            << c.name;
    }
}

// The volatile access keeps the faulting write from being optimised away.
void Fault(void *) {
    *static_cast<volatile int *>(nullptr) = 1;
}

void Count(void * argument) {
    ++*static_cast<int *>(argument);
}

// A guard inside a guard: the inner one catches, the outer call goes on.
void Nested(void * argument) {
    EXPECT_FALSE(OsCallGuarded(Fault, nullptr));
    // Reached only if the inner guard returned normally after its fault; the count proves that the
    // outer call went on.
    Count(argument);
}

TEST(OsCallGuarded, CatchesFaultsOfTheCallOnly) {
    int calls = 0;
    EXPECT_TRUE(OsCallGuarded(Count, &calls));
    EXPECT_FALSE(OsCallGuarded(Fault, nullptr));
    EXPECT_TRUE(OsCallGuarded(Nested, &calls));
    EXPECT_TRUE(OsCallGuarded(Count, &calls));
    // Two direct calls and the one inside Nested make 3; the faulting calls add nothing.
    EXPECT_EQ(calls, 3);
}

TEST(OsSysInfo, RealRecordUnderWine) {
    OsSystemInfoRecord record;
    OsGetSystemInfo(&record);
    EXPECT_EQ(record.version, OS_SYSTEM_INFO_VERSION);
    EXPECT_EQ(record.size, OS_SYSTEM_INFO_SIZE);
    EXPECT_GT(record.processors, 0);
    // The vendor field is 12 bytes without a terminator, so the string is built with an explicit
    // length.
    EXPECT_NE(std::string(record.vendor, 12), std::string(12, '\0'));
    // The clock speed is known exactly when the processor has a time-stamp counter; without one it
    // stays 0.
    EXPECT_EQ(record.clockMhz != 0, (record.features & OS_CPU_TSC) != 0);
    EXPECT_GE(record.osMajor, 5);
    EXPECT_GT(record.memoryMb, 0);
    EXPECT_EQ(record.direct3d & 0xFFFF, 0x9020);  // Wine ships d3d9.dll
    // A probe either finds its device or fails, so both bits together would be a contradiction.
    // Both clear is valid: the probe worked and found nothing.
    EXPECT_NE(record.probes & (OS_PROBE_MODEM | OS_PROBE_MODEM_FAILED), OS_PROBE_MODEM | OS_PROBE_MODEM_FAILED);
    EXPECT_NE(record.probes & (OS_PROBE_DVD | OS_PROBE_DVD_FAILED), OS_PROBE_DVD | OS_PROBE_DVD_FAILED);

    OsSystemInfoRecord processor{};
    OsGetProcessorInfo(&processor);
    // The processor-only call must agree with the processor part of the full record.
    EXPECT_EQ(std::memcmp(processor.vendor, record.vendor, 12), 0);
    EXPECT_EQ(processor.signature, record.signature);
    EXPECT_EQ(processor.features, record.features);
}

// Prints the record for tools/sysinfo_check.py, which compares it with the host's own view.
TEST(OsSysInfoDump, PrintsTheRecord) {
    // Without the variable the test skips itself, so an ordinary run does not print the dump.
    if (!std::getenv("OV_SYSINFO_DUMP"))
        GTEST_SKIP() << "runs under tools/sysinfo_check.py (CTest entry Os_sysinfo)";
    OsSystemInfoRecord record;
    OsGetSystemInfo(&record);
    std::string hex;
    char digits[3];
    for (size_t i = 0; i < sizeof(record); ++i) {
        // Bytes go out in memory order, two digits each, so the reader of the line has to know the
        // record's layout and byte order. The buffer holds the two digits and the terminator.
        std::snprintf(digits, sizeof(digits), "%02x", reinterpret_cast<const uint8_t *>(&record)[i]);
        hex += digits;
    }
    std::printf("OV_SYSINFO %s\nOV_DIRECTX %08x\n", hex.c_str(), unsigned(OsGetDirectXVersion()));
    std::fflush(stdout);
}

} // namespace
