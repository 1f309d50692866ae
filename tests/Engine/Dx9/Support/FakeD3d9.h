// A scripted Direct3D 9 for the back end's tests: adapters with their caps, identifiers, display
// modes and multisample types, and devices whose failures and losses are scripted. Every call is
// counted by name; a call the fake does not model answers E_NOTIMPL.
#pragma once
#include <d3d9.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// One scripted display adapter; its position in CFakeD3d9::adapters is its ordinal. A default one
// has zeroed caps and no modes, so tests usually start from FakeHardwareAdapter and change single
// fields.
struct FakeAdapter {
    D3DCAPS9 caps{};
    // Returned by the adapter query after the caps have been copied out; the device's own
    // GetDeviceCaps does not look at it.
    HRESULT capsResult = D3D_OK;
    D3DADAPTER_IDENTIFIER9 identifier{};
    // Answered by GetAdapterDisplayMode, and by GetDisplayMode of a windowed device on this
    // adapter.
    D3DDISPLAYMODE desktop{};
    std::vector<D3DDISPLAYMODE> modes; // of D3DFMT_X8R8G8B8
    uint32_t multiSampleTypes = 0;     // bit n: type n supported (bit 1: non-maskable)
    // The quality level count reported for the non-maskable type, once its bit is set above; other
    // supported types report 1.
    DWORD nonMaskableQualities = 0;
    std::vector<D3DFORMAT> missingFormats;  // CheckDeviceFormat answers D3DERR_NOTAVAILABLE
};

// A hardware adapter with shader model 3 and every capability the flags look at.
FakeAdapter FakeHardwareAdapter(uint32_t vendor, uint32_t device, uint64_t driverVersion);

// The call log shared by the fake Direct3D and its devices. Each object has its own counts, so a
// device's GetDeviceCaps does not add to the parent's. Names are plain strings chosen by the
// methods, so a misspelt one in a test simply counts 0.
class CFakeCalls {
public:
    uint32_t Calls(const char name[]) const;
    // Called with each call's name as it happens.
    std::function<void(const char name[])> onCall;

protected:
    // Runs at the start of a modelled call, before its scripted result is read. A hook can
    // therefore change the outcome of the very call it hears about: calling Lose() on "Present"
    // makes that same Present answer D3DERR_DEVICELOST.
    void Call(const char name[]) {
        // Counted before the hook runs, so a hook that asks Calls(name) sees the current call
        // included.
        ++m_calls[name];
        // Calling an empty std::function throws, hence the test.
        if (onCall)
            onCall(name);
    }
    // For calls without a model: still counted and announced to the hook, so a test can tell that
    // the back end made them. Methods that do not return an HRESULT drop this answer and return 0
    // where they return anything.
    HRESULT Unused(const char name[]) {
        Call(name);
        return E_NOTIMPL;
    }

private:
    // Keyed by std::string so that names compare by their text and not by the address of a
    // literal.
    std::map<std::string, uint32_t> m_calls;
};

// Needed by the owning vector in CFakeD3d9; the full class comes later because it uses the fake
// buffers, shaders and surfaces defined in between.
class CFakeD3d9Device;

// The scripted IDirect3D9. Its one initial reference stands for the test's own, so a back end that
// released everything it took leaves References() at 1. Release does not delete the object;
// whoever made it does.
class CFakeD3d9 : public IDirect3D9, public CFakeCalls {
public:
    // Both are defaulted in the .cpp, where CFakeD3d9Device is complete, because the code that
    // destroys the owned devices needs the full type.
    CFakeD3d9();
    ~CFakeD3d9();

    // Read afresh at each call, so a test may edit it between calls. Devices look up their adapter
    // by index with at(), so shrinking the vector below a live device's ordinal makes its
    // GetDeviceCaps and GetDisplayMode throw.
    std::vector<FakeAdapter> adapters;
    // A failure adds no device, so DeviceCount() counts successful creations. It stays in force
    // until the test changes it.
    HRESULT createResult = D3D_OK; // what CreateDevice answers
    ULONG References() const { return m_references; }
    // The devices created so far, in order.
    CFakeD3d9Device * Device(size_t index) const { return m_devices.at(index).get(); }
    size_t DeviceCount() const { return m_devices.size(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void ** ppvObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE RegisterSoftwareDevice(void *) override { return Unused("RegisterSoftwareDevice"); }
    UINT STDMETHODCALLTYPE GetAdapterCount() override;
    HRESULT STDMETHODCALLTYPE GetAdapterIdentifier(UINT Adapter, DWORD Flags,
                                                   D3DADAPTER_IDENTIFIER9 * pIdentifier) override;
    UINT STDMETHODCALLTYPE GetAdapterModeCount(UINT Adapter, D3DFORMAT Format) override;
    HRESULT STDMETHODCALLTYPE EnumAdapterModes(UINT Adapter, D3DFORMAT Format, UINT Mode,
                                               D3DDISPLAYMODE * pMode) override;
    HRESULT STDMETHODCALLTYPE GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE * pMode) override;
    HRESULT STDMETHODCALLTYPE CheckDeviceType(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, WINBOOL) override {
        return Unused("CheckDeviceType");
    }
    HRESULT STDMETHODCALLTYPE CheckDeviceFormat(UINT Adapter, D3DDEVTYPE, D3DFORMAT, DWORD, D3DRESOURCETYPE,
                                                D3DFORMAT CheckFormat) override;
    HRESULT STDMETHODCALLTYPE CheckDeviceMultiSampleType(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SurfaceFormat,
                                                         WINBOOL Windowed, D3DMULTISAMPLE_TYPE MultiSampleType,
                                                         DWORD * pQualityLevels) override;
    // Accepts any combination. To rule out a depth format a test lists it in missingFormats, which
    // only CheckDeviceFormat consults.
    HRESULT STDMETHODCALLTYPE CheckDepthStencilMatch(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT) override {
        Call("CheckDepthStencilMatch");
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE CheckDeviceFormatConversion(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT) override {
        return Unused("CheckDeviceFormatConversion");
    }
    HRESULT STDMETHODCALLTYPE GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9 * pCaps) override;
    // A monitor handle cannot carry E_NOTIMPL, so the call is counted and answers null.
    HMONITOR STDMETHODCALLTYPE GetAdapterMonitor(UINT) override {
        Unused("GetAdapterMonitor");
        return 0;
    }
    HRESULT STDMETHODCALLTYPE CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                                           D3DPRESENT_PARAMETERS * pPresentationParameters,
                                           struct IDirect3DDevice9 ** ppReturnedDeviceInterface) override;

private:
    ULONG m_references = 1;
    // Kept until the fake itself is destroyed, even once a device's references reach zero, so
    // tests can still inspect a released device through Device().
    std::vector<std::unique_ptr<CFakeD3d9Device>> m_devices;
};

// A vertex declaration: only its reference count is real.
// A device object with a plain reference count and no interfaces besides its own.
template <class Interface>
class CFakeObject : public Interface {
public:
    // Starts at one for whoever asked for the object. Nothing is deleted at zero: the device's
    // vectors own the objects, and a test can read the count after the back end's last release.
    // Calls on these objects are not logged, as they have no CFakeCalls base.
    ULONG references = 1;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void ** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    // Fails without touching the out pointer, so code on this fake has to remember the device
    // itself.
    HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9 **) override { return E_NOTIMPL; }
};

// A resource (buffer, surface) without private data or priority.
template <class Interface, D3DRESOURCETYPE TYPE>
class CFakeResource : public CFakeObject<Interface> {
public:
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID, const void *, DWORD, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID, void *, DWORD *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FreePrivateData(REFGUID) override { return E_NOTIMPL; }
    DWORD STDMETHODCALLTYPE SetPriority(DWORD) override { return 0; }
    DWORD STDMETHODCALLTYPE GetPriority() override { return 0; }
    void STDMETHODCALLTYPE PreLoad() override {}
    D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return TYPE; }
};

// Only a counted handle. The elements it was made from are in the device's declarations, not here.
class CFakeDeclaration : public CFakeObject<IDirect3DVertexDeclaration9> {
public:
    HRESULT STDMETHODCALLTYPE GetDeclaration(D3DVERTEXELEMENT9 *, UINT *) override { return E_NOTIMPL; }
};

// A shader object: its tokens up to the end token and its reference count.
template <class Interface>
class CFakeShader : public CFakeObject<Interface> {
public:
    // Copies token by token and tests after storing, so the end token is kept: {0xFFFE0200,
    // 0x0000FFFF} gives two tokens. The stream must contain 0x0000FFFF, as no length is passed,
    // and the first DWORD of that value ends the copy.
    explicit CFakeShader(const DWORD * function) {
        do
            tokens.push_back(*function);
        while (*function++ != 0x0000FFFF);
    }
    // A copy, so the caller's byte code may go away once the shader is made.
    std::vector<DWORD> tokens;
    HRESULT STDMETHODCALLTYPE GetFunction(void *, UINT *) override { return E_NOTIMPL; }
};
using CFakeVertexShader = CFakeShader<IDirect3DVertexShader9>;
using CFakePixelShader = CFakeShader<IDirect3DPixelShader9>;

// A vertex or index buffer in memory: its locks (offset, size, flags) are recorded.
struct FakeLock {
    // As passed by the caller, unadjusted. Direct3D reads size 0 as the whole buffer, and it is
    // recorded here as 0.
    UINT offset, size;
    DWORD flags;
};

// Real memory behind a vertex or index buffer, so a test can read back what was written through
// Lock. The two kinds differ in the interface and in the description structure that GetDesc fills.
template <class Interface, class Description>
class CFakeBuffer : public CFakeResource<Interface, D3DRTYPE_VERTEXBUFFER> {
public:
    // The bytes start at zero and are allocated once at full length; no method here resizes them,
    // so locked pointers stay good for the buffer's life.
    CFakeBuffer(UINT length, DWORD usage, D3DPOOL pool) : bytes(length), m_usage(usage), m_pool(pool) {}
    std::vector<uint8_t> bytes;
    std::vector<FakeLock> locks;
    // Locks still open: Lock adds one, Unlock takes one away, and balanced use ends at 0. Refused
    // locks are not counted. Being unsigned, it wraps to 0xFFFFFFFF on an unmatched Unlock, which
    // a test for 0 also catches.
    uint32_t locked = 0;
    // Answers every Lock until changed.
    HRESULT lockResult = D3D_OK;
    // Notes the request first, so refused locks are listed too, and leaves *data alone on failure.
    // The range is not checked against the length. Flags are recorded but have no effect: a
    // discarding lock still shows the old contents.
    HRESULT STDMETHODCALLTYPE Lock(UINT offset, UINT size, void ** data, DWORD flags) override {
        locks.push_back({offset, size, flags});
        if (FAILED(lockResult))
            return lockResult;
        ++locked;
        *data = bytes.data() + offset;
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE Unlock() override {
        --locked;
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDesc(Description * description) override {
        *description = Description{};
        // The fields not set here stay zero from the reset above, so Type, Format and FVF say
        // nothing about the buffer.
        description->Size = UINT(bytes.size());
        description->Usage = m_usage;
        description->Pool = m_pool;
        return D3D_OK;
    }
    DWORD Usage() const { return m_usage; }
    D3DPOOL Pool() const { return m_pool; }

private:
    DWORD m_usage;
    D3DPOOL m_pool;
};
using CFakeVertexBuffer = CFakeBuffer<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC>;
using CFakeIndexBuffer = CFakeBuffer<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC>;

// A 32-bit surface in memory; a multisampled one cannot be read back, as on real devices.
class CFakeSurface : public CFakeResource<IDirect3DSurface9, D3DRTYPE_SURFACE> {
public:
    // Pixels start at zero. The width is widened first so that the product is computed in size_t,
    // not in 32 bits.
    CFakeSurface(UINT width, UINT height, bool multisampled)
        : width(width), height(height), multisampled(multisampled), pixels(size_t(width) * height) {}
    UINT width, height;
    // Looked at by GetRenderTargetData only; LockRect works on such a surface all the same.
    bool multisampled;
    // What GetDesc reports. It does not affect storage, which is one 32-bit word a pixel in any
    // format.
    D3DFORMAT format = D3DFMT_X8R8G8B8;
    std::vector<uint32_t> pixels;
    HRESULT STDMETHODCALLTYPE GetContainer(REFIID, void **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDesc(D3DSURFACE_DESC * description) override {
        *description = D3DSURFACE_DESC{};
        description->Format = format;
        description->Width = width;
        description->Height = height;
        return D3D_OK;
    }
    // Ignores the rectangle and the flags and gives out the whole surface from its first pixel.
    // Rows are packed without padding, so a width of 320 has a pitch of 1280 bytes.
    HRESULT STDMETHODCALLTYPE LockRect(D3DLOCKED_RECT * locked, const RECT *, DWORD) override {
        locked->pBits = pixels.data();
        locked->Pitch = INT(width * 4);
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE UnlockRect() override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE GetDC(HDC *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ReleaseDC(HDC) override { return E_NOTIMPL; }
};

// A device that records and does not render. Setters store their arguments in public fields for
// the test, creations hand out objects owned by the vectors below, and result fields script the
// failures. Bound buffers, shaders and textures are kept as plain pointers without AddRef, so an
// object's count shows the back end's own references and not the device's.
class CFakeD3d9Device : public IDirect3DDevice9, public CFakeCalls {
public:
    // Keeps the parent as a plain pointer without a reference, so the parent must outlive the
    // device and creating one leaves the parent's count unchanged. The parameters are copied.
    CFakeD3d9Device(CFakeD3d9 * parent, UINT adapter, DWORD behaviour, const D3DPRESENT_PARAMETERS & parameters);

    // Also what BeginScene answers. A successful Reset puts it back to D3D_OK.
    HRESULT cooperative = D3D_OK; // TestCooperativeLevel
    // Separate from the field above, so a test can make Present fail while TestCooperativeLevel
    // still succeeds. Lose() sets both, and a successful Reset clears both.
    HRESULT presentResult = D3D_OK;
    // Applies to each Reset until changed; while it is a failure, a lost device cannot recover.
    HRESULT resetResult = D3D_OK;
    // The last ramp set, zero until then; GetGammaRamp returns it unchanged.
    D3DGAMMARAMP gammaRamp{};
    // The last value of each state. A state that was never set has no entry, which tells it from
    // one set to 0. Repeated writes of one value are visible only in Calls("SetRenderState").
    std::map<D3DRENDERSTATETYPE, DWORD> renderStates;
    std::map<std::pair<DWORD, DWORD>, DWORD> stageStates;    // (stage, state)
    std::map<std::pair<DWORD, DWORD>, DWORD> samplerStates;  // (sampler, state)
    // Independent of declaration: SetFVF and SetVertexDeclaration each leave the other's field
    // alone, though in Direct3D 9 either one replaces the vertex format in use. A test has to
    // check the field of the call it expects.
    DWORD fvf = 0;
    IDirect3DVertexDeclaration9 * declaration = nullptr;
    // Elements of each declaration made, in order; the declarations are counted handles.
    std::vector<std::vector<D3DVERTEXELEMENT9>> declarations;
    // Holds for each creation until changed, unlike the one-per-attempt queues for buffers and
    // shaders.
    HRESULT declarationResult = D3D_OK;
    // Every viewport set, in order, and not just the current one; back() is the latest.
    std::vector<D3DVIEWPORT9> viewports;
    // The rectangles, depth and stencil values of a clear are not kept.
    std::vector<std::pair<DWORD, D3DCOLOR>> clears;  // flags, colour
    // The four plane coefficients by plane index, last write only. Whether a plane is enabled is a
    // render state and so lies in renderStates.
    std::map<DWORD, std::vector<float>> clipPlanes;
    // Buffers made, in order; a scripted answer for the next creations (one per attempt).
    std::vector<std::unique_ptr<CFakeVertexBuffer>> vertexBuffers;
    std::vector<std::unique_ptr<CFakeIndexBuffer>> indexBuffers;
    // One queue for vertex and index buffers together, used up in the order of the attempts. With
    // {D3DERR_OUTOFVIDEOMEMORY, D3D_OK} the first creation fails, the second succeeds, and later
    // ones succeed because an empty queue means D3D_OK.
    std::vector<HRESULT> bufferResults;
    // From the last SetStreamSource, whatever its stream number; neither that number nor the byte
    // offset is kept.
    IDirect3DVertexBuffer9 * stream = nullptr;
    UINT streamStride = 0;
    IDirect3DIndexBuffer9 * indices = nullptr;
    // Shaders made, in order; scripted answers for the next creations (one per attempt).
    std::vector<std::unique_ptr<CFakeVertexShader>> vertexShaders;
    std::vector<std::unique_ptr<CFakePixelShader>> pixelShaders;
    // Shared by vertex and pixel shaders, so the order in which the back end creates them decides
    // which one gets which answer.
    std::vector<HRESULT> shaderResults;
    // The vertex shader last set, null for none. The pixel shader has no such field:
    // SetPixelShader is only counted.
    IDirect3DVertexShader9 * vertexShader = nullptr;
    // Four floats by register, last write only. Registers never written are absent, so a test can
    // also check that one was left alone.
    std::map<UINT, std::vector<float>> vertexConstants;
    std::map<UINT, std::vector<float>> pixelConstants;
    // The constant registers the device has: writes past them are refused, as a driver does.
    UINT vertexConstantLimit = 256, pixelConstantLimit = 224;
    std::map<DWORD, IDirect3DBaseTexture9 *> textures;  // by stage
    // Draws in order: indexed or not, base vertex, first vertex or index, vertex count, triangles.
    struct Draw {
        bool indexed;
        // Zero for a draw without indices, as is vertices, since DrawPrimitive is given neither.
        INT base;
        UINT first, vertices, triangles;
    };
    std::vector<Draw> draws;
    // Draws from the caller's memory: the vertices as given, the vertex format and stage 0's texture.
    struct UpDraw {
        D3DPRIMITIVETYPE type;
        // count is the number of primitives, not of vertices; stride is the bytes a vertex takes.
        UINT count, stride;
        DWORD fvf;
        // Not referenced, so it serves for comparison with the expected texture and may outlive
        // the object it points to.
        IDirect3DBaseTexture9 * texture;
        // Copied at the draw, because the caller may reuse its memory as soon as the call returns.
        std::vector<uint8_t> bytes;
    };
    std::vector<UpDraw> upDraws;
    // Returned by the draw calls that are modelled. The draw is recorded first, so failed ones are
    // listed as well.
    HRESULT drawResult = D3D_OK;
    // Takes the next scripted answer off the front of the queue. Each creation must call it
    // exactly once, or the later answers shift to the wrong attempts.
    HRESULT NextShaderResult() {
        if (shaderResults.empty())
            return D3D_OK;
        const HRESULT result = shaderResults.front();
        shaderResults.erase(shaderResults.begin());
        return result;
    }
    // From now on the device reports itself lost until a reset succeeds.
    void Lose();
    ULONG References() const { return m_references; }
    UINT Adapter() const { return m_adapter; }
    DWORD Behaviour() const { return m_behaviour; }
    const D3DPRESENT_PARAMETERS & Parameters() const { return m_parameters; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void ** ppvObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE TestCooperativeLevel() override;
    // An amount of memory cannot carry an error, so 0 is answered; code on this fake has to work
    // with that figure.
    UINT STDMETHODCALLTYPE GetAvailableTextureMem() override {
        Unused("GetAvailableTextureMem");
        return 0;
    }
    HRESULT STDMETHODCALLTYPE EvictManagedResources() override {
        Call("EvictManagedResources");
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDirect3D(IDirect3D9 ** ppD3D9) override;
    HRESULT STDMETHODCALLTYPE GetDeviceCaps(D3DCAPS9 * pCaps) override;
    HRESULT STDMETHODCALLTYPE GetDisplayMode(UINT swapChain, D3DDISPLAYMODE * mode) override;
    HRESULT STDMETHODCALLTYPE GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS *) override {
        return Unused("GetCreationParameters");
    }
    HRESULT STDMETHODCALLTYPE SetCursorProperties(UINT, UINT, IDirect3DSurface9 *) override {
        return Unused("SetCursorProperties");
    }
    void STDMETHODCALLTYPE SetCursorPosition(int, int, DWORD) override { Unused("SetCursorPosition"); }
    WINBOOL STDMETHODCALLTYPE ShowCursor(WINBOOL) override {
        Unused("ShowCursor");
        return 0;
    }
    HRESULT STDMETHODCALLTYPE CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS *, IDirect3DSwapChain9 **) override {
        return Unused("CreateAdditionalSwapChain");
    }
    HRESULT STDMETHODCALLTYPE GetSwapChain(UINT, IDirect3DSwapChain9 **) override { return Unused("GetSwapChain"); }
    UINT STDMETHODCALLTYPE GetNumberOfSwapChains() override {
        Unused("GetNumberOfSwapChains");
        return 0;
    }
    HRESULT STDMETHODCALLTYPE Reset(D3DPRESENT_PARAMETERS * pPresentationParameters) override;
    HRESULT STDMETHODCALLTYPE Present(const RECT * src_rect, const RECT * dst_rect, HWND dst_window_override,
                                      const RGNDATA * dirty_region) override;
    HRESULT STDMETHODCALLTYPE GetBackBuffer(UINT, UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface9 ** surface) override {
        // Without the surface model the call fails and *surface is left untouched.
        if (!modelSurfaces)
            return Unused("GetBackBuffer");
        Call("GetBackBuffer");
        // Made at the first request with the size and multisampling of the parameters then in
        // force. Later calls return the same surface, whichever swap chain or buffer index they
        // name.
        if (!backBuffer)
            backBuffer = NewSurface(m_parameters.BackBufferWidth, m_parameters.BackBufferHeight,
                                    m_parameters.MultiSampleType != D3DMULTISAMPLE_NONE);
        // The surface's first reference stays with the device, so the first caller sees a count of
        // 2 and its Release brings it back to 1.
        backBuffer->AddRef();
        *surface = backBuffer;
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE GetRasterStatus(UINT, D3DRASTER_STATUS *) override { return Unused("GetRasterStatus"); }
    // Accepted and counted, with no other effect.
    HRESULT STDMETHODCALLTYPE SetDialogBoxMode(WINBOOL) override {
        Call("SetDialogBoxMode");
        return D3D_OK;
    }
    void STDMETHODCALLTYPE SetGammaRamp(UINT, DWORD, const D3DGAMMARAMP * ramp) override {
        Call("SetGammaRamp");
        gammaRamp = *ramp;
    }
    void STDMETHODCALLTYPE GetGammaRamp(UINT, D3DGAMMARAMP * ramp) override {
        Call("GetGammaRamp");
        *ramp = gammaRamp;
    }
    // Fails like the volume and cube versions below, so no Direct3D texture can come from this
    // device. SetTexture still records whatever pointer it is given.
    HRESULT STDMETHODCALLTYPE CreateTexture(UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DTexture9 **,
                                            HANDLE *) override {
        return Unused("CreateTexture");
    }
    HRESULT STDMETHODCALLTYPE CreateVolumeTexture(UINT, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL,
                                                  IDirect3DVolumeTexture9 **, HANDLE *) override {
        return Unused("CreateVolumeTexture");
    }
    HRESULT STDMETHODCALLTYPE CreateCubeTexture(UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DCubeTexture9 **,
                                                HANDLE *) override {
        return Unused("CreateCubeTexture");
    }
    // The vertex format argument is ignored. On success the caller holds the buffer's one
    // reference.
    HRESULT STDMETHODCALLTYPE CreateVertexBuffer(UINT length, DWORD usage, DWORD, D3DPOOL pool,
                                                 IDirect3DVertexBuffer9 ** buffer, HANDLE *) override {
        Call("CreateVertexBuffer");
        // The scripted answer is taken before anything is made, so vertexBuffers lists successes
        // only. A refusal leaves *buffer as it was, whereas the shader creations set theirs to
        // null.
        if (HRESULT result = NextBufferResult(); FAILED(result))
            return result;
        vertexBuffers.push_back(std::make_unique<CFakeVertexBuffer>(length, usage, pool));
        *buffer = vertexBuffers.back().get();
        return D3D_OK;
    }
    // The index format is ignored: nothing here records whether the indices are 16 or 32 bits
    // wide.
    HRESULT STDMETHODCALLTYPE CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT, D3DPOOL pool,
                                                IDirect3DIndexBuffer9 ** buffer, HANDLE *) override {
        Call("CreateIndexBuffer");
        if (HRESULT result = NextBufferResult(); FAILED(result))
            return result;
        indexBuffers.push_back(std::make_unique<CFakeIndexBuffer>(length, usage, pool));
        *buffer = indexBuffers.back().get();
        return D3D_OK;
    }
    HRESULT NextBufferResult() {
        if (bufferResults.empty())
            return D3D_OK;
        const HRESULT result = bufferResults.front();
        bufferResults.erase(bufferResults.begin());
        return result;
    }
    // The requested format and quality are dropped, so the surface describes itself as
    // D3DFMT_X8R8G8B8. Any type other than D3DMULTISAMPLE_NONE makes it unreadable for
    // GetRenderTargetData.
    HRESULT STDMETHODCALLTYPE CreateRenderTarget(UINT width, UINT height, D3DFORMAT, D3DMULTISAMPLE_TYPE type, DWORD,
                                                 WINBOOL, IDirect3DSurface9 ** surface, HANDLE *) override {
        if (!modelSurfaces)
            return Unused("CreateRenderTarget");
        Call("CreateRenderTarget");
        if (FAILED(renderTargetResult))
            return renderTargetResult;
        *surface = NewSurface(width, height, type != D3DMULTISAMPLE_NONE);
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateDepthStencilSurface(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, DWORD, WINBOOL,
                                                        IDirect3DSurface9 **, HANDLE *) override {
        return Unused("CreateDepthStencilSurface");
    }
    HRESULT STDMETHODCALLTYPE UpdateSurface(IDirect3DSurface9 *, const RECT *, IDirect3DSurface9 *,
                                            const POINT *) override {
        return Unused("UpdateSurface");
    }
    HRESULT STDMETHODCALLTYPE UpdateTexture(IDirect3DBaseTexture9 *, IDirect3DBaseTexture9 *) override {
        return Unused("UpdateTexture");
    }
    // The casts take both surfaces to be CFakeSurface objects, as NewSurface makes them, so no
    // other implementation may be passed in.
    HRESULT STDMETHODCALLTYPE GetRenderTargetData(IDirect3DSurface9 * source, IDirect3DSurface9 * target) override {
        if (!modelSurfaces)
            return Unused("GetRenderTargetData");
        Call("GetRenderTargetData");
        auto * from = static_cast<CFakeSurface *>(source);
        // Such a source would first have to be resolved into a plain one. StretchRect, the usual
        // call for that, answers E_NOTIMPL here, so a test can see the attempt but not a finished
        // copy.
        if (from->multisampled)
            return D3DERR_INVALIDCALL;
        // The whole pixel vector is replaced, while the target's width and height stay. The two
        // sizes therefore have to agree, as Direct3D itself demands.
        static_cast<CFakeSurface *>(target)->pixels = from->pixels;
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFrontBufferData(UINT, IDirect3DSurface9 *) override {
        return Unused("GetFrontBufferData");
    }
    HRESULT STDMETHODCALLTYPE StretchRect(IDirect3DSurface9 *, const RECT *, IDirect3DSurface9 *, const RECT *,
                                          D3DTEXTUREFILTERTYPE) override {
        return Unused("StretchRect");
    }
    HRESULT STDMETHODCALLTYPE ColorFill(IDirect3DSurface9 *, const RECT *, D3DCOLOR) override {
        return Unused("ColorFill");
    }
    // Format and pool are ignored, and the surface is never multisampled, so it can serve as the
    // target of GetRenderTargetData.
    HRESULT STDMETHODCALLTYPE CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT, D3DPOOL,
                                                          IDirect3DSurface9 ** surface, HANDLE *) override {
        if (!modelSurfaces)
            return Unused("CreateOffscreenPlainSurface");
        Call("CreateOffscreenPlainSurface");
        *surface = NewSurface(width, height, false);
        return D3D_OK;
    }
    // Not modelled even when modelSurfaces is on; the back buffer is the device's only lasting
    // surface.
    HRESULT STDMETHODCALLTYPE SetRenderTarget(DWORD, IDirect3DSurface9 *) override { return Unused("SetRenderTarget"); }
    HRESULT STDMETHODCALLTYPE GetRenderTarget(DWORD, IDirect3DSurface9 **) override {
        return Unused("GetRenderTarget");
    }
    HRESULT STDMETHODCALLTYPE SetDepthStencilSurface(IDirect3DSurface9 *) override {
        return Unused("SetDepthStencilSurface");
    }
    // Makes a new surface at each call, unlike the back buffer. Its single reference belongs to
    // the caller, so one Release brings the count to 0.
    HRESULT STDMETHODCALLTYPE GetDepthStencilSurface(IDirect3DSurface9 ** surface) override {
        if (!modelSurfaces)
            return Unused("GetDepthStencilSurface");
        Call("GetDepthStencilSurface");
        *surface = NewSurface(m_parameters.BackBufferWidth, m_parameters.BackBufferHeight, false);
        // Relies on NewSurface having just appended the surface; a creation in between would
        // change the wrong one.
        surfaces.back()->format = m_parameters.AutoDepthStencilFormat;
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE BeginScene() override;
    HRESULT STDMETHODCALLTYPE EndScene() override;
    HRESULT STDMETHODCALLTYPE Clear(DWORD, const D3DRECT *, DWORD flags, D3DCOLOR colour, float, DWORD) override {
        Call("Clear");
        clears.emplace_back(flags, colour);
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE SetTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX *) override {
        return Unused("SetTransform");
    }
    HRESULT STDMETHODCALLTYPE GetTransform(D3DTRANSFORMSTATETYPE, D3DMATRIX *) override {
        return Unused("GetTransform");
    }
    HRESULT STDMETHODCALLTYPE MultiplyTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX *) override {
        return Unused("MultiplyTransform");
    }
    HRESULT STDMETHODCALLTYPE SetViewport(const D3DVIEWPORT9 * viewport) override {
        Call("SetViewport");
        // Stored by value, so the caller's structure may be a temporary.
        viewports.push_back(*viewport);
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE GetViewport(D3DVIEWPORT9 *) override { return Unused("GetViewport"); }
    // The material is dropped; a test can only check that the call was made.
    HRESULT STDMETHODCALLTYPE SetMaterial(const D3DMATERIAL9 *) override {
        Call("SetMaterial");
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMaterial(D3DMATERIAL9 *) override { return Unused("GetMaterial"); }
    HRESULT STDMETHODCALLTYPE SetLight(DWORD, const D3DLIGHT9 *) override { return Unused("SetLight"); }
    HRESULT STDMETHODCALLTYPE GetLight(DWORD, D3DLIGHT9 *) override { return Unused("GetLight"); }
    HRESULT STDMETHODCALLTYPE LightEnable(DWORD, WINBOOL) override { return Unused("LightEnable"); }
    HRESULT STDMETHODCALLTYPE GetLightEnable(DWORD, WINBOOL *) override { return Unused("GetLightEnable"); }
    HRESULT STDMETHODCALLTYPE SetClipPlane(DWORD index, const float * plane) override {
        Call("SetClipPlane");
        // Copies exactly four floats and replaces what the plane had before.
        clipPlanes[index].assign(plane, plane + 4);
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE GetClipPlane(DWORD, float *) override { return Unused("GetClipPlane"); }
    HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
        Call("SetRenderState");
        renderStates[state] = value;
        return D3D_OK;
    }
    // State cannot be read back through the interface, much as on a pure device, so the back end
    // has to keep its own record of it. Tests read renderStates instead.
    HRESULT STDMETHODCALLTYPE GetRenderState(D3DRENDERSTATETYPE, DWORD *) override { return Unused("GetRenderState"); }
    HRESULT STDMETHODCALLTYPE CreateStateBlock(D3DSTATEBLOCKTYPE, IDirect3DStateBlock9 **) override {
        return Unused("CreateStateBlock");
    }
    HRESULT STDMETHODCALLTYPE BeginStateBlock() override { return Unused("BeginStateBlock"); }
    HRESULT STDMETHODCALLTYPE EndStateBlock(IDirect3DStateBlock9 **) override { return Unused("EndStateBlock"); }
    HRESULT STDMETHODCALLTYPE SetClipStatus(const D3DCLIPSTATUS9 *) override { return Unused("SetClipStatus"); }
    HRESULT STDMETHODCALLTYPE GetClipStatus(D3DCLIPSTATUS9 *) override { return Unused("GetClipStatus"); }
    HRESULT STDMETHODCALLTYPE GetTexture(DWORD, IDirect3DBaseTexture9 **) override { return Unused("GetTexture"); }
    HRESULT STDMETHODCALLTYPE SetTexture(DWORD stage, IDirect3DBaseTexture9 * texture) override {
        Call("SetTexture");
        // A null texture is stored too, so a stage that was cleared has a null entry while one
        // never touched has none.
        textures[stage] = texture;
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD *) override {
        return Unused("GetTextureStageState");
    }
    HRESULT STDMETHODCALLTYPE SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) override {
        Call("SetTextureStageState");
        // The enumeration is cast to DWORD so that this map and samplerStates can share one key
        // type.
        stageStates[{stage, DWORD(state)}] = value;
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE GetSamplerState(DWORD, D3DSAMPLERSTATETYPE, DWORD *) override {
        return Unused("GetSamplerState");
    }
    HRESULT STDMETHODCALLTYPE SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE state, DWORD value) override {
        Call("SetSamplerState");
        samplerStates[{sampler, DWORD(state)}] = value;
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE ValidateDevice(DWORD *) override { return Unused("ValidateDevice"); }
    HRESULT STDMETHODCALLTYPE SetPaletteEntries(UINT, const PALETTEENTRY *) override {
        return Unused("SetPaletteEntries");
    }
    HRESULT STDMETHODCALLTYPE GetPaletteEntries(UINT, PALETTEENTRY *) override { return Unused("GetPaletteEntries"); }
    HRESULT STDMETHODCALLTYPE SetCurrentTexturePalette(UINT) override { return Unused("SetCurrentTexturePalette"); }
    HRESULT STDMETHODCALLTYPE GetCurrentTexturePalette(UINT *) override { return Unused("GetCurrentTexturePalette"); }
    HRESULT STDMETHODCALLTYPE SetScissorRect(const RECT *) override { return Unused("SetScissorRect"); }
    HRESULT STDMETHODCALLTYPE GetScissorRect(RECT *) override { return Unused("GetScissorRect"); }
    HRESULT STDMETHODCALLTYPE SetSoftwareVertexProcessing(WINBOOL) override {
        return Unused("SetSoftwareVertexProcessing");
    }
    WINBOOL STDMETHODCALLTYPE GetSoftwareVertexProcessing() override {
        Unused("GetSoftwareVertexProcessing");
        return 0;
    }
    HRESULT STDMETHODCALLTYPE SetNPatchMode(float) override { return Unused("SetNPatchMode"); }
    float STDMETHODCALLTYPE GetNPatchMode() override {
        Unused("GetNPatchMode");
        return 0;
    }
    HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE, UINT first, UINT triangles) override {
        Call("DrawPrimitive");
        draws.push_back({false, 0, first, 0, triangles});
        return drawResult;
    }
    // The lowest vertex index, unnamed here, is not kept; vertices is the size of the range the
    // caller announced.
    HRESULT STDMETHODCALLTYPE DrawIndexedPrimitive(D3DPRIMITIVETYPE, INT base, UINT, UINT vertices, UINT first,
                                                   UINT triangles) override {
        Call("DrawIndexedPrimitive");
        draws.push_back({true, base, first, vertices, triangles});
        return drawResult;
    }
    // Unlike the buffer draws, this one keeps the vertices themselves, together with the format
    // and the stage 0 texture in force at that moment, since later calls may change both.
    HRESULT STDMETHODCALLTYPE DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void * data,
                                              UINT stride) override {
        Call("DrawPrimitiveUP");
        // Everything but the two line types is counted as a triangle list. Two triangles are 6
        // vertices, so a stride of 20 copies 120 bytes; three lines take 6 vertices as a list and
        // 4 as a strip.
        const UINT vertices = type == D3DPT_LINELIST ? 2 * count : type == D3DPT_LINESTRIP ? count + 1 : 3 * count;
        const auto * bytes = static_cast<const uint8_t *>(data);
        // Indexing the map adds a null entry for stage 0 when no texture was ever set there, so
        // after such a draw its presence does not prove a SetTexture call.
        upDraws.push_back({type, count, stride, fvf, textures[0], {bytes, bytes + size_t(vertices) * stride}});
        return drawResult;
    }
    HRESULT STDMETHODCALLTYPE DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE, UINT, UINT, UINT, const void *, D3DFORMAT,
                                                     const void *, UINT) override {
        return Unused("DrawIndexedPrimitiveUP");
    }
    HRESULT STDMETHODCALLTYPE ProcessVertices(UINT, UINT, UINT, IDirect3DVertexBuffer9 *, IDirect3DVertexDeclaration9 *,
                                              DWORD) override {
        return Unused("ProcessVertices");
    }
    HRESULT STDMETHODCALLTYPE CreateVertexDeclaration(const D3DVERTEXELEMENT9 * elements,
                                                      IDirect3DVertexDeclaration9 ** declaration) override;
    HRESULT STDMETHODCALLTYPE SetVertexDeclaration(IDirect3DVertexDeclaration9 * set) override {
        Call("SetVertexDeclaration");
        // Kept without a reference: the back end must hold the declaration for as long as it is
        // set, and may set null.
        declaration = set;
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE GetVertexDeclaration(IDirect3DVertexDeclaration9 **) override {
        return Unused("GetVertexDeclaration");
    }
    HRESULT STDMETHODCALLTYPE SetFVF(DWORD code) override {
        Call("SetFVF");
        fvf = code;
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFVF(DWORD *) override { return Unused("GetFVF"); }
    HRESULT STDMETHODCALLTYPE CreateVertexShader(const DWORD * function, IDirect3DVertexShader9 ** shader) override {
        Call("CreateVertexShader");
        // Taken before the shader is built, so a refused shader is not in vertexShaders and its
        // position there counts successes only.
        const HRESULT result = NextShaderResult();
        *shader = nullptr;
        if (FAILED(result))
            return result;
        vertexShaders.push_back(std::make_unique<CFakeVertexShader>(function));
        *shader = vertexShaders.back().get();
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE SetVertexShader(IDirect3DVertexShader9 * shader) override {
        Call("SetVertexShader");
        vertexShader = shader;
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE GetVertexShader(IDirect3DVertexShader9 **) override { return Unused("GetVertexShader"); }
    HRESULT STDMETHODCALLTYPE SetVertexShaderConstantF(UINT reg, const float * values, UINT count) override {
        Call("SetVertexShaderConstantF");
        // The second test subtracts instead of adding, so that a huge count cannot wrap round; the
        // first keeps that subtraction from going below zero. With a limit of 256, register 250
        // takes 6 vectors and refuses 7. A refused call writes none of them.
        if (reg > vertexConstantLimit || count > vertexConstantLimit - reg)
            return D3DERR_INVALIDCALL;
        for (UINT i = 0; i < count; ++i)
            vertexConstants[reg + i].assign(values + 4 * i, values + 4 * i + 4);
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE GetVertexShaderConstantF(UINT, float *, UINT) override {
        return Unused("GetVertexShaderConstantF");
    }
    HRESULT STDMETHODCALLTYPE SetVertexShaderConstantI(UINT, const int *, UINT) override {
        return Unused("SetVertexShaderConstantI");
    }
    HRESULT STDMETHODCALLTYPE GetVertexShaderConstantI(UINT, int *, UINT) override {
        return Unused("GetVertexShaderConstantI");
    }
    HRESULT STDMETHODCALLTYPE SetVertexShaderConstantB(UINT, const WINBOOL *, UINT) override {
        return Unused("SetVertexShaderConstantB");
    }
    HRESULT STDMETHODCALLTYPE GetVertexShaderConstantB(UINT, WINBOOL *, UINT) override {
        return Unused("GetVertexShaderConstantB");
    }
    HRESULT STDMETHODCALLTYPE SetStreamSource(UINT, IDirect3DVertexBuffer9 * buffer, UINT, UINT stride) override {
        Call("SetStreamSource");
        stream = buffer;
        streamStride = stride;
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE GetStreamSource(UINT, IDirect3DVertexBuffer9 **, UINT *, UINT *) override {
        return Unused("GetStreamSource");
    }
    HRESULT STDMETHODCALLTYPE SetStreamSourceFreq(UINT, UINT) override { return Unused("SetStreamSourceFreq"); }
    HRESULT STDMETHODCALLTYPE GetStreamSourceFreq(UINT, UINT *) override { return Unused("GetStreamSourceFreq"); }
    HRESULT STDMETHODCALLTYPE SetIndices(IDirect3DIndexBuffer9 * buffer) override {
        Call("SetIndices");
        indices = buffer;
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE GetIndices(IDirect3DIndexBuffer9 **) override { return Unused("GetIndices"); }
    HRESULT STDMETHODCALLTYPE CreatePixelShader(const DWORD * function, IDirect3DPixelShader9 ** shader) override {
        Call("CreatePixelShader");
        // Draws on the same queue as CreateVertexShader, so an answer meant for this shader must
        // follow those for all shaders made earlier.
        const HRESULT result = NextShaderResult();
        *shader = nullptr;
        if (FAILED(result))
            return result;
        pixelShaders.push_back(std::make_unique<CFakePixelShader>(function));
        *shader = pixelShaders.back().get();
        return D3D_OK;
    }
    // The shader is not recorded; tests can see only that it was set, through
    // Calls("SetPixelShader").
    HRESULT STDMETHODCALLTYPE SetPixelShader(IDirect3DPixelShader9 *) override {
        Call("SetPixelShader");
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPixelShader(IDirect3DPixelShader9 **) override { return Unused("GetPixelShader"); }
    HRESULT STDMETHODCALLTYPE SetPixelShaderConstantF(UINT reg, const float * values, UINT count) override {
        Call("SetPixelShaderConstantF");
        // The same range check with the pixel limit: at 224, register 220 takes 4 vectors and
        // refuses 5.
        if (reg > pixelConstantLimit || count > pixelConstantLimit - reg)
            return D3DERR_INVALIDCALL;
        for (UINT i = 0; i < count; ++i)
            pixelConstants[reg + i].assign(values + 4 * i, values + 4 * i + 4);
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPixelShaderConstantF(UINT, float *, UINT) override {
        return Unused("GetPixelShaderConstantF");
    }
    HRESULT STDMETHODCALLTYPE SetPixelShaderConstantI(UINT, const int *, UINT) override {
        return Unused("SetPixelShaderConstantI");
    }
    HRESULT STDMETHODCALLTYPE GetPixelShaderConstantI(UINT, int *, UINT) override {
        return Unused("GetPixelShaderConstantI");
    }
    HRESULT STDMETHODCALLTYPE SetPixelShaderConstantB(UINT, const WINBOOL *, UINT) override {
        return Unused("SetPixelShaderConstantB");
    }
    HRESULT STDMETHODCALLTYPE GetPixelShaderConstantB(UINT, WINBOOL *, UINT) override {
        return Unused("GetPixelShaderConstantB");
    }
    HRESULT STDMETHODCALLTYPE DrawRectPatch(UINT, const float *, const D3DRECTPATCH_INFO *) override {
        return Unused("DrawRectPatch");
    }
    HRESULT STDMETHODCALLTYPE DrawTriPatch(UINT, const float *, const D3DTRIPATCH_INFO *) override {
        return Unused("DrawTriPatch");
    }
    HRESULT STDMETHODCALLTYPE DeletePatch(UINT) override { return Unused("DeletePatch"); }
    // Fails for every query type, so code on this fake must manage without a query object.
    HRESULT STDMETHODCALLTYPE CreateQuery(D3DQUERYTYPE, IDirect3DQuery9 **) override { return Unused("CreateQuery"); }

    // Surfaces, when modelled (otherwise their calls answer E_NOTIMPL): the back buffer, made at
    // its first request, and what CreateRenderTarget answers.
    bool modelSurfaces = false;
    // Points into surfaces, which owns it; null until the first modelled GetBackBuffer.
    CFakeSurface * backBuffer = nullptr;
    // Looked at only when modelSurfaces is on, and in force until changed.
    HRESULT renderTargetResult = D3D_OK;
    // Owns every modelled surface until the device is destroyed, so contents and counts can be
    // checked after the back end has released them.
    std::vector<std::unique_ptr<CFakeSurface>> surfaces;
    // Returns a plain pointer that stays good as the vector grows, because the vector moves the
    // owning pointers and not the surfaces. The initial reference passes to the caller.
    CFakeSurface * NewSurface(UINT width, UINT height, bool multisampled) {
        surfaces.push_back(std::make_unique<CFakeSurface>(width, height, multisampled));
        return surfaces.back().get();
    }

private:
    // Successes only, so positions differ from those in declarations once a creation has been
    // refused.
    std::vector<std::unique_ptr<CFakeDeclaration>> m_declarations;
    CFakeD3d9 * m_parent;
    UINT m_adapter;
    DWORD m_behaviour;
    // The parameters of the creation or of the last successful Reset. GetDisplayMode and the
    // modelled surfaces take their sizes from here.
    D3DPRESENT_PARAMETERS m_parameters;
    ULONG m_references = 1;
};

// Makes the fake the back end's Direct3D (null: the system's again). The back end takes a
// reference each time it binds and gives it back when it unbinds.
void FakeD3d9Install(CFakeD3d9 * fake);
