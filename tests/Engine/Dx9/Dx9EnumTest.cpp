#include "Engine/Dx9/Dx9CompatTable.h"
#include "Engine/Dx9/Support/Dx9Fixture.h"
#include "Support/TestAssert.h"

#include <string>

namespace {

using Dx9Enum = CDx9FakeTest;
using namespace IDx9;

// What the fixture's adapter (shader model 3, 4 samples, unknown chip) has.
constexpr uint32_t FULL_CAPS = DX_CAP_CUBE_MIP | DX_CAP_ANISO_4 | DX_CAP_ANISO_8 | DX_CAP_ANISO_16 |
                               DX_CAP_MIP_LINEAR | DX_CAP_GAMMA | DX_CAP_HAL | DX_CAP_HW_RASTER | DX_CAP_HW_TNL |
                               DX_CAP_AA_4 | DX_CAP_NONPOW2 | DX_CAP_PS_11 | DX_CAP_PS_14 | DX_CAP_PS_20 |
                               DX_CAP_VS_CONSTANTS | DX_CAP_VS_11 | DX_CAP_ALWAYS;

TEST_F(Dx9Enum, AHardwareAdapterReportsItsCapabilitiesAndVideoMemory) {
    uint32_t caps = 0, memory = 0;
    wchar_t text[8];
    ASSERT_EQ(EnumAdapter(0, &caps, &memory, text, 8), DDI_OK);
    EXPECT_EQ(caps, FULL_CAPS);
    EXPECT_EQ(memory, 256u << 20) << "the diagnostics' answer";
    // Eight wide characters hold seven and the terminator, so the description ends after "Fake
    // Ad".
    EXPECT_STREQ(text, L"Fake Ad") << "cut to the buffer";
    const DxAdapter adapter = Adapter(0);
    EXPECT_EQ(adapter.vertexConstants, 256u);
    EXPECT_EQ(adapter.stages, 8u);
    EXPECT_EQ(adapter.clipPlanes, 6u);
    EXPECT_EQ(adapter.compat, DX_COMPAT_CLIP_EMULATED);
    EXPECT_EQ(adapter.compatValues[0], 2u);
    EXPECT_EQ(adapter.nonMaskable, 0u);
    EXPECT_EQ(EnumAdapter(1), DDI_NO_DEVICE);
    // DirectDraw is only a fallback: the diagnostics answered, so it must not have been asked.
    EXPECT_EQ(m_ddrawCalls, 0u);
}

// Synthetic caps: what each adapter's driver says, and the flags and values that must follow.
struct CapsCase {
    const char * what;
    // Edits a freshly made hardware adapter, so a row lists only what differs from the plain one.
    void (*change)(FakeAdapter & adapter);
    // Compared for equality, not as a subset: a flag too many fails the row just as a missing one
    // does.
    uint32_t caps;
    uint32_t vertexConstants;
};

// The last row has to stay last, because the test reads its adapter again after the loop.
const CapsCase CAPS_CASES[] = {
    {"nvidia, only the non-maskable type with 2 levels",
     [](FakeAdapter & a) {
         a.identifier.VendorId = 0x10DE;
         a.identifier.DeviceId = 0x7777;
         a.identifier.DriverVersion.HighPart = 0x00070000;  // 7.0.0.0: no driver rows apply
         // Bit n stands for multisample type n, so this is bits 1 and 8, or 0x102. FULL_CAPS
         // already holds the 4-sample flag, which leaves 2, 3 and 8 to be added.
         a.multiSampleTypes = 1u << D3DMULTISAMPLE_NONMASKABLE | 1u << D3DMULTISAMPLE_8_SAMPLES;
         a.nonMaskableQualities = 2;
     },
     FULL_CAPS | DX_CAP_AA_2 | DX_CAP_AA_3 | DX_CAP_AA_8, 256},
    {"another vendor, only the non-maskable type with 1 level",
     [](FakeAdapter & a) {
         a.multiSampleTypes = 1u << D3DMULTISAMPLE_NONMASKABLE;
         // With a single level the 3-sample flag is not expected, unlike in the row above with two
         // levels.
         a.nonMaskableQualities = 1;
     },
     FULL_CAPS | DX_CAP_AA_2 | DX_CAP_AA_4, 256},
    {"vertex shaders 2.0 without pixel shaders",
     [](FakeAdapter & a) {
         a.caps.VertexShaderVersion = D3DVS_VERSION(2, 0);
         // Without pixel shaders the vertex shader flags go too, although version 2.0 is reported,
         // and the constant count becomes 0.
         a.caps.PixelShaderVersion = 0;
     },
     FULL_CAPS & ~(DX_CAP_PS_11 | DX_CAP_PS_14 | DX_CAP_PS_20 | DX_CAP_VS_11 | DX_CAP_VS_CONSTANTS), 0},
    {"few and many vertex constants",
     [](FakeAdapter & a) { a.caps.MaxVertexShaderConst = 64; }, FULL_CAPS, 96},
    {"pixel shaders 1.4, anisotropy 8, power-of-two textures only, no gamma",
     [](FakeAdapter & a) {
         a.caps.PixelShaderVersion = D3DPS_VERSION(1, 4);
         // A limit of 8 keeps the flags for 4 and 8 and drops only the one for 16.
         a.caps.MaxAnisotropy = 8;
         a.caps.TextureCaps = D3DPTEXTURECAPS_POW2;
         a.caps.Caps2 = 0;
         // The constant count is held between 96 and 256: 1000 comes down to 256 here, and the 64
         // of the row above goes up to 96.
         a.caps.MaxVertexShaderConst = 1000;
     },
     FULL_CAPS & ~(DX_CAP_PS_20 | DX_CAP_ANISO_16 | DX_CAP_NONPOW2 | DX_CAP_GAMMA), 256},
    {"chip class 13: anisotropic filtering is not offered",
     [](FakeAdapter & a) {
         a.identifier.VendorId = 0x1002;
         a.identifier.DeviceId = 0x4237;
         a.identifier.DriverVersion.HighPart = 0x0006000E;  // 6.14.10.6094
         // Each half of the two words is one part of the version: 0x000A is 10 and 0x17CE is 6094.
         a.identifier.DriverVersion.LowPart = 0x000A17CE;
     },
     FULL_CAPS & ~(DX_CAP_ANISO_4 | DX_CAP_ANISO_8 | DX_CAP_ANISO_16), 256},
    {"chip class 30 forces vertex shaders 1.1 on an adapter without them",
     [](FakeAdapter & a) {
         a.identifier.VendorId = 0x8086;
         a.identifier.DeviceId = 0x2582;
         a.caps.VertexShaderVersion = 0;
         // Only the rasterisation bit remains, yet the row still expects DX_CAP_HW_TNL and the
         // vertex shader flags, and 96 constants from a reported 0.
         a.caps.DevCaps = D3DDEVCAPS_HWRASTERIZATION;
         a.caps.MaxVertexShaderConst = 0;
     },
     FULL_CAPS, 96},
};

TEST_F(Dx9Enum, CapabilityFlagsFromSyntheticCaps) {
    for (const CapsCase & c : CAPS_CASES) {
        SCOPED_TRACE(c.what);
        FakeD3d9Install(nullptr);
        // Starting from a new adapter on every pass keeps one row's changes out of the next.
        m_fake.adapters[0] = FakeHardwareAdapter(0x1234, 0x0001, 0);
        c.change(m_fake.adapters[0]);
        FakeD3d9Install(&m_fake);
        uint32_t caps = 0;
        ASSERT_EQ(EnumAdapter(0, &caps), DDI_OK);
        EXPECT_EQ(caps, c.caps) << std::hex << "0x" << caps;
        EXPECT_EQ(Adapter(0).vertexConstants, c.vertexConstants);
    }
    // The fake still holds the last row's adapter, the one whose vertex shader version was set to
    // 0.
    const DxAdapter forced = Adapter(0);
    EXPECT_EQ(forced.vertexShaderVersion, uint32_t(D3DVS_VERSION(1, 1)));
    EXPECT_EQ(forced.compat & (DX_COMPAT_FORCE_VS_11 | DX_COMPAT_SOFTWARE_VP),
              DX_COMPAT_FORCE_VS_11 | DX_COMPAT_SOFTWARE_VP);
}

TEST_F(Dx9Enum, TheNonMaskableTypeFillsTheQualityMap) {
    FakeD3d9Install(nullptr);
    m_fake.adapters[0].multiSampleTypes = 1u << D3DMULTISAMPLE_NONMASKABLE;
    // Copied after the mask was set, so the two adapters differ in vendor alone and any difference
    // between the maps comes from that.
    m_fake.adapters.push_back(m_fake.adapters[0]);
    m_fake.adapters[1].identifier.VendorId = 0x10DE;
    FakeD3d9Install(&m_fake);
    const DxAdapter other = Adapter(0);
    const DxAdapter nvidia = Adapter(1);
    ASSERT_TRUE(other.qualityMap && nvidia.qualityMap);
    EXPECT_EQ(other.nonMaskable, 1u);
    // Indexed by the quality level asked for: level 3 gives 1 here and 2 on the other vendor's
    // adapter.
    const uint32_t otherMap[DX_QUALITY_LEVELS] = {0, 0, 0, 1, 1};
    const uint32_t nvidiaMap[DX_QUALITY_LEVELS] = {0, 0, 1, 2, 2};
    for (uint32_t i = 0; i < DX_QUALITY_LEVELS; ++i) {
        EXPECT_EQ(other.qualityMap[i], otherMap[i]) << i;
        EXPECT_EQ(nvidia.qualityMap[i], nvidiaMap[i]) << i;
    }
    EXPECT_EQ(other.caps & (DX_CAP_AA_2 | DX_CAP_AA_3 | DX_CAP_AA_4), DX_CAP_AA_2) << "no quality levels";
}

TEST_F(Dx9Enum, AdaptersWithoutHardwareRasterisationOrCapsAreLeftOut) {
    FakeD3d9Install(nullptr);
    // The first adapter lacks the rasterisation bit, the second fails its caps query, and only the
    // third is usable. It becomes index 0 but keeps its Direct3D ordinal, 2.
    m_fake.adapters.assign(3, FakeHardwareAdapter(0x1234, 0x0001, 0));
    m_fake.adapters[0].caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    m_fake.adapters[1].capsResult = D3DERR_NOTAVAILABLE;
    m_fake.adapters[2].identifier.DeviceId = 0x0042;
    FakeD3d9Install(&m_fake);
    EXPECT_EQ(Adapter(0).ordinal, 2u);
    EXPECT_EQ(Adapter(0).deviceId, 0x0042u);
    EXPECT_EQ(EnumAdapter(1), DDI_NO_DEVICE);
}

TEST_F(Dx9Enum, VideoMemoryIsMeasuredOnceUnlessTheTablesFixIt) {
    struct Case {
        uint32_t device;     // of vendor 0x8086
        uint64_t diag;
        uint32_t expected;
        // Calls counted after both adapters were enumerated, so 1 means that the second adapter
        // caused no further measurement.
        uint32_t diagCalls, ddrawCalls;
    };
    const Case cases[] = {
        {0x7800, 256u << 20, 16u << 20, 0, 0},   // chip class 26: 16 MB without asking
        {0x2582, 256u << 20, 64u << 20, 0, 0},   // chip class 30: 64 MB
        {0x0001, 0, 128u << 20, 1, 1},           // no diagnostics: DirectDraw's answer
        {0x0001, 512u << 20, 512u << 20, 1, 0},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.device);
        FakeD3d9Install(nullptr);
        // Without this the size found by the previous case would be reused and the call counts
        // would stay at 0.
        Dx9EnumTestForgetVideoMemory();
        m_diagCalls = m_ddrawCalls = 0;
        s_diagAnswer = c.diag;
        m_fake.adapters.assign(2, FakeHardwareAdapter(0x8086, c.device, 0));
        FakeD3d9Install(&m_fake);
        uint32_t first = 0, second = 0;
        EXPECT_EQ(EnumAdapter(0, nullptr, &first), DDI_OK);
        EXPECT_EQ(EnumAdapter(1, nullptr, &second), DDI_OK);
        EXPECT_EQ(first, c.expected);
        EXPECT_EQ(second, c.expected) << "found for the first adapter, reused for all";
        EXPECT_EQ(m_diagCalls, c.diagCalls);
        EXPECT_EQ(m_ddrawCalls, c.ddrawCalls);
    }
}

// Above 4 GB the option saturates; the crash report still gives the size found.
TEST_F(Dx9Enum, TheDeviceReportGivesVideoMemoryAboveFourGigabytes) {
    FakeD3d9Install(nullptr);
    Dx9EnumTestForgetVideoMemory();
    s_diagAnswer = 6ull << 30;
    m_fake.adapters.assign(1, FakeHardwareAdapter(0x8086, 0x0001, 0));
    FakeD3d9Install(&m_fake);
    uint32_t option = 0;
    EXPECT_EQ(EnumAdapter(0, nullptr, &option), DDI_OK);
    // 6 GB is 0x180000000; cut to 32 bits it would read as 2 GB, so the largest value is given
    // instead.
    EXPECT_EQ(option, 0xFFFFFFFFu);
    IDx9::DxAdapter adapter{};
    adapter.vendorId = 0x8086;
    adapter.videoMemoryBytes = 6ull << 30;
    // The version words split into 16-bit halves: 6 and 0x14 = 20, then 0x0A = 10, printed with
    // four digits, and 0x0D21 = 3361.
    const std::string text = Dx9DevInfoText(adapter, 0x00060014, 0x000A0D21, "Test adapter");
    EXPECT_NE(text.find("VidMem      = 6144 MB\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Version     = 6.20.0010.3361\r\n"), std::string::npos) << text;
}

TEST_F(Dx9Enum, DisplayModes) {
    FakeD3d9Install(nullptr);
    m_fake.adapters[0].modes = {{800, 600, 75, D3DFMT_X8R8G8B8}, {640, 480, 60, D3DFMT_R5G6B5},
                                {320, 240, 0, D3DFMT_A8R8G8B8}};
    FakeD3d9Install(&m_fake);
    struct Expected {
        uint32_t width, height, bits, refresh;
    };
    // Both 32-bit formats count as 24 bits, since their top byte is not colour, and a refresh rate
    // of 0 is passed on as it is.
    const Expected expected[] = {{800, 600, 24, 75}, {640, 480, 16, 60}, {320, 240, 24, 0}};
    // Runs one past the last mode on purpose, to meet the end of the list.
    for (uint32_t index = 0; index <= 3; ++index) {
        Expected got{};
        auto command = Dx9Record<DdiCmdEnumDisplayMode>(DDI_CMD_ENUM_DISPLAY_MODE);
        command.index = index;
        command.width = &got.width;
        command.height = &got.height;
        command.bitsPerPixel = &got.bits;
        command.refresh = &got.refresh;
        const DdiResult result = CDx9Buffer().Add(command).Run(0);
        if (index == 3) {
            EXPECT_EQ(result, DDI_RANGE) << "the index equal to the count";
            continue;
        }
        ASSERT_EQ(result, DDI_OK);
        EXPECT_EQ(got.width, expected[index].width);
        EXPECT_EQ(got.height, expected[index].height);
        EXPECT_EQ(got.bits, expected[index].bits);
        EXPECT_EQ(got.refresh, expected[index].refresh);
    }
    auto command = Dx9Record<DdiCmdEnumDisplayMode>(DDI_CMD_ENUM_DISPLAY_MODE);
    // The fake has one adapter, so it is the adapter number that is refused here, with a different
    // result from a mode index out of range.
    command.adapter = 1;
    EXPECT_EQ(CDx9Buffer().Add(command).Run(0), DDI_NO_DEVICE);
    // Command 27 keeps the back end bound; destroying a slot unbinds it.
    Open(0);
    Close(0);
}

TEST_F(Dx9Enum, DeviceInformationGivesTheFamilyAndTheFirstWord) {
    struct Case {
        uint32_t vendor, device;
        uint64_t driver;
        uint32_t word;
        const char * family;
    };
    const Case cases[] = {
        {0x10DE, 0x0300, DxDriverVersion(6, 14, 10, 6176), 0, "nvidia"},  // row 61: compatibility 0x400000
        {0x10DE, 0x0300, DxDriverVersion(6, 14, 10, 6177), 1, "nvidia"},
        {0x1234, 0x0001, 0, 1, ""},
    };
    for (const Case & c : cases) {
        FakeD3d9Install(nullptr);
        m_fake.adapters[0] = FakeHardwareAdapter(c.vendor, c.device, c.driver);
        FakeD3d9Install(&m_fake);
        Open(0);
        // Neither 0 nor 1, so a word the command left unwritten cannot pass for an answer.
        uint32_t word = 7;
        char family[4] = "xxx";
        auto command = Dx9Record<DdiCmdGetDeviceInfo>(DDI_CMD_GET_DEVICE_INFO);
        command.notReference = &word;
        command.text = family;
        // Room for three letters and the terminator: "nvidia" comes back as "nvi", and an unknown
        // vendor gives an empty string.
        command.textChars = 4;
        EXPECT_EQ(CDx9Buffer().Add(command).Run(0), DDI_OK);
        EXPECT_EQ(word, c.word);
        EXPECT_EQ(std::string(family), std::string(c.family).substr(0, 3));
        Close(0);
    }
}

} // namespace
