// The adapter list: each adapter's hardware reduced to the program's capability flags, its
// compatibility flags and video memory; and the adapter, display-mode and device-information
// commands.
#include "Engine/Dx9/Dx9Int.h"
#include "Base/rtl/EdError.h"
#include "Os/OsStr.h"
#include "Os/OsSysInfo.h"

#include <algorithm>
#include <d3d9.h>
#include <vector>

namespace IDx9Enum {

using IDx9::DxAdapter;

// Find hands out pointers into this list; they hold only until the adapters are enumerated again
// or cleared.
std::vector<DxAdapter> s_adapters;
// Measured for the first adapter, reused for all.
uint64_t s_videoMemory;
// A separate flag, so that a measured size of zero also counts as known. Neither enumerating nor
// clearing the adapters resets it.
bool     s_videoMemoryKnown;

// Called through pointers so that development builds can put other queries in their place.
uint64_t (*s_diagQuery)() = Dx9QueryDiagVideoMemory;
uint64_t (*s_ddrawQuery)() = OsGetVideoMemory;

constexpr uint32_t VENDOR_10DE = 0x10DE;
// The type is 32 bits wide: 64 * MB fits, but a product of 4096 * MB would wrap to zero before
// being widened.
constexpr uint32_t MB = 1u << 20;

// Quality levels of the non-maskable type by anti-aliasing option.
constexpr uint32_t QUALITY_10DE[IDx9::DX_QUALITY_LEVELS] = {0, 0, 1, 2, 2};
constexpr uint32_t QUALITY_OTHER[IDx9::DX_QUALITY_LEVELS] = {0, 0, 0, 1, 1};

// Shader versions compare by their low word (major, minor).
bool ShaderAtLeast(DWORD version, uint32_t major, uint32_t minor) {
    // The high word only tells pixel from vertex shaders and must be masked off. Version 2.0 has
    // the low word 0x0200, which is at least 0x0104, so it also passes the test for 1.4.
    return (version & 0xffff) >= (major << 8 | minor);
}

// A compatibility flag that fixes the size wins over measuring. Otherwise the diagnostic query is
// asked first, and the DirectDraw one only if that gives zero. As the result is kept, the flags of
// the first adapter added decide for the later ones too.
uint64_t VideoMemory(uint32_t compat) {
    if (s_videoMemoryKnown)
        return s_videoMemory;
    uint64_t bytes = 0;
    if (compat & IDx9::DX_COMPAT_VIDMEM_16MB)
        bytes = 16 * MB;
    else if (compat & IDx9::DX_COMPAT_VIDMEM_64MB)
        bytes = 64 * MB;
    else if (!(bytes = s_diagQuery()))
        bytes = s_ddrawQuery();
    s_videoMemory = bytes;
    s_videoMemoryKnown = true;
    return s_videoMemory;
}

// Translates what the driver reports into the program's flags. The result is a first version:
// CorrectShaders and CheckAntiAliasing go on to change it.
uint32_t CapsFrom(const D3DCAPS9 & caps, uint32_t compat) {
    using namespace IDx9;
    uint32_t flags = DX_CAP_ALWAYS;
    if (caps.CubeTextureFilterCaps & D3DPTFILTERCAPS_MIPFPOINT)
        flags |= DX_CAP_CUBE_MIP;
    if ((caps.TextureFilterCaps & D3DPTFILTERCAPS_MINFANISOTROPIC) && !(compat & DX_COMPAT_NO_ANISO)) {
        // The levels add up: a maximum of 8 sets the flags for 4 and 8 but not the one for 16.
        if (caps.MaxAnisotropy >= 4)
            flags |= DX_CAP_ANISO_4;
        if (caps.MaxAnisotropy >= 8)
            flags |= DX_CAP_ANISO_8;
        if (caps.MaxAnisotropy >= 16)
            flags |= DX_CAP_ANISO_16;
    }
    if (caps.TextureFilterCaps & D3DPTFILTERCAPS_MIPFLINEAR)
        flags |= DX_CAP_MIP_LINEAR;
    if (caps.Caps2 & D3DCAPS2_FULLSCREENGAMMA)
        flags |= DX_CAP_GAMMA;
    if (caps.DeviceType == D3DDEVTYPE_HAL)
        flags |= DX_CAP_HAL;
    if (caps.DeviceType == D3DDEVTYPE_REF)
        flags |= DX_CAP_REFERENCE;
    if (caps.DevCaps & D3DDEVCAPS_HWRASTERIZATION)
        flags |= DX_CAP_HW_RASTER;
    if (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT)
        flags |= DX_CAP_HW_TNL;
    // Direct3D reports the conditional bit together with the power-of-two bit when other sizes
    // work with restrictions. Both that case and the absence of any restriction count here.
    if ((caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) || !(caps.TextureCaps & D3DPTEXTURECAPS_POW2))
        flags |= DX_CAP_NONPOW2;
    // Shader flags add up as well, so a 2.0 card gets all three pixel shader flags.
    if (ShaderAtLeast(caps.PixelShaderVersion, 1, 1))
        flags |= DX_CAP_PS_11;
    if (ShaderAtLeast(caps.PixelShaderVersion, 1, 4))
        flags |= DX_CAP_PS_14;
    if (ShaderAtLeast(caps.PixelShaderVersion, 2, 0))
        flags |= DX_CAP_PS_20;
    if (ShaderAtLeast(caps.VertexShaderVersion, 1, 1))
        flags |= DX_CAP_VS_11;
    return flags;
}

// Vertex shaders as the tables and the pixel shaders allow them, in this order.
void CorrectShaders(const D3DCAPS9 & caps, DxAdapter * adapter) {
    using namespace IDx9;
    // Forcing comes first so that the tests below can still take vertex shaders away, for instance
    // from a card without pixel shaders.
    if (adapter->compat & DX_COMPAT_FORCE_VS_11) {
        ASSERTMSG(adapter->compat & DX_COMPAT_SOFTWARE_VP, "Forced vertex shaders need software vertex processing");
        adapter->vertexShaderVersion = D3DVS_VERSION(1, 1);
        adapter->caps |= DX_CAP_VS_11 | DX_CAP_HW_TNL;
    }
    // This test must stand before the next one. A table entry that forbids pixel shaders then
    // clears only their flag, while hardware without them loses vertex shaders too.
    if (!(adapter->caps & DX_CAP_PS_11))
        adapter->caps &= ~DX_CAP_VS_11;
    if (adapter->compat & DX_COMPAT_NO_PIXEL_SHADERS)
        adapter->caps &= ~DX_CAP_PS_11;
    if (adapter->compat & DX_COMPAT_NO_VERTEX_SHADERS)
        adapter->caps &= ~DX_CAP_VS_11;
    // The flag is final from here on, and the constants follow it. The clamp also lifts a reported
    // count that is too low, which may happen where the version was forced.
    if (adapter->caps & DX_CAP_VS_11) {
        adapter->caps |= DX_CAP_VS_CONSTANTS;
        adapter->vertexConstants = std::clamp<uint32_t>(caps.MaxVertexShaderConst, DX_VS_MIN_CONSTANTS, DX_VS_MAX_CONSTANTS);
    } else {
        adapter->vertexConstants = 0;
    }
}

void CheckAntiAliasing(IDirect3D9 * d3d, DxAdapter * adapter) {
    using namespace IDx9;
    if (adapter->compat & DX_COMPAT_NO_MULTISAMPLE)
        return;
    const auto type = D3DDEVTYPE(adapter->deviceType);
    struct Samples {
        D3DMULTISAMPLE_TYPE type;
        uint32_t flag;
    };
    static constexpr Samples SAMPLES[] = {{D3DMULTISAMPLE_2_SAMPLES, DX_CAP_AA_2},
                                          {D3DMULTISAMPLE_3_SAMPLES, DX_CAP_AA_3},
                                          {D3DMULTISAMPLE_4_SAMPLES, DX_CAP_AA_4},
                                          {D3DMULTISAMPLE_8_SAMPLES, DX_CAP_AA_8}};
    // Each sample count is tested on its own, for a full-screen X8R8G8B8 target; a refused count
    // just leaves its flag unset.
    for (const Samples & samples : SAMPLES)
        if (SUCCEEDED(d3d->CheckDeviceMultiSampleType(adapter->ordinal, type, D3DFMT_X8R8G8B8, FALSE, samples.type,
                                                      nullptr)))
            adapter->caps |= samples.flag;
    // Support for 8 samples alone does not end the search; the non-maskable type is tried unless
    // 2, 3 or 4 samples work.
    if (adapter->caps & (DX_CAP_AA_2 | DX_CAP_AA_3 | DX_CAP_AA_4))
        return;
    // On success Direct3D stores the number of quality levels here; valid levels run from 0 to one
    // less than that.
    DWORD qualities = 0;
    if (FAILED(d3d->CheckDeviceMultiSampleType(adapter->ordinal, type, D3DFMT_X8R8G8B8, FALSE,
                                               D3DMULTISAMPLE_NONMASKABLE, &qualities)))
        return;
    adapter->caps |= DX_CAP_AA_2;
    adapter->nonMaskable = 1;
    if (adapter->vendorId == VENDOR_10DE) {
        // The map refers to a table with static lifetime, so the adapter can be copied freely.
        adapter->qualityMap = QUALITY_10DE;
        if (qualities > 0)
            adapter->caps |= DX_CAP_AA_3;
        if (qualities > 1)
            adapter->caps |= DX_CAP_AA_4;
    } else {
        adapter->qualityMap = QUALITY_OTHER;
        if (qualities > 0)
            adapter->caps |= DX_CAP_AA_4;
    }
}

// Builds one adapter record from the device caps. The steps depend on each other: identification
// supplies the compatibility flags that the later ones read, and CapsFrom assigns the capability
// flags that the two steps after it modify.
void AddAdapter(IDirect3D9 * d3d, UINT ordinal) {
    D3DCAPS9 caps{};
    // Adapters without hardware rasterization are left out, so an index in the list may differ
    // from Direct3D's ordinal. That is why the ordinal is stored.
    if (FAILED(d3d->GetDeviceCaps(ordinal, D3DDEVTYPE_HAL, &caps)) || !(caps.DevCaps & D3DDEVCAPS_HWRASTERIZATION))
        return;
    DxAdapter adapter{};
    adapter.ordinal = ordinal;
    adapter.deviceType = caps.DeviceType;
    adapter.clipPlanes = caps.MaxUserClipPlanes;
    adapter.pixelShaderVersion = caps.PixelShaderVersion;
    adapter.vertexShaderVersion = caps.VertexShaderVersion;
    // Both limits apply: 8 blend stages with 4 simultaneous textures give 4 usable stages.
    adapter.stages = std::min(caps.MaxTextureBlendStages, caps.MaxSimultaneousTextures);
    Dx9CompatIdentify(d3d, &adapter);
    if (!adapter.clipPlanes)
        adapter.compat |= IDx9::DX_COMPAT_CLIP_EMULATED;
    adapter.videoMemoryBytes = VideoMemory(adapter.compat);
    // The narrow field saturates: 8 GB becomes 0xffffffff, where a plain cast would give 0.
    adapter.videoMemory = uint32_t(std::min<uint64_t>(adapter.videoMemoryBytes, 0xffffffffu));
    adapter.caps = CapsFrom(caps, adapter.compat);
    CorrectShaders(caps, &adapter);
    CheckAntiAliasing(d3d, &adapter);
    s_adapters.push_back(adapter);
}

const DxAdapter * Find(uint32_t index) {
    return index < s_adapters.size() ? &s_adapters[index] : nullptr;
}

// Direct3D and the adapter a command names: 5 without Direct3D, 4 for an index out of range.
DdiResult Bound(uint32_t index, IDirect3D9 ** d3d, const DxAdapter ** adapter) {
    *d3d = Dx9BindGet();
    // Direct3D is checked before the index, and on this path the caller's adapter pointer is left
    // as it was.
    if (!*d3d)
        return DDI_NO_D3D;
    *adapter = Find(index);
    return *adapter ? DDI_OK : DDI_NO_DEVICE;
}

} // namespace IDx9Enum

// Rebuilds the list from scratch, so pointers obtained from Find before this call are no longer
// valid.
void Dx9EnumAdapters(IDirect3D9 * d3d) {
    using namespace IDx9Enum;
    ASSERT(d3d);
    s_adapters.clear();
    const UINT count = d3d->GetAdapterCount();
    for (UINT ordinal = 0; ordinal < count; ++ordinal)
        AddAdapter(d3d, ordinal);
    s_adapters.shrink_to_fit();
}

void Dx9EnumClear() {
    IDx9Enum::s_adapters.clear();
    // Clearing alone keeps the storage; this asks the vector to give it back.
    IDx9Enum::s_adapters.shrink_to_fit();
}

// Hands out a copy, which stays usable after the list is rebuilt. The result is 1 if found and 0
// for an index out of range, when out is not touched.
uint32_t Dx9EnumGetAdapter(uint32_t index, IDx9::DxAdapter * out) {
    const IDx9::DxAdapter * adapter = IDx9Enum::Find(index);
    if (!adapter)
        return 0;
    *out = *adapter;
    return 1;
}

DdiResult Dx9EnumAdapterCommand(const DdiCmdEnumAdapter * command) {
    IDirect3D9 * d3d = nullptr;
    const IDx9::DxAdapter * adapter = nullptr;
    // The test relies on DDI_OK being zero: any other result ends the command.
    if (const DdiResult result = IDx9Enum::Bound(command->adapter, &d3d, &adapter))
        return result;
    // Each output is optional, and the identifier is queried only if there is a text buffer with
    // room in it.
    if (command->text && command->textChars) {
        D3DADAPTER_IDENTIFIER9 identifier{};
        DX9_CHECK(d3d->GetAdapterIdentifier(adapter->ordinal, 0, &identifier));
        OsToWide(command->text, identifier.Description, int(command->textChars));
    }
    if (command->caps)
        *command->caps = adapter->caps;
    if (command->videoMemory)
        *command->videoMemory = adapter->videoMemory;
    return DDI_OK;
}

DdiResult Dx9EnumDisplayModeCommand(const DdiCmdEnumDisplayMode * command) {
    IDirect3D9 * d3d = nullptr;
    const IDx9::DxAdapter * adapter = nullptr;
    if (const DdiResult result = IDx9Enum::Bound(command->adapter, &d3d, &adapter))
        return result;
    // The count and the enumeration must name the same format, because the mode index has a
    // meaning only within one format.
    if (command->index >= d3d->GetAdapterModeCount(adapter->ordinal, D3DFMT_X8R8G8B8))
        return DDI_RANGE;
    D3DDISPLAYMODE mode{};
    DX9_CHECK(d3d->EnumAdapterModes(adapter->ordinal, D3DFMT_X8R8G8B8, command->index, &mode));
    if (command->width)
        *command->width = mode.Width;
    if (command->height)
        *command->height = mode.Height;
    // Counts colour bits without the alpha or padding byte, so the 32-bit formats give 24, as
    // R8G8B8 does; other formats are reported as 16.
    if (command->bitsPerPixel)
        *command->bitsPerPixel =
            mode.Format == D3DFMT_R8G8B8 || mode.Format == D3DFMT_A8R8G8B8 || mode.Format == D3DFMT_X8R8G8B8 ? 24 : 16;
    if (command->refresh)
        *command->refresh = mode.RefreshRate;
    return DDI_OK;
}

// Answers from the adapter record held by the device, not from the list, so it needs neither
// Direct3D nor a valid index.
DdiResult Dx9DeviceInfoCommand(IDx9::DxDevice * device, const DdiCmdGetDeviceInfo * command) {
    if (!device)
        return DDI_NO_DEVICE;
    if (command->notReference)
        *command->notReference = device->adapter.compat & IDx9::DX_COMPAT_INFO_ZERO ? 0 : 1;
    if (command->text && command->textChars)
        OsToAnsi(command->text, device->adapter.family, int(command->textChars));
    return DDI_OK;
}

#ifdef OV_DEV
// A null argument puts the real query back. A size already measured stays in use until
// Dx9EnumTestForgetVideoMemory is called.
void Dx9EnumSetTestVideoMemory(uint64_t (*diag)(), uint64_t (*ddraw)()) {
    IDx9Enum::s_diagQuery = diag ? diag : Dx9QueryDiagVideoMemory;
    IDx9Enum::s_ddrawQuery = ddraw ? ddraw : OsGetVideoMemory;
}

void Dx9EnumTestForgetVideoMemory() {
    IDx9Enum::s_videoMemoryKnown = false;
}
#endif
