/*
 * Answers Direct3D 9 calls from data the test sets up: adapter queries read the adapters vector,
 * while device creation, reset and presentation return scripted results. FakeD3d9Install stores
 * the fake in a file-wide pointer and gives the back end a creation function that returns it with
 * one more reference. CreateDevice makes devices that the fake owns, so Release on either object
 * lowers a counter and frees nothing. The interface methods here count themselves before checking
 * their arguments, so refused calls are counted too. The fake has to outlive both its installation
 * and its devices, which point back to it.
 */
#include "Engine/Dx9/Support/FakeD3d9.h"
#include "Engine/Dx9/Dx9.h"

#include <algorithm>
#include <cstring>

namespace {

// Borrowed, not owned. CreateInstalled uses it without a null check, which holds because
// FakeD3d9Install binds that function only for a non-null fake.
CFakeD3d9 * s_installed;

// The reference added here is the one the back end gives back, so balanced use returns
// References() to its earlier value. It also shows up in Calls("AddRef").
IDirect3D9 * CreateInstalled() {
    s_installed->AddRef();
    return s_installed;
}

} // namespace

FakeAdapter FakeHardwareAdapter(uint32_t vendor, uint32_t device, uint64_t driverVersion) {
    FakeAdapter adapter;
    D3DCAPS9 & caps = adapter.caps;
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.Caps2 = D3DCAPS2_FULLSCREENGAMMA;
    caps.DevCaps = D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    caps.TextureCaps = D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_NONPOW2CONDITIONAL;
    caps.TextureFilterCaps = D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MIPFLINEAR;
    // Cube textures get point mip filtering only, while plain textures get linear, so the two caps
    // fields can be told apart.
    caps.CubeTextureFilterCaps = D3DPTFILTERCAPS_MIPFPOINT;
    caps.MaxAnisotropy = 16;
    caps.MaxUserClipPlanes = 6;
    caps.MaxTextureBlendStages = 8;
    caps.MaxSimultaneousTextures = 8;
    caps.VertexShaderVersion = D3DVS_VERSION(3, 0);
    caps.PixelShaderVersion = D3DPS_VERSION(3, 0);
    caps.MaxVertexShaderConst = 256;
    D3DADAPTER_IDENTIFIER9 & identifier = adapter.identifier;
    std::strcpy(identifier.Description, "Fake Adapter");
    identifier.VendorId = vendor;
    identifier.DeviceId = device;
    // The 64-bit version is split in halves: 0x0001000200030004 gives HighPart 0x00010002 and
    // LowPart 0x00030004.
    identifier.DriverVersion.HighPart = LONG(driverVersion >> 32);
    identifier.DriverVersion.LowPart = DWORD(driverVersion);
    adapter.desktop = {1024, 768, 60, D3DFMT_X8R8G8B8};
    adapter.modes = {{640, 480, 60, D3DFMT_X8R8G8B8}, {1024, 768, 60, D3DFMT_X8R8G8B8}};
    // Bit 4 alone, 0x10: four samples are supported and other types, D3DMULTISAMPLE_NONE included,
    // are refused until the test adds their bits.
    adapter.multiSampleTypes = 1u << D3DMULTISAMPLE_4_SAMPLES;
    return adapter;
}

// Looks up with find, so asking about a name that was never called answers 0 and adds no entry.
uint32_t CFakeCalls::Calls(const char name[]) const {
    const auto found = m_calls.find(name);
    return found == m_calls.end() ? 0 : found->second;
}

CFakeD3d9::CFakeD3d9() = default;
CFakeD3d9::~CFakeD3d9() = default;

HRESULT CFakeD3d9::QueryInterface(REFIID, void ** object) {
    Call("QueryInterface");
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CFakeD3d9::AddRef() {
    Call("AddRef");
    return ++m_references;
}

ULONG CFakeD3d9::Release() {
    Call("Release");
    return --m_references;
}

UINT CFakeD3d9::GetAdapterCount() {
    Call("GetAdapterCount");
    return UINT(adapters.size());
}

HRESULT CFakeD3d9::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9 * identifier) {
    Call("GetAdapterIdentifier");
    if (adapter >= adapters.size())
        return D3DERR_INVALIDCALL;
    *identifier = adapters[adapter].identifier;
    return D3D_OK;
}

UINT CFakeD3d9::GetAdapterModeCount(UINT adapter, D3DFORMAT format) {
    Call("GetAdapterModeCount");
    return adapter < adapters.size() && format == D3DFMT_X8R8G8B8 ? UINT(adapters[adapter].modes.size()) : 0;
}

HRESULT CFakeD3d9::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT index, D3DDISPLAYMODE * mode) {
    Call("EnumAdapterModes");
    if (adapter >= adapters.size() || format != D3DFMT_X8R8G8B8 || index >= adapters[adapter].modes.size())
        return D3DERR_INVALIDCALL;
    *mode = adapters[adapter].modes[index];
    return D3D_OK;
}

HRESULT CFakeD3d9::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE * mode) {
    Call("GetAdapterDisplayMode");
    if (adapter >= adapters.size())
        return D3DERR_INVALIDCALL;
    *mode = adapters[adapter].desktop;
    return D3D_OK;
}

HRESULT CFakeD3d9::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE, D3DFORMAT, WINBOOL, D3DMULTISAMPLE_TYPE type,
                                              DWORD * qualities) {
    Call("CheckDeviceMultiSampleType");
    // The bound comes before the shift, because shifting a 32-bit mask by 32 or more is undefined.
    // With mask 0x10 and type 4 the test is 0x10 >> 4 & 1, which is 1.
    if (adapter >= adapters.size() || unsigned(type) >= 32 || !(adapters[adapter].multiSampleTypes >> type & 1))
        return D3DERR_NOTAVAILABLE;
    if (qualities)
        *qualities = type == D3DMULTISAMPLE_NONMASKABLE ? adapters[adapter].nonMaskableQualities : 1;
    return D3D_OK;
}

HRESULT CFakeD3d9::CheckDeviceFormat(UINT adapter, D3DDEVTYPE, D3DFORMAT, DWORD, D3DRESOURCETYPE, D3DFORMAT format) {
    Call("CheckDeviceFormat");
    if (adapter >= adapters.size())
        return D3DERR_INVALIDCALL;
    // Formats count as supported unless listed, whatever the usage or resource type asked about.
    const auto & missing = adapters[adapter].missingFormats;
    return std::find(missing.begin(), missing.end(), format) == missing.end() ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT CFakeD3d9::GetDeviceCaps(UINT adapter, D3DDEVTYPE, D3DCAPS9 * caps) {
    Call("GetDeviceCaps");
    if (adapter >= adapters.size())
        return D3DERR_INVALIDCALL;
    *caps = adapters[adapter].caps;
    // Stamped on the caller's copy, so the script need not fill it in. The caps are written even
    // when capsResult is a failure.
    caps->AdapterOrdinal = adapter;
    return adapters[adapter].capsResult;
}

HRESULT CFakeD3d9::CreateDevice(UINT adapter, D3DDEVTYPE, HWND, DWORD behaviour, D3DPRESENT_PARAMETERS * parameters,
                                IDirect3DDevice9 ** device) {
    Call("CreateDevice");
    *device = nullptr;
    if (FAILED(createResult))
        return createResult;
    // The parameters are copied. The new device starts with one reference, the caller's, and adds
    // none to this object.
    m_devices.push_back(std::make_unique<CFakeD3d9Device>(this, adapter, behaviour, *parameters));
    *device = m_devices.back().get();
    return D3D_OK;
}

CFakeD3d9Device::CFakeD3d9Device(CFakeD3d9 * parent, UINT adapter, DWORD behaviour,
                                 const D3DPRESENT_PARAMETERS & parameters)
    : m_parent(parent), m_adapter(adapter), m_behaviour(behaviour), m_parameters(parameters) {}

void CFakeD3d9Device::Lose() {
    cooperative = D3DERR_DEVICELOST;
    presentResult = D3DERR_DEVICELOST;
}

HRESULT CFakeD3d9Device::QueryInterface(REFIID, void ** object) {
    Call("QueryInterface");
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CFakeD3d9Device::AddRef() {
    Call("AddRef");
    return ++m_references;
}

ULONG CFakeD3d9Device::Release() {
    Call("Release");
    return --m_references;
}

HRESULT CFakeD3d9Device::TestCooperativeLevel() {
    Call("TestCooperativeLevel");
    return cooperative;
}

HRESULT CFakeD3d9Device::GetDirect3D(IDirect3D9 ** d3d) {
    Call("GetDirect3D");
    m_parent->AddRef();
    *d3d = m_parent;
    return D3D_OK;
}

HRESULT CFakeD3d9Device::GetDeviceCaps(D3DCAPS9 * caps) {
    Call("GetDeviceCaps");
    *caps = m_parent->adapters.at(m_adapter).caps;
    // Unlike the query by adapter, this one ignores capsResult and leaves AdapterOrdinal as
    // scripted.
    return D3D_OK;
}

HRESULT CFakeD3d9Device::Reset(D3DPRESENT_PARAMETERS * parameters) {
    Call("Reset");
    // A refused reset changes nothing: the old parameters stay and a lost device stays lost.
    if (FAILED(resetResult))
        return resetResult;
    m_parameters = *parameters;
    cooperative = D3D_OK;
    presentResult = D3D_OK;
    return D3D_OK;
}

HRESULT CFakeD3d9Device::Present(const RECT *, const RECT *, HWND, const RGNDATA *) {
    Call("Present");
    return presentResult;
}

// The back buffer's size in the desktop's format (full screen: the back buffer's own).
HRESULT CFakeD3d9Device::GetDisplayMode(UINT, D3DDISPLAYMODE * mode) {
    Call("GetDisplayMode");
    // Windowed, the whole desktop mode is answered, size included: a 320 x 240 window on a 1024 x
    // 768 desktop reports 1024 x 768.
    const D3DDISPLAYMODE & desktop = m_parent->adapters.at(m_adapter).desktop;
    *mode = m_parameters.Windowed ? desktop
                                  : D3DDISPLAYMODE{m_parameters.BackBufferWidth, m_parameters.BackBufferHeight,
                                                   m_parameters.FullScreen_RefreshRateInHz,
                                                   m_parameters.BackBufferFormat};
    return D3D_OK;
}

HRESULT CFakeD3d9Device::BeginScene() {
    Call("BeginScene");
    // After Lose() a scene cannot begin, since this is the same answer as TestCooperativeLevel.
    return cooperative;
}

HRESULT CFakeD3d9Device::EndScene() {
    Call("EndScene");
    return D3D_OK;
}

HRESULT CFakeD3d9Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9 * elements,
                                                 IDirect3DVertexDeclaration9 ** out) {
    Call("CreateVertexDeclaration");
    *out = nullptr;
    std::vector<D3DVERTEXELEMENT9> list;
    for (const D3DVERTEXELEMENT9 * at = elements; at->Stream != 0xFF; ++at)
        list.push_back(*at);
    // Recorded without the end element (stream 0xFF) and before the scripted failure, so refused
    // declarations are listed as well.
    declarations.push_back(list);
    if (FAILED(declarationResult))
        return declarationResult;
    m_declarations.push_back(std::make_unique<CFakeDeclaration>());
    *out = m_declarations.back().get();
    return D3D_OK;
}

void FakeD3d9Install(CFakeD3d9 * fake) {
    // Set before binding, so that CreateInstalled already finds the fake if binding calls it.
    s_installed = fake;
    Dx9BindSetTestCreate(fake ? CreateInstalled : nullptr);
}
