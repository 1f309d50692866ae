// The back end on the system's Direct3D 9 (Wine's, under the virtual display).
#include "Engine/Dx9/Support/Dx9Fixture.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

using namespace IDx9;

// Runs on the installed Direct3D rather than the scripted one, so whatever varies by machine is
// compared with what GetAdapterIdentifier, the compatibility tables and GetSystemMetrics report.
TEST(Dx9System, TheSystemsAdapterThroughCommands26And27And7) {
    uint32_t caps = 0, memory = 0;
    wchar_t text[128] = L"";
    auto adapter = Dx9Record<DdiCmdEnumAdapter>(DDI_CMD_ENUM_ADAPTER);
    adapter.caps = &caps;
    adapter.videoMemory = &memory;
    adapter.text = text;
    adapter.textChars = 128;
    ASSERT_EQ(CDx9Buffer().Add(adapter).Run(0), DDI_OK);
    // A lower bound only: further bits in caps pass, a missing one fails.
    const uint32_t expected = DX_CAP_HAL | DX_CAP_HW_RASTER | DX_CAP_HW_TNL | DX_CAP_NONPOW2 | DX_CAP_PS_11 |
                              DX_CAP_PS_14 | DX_CAP_PS_20 | DX_CAP_VS_CONSTANTS | DX_CAP_VS_11 | DX_CAP_ALWAYS;
    EXPECT_EQ(caps & expected, expected) << std::hex << "0x" << caps;
    EXPECT_FALSE(caps & DX_CAP_REFERENCE);
    EXPECT_GT(memory, 0u);
    EXPECT_GT(std::wstring(text).size(), 0u);

    // The compatibility flags are the tables' for the adapter's ids on this system.
    IDirect3D9 * d3d = Dx9BindGet();
    ASSERT_TRUE(d3d);
    D3DADAPTER_IDENTIFIER9 identifier{};
    ASSERT_EQ(d3d->GetAdapterIdentifier(0, 0, &identifier), D3D_OK);
    // Joins the two 32-bit halves, high half on top: HighPart 9 and LowPart 0x000E0001 give
    // 0x00000009000E0001.
    const uint64_t driver = uint64_t(uint32_t(identifier.DriverVersion.HighPart)) << 32 |
                            identifier.DriverVersion.LowPart;
    // GetVersion keeps the major version in the lowest byte and the minor one in the next, so
    // Windows 6.1 is looked up as 0x0106.
    EXPECT_EQ(Dx9CompatSystem(GetVersion() & 0xffff), 0u) << "Windows 6.1 has no row of its own";
    const DxCompatResult tables = Dx9CompatLookup(identifier.VendorId, identifier.DeviceId, driver, 0);
    DxAdapter found{};
    ASSERT_EQ(Dx9EnumGetAdapter(0, &found), 1u);
    EXPECT_EQ(found.vendorId, identifier.VendorId);
    EXPECT_EQ(found.deviceId, identifier.DeviceId);
    // The clip flag does not come from the tables: an adapter without clip planes gets it on top
    // of its row's flags.
    EXPECT_EQ(found.compat, tables.flags | (found.clipPlanes ? 0u : uint32_t(DX_COMPAT_CLIP_EMULATED)));
    EXPECT_STREQ(found.family, tables.name);
    std::printf("adapter %04x:%04x driver %016llx: caps 0x%08x compatibility 0x%08x, %u MB\n",
                unsigned(identifier.VendorId), unsigned(identifier.DeviceId), (unsigned long long)driver, caps,
                found.compat, memory >> 20);

    // The virtual display's size is one of the modes.
    const uint32_t screenWidth = uint32_t(GetSystemMetrics(SM_CXSCREEN));
    const uint32_t screenHeight = uint32_t(GetSystemMetrics(SM_CYSCREEN));
    bool seen = false;
    DdiResult result = DDI_OK;
    uint32_t index = 0;
    // The number of modes is not known beforehand, so the walk goes on until a command fails; the
    // limit of 1000 ends it if the end is never reported.
    for (; result == DDI_OK && index < 1000; ++index) {
        uint32_t width = 0, height = 0, bits = 0, refresh = 0;
        auto mode = Dx9Record<DdiCmdEnumDisplayMode>(DDI_CMD_ENUM_DISPLAY_MODE);
        mode.index = index;
        mode.width = &width;
        mode.height = &height;
        mode.bitsPerPixel = &bits;
        mode.refresh = &refresh;
        result = CDx9Buffer().Add(mode).Run(0);
        if (result == DDI_OK) {
            EXPECT_EQ(bits, 24u) << "modes of X8R8G8B8";
            seen |= width == screenWidth && height == screenHeight;
        }
    }
    EXPECT_EQ(result, DDI_RANGE);
    // The failing call is counted too: with one mode, index 0 succeeds, index 1 fails and the loop
    // leaves 2, so a value above 1 means at least one mode.
    EXPECT_GT(index, 1u);
    EXPECT_TRUE(seen) << screenWidth << "x" << screenHeight;

    // A slot's device information names the family.
    auto create = Dx9Record<DdiCmdCreateDevice>(DDI_CMD_CREATE_DEVICE);
    EXPECT_EQ(CDx9Buffer().Add(create).Run(0), DDI_NO_DEVICE) << "no game window yet";
    // The answer is 0 or 1, so a 7 left over shows that the command wrote nothing.
    uint32_t word = 7;
    char family[32] = "x";
    auto info = Dx9Record<DdiCmdGetDeviceInfo>(DDI_CMD_GET_DEVICE_INFO);
    info.notReference = &word;
    info.text = family;
    info.textChars = 32;
    EXPECT_EQ(CDx9Buffer().Add(info).Run(0), DDI_OK);
    EXPECT_EQ(word, tables.flags & DX_COMPAT_INFO_ZERO ? 0u : 1u);
    // The tables keep the name in wide characters and the command answers in char, so the answer
    // is widened one character at a time, which suits ASCII names.
    EXPECT_EQ(std::wstring(tables.name), std::wstring(family, family + std::string(family).size()));
    EXPECT_EQ(CDx9Buffer().Add(Dx9Record<Dx9BareRecord>(DDI_CMD_DESTROY_DEVICE)).Run(0), DDI_OK);
    EXPECT_EQ(Dx9BindTestCount(), 0u);
}

} // namespace
