/*
 * Stands in for DirectSound 8 in memory, so the device code can run without a sound card. A
 * typical call records its name on CFakeDSound, keeps its arguments in plain fields for the test
 * to read, and returns what Next takes from the script. CFakeDSound makes the CFakeDsBuffer
 * objects and owns them until its destructor; a buffer in turn owns the small objects for its
 * other interfaces. The free functions at the end reach the fake through s_fake, which
 * CFakeDsInstall sets for its lifetime.
 */
#include "Engine/Sound/Support/FakeDSound.h"
#include "Engine/Sound/Win32/DsDev.h"

#include <algorithm>
#include <cstring>

namespace {

// Create8, Enumerate and GetDeviceId use this without a check, so they may run only while a
// CFakeDsInstall exists.
CFakeDSound * s_fake;

bool HasSet(const FakeDsScript & script, const GUID & id) {
    return std::any_of(script.propertySets.begin(), script.propertySets.end(),
                       [&](const GUID & set) { return IsEqualGUID(set, id); });
}

} // namespace

// References taken here count on the buffer, since COM treats all interfaces of one object as one
// identity. The setters store their value before they ask Next, so a call scripted to fail still
// shows what was passed.
class CFakeDsBuffer::C3d : public IDirectSound3DBuffer {
public:
    explicit C3d(CFakeDsBuffer * b) : m_b(b) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void ** out) override { return m_b->QueryInterface(riid, out); }
    ULONG STDMETHODCALLTYPE AddRef() override { return m_b->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return m_b->Release(); }
    HRESULT STDMETHODCALLTYPE GetAllParameters(LPDS3DBUFFER) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetConeAngles(LPDWORD, LPDWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetConeOrientation(LPD3DVECTOR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetConeOutsideVolume(LPLONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMaxDistance(LPD3DVALUE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMinDistance(LPD3DVALUE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMode(LPDWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPosition(LPD3DVECTOR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetVelocity(LPD3DVECTOR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetAllParameters(LPCDS3DBUFFER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetConeAngles(DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetConeOrientation(D3DVALUE, D3DVALUE, D3DVALUE, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetConeOutsideVolume(LONG, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMaxDistance(D3DVALUE d, DWORD) override {
        m_b->owner->Record("SetMaxDistance");
        m_b->maxDistance = d;
        return m_b->owner->Next("SetMaxDistance");
    }
    HRESULT STDMETHODCALLTYPE SetMinDistance(D3DVALUE d, DWORD) override {
        m_b->owner->Record("SetMinDistance");
        m_b->minDistance = d;
        return m_b->owner->Next("SetMinDistance");
    }
    HRESULT STDMETHODCALLTYPE SetMode(DWORD, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD) override {
        // The name differs from the listener's "SetListenerPosition", so a test can count or
        // script the two separately.
        m_b->owner->Record("SetPosition3D");
        m_b->position[0] = x;
        m_b->position[1] = y;
        m_b->position[2] = z;
        return m_b->owner->Next("SetPosition3D");
    }
    HRESULT STDMETHODCALLTYPE SetVelocity(D3DVALUE, D3DVALUE, D3DVALUE, DWORD) override { return E_NOTIMPL; }

private:
    CFakeDsBuffer * m_b;
};

// Keeps none of the values it is given: a test sees only which listener calls came and in what
// order.
class CFakeDsBuffer::CListener : public IDirectSound3DListener {
public:
    explicit CListener(CFakeDsBuffer * b) : m_b(b) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void ** out) override { return m_b->QueryInterface(riid, out); }
    ULONG STDMETHODCALLTYPE AddRef() override { return m_b->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return m_b->Release(); }
    HRESULT STDMETHODCALLTYPE GetAllParameters(LPDS3DLISTENER) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDistanceFactor(LPD3DVALUE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDopplerFactor(LPD3DVALUE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetOrientation(LPD3DVECTOR, LPD3DVECTOR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPosition(LPD3DVECTOR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRolloffFactor(LPD3DVALUE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetVelocity(LPD3DVECTOR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetAllParameters(LPCDS3DLISTENER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetDistanceFactor(D3DVALUE, DWORD) override { return Call("SetDistanceFactor"); }
    HRESULT STDMETHODCALLTYPE SetDopplerFactor(D3DVALUE, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetOrientation(D3DVALUE, D3DVALUE, D3DVALUE, D3DVALUE, D3DVALUE, D3DVALUE,
                                             DWORD) override {
        return Call("SetOrientation");
    }
    HRESULT STDMETHODCALLTYPE SetPosition(D3DVALUE, D3DVALUE, D3DVALUE, DWORD) override {
        return Call("SetListenerPosition");
    }
    HRESULT STDMETHODCALLTYPE SetRolloffFactor(D3DVALUE, DWORD) override { return Call("SetRolloffFactor"); }
    HRESULT STDMETHODCALLTYPE SetVelocity(D3DVALUE, D3DVALUE, D3DVALUE, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CommitDeferredSettings() override {
        Call("CommitDeferredSettings");
        if (m_b->owner->script.commitFaults) {
            // Counted down before the raise, because a handler that unwinds never comes back here.
            // With commitFaults at 2, the first two commits raise and the third returns DS_OK.
            --m_b->owner->script.commitFaults;
            RaiseException(0xE0000D50, 0, 0, nullptr);
        }
        return DS_OK;
    }

private:
    HRESULT Call(const char name[]) {
        m_b->owner->Record(name);
        return m_b->owner->Next(name);
    }
    CFakeDsBuffer * m_b;
};

// Handed out by a buffer's QueryInterface for hardware buffers only, and not at all when the
// script sets noPropertySet.
class CFakeDsBuffer::CPropertySet : public IKsPropertySet {
public:
    explicit CPropertySet(CFakeDsBuffer * b) : m_b(b) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void ** out) override { return m_b->QueryInterface(riid, out); }
    ULONG STDMETHODCALLTYPE AddRef() override { return m_b->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return m_b->Release(); }
    HRESULT STDMETHODCALLTYPE Get(REFGUID, ULONG, LPVOID, ULONG, LPVOID, ULONG, ULONG *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Set(REFGUID set, ULONG id, LPVOID, ULONG, LPVOID data, ULONG bytes) override {
        CFakeDSound * o = m_b->owner;
        o->Record("PropertySet");
        const auto * p = static_cast<const uint8_t *>(data);
        // The bytes are copied, as the caller's data need not outlive the call and tests look at
        // them later.
        o->properties.push_back({set, id, std::vector<uint8_t>(p, p + bytes)});
        // A result queued under "PropertySet" comes first; propertySetResult answers once the
        // queue is empty.
        return o->Next("PropertySet", o->script.propertySetResult);
    }
    // Support is told through the mask, not the result: an unlisted set gives 0 with DS_OK. Next
    // is not asked, so the script can neither fail this call nor make it raise.
    HRESULT STDMETHODCALLTYPE QuerySupport(REFGUID set, ULONG, ULONG * support) override {
        m_b->owner->Record("QuerySupport");
        *support = HasSet(m_b->owner->script, set) ? KSPROPERTY_SUPPORT_GET | KSPROPERTY_SUPPORT_SET : 0;
        return DS_OK;
    }

private:
    CFakeDsBuffer * m_b;
};

// The only place where buffers are deleted. Release leaves them in memory, so tests can still read
// a released buffer, but not after the fake is gone.
CFakeDSound::~CFakeDSound() {
    for (CFakeDsBuffer * buffer : buffers)
        delete buffer;
}

uint32_t CFakeDSound::Count(const std::string & name) const {
    return uint32_t(std::count(calls.begin(), calls.end(), name));
}

// Decides the outcome of a call. A name equal to faultIn raises on each call, with no countdown;
// otherwise the oldest queued result is used up, and an empty queue gives `otherwise`. With one
// error queued for "Lock", the first Lock fails and the second succeeds.
HRESULT CFakeDSound::Next(const std::string & name, HRESULT otherwise) {
    if (name == script.faultIn)
        RaiseException(0xE0000D51, 0, 0, nullptr);
    auto found = script.results.find(name);
    if (found == script.results.end() || found->second.empty())
        return otherwise;
    const HRESULT result = found->second.front();
    found->second.pop_front();
    return result;
}

HRESULT CFakeDSound::CreateSoundBuffer(LPCDSBUFFERDESC desc, LPLPDIRECTSOUNDBUFFER out, IUnknown *) {
    Record("CreateSoundBuffer");
    *out = nullptr;
    // A scripted failure comes before the checks on the description, and no buffer is made.
    if (HRESULT result = Next("CreateSoundBuffer"); FAILED(result))
        return result;
    // Two sizes are known: the full structure and the shorter DSBUFFERDESC1, which lacks the 3-D
    // algorithm.
    if (desc->dwSize != sizeof(DSBUFFERDESC) && desc->dwSize != sizeof(DSBUFFERDESC1))
        return DSERR_INVALIDPARAM;
    if (script.refuseFullDescription && desc->dwSize == sizeof(DSBUFFERDESC))
        return DSERR_INVALIDPARAM;
    // Guards the read of guid3DAlgorithm, which lies beyond the end of the shorter structure.
    const bool full = desc->dwSize == sizeof(DSBUFFERDESC);
    // Only a 3-D buffer may name an algorithm other than the default.
    if (full && !(desc->dwFlags & DSBCAPS_CTRL3D) && !IsEqualGUID(desc->guid3DAlgorithm, GUID_NULL))
        return DSERR_INVALIDPARAM;
    // DirectSound takes only mono sound for 3-D buffers; a stereo format is refused here too.
    if ((desc->dwFlags & DSBCAPS_CTRL3D) && desc->lpwfxFormat && desc->lpwfxFormat->nChannels != 1)
        return DSERR_INVALIDPARAM;
    if ((desc->dwFlags & DSBCAPS_PRIMARYBUFFER) && (desc->dwFlags & DSBCAPS_CTRL3D) && script.refuse3dPrimary)
        return DSERR_CONTROLUNAVAIL;
    const bool hardware = (desc->dwFlags & DSBCAPS_LOCHARDWARE) != 0;
    if (hardware) {
        const bool is3d = (desc->dwFlags & DSBCAPS_CTRL3D) != 0;
        // The limits apply to buffers alive at the same time. With hardware3d at 2, a third 3-D
        // buffer gets DSERR_ALLOCATED until one of the two is fully released.
        if (is3d ? live3d >= script.hardware3d : live2d >= script.hardware2d)
            return DSERR_ALLOCATED;
        // Counted after the last refusal, so a failed call takes no place. CFakeDsBuffer::Release
        // gives it back.
        ++(is3d ? live3d : live2d);
    }
    auto * buffer = new CFakeDsBuffer(this, *desc, hardware);
    buffers.push_back(buffer);
    *out = reinterpret_cast<IDirectSoundBuffer *>(buffer);
    return DS_OK;
}

HRESULT CFakeDSound::GetCaps(LPDSCAPS caps) {
    Record("GetCaps");
    // Only the flags are filled in; the other members keep what the caller put there.
    caps->dwFlags = DSCAPS_PRIMARY16BIT | DSCAPS_PRIMARYSTEREO;
    return Next("GetCaps");
}

HRESULT CFakeDSound::DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original, LPLPDIRECTSOUNDBUFFER out) {
    Record("DuplicateSoundBuffer");
    *out = nullptr;
    if (HRESULT result = Next("DuplicateSoundBuffer"); FAILED(result))
        return result;
    auto * from = reinterpret_cast<CFakeDsBuffer *>(original);
    DSBUFFERDESC desc{};
    // Keeping the original's size lets the constructor decide, as it did for the original, whether
    // there is an algorithm to take.
    desc.dwSize = from->size;
    desc.dwFlags = from->flags;
    desc.dwBufferBytes = from->bytes;
    desc.lpwfxFormat = &from->format;
    desc.guid3DAlgorithm = from->algorithm;
    // Made as a non-hardware buffer whatever the original was, so it takes no place under the
    // limits and its release returns none.
    auto * buffer = new CFakeDsBuffer(this, desc, false);
    buffer->duplicate = true;
    buffer->data = from->data;
    buffers.push_back(buffer);
    *out = reinterpret_cast<IDirectSoundBuffer *>(buffer);
    return DS_OK;
}

HRESULT CFakeDSound::SetCooperativeLevel(HWND, DWORD level) {
    // The level becomes part of the recorded name, so a test can tell a priority request from a
    // fallback to normal. Scripted results for both wait under plain "SetCooperativeLevel".
    Record(level == DSSCL_PRIORITY ? "SetCooperativeLevel(priority)" : "SetCooperativeLevel(normal)");
    if (level == DSSCL_PRIORITY && script.refusePriority)
        return DSERR_INVALIDPARAM;
    return Next("SetCooperativeLevel");
}

HRESULT CFakeDSound::GetSpeakerConfig(LPDWORD config) {
    Record("GetSpeakerConfig");
    *config = script.speakerConfig;
    return Next("GetSpeakerConfig");
}

HRESULT CFakeDSound::SetSpeakerConfig(DWORD config) {
    Record("SetSpeakerConfig");
    // Written back into the script, so a later GetSpeakerConfig returns the new value.
    script.speakerConfig = config;
    return Next("SetSpeakerConfig");
}

// A new buffer starts with one reference, the creator's. The interface objects receive `this`
// while it is still being built, which works because their constructors only store the pointer.
CFakeDsBuffer::CFakeDsBuffer(CFakeDSound * o, const DSBUFFERDESC & desc, bool hw)
    : owner(o), size(desc.dwSize), flags(desc.dwFlags), bytes(desc.dwBufferBytes), hardware(hw),
      data(desc.dwBufferBytes), m_3d(new C3d(this)), m_listener(new CListener(this)),
      m_set(new CPropertySet(this)) {
    if (desc.dwSize == sizeof(DSBUFFERDESC))
        algorithm = desc.guid3DAlgorithm;
    // The format is optional in a description; without one the member stays zeroed until
    // SetFormat.
    if (desc.lpwfxFormat)
        format = *desc.lpwfxFormat;
}

// Which interfaces exist depends on how the buffer was made: with 3-D control, a primary buffer
// offers the listener and a secondary one the 3-D buffer, never both. Success adds a reference
// that the caller must release.
HRESULT CFakeDsBuffer::QueryInterface(REFIID riid, void ** out) {
    *out = nullptr;
    const bool primary = (flags & DSBCAPS_PRIMARYBUFFER) != 0;
    const bool with3d = (flags & DSBCAPS_CTRL3D) != 0;
    if (IsEqualGUID(riid, IID_IDirectSoundBuffer8) || IsEqualGUID(riid, IID_IDirectSoundBuffer) ||
        IsEqualGUID(riid, IID_IUnknown))
        *out = this;
    else if (IsEqualGUID(riid, IID_IDirectSound3DBuffer) && with3d && !primary)
        *out = m_3d.get();
    else if (IsEqualGUID(riid, IID_IDirectSound3DListener) && with3d && primary)
        *out = m_listener.get();
    else if (IsEqualGUID(riid, IID_IKsPropertySet) && hardware && !owner->script.noPropertySet)
        *out = m_set.get();
    if (!*out)
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

// The first time the count reaches zero, the buffer is marked dead and its hardware place
// returned; `alive` keeps that from happening twice. Further releases return 0 while `references`
// goes negative, so a test can notice one too many.
ULONG CFakeDsBuffer::Release() {
    const LONG left = --references;
    if (left == 0 && alive) {
        alive = false;
        if (hardware)
            --((flags & DSBCAPS_CTRL3D) ? owner->live3d : owner->live2d);
    }
    return ULONG(std::max<LONG>(left, 0));
}

HRESULT CFakeDsBuffer::GetCaps(LPDSBCAPS caps) {
    owner->Record("GetBufferCaps");
    // A hardware buffer already carries DSBCAPS_LOCHARDWARE in its flags, as that is how it was
    // asked for; the others are reported as software.
    caps->dwFlags = flags | (hardware ? 0 : DSBCAPS_LOCSOFTWARE);
    caps->dwBufferBytes = bytes;
    return owner->Next("GetBufferCaps");
}

// The cursors never move: both stand at half the buffer, at 500 of 1000 bytes. Either pointer may
// be null.
HRESULT CFakeDsBuffer::GetCurrentPosition(LPDWORD play, LPDWORD write) {
    owner->Record("GetCurrentPosition");
    if (play)
        *play = bytes / 2;
    if (write)
        *write = bytes / 2;
    return owner->Next("GetCurrentPosition");
}

HRESULT CFakeDsBuffer::GetStatus(LPDWORD out) {
    owner->Record("GetStatus");
    *out = status;
    return owner->Next("GetStatus");
}

HRESULT CFakeDsBuffer::Lock(DWORD offset, DWORD count, LPVOID * ptr1, LPDWORD bytes1, LPVOID * ptr2, LPDWORD bytes2,
                            DWORD lockFlags) {
    owner->Record("Lock");
    if (HRESULT result = owner->Next("Lock"); FAILED(result))
        return result;
    // With this flag the caller's offset and count are ignored, so they are replaced before the
    // range check.
    if (lockFlags & DSBLOCK_ENTIREBUFFER) {
        offset = 0;
        count = bytes;
    }
    if (offset >= bytes || count > bytes)
        return DSERR_INVALIDPARAM;
    // A range past the end goes on at the start. With 1000 bytes, offset 900 and count 300, the
    // first part is 100 bytes at 900 and the second 200 bytes at 0. A range that fits leaves the
    // second pointer null with 0 bytes.
    const DWORD first = std::min(count, bytes - offset);
    *ptr1 = data.data() + offset;
    *bytes1 = first;
    // A caller that passes ptr2 must pass bytes2 as well, since both are written. One without ptr2
    // can tell a wrapped range from the smaller first count.
    if (ptr2) {
        *ptr2 = count > first ? data.data() : nullptr;
        *bytes2 = count - first;
    }
    return DS_OK;
}

HRESULT CFakeDsBuffer::Play(DWORD, DWORD, DWORD play) {
    owner->Record("Play");
    // Kept even when the play is then refused; the status changes only on success.
    playFlags = play;
    if (HRESULT result = owner->Next("Play"); FAILED(result))
        return result;
    // Replaces the whole status, so playing without the loop flag also drops an earlier looping
    // bit.
    status = DSBSTATUS_PLAYING | ((play & DSBPLAY_LOOPING) ? DSBSTATUS_LOOPING : 0);
    return DS_OK;
}

HRESULT CFakeDsBuffer::SetFormat(LPCWAVEFORMATEX f) {
    owner->Record("SetFormat");
    format = *f;
    return owner->Next("SetFormat");
}

HRESULT CFakeDsBuffer::SetVolume(LONG v) {
    owner->Record("SetVolume");
    volume = v;
    return owner->Next("SetVolume");
}

HRESULT CFakeDsBuffer::SetPan(LONG p) {
    owner->Record("SetPan");
    pan = p;
    return owner->Next("SetPan");
}

HRESULT CFakeDsBuffer::SetFrequency(DWORD f) {
    owner->Record("SetFrequency");
    frequency = f;
    return owner->Next("SetFrequency");
}

// Nothing to copy back: Lock hands out pointers into `data` itself, so what was written is already
// there.
HRESULT CFakeDsBuffer::Unlock(LPVOID, DWORD, LPVOID, DWORD) {
    owner->Record("Unlock");
    return owner->Next("Unlock");
}

// Changes no state of the buffer. What follows a restore comes from the script or from the test
// setting `status`.
HRESULT CFakeDsBuffer::Restore() {
    owner->Record("Restore");
    return owner->Next("Restore");
}

namespace {

HRESULT Create8(const GUID *, IDirectSound8 ** out, IUnknown *) {
    *out = nullptr;
    s_fake->Record("DirectSoundCreate8");
    // createResult is separate from the queued results and stays in force, so each attempt to
    // create fails until the test changes it.
    if (FAILED(s_fake->script.createResult))
        return s_fake->script.createResult;
    // Each creation hands out the same fake with one more reference. Releasing it never deletes
    // it, so a test can compare `references` with the starting 1.
    s_fake->AddRef();
    *out = s_fake;
    return DS_OK;
}

// Follows DirectSound's callback rule: a false return ends the listing, and the function still
// reports DS_OK.
HRESULT Enumerate(LPDSENUMCALLBACKA callback, void * context) {
    s_fake->Record("DirectSoundEnumerateA");
    // The primary driver comes first, without an identifier.
    if (!callback(nullptr, "Primary Sound Driver", "", context))
        return DS_OK;
    for (FakeDsDevice & device : s_fake->script.devices)
        if (!callback(&device.id, device.description.c_str(), device.module.c_str(), context))
            break;
    return DS_OK;
}

// Gives the same device whichever default is asked for, as the first argument is not looked at.
HRESULT GetDeviceId(const GUID *, GUID * out) {
    s_fake->Record("GetDeviceID");
    *out = s_fake->script.defaultDevice;
    return DS_OK;
}

const DsDevSystem FAKE_SYSTEM = {Create8, Enumerate, GetDeviceId};

} // namespace

CFakeDsInstall::CFakeDsInstall(CFakeDSound * fake) {
    // The fake is set before the functions that use it can be reached; the destructor undoes the
    // two steps in reverse.
    s_fake = fake;
    DsDevSetSystem(&FAKE_SYSTEM);
}

CFakeDsInstall::~CFakeDsInstall() {
    DsDevSetSystem(nullptr);
    s_fake = nullptr;
}
