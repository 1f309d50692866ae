// The system's DirectSound library, loaded once by its full path in the system folder.
#include "Engine/Sound/Win32/SndDsLib.h"
#include "Os/OsLibrary.h"

namespace ISndDsLib {

using Create8Proc = HRESULT(WINAPI *)(LPCGUID, LPDIRECTSOUND8 *, LPUNKNOWN);
using EnumerateProc = HRESULT(WINAPI *)(LPDSENUMCALLBACKA, LPVOID);
using GetDeviceIdProc = HRESULT(WINAPI *)(LPCGUID, LPGUID);

// Binds three DirectSound entry points at run time and forwards calls to them. Resolve loads the
// library and looks up each pointer, Bound keeps that one result, and the SndDsLib functions
// outside the namespace test the pointer they need before calling it. A null pointer marks an
// entry point that was not found.
struct Calls {
    Create8Proc     create8 = nullptr;
    EnumerateProc   enumerate = nullptr;
    GetDeviceIdProc getDeviceId = nullptr;
};

Calls Resolve() {
    Calls calls;
    const OsModule module = OsLoadSystemLibrary(L"dsound.dll");
    // With no library, all three pointers keep their null defaults, so each wrapper returns its
    // own failure code.
    if (!module)
        return calls;
    calls.create8 = reinterpret_cast<Create8Proc>(OsLibraryFind(module, "DirectSoundCreate8"));
    calls.enumerate = reinterpret_cast<EnumerateProc>(OsLibraryFind(module, "DirectSoundEnumerateA"));
    calls.getDeviceId = reinterpret_cast<GetDeviceIdProc>(OsLibraryFind(module, "GetDeviceID"));
    return calls;
}

// Resolved once, whichever thread asks first; the library stays for the rest of the run.
const Calls & Bound() {
    // A function-local static is initialized once even with several threads calling; a failed load
    // is kept too and is not tried again.
    static const Calls s_calls = Resolve();
    return s_calls;
}

} // namespace ISndDsLib

bool SndDsLibLoad() {
    return ISndDsLib::Bound().create8 != nullptr;
}

HRESULT SndDsLibCreate8(const GUID * device, IDirectSound8 ** out, IUnknown * outer) {
    const auto create = ISndDsLib::Bound().create8;
    return create ? create(device, out, outer) : DSERR_NODRIVER;
}

HRESULT SndDsLibEnumerate(LPDSENUMCALLBACKA callback, void * context) {
    const auto enumerate = ISndDsLib::Bound().enumerate;
    return enumerate ? enumerate(callback, context) : DSERR_NODRIVER;
}

HRESULT SndDsLibGetDeviceId(const GUID * source, GUID * destination) {
    const auto getDeviceId = ISndDsLib::Bound().getDeviceId;
    return getDeviceId ? getDeviceId(source, destination) : E_FAIL;
}
