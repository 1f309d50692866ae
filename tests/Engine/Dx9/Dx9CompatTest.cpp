/*
 * Checks the lookup that turns a vendor id, device id, driver version and system number into a
 * chip family, a class, a flag word, two values and a name. The version word and the device rows
 * come first, then the hand-worked cases in LOOKUPS step across driver bounds, and a sweep looks
 * at single flag bits. The binding tests use the fixture's fake Direct3D 9 instead, and check that
 * acquires and releases stay counted when creation fails or faults. The last test pins the text of
 * the assertion that a failed call raises.
 */
#include "Engine/Dx9/Dx9CompatTable.h"
#include "Engine/Dx9/Support/Dx9Fixture.h"
#include "Support/TestAssert.h"
#include "Support/TestLog.h"

#include <set>
#include <string>
#include <utility>

namespace {

// Packs the four parts of a driver version into the one 64-bit number that the lookup takes, so
// the bounds can be written below in their usual dotted order.
constexpr uint64_t V(uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
    return DxDriverVersion(a, b, c, d);
}

TEST(Dx9Compat, SystemNumbersComeFromTheVersionWord) {
    // The low byte is the major version and the high byte the minor one: 0x0A04 is 4.10 and 0x0105
    // is 5.1. The last three words, 6.1, 5.2 and 3.0, have no number of their own and answer 0.
    const std::pair<uint32_t, uint32_t> cases[] = {{0x0004, 1}, {0x0A04, 2}, {0x5A04, 3}, {0x0005, 4}, {0x0105, 5},
                                                   {0x0006, 6}, {0x0106, 0}, {0x0205, 0}, {0x0003, 0}};
    for (const auto & [version, number] : cases)
        EXPECT_EQ(Dx9CompatSystem(version), number) << std::hex << version;
}

// Every device row's first id names its row's family and chip class, except where an earlier
// row of the vendor already holds that id (the first match wins).
TEST(Dx9Compat, EachDeviceRowsFirstIdGivesItsFamilyAndClass) {
    // The sizes are pinned because the comments in LOOKUPS name rule rows by position, counted
    // from 0: row 61 is the last of 62. A row added or removed shifts those numbers and stops the
    // test here first.
    ASSERT_EQ(DX_COMPAT_DEVICE_COUNT, 129u);
    ASSERT_EQ(DX_COMPAT_RULE_COUNT, 62u);
    ASSERT_EQ(DX_COMPAT_LEVEL_COUNT, 34u);
    // The vendor and first id of the rows whose class is answered by an earlier row. Their family
    // must still agree.
    const std::set<std::pair<uint32_t, uint32_t>> earlier = {{0x1002, 0x4337}, {0x1002, 0x514D}, {0x10DE, 0x031A},
                                                             {0x10DE, 0x0324}};
    std::set<std::pair<uint32_t, uint32_t>> shadowed;
    for (size_t i = 0; i < DX_COMPAT_DEVICE_COUNT; ++i) {
        const DxCompatDeviceRow & row = DX_COMPAT_DEVICES[i];
        const DxCompatResult found = Dx9CompatLookup(row.vendor, row.first, 0, 0);
        // Checked before empty ranges are skipped, because the family is found even when no range
        // holds the id: 0x1023 with 0x9880 gives family 9 and class 0 in LOOKUPS.
        EXPECT_EQ(found.family, row.family) << i;
        if (row.first > row.last)
            continue;  // an empty range matches nothing
        if (found.chipClass != row.chipClass)
            shadowed.insert({row.vendor, row.first});
    }
    // Comparing whole sets catches both directions: a row that becomes hidden by an earlier one,
    // and a listed row that no longer is.
    EXPECT_EQ(shadowed, earlier);
    EXPECT_EQ(Dx9CompatLookup(0x1002, 0x4337, 0, 0).chipClass, 10u);
    EXPECT_EQ(Dx9CompatLookup(0x1002, 0x4336, 0, 0).chipClass, 10u);
    // The earlier row answers 47 for the shared id 0x0324, while the very next id already answers
    // 48.
    EXPECT_EQ(Dx9CompatLookup(0x10DE, 0x0324, 0, 0).chipClass, 47u);
    EXPECT_EQ(Dx9CompatLookup(0x10DE, 0x0325, 0, 0).chipClass, 48u);
    EXPECT_EQ(Dx9CompatLookup(0x10DE, 0x031A, 0, 0).chipClass, 46u);
    EXPECT_EQ(Dx9CompatLookup(0x1002, 0x514D, 0, 0).chipClass, 16u);
    EXPECT_EQ(Dx9CompatLookup(0x1002, 0x5156, 0, 0).chipClass, 18u);
}

// One call of the lookup with its full expected answer. The fields first and second stand for
// values[0] and values[1].
struct LookupCase {
    uint32_t vendor, device;
    uint64_t driver;
    uint32_t system;
    uint32_t family, chipClass, flags, first, second;
    const wchar_t * name;
};

// Worked out by hand from the tables: rule rows at and just past their driver bounds.
const LookupCase LOOKUPS[] = {
    // Chip class 46: rows 15, 20 and 36 (4.14/6.14.10.5664 to 5673), 61 (6.14.10.0 to 6177).
    {0x10DE, 0x0300, V(6, 14, 10, 5664), 0, 6, 46, 0x1400209, 1, 1, L"nvidia"},
    {0x10DE, 0x0300, V(6, 14, 10, 5672), 0, 6, 46, 0x1400209, 1, 1, L"nvidia"},
    {0x10DE, 0x0300, V(6, 14, 10, 5663), 0, 6, 46, 0x1400001, 1, 1, L"nvidia"},
    {0x10DE, 0x0300, V(6, 14, 10, 5673), 0, 6, 46, 0x1400001, 1, 1, L"nvidia"},
    {0x10DE, 0x0300, V(6, 14, 10, 6176), 0, 6, 46, 0x1400001, 1, 1, L"nvidia"},
    {0x10DE, 0x0300, V(6, 14, 10, 6177), 0, 6, 46, 0x1000001, 1, 1, L"nvidia"},
    {0x10DE, 0x0300, V(6, 14, 10, 0), 0, 6, 46, 0x1400001, 1, 1, L"nvidia"},
    {0x10DE, 0x0300, V(6, 14, 9, 65535), 0, 6, 46, 0x1000001, 1, 1, L"nvidia"},
    // Rows 3 (below 6.0.0.0), 4 (4.13.1.1240 only) and 6 (below 6.13.10.4072).
    {0x10DE, 0x0300, V(6, 13, 10, 4071), 0, 6, 46, 0x1800001, 1, 1, L"nvidia"},
    {0x10DE, 0x0300, V(6, 13, 10, 4072), 0, 6, 46, 0x1000001, 1, 1, L"nvidia"},
    {0x10DE, 0x0300, V(5, 99, 0, 0), 0, 6, 46, 0x1804001, 1, 1, L"nvidia"},
    {0x10DE, 0x0300, V(6, 0, 0, 0), 0, 6, 46, 0x1800001, 1, 1, L"nvidia"},
    {0x10DE, 0x0300, V(4, 13, 1, 1240), 0, 6, 46, 0x1804101, 1, 1, L"nvidia"},
    {0x10DE, 0x0300, V(4, 13, 1, 1241), 0, 6, 46, 0x1804001, 1, 1, L"nvidia"},
    // Chip class 13: rows 16, 29 (6.14.10.6094 to 6497), 59 (6.14.10.0 to 6476).
    {0x1002, 0x4237, V(6, 14, 10, 6093), 0, 3, 13, 0x400011, 1, 0, L"ati"},
    {0x1002, 0x4237, V(6, 14, 10, 6094), 0, 3, 13, 0x400051, 1, 0, L"ati"},
    {0x1002, 0x4237, V(6, 14, 10, 6475), 0, 3, 13, 0x400051, 1, 0, L"ati"},
    {0x1002, 0x4237, V(6, 14, 10, 6476), 0, 3, 13, 0x51, 1, 0, L"ati"},
    {0x1002, 0x4237, V(6, 14, 10, 6497), 0, 3, 13, 0x11, 1, 0, L"ati"},
    // Row 51 and 54 on the first system: ATI from 4.14.1.512, and everyone anyway.
    {0x1002, 0x4742, V(4, 14, 1, 511), 1, 3, 8, 0x18801, 2, 2, L"ati"},
    // Intel classes: rows 25, 41, 48 (class 30); 25, 32, 45 (class 27).
    {0x8086, 0x2582, V(6, 14, 10, 4000), 0, 4, 30, 0x140000C1, 1, 1, L"intel"},
    {0x8086, 0x7120, V(6, 14, 10, 4000), 0, 4, 27, 0x8001081, 0, 0, L"intel"},
    // Class 38 of the second vendor of family 6: rows 2 and 15.
    {0x12D2, 0x0018, V(7, 0, 0, 0), 0, 6, 38, 0x1000021, 0, 0, L"nvidia"},
    // Family 6 on the second and sixth systems: rows 26, 55, 57.
    {0x10DE, 0x0110, V(7, 0, 0, 0), 2, 6, 42, 0x1210803, 0, 0, L"nvidia"},
    {0x10DE, 0x0110, V(7, 0, 0, 0), 6, 6, 42, 0x1202001, 0, 0, L"nvidia"},
    // An unknown chip of a known vendor; an unknown vendor; the vendor whose only range is empty.
    {0x10DE, 0xFFFF, V(7, 0, 0, 0), 5, 6, 0, 0x1000001, 2, 2, L"nvidia"},
    {0x1234, 0x0001, V(7, 0, 0, 0), 5, 0, 0, 0x1, 2, 2, L""},
    {0x1023, 0x9880, 0, 0, 9, 0, 0x1, 2, 2, L""},
    {0x1023, 0x9800, 0, 0, 9, 0, 0x1, 2, 2, L""},
    {0x5333, 0x8A21, 0, 0, 7, 53, 0x1, 2, 2, L""},
};

TEST(Dx9Compat, LookupsAtTheRulesDriverBounds) {
    for (const LookupCase & c : LOOKUPS) {
        const DxCompatResult found = Dx9CompatLookup(c.vendor, c.device, c.driver, c.system);
        // The position in LOOKUPS, found by pointer subtraction. This works because c is a
        // reference into the array; a copy would give a meaningless distance.
        const std::string where = std::to_string(&c - LOOKUPS);
        EXPECT_EQ(found.family, c.family) << where;
        EXPECT_EQ(found.chipClass, c.chipClass) << where;
        EXPECT_EQ(found.flags, c.flags) << where << std::hex << " got 0x" << found.flags;
        EXPECT_EQ(found.values[0], c.first) << where;
        EXPECT_EQ(found.values[1], c.second) << where;
        // An unknown vendor has to answer an empty string and not null, as EXPECT_STREQ tells the
        // two apart.
        EXPECT_STREQ(found.name, c.name) << where;
    }
}

TEST(Dx9Compat, OldSystemsLoseShadersAndEveryNvidiaChipGetsItsFlag) {
    for (uint32_t system : {1u, 2u, 3u}) {
        // The mask holds two bits, 0x10000 and 0x800, and both must be set. The unknown vendor
        // 0x1234 shows that the system number alone is enough; the Intel chip shows that a known
        // vendor gets them as well.
        EXPECT_EQ(Dx9CompatLookup(0x1234, 1, 0, system).flags & 0x10800, 0x10800u) << system;
        EXPECT_EQ(Dx9CompatLookup(0x8086, 0x2562, V(6, 14, 10, 1), system).flags & 0x10800, 0x10800u) << system;
    }
    for (uint32_t system : {0u, 4u, 5u, 6u})
        EXPECT_EQ(Dx9CompatLookup(0x1234, 1, 0, system).flags & 0x10800, 0u) << system;
    // Bit 0x1000000 has to follow from the vendor, whatever the device or driver. Version 5665
    // lies inside the 5664 to 5673 window, where further flags are added, and must not displace
    // it.
    for (uint32_t device : {0x0020u, 0x0300u, 0x0099u, 0x7777u})
        for (uint64_t driver : {uint64_t(0), V(6, 14, 10, 5665), V(9, 18, 13, 1)})
            EXPECT_TRUE(Dx9CompatLookup(0x10DE, device, driver, 0).flags & 0x1000000) << device;
}

using Dx9Bind = CDx9FakeTest;

TEST_F(Dx9Bind, AFailedAcquireStillCountsAndTheReleaseBalancesIt) {
    // The fake is taken out and a creator that yields no object put in its place, so the acquire
    // answers 0 and yet the count rises to 1. A caller can therefore release without looking at
    // the answer.
    FakeD3d9Install(nullptr);
    Dx9BindSetTestCreate([]() -> IDirect3D9 * { return nullptr; });
    EXPECT_EQ(Dx9BindAcquire(), 0u);
    EXPECT_EQ(Dx9BindTestCount(), 1u);
    Dx9BindRelease();
    EXPECT_EQ(Dx9BindTestCount(), 0u);
    // The count is back at 0, so one release too many is a programming error and asserts.
    EXPECT_ASSERTS(Dx9BindRelease());
    FakeD3d9Install(&m_fake);
    // Two acquires share one object; the last release gives it back.
    EXPECT_EQ(Dx9BindAcquire(), 1u);
    EXPECT_EQ(Dx9BindAcquire(), 1u);
    // One reference more than the 1 left at the end, although there were two acquires: the second
    // took none of its own.
    EXPECT_EQ(m_fake.References(), 2u);
    Dx9BindRelease();
    EXPECT_EQ(m_fake.References(), 2u);
    Dx9BindRelease();
    EXPECT_EQ(m_fake.References(), 1u);
}

TEST_F(Dx9Bind, AFaultWhileLoadingIsLoggedAndAnswersNoDirect3D) {
    FakeD3d9Install(nullptr);
    // The write through a null pointer raises an access violation inside the creator; volatile
    // keeps the compiler from dropping it.
    Dx9BindSetTestCreate([]() -> IDirect3D9 * {
        *static_cast<volatile int *>(nullptr) = 1;
        return nullptr;
    });
    CTestLogLines log;
    EXPECT_EQ(Dx9BindAcquire(), 0u);
    Dx9BindRelease();
    // Asserted, because the next line reads element 0.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("Direct3D9 initialization exception caught"), std::string::npos);
    EXPECT_EQ(EnumAdapter(0), DDI_NO_D3D);
    FakeD3d9Install(&m_fake);
    EXPECT_EQ(EnumAdapter(0), DDI_OK) << "the next attempt loads again";
}

TEST(Dx9CheckResult, AFailedCallIsFatalWithItsResult) {
    const TestAssertion caught = TestCatchAssert([] { DX9_CHECK(D3DERR_INVALIDCALL); });
    // D3DERR_INVALIDCALL is 0x88760000 plus 2156, which is 0x86c.
    EXPECT_EQ(caught.expression, "!FAILED(result), result = 0x8876086c");
    EXPECT_EQ(caught.file, "Dx9CompatTest.cpp");
}

} // namespace
