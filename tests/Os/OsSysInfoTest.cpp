// The system information record from fake sources, and the real record under Wine.
#include "Os/OsSysInfo.h"
#include "Os/OsSysInfoProbe.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Leaf values of a fake processor; leaves it lacks answer zeros.
struct FakeCpu {
    // When false, FakeCpuid fails for each leaf, as on a processor without the instruction.
    bool hasCpuid = true;
    uint32_t leaf0[4] = {};
    uint32_t leaf1[4] = {};
    uint32_t ext0[4] = {};
    uint32_t ext1[4] = {};
};
FakeCpu g_cpu;
OsSoundInfo g_sound;

// The registers are stored in the order EAX, EBX, ECX, EDX, but CPUID spells the vendor through
// EBX, EDX, ECX. "GenuineIntel" therefore goes in as "Genu" at index 1, "ineI" at 3 and "ntel" at
// 2. Index 0, the highest supported leaf, is left for the test to set.
void SetVendor(const char vendor[12]) {
    std::memcpy(&g_cpu.leaf0[1], vendor, 4);
    std::memcpy(&g_cpu.leaf0[3], vendor + 4, 4);
    std::memcpy(&g_cpu.leaf0[2], vendor + 8, 4);
}

// Any leaf other than 0, 1 and 0x80000000 is answered from ext1. On failure the registers are left
// as they were.
bool FakeCpuid(uint32_t leaf, uint32_t registers[4]) {
    if (!g_cpu.hasCpuid)
        return false;
    const uint32_t * source = leaf == 0 ? g_cpu.leaf0 : leaf == 1 ? g_cpu.leaf1
                                      : leaf == 0x80000000 ? g_cpu.ext0 : g_cpu.ext1;
    std::memcpy(registers, source, 16);
    return true;
}

// The sources are matched by position, and several values check a conversion. The processor count
// 0x105 must be cut to its low byte, 5. Memory of 8 GB plus 300 KB must round to 8192 MB. The
// modem source stores 1 but returns false, so it must be recorded as failed and not as connected.
// Of the DirectX version 0x00059020 only the low half, 0x9020, fits the field.
const OsSysInfoSources FAKE = {
    [] { return 0x105u; },
    FakeCpuid,
    [] { return 2394u; },
    [](uint8_t * major, uint8_t * minor) { *major = 6, *minor = 1; },
    [] { return (uint64_t(8) << 30) + 300 * 1024; },
    [](uint32_t * connected) { return *connected = 1, false; },
    [](uint32_t * found) { return *found = 1, true; },
    [](uint32_t * vendor, uint32_t * device, uint32_t * build) { *vendor = 0x10DE, *device = 0x1234, *build = 0x5678; },
    [] { return uint64_t(256) << 20; },
    [] { return 0x00059020u; },
    [] { return static_cast<const OsSoundInfo *>(&g_sound); },
};

// The fakes are globals, so a test that skipped this would inherit the processor and sound
// settings of the one before.
void ResetFakes() {
    g_cpu = FakeCpu{};
    g_sound = OsSoundInfo{};
}

// Little-endian writes into an expected image of the record.
struct Image {
    // The expected bytes are laid out by offset, not through the record's struct, so a field that
    // moves or changes its size makes the comparison fail.
    uint8_t bytes[OS_SYSTEM_INFO_SIZE] = {};
    void Put(size_t offset, uint64_t value, size_t size) {
        for (size_t i = 0; i < size; ++i)
            bytes[offset + i] = uint8_t(value >> (8 * i));
    }
    // The terminator is not copied. Shorter texts are padded by the zeros already there, and the
    // 12-byte vendor fills its field completely.
    void Text(size_t offset, const char text[]) { std::memcpy(bytes + offset, text, std::strlen(text)); }
};

TEST(OsSysInfo, FillsEveryFieldAtItsOffset) {
    ResetFakes();
    // Leaf 1 is used only when leaf 0 reports it as supported; with 0 here the features and the
    // signature would stay empty.
    g_cpu.leaf0[0] = 1;
    SetVendor("GenuineIntel");
    g_cpu.leaf1[0] = 0x000306A9;
    g_cpu.leaf1[2] = 1u << 0;                                              // SSE3
    g_cpu.leaf1[3] = 1u << 4 | 1u << 15 | 1u << 23 | 1u << 25 | 1u << 26;  // TSC, CMOV, MMX, SSE, SSE2
    std::strcpy(g_sound.device, "Speakers");
    std::strcpy(g_sound.vendor, "Maker");
    g_sound.caps = 0x00400202;
    OsSystemInfoRecord record;
    // The nonzero fill exposes bytes the function leaves unwritten, because the expected image is
    // zero wherever nothing is put.
    std::memset(&record, 0xCC, sizeof(record));
    OsFillSystemInfo(&record, FAKE);

    Image expected;
    expected.Put(0, 3, 1);
    expected.Put(2, 92, 2);
    expected.Put(4, 5, 1);
    // Six flags, one for each feature bit set above: one from ECX and five from EDX.
    expected.Put(6, 0x2 | 0x10 | 0x40 | 0x80 | 0x100 | 0x200, 2);
    expected.Put(8, 2394, 2);
    // The signature field is 16 bits wide, so 0x000306A9 loses its upper part and leaves 0x6A9.
    expected.Put(10, 0x6A9, 2);
    expected.Text(12, "GenuineIntel");
    expected.Put(24, 6, 1);
    expected.Put(25, 1, 1);
    expected.Put(26, 8192, 2);
    expected.Put(28, OS_PROBE_MODEM_FAILED | OS_PROBE_DVD, 4);
    expected.Put(32, 0x1234, 4);
    expected.Put(36, 0x5678, 4);
    expected.Put(40, 0x10DE, 4);
    expected.Put(44, 256, 2);
    expected.Put(46, 0x9020, 2);
    expected.Text(48, "Speakers");
    expected.Text(72, "Maker");
    expected.Put(88, 0x00400202, 4);
    EXPECT_EQ(std::memcmp(&record, expected.bytes, sizeof(record)), 0);
}

TEST(OsSysInfo, ProcessorWithoutCpuidIsUnknown) {
    ResetFakes();
    g_cpu.hasCpuid = false;
    OsSystemInfoRecord record;
    OsFillSystemInfo(&record, FAKE);
    // The processor count comes from its own source and does not depend on CPUID.
    EXPECT_EQ(record.processors, 5);
    EXPECT_EQ(record.features, 0);
    EXPECT_EQ(record.signature, 0);
    EXPECT_EQ(record.clockMhz, 0);  // no time-stamp counter known
    EXPECT_EQ(std::string(record.vendor, 12), std::string(12, '\0'));
    EXPECT_EQ(std::string(record.soundDevice, 24), std::string(24, '\0'));  // sound never set
    EXPECT_EQ(record.soundCaps, 0u);
}

TEST(OsSysInfo, FeatureBitsFollowTheirRegisterBits) {
    struct Case {
        uint16_t bit;
        int reg;  // 2 ECX, 3 EDX
        unsigned index;
    };
    const Case cases[] = {{OS_CPU_CMOV, 3, 15}, {OS_CPU_EST, 2, 7},   {OS_CPU_HT, 3, 28},
                          {OS_CPU_MMX, 3, 23},  {OS_CPU_PSN, 3, 18},  {OS_CPU_SSE, 3, 25},
                          {OS_CPU_SSE2, 3, 26}, {OS_CPU_SSE3, 2, 0},  {OS_CPU_TSC, 3, 4}};
    for (const Case & c : cases) {
        ResetFakes();
        g_cpu.leaf0[0] = 1;
        SetVendor("GenuineIntel");
        // A single register bit is set for each case, so the exact comparison below also proves
        // that it raises no other feature flag.
        g_cpu.leaf1[c.reg] = 1u << c.index;
        OsSystemInfoRecord record{};
        OsFillProcessorInfo(&record, FAKE);
        EXPECT_EQ(record.features, c.bit) << c.index;
    }
    // 3DNow! needs an AMD processor that reports the extended leaf.
    struct Amd {
        const char * vendor;
        uint32_t maxExtended;
        uint16_t expected;
    };
    // Bit 31 of the extended leaf's EDX is set in all three cases. Only the first may report it:
    // the second processor's highest extended leaf is 0x80000000, one short of the needed
    // 0x80000001, and the third has the leaf but another vendor.
    const Amd amds[] = {{"AuthenticAMD", 0x80000001, OS_CPU_3DNOW},
                        {"AuthenticAMD", 0x80000000, 0},
                        {"GenuineIntel", 0x80000008, 0}};
    for (const Amd & amd : amds) {
        ResetFakes();
        SetVendor(amd.vendor);
        g_cpu.ext0[0] = amd.maxExtended;
        g_cpu.ext1[3] = 1u << 31;
        OsSystemInfoRecord record{};
        OsFillProcessorInfo(&record, FAKE);
        EXPECT_EQ(record.features, amd.expected) << amd.vendor << amd.maxExtended;
        EXPECT_EQ(record.signature, 0);  // leaf 1 not reported
    }
}

TEST(OsSysInfo, MegabytesRoundAndSaturate) {
    // Half a megabyte, 0x80000 bytes, rounds up and one byte less rounds down. 2147483647 is one
    // byte short of 2048 MB and so gives 2048.
    EXPECT_EQ(OsSysInfoMegabytes(2147483647), 2048);
    EXPECT_EQ(OsSysInfoMegabytes(0x7FFFF), 0);
    EXPECT_EQ(OsSysInfoMegabytes(0x80000), 1);
    EXPECT_EQ(OsSysInfoMegabytes((uint64_t(0xFFFF) << 20) + 0x7FFFF), 0xFFFF);
    EXPECT_EQ(OsSysInfoMegabytes(uint64_t(64) << 30), 0xFFFF);  // past the 16-bit field
    // Adding half a megabyte to this value before dividing would overflow 64 bits and give 0, so
    // it checks that saturation also holds at the very top.
    EXPECT_EQ(OsSysInfoMegabytes(UINT64_MAX - 0x1000), 0xFFFF);
}

TEST(OsSysInfo, SoundDescriptionIsCutAndPacked) {
    OsSetSoundInfo("abcdefghijklmnopqrstuvwxyz1234", "ABCDEFGHIJKLMNOPQRST", 32, 64, 2);
    const OsSoundInfo * sound = OsGetSoundInfo();
    // The record's 24 and 16 byte text fields leave 23 and 15 characters beside the terminator.
    EXPECT_STREQ(sound->device, "abcdefghijklmnopqrstuvw");
    EXPECT_STREQ(sound->vendor, "ABCDEFGHIJKLMNO");
    EXPECT_EQ(sound->caps, 0x00400202u);
    // The description is kept between calls, so it is emptied again for whatever runs next.
    OsSetSoundInfo("", "", 0, 0, 0);
}

// File versions of a fake system: library name -> version, absent when not listed.
struct FakeLibrary {
    const char * name;
    OsFileVersion version;
};
std::vector<FakeLibrary> g_libraries;

// A library that is not listed returns false and leaves the version untouched, which stands for a
// missing file.
bool FakeFileVersion(const char library[], OsFileVersion * version) {
    for (const FakeLibrary & fake : g_libraries) {
        if (std::strcmp(fake.name, library) == 0) {
            *version = fake.version;
            return true;
        }
    }
    return false;
}

TEST(OsSysInfo, DirectXVersionFromLibraryVersions) {
    struct Case {
        std::vector<FakeLibrary> libraries;
        uint32_t expected;
    };
    const Case cases[] = {
        {{{"d3d9.dll", {5, 3, 2600, 1}}, {"d3d8.dll", {5, 1, 2600, 901}}}, 0x00059020},
        {{{"d3d9.dll", {4, 9, 0, 904}}}, 0x00049020},
        {{{"d3d8.dll", {4, 8, 1, 901}}}, 0x8161},
        {{{"d3d8.dll", {4, 9, 0, 0}}}, 0x8161},
        {{{"d3d8.dll", {5, 1, 2600, 901}}}, 0x8161},
        {{{"d3d8.dll", {5, 1, 2600, 900}}}, 0x8120},
        {{{"d3d8.dll", {4, 8, 1, 881}}}, 0x8120},
        {{{"d3d8.dll", {4, 8, 1, 880}}, {"ddraw.dll", {4, 8, 0, 400}}}, 0x8020},
        {{{"d3d8.dll", {6, 0, 0, 0}}, {"ddraw.dll", {5, 1, 2258, 400}}}, 0x8020},  // another major counts as none
        {{{"ddraw.dll", {5, 1, 2258, 399}}}, 0},
        {{{"ddraw.dll", {5, 0, 9999, 9999}}}, 0},
        {{}, 0},
    };
    for (const Case & c : cases) {
        g_libraries = c.libraries;
        EXPECT_EQ(OsDirectXVersionFrom(FakeFileVersion), c.expected) << std::hex << c.expected;
    }
}

TEST(OsSysInfo, NtVersionFallsBackToTheCompatibilityAnswer) {
    // The first function wins when it succeeds, and only the low byte of each number is kept:
    // 0x10A becomes 0x0A and 0x203 becomes 0x03.
    const OsNtVersionApi kernel = {[](uint32_t * major, uint32_t * minor) { return *major = 0x10A, *minor = 0x203, true; },
                                   [] { return 0x1DB10106u; }};
    // When the first function fails, the packed answer is used: the low byte of 0x1DB10106 is the
    // major version, 6, and the next byte the minor, 1.
    const OsNtVersionApi compatibility = {[](uint32_t *, uint32_t *) { return false; }, [] { return 0x1DB10106u; }};
    uint8_t major, minor;
    OsGetNtVersionWith(kernel, &major, &minor);
    EXPECT_EQ(major, 0x0A);
    EXPECT_EQ(minor, 0x03);
    OsGetNtVersionWith(compatibility, &major, &minor);
    EXPECT_EQ(major, 6);
    EXPECT_EQ(minor, 1);
}

} // namespace
