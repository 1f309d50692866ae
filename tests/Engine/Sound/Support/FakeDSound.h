// A scripted DirectSound 8 for the DirectSound device's tests: hardware limits, refused buffer
// descriptions, results of any call by name, lost buffers, faulting commits, property sets and
// enumerated devices. Every call is recorded by name; calls the device never makes answer E_NOTIMPL.
#pragma once
#include <windows.h>
#include <mmsystem.h>
#include <dsound.h>
#undef PlaySound

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct FakeDsDevice {
    GUID        id;
    std::string description;
    std::string module;
};

struct FakeDsScript {
    HRESULT  createResult = DS_OK;
    DWORD    speakerConfig = DSSPEAKER_STEREO;
    bool     refusePriority = false;
    bool     refuseFullDescription = false;  // a DSBUFFERDESC of the full size fails
    bool     refuse3dPrimary = false;
    uint32_t hardware3d = 0;                 // hardware buffers with 3-D control that may exist at once
    uint32_t hardware2d = 0;                 // other hardware buffers
    std::vector<GUID> propertySets;          // answered as supported for get and set
    bool     noPropertySet = false;
    HRESULT  propertySetResult = S_OK;       // of IKsPropertySet::Set
    uint32_t commitFaults = 0;               // commits that raise a processor exception
    std::string faultIn;                     // a call by name that raises one
    std::vector<FakeDsDevice> devices;
    GUID     defaultDevice{};
    // The next results of a call by name ("Lock", "GetStatus", ...), taken in order.
    std::map<std::string, std::deque<HRESULT>> results;
};

class CFakeDsBuffer;

// What one property write carried.
struct FakeDsProperty {
    GUID                 set;
    ULONG                id;
    std::vector<uint8_t> data;
};

class CFakeDSound : public IDirectSound8 {
public:
    FakeDsScript script;
    std::vector<std::string> calls;              // "Name" of each call, in order
    std::vector<CFakeDsBuffer *> buffers;        // every buffer made, alive or not
    std::vector<FakeDsProperty> properties;      // every property written
    LONG references = 1;
    uint32_t live3d = 0;  // hardware buffers alive
    uint32_t live2d = 0;

    ~CFakeDSound();
    uint32_t Count(const std::string & name) const;
    HRESULT Next(const std::string & name, HRESULT otherwise = DS_OK);
    CFakeDsBuffer * Last() const { return buffers.empty() ? nullptr : buffers.back(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void **) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    HRESULT STDMETHODCALLTYPE CreateSoundBuffer(LPCDSBUFFERDESC desc, LPLPDIRECTSOUNDBUFFER out, IUnknown *) override;
    HRESULT STDMETHODCALLTYPE GetCaps(LPDSCAPS caps) override;
    HRESULT STDMETHODCALLTYPE DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original, LPLPDIRECTSOUNDBUFFER out) override;
    HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND, DWORD level) override;
    HRESULT STDMETHODCALLTYPE Compact() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSpeakerConfig(LPDWORD config) override;
    HRESULT STDMETHODCALLTYPE SetSpeakerConfig(DWORD config) override;
    HRESULT STDMETHODCALLTYPE Initialize(LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE VerifyCertification(LPDWORD) override { return E_NOTIMPL; }

    void Record(const std::string & name) { calls.push_back(name); }
};

// A buffer with its 3-D, listener and property-set interfaces.
class CFakeDsBuffer final : public IDirectSoundBuffer8 {
public:
    CFakeDsBuffer(CFakeDSound * owner, const DSBUFFERDESC & desc, bool hardware);

    CFakeDSound * owner;
    DWORD size;            // of the description it was made with
    DWORD flags;
    DWORD bytes;
    GUID  algorithm{};
    WAVEFORMATEX format{};
    bool  hardware;
    bool  duplicate = false;
    LONG  references = 1;
    std::vector<uint8_t> data;
    DWORD status = 0;
    LONG  volume = 0, pan = 0;
    DWORD frequency = 0, playFlags = 0;
    float minDistance = 0, maxDistance = 0;
    float position[3] = {};
    bool  alive = true;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void ** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetCaps(LPDSBCAPS caps) override;
    HRESULT STDMETHODCALLTYPE GetCurrentPosition(LPDWORD play, LPDWORD write) override;
    HRESULT STDMETHODCALLTYPE GetFormat(LPWAVEFORMATEX, DWORD, LPDWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetVolume(LPLONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPan(LPLONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFrequency(LPDWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetStatus(LPDWORD status) override;
    HRESULT STDMETHODCALLTYPE Initialize(LPDIRECTSOUND, LPCDSBUFFERDESC) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Lock(DWORD offset, DWORD bytes, LPVOID * ptr1, LPDWORD bytes1, LPVOID * ptr2,
                                   LPDWORD bytes2, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Play(DWORD, DWORD, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE SetCurrentPosition(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetFormat(LPCWAVEFORMATEX format) override;
    HRESULT STDMETHODCALLTYPE SetVolume(LONG volume) override;
    HRESULT STDMETHODCALLTYPE SetPan(LONG pan) override;
    HRESULT STDMETHODCALLTYPE SetFrequency(DWORD frequency) override;
    HRESULT STDMETHODCALLTYPE Stop() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unlock(LPVOID, DWORD, LPVOID, DWORD) override;
    HRESULT STDMETHODCALLTYPE Restore() override;
    HRESULT STDMETHODCALLTYPE SetFX(DWORD, LPDSEFFECTDESC, LPDWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AcquireResources(DWORD, DWORD, LPDWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetObjectInPath(REFGUID, DWORD, REFGUID, LPVOID *) override { return E_NOTIMPL; }

private:
    class C3d;
    class CListener;
    class CPropertySet;
    std::unique_ptr<C3d> m_3d;
    std::unique_ptr<CListener> m_listener;
    std::unique_ptr<CPropertySet> m_set;
};

// Installs the fake in place of dsound.dll's functions for the life of the object.
class CFakeDsInstall {
public:
    explicit CFakeDsInstall(CFakeDSound * fake);
    ~CFakeDsInstall();
};
