// The system's DirectSound library, loaded once by its full path in the system folder.
#include "Engine/Sound/Win32/SndDsLib.h"
#include "Os/OsLibrary.h"

namespace ISndDsLib {

using Create8Proc = HRESULT(WINAPI *)(LPCGUID, LPDIRECTSOUND8 *, LPUNKNOWN);

Create8Proc Resolve() {
    const OsModule module = OsLoadSystemLibrary(L"dsound.dll");
    if (!module)
        return nullptr;
    return reinterpret_cast<Create8Proc>(OsLibraryFind(module, "DirectSoundCreate8"));
}

// Resolved once, whichever thread asks first.
Create8Proc Create8() {
    static const Create8Proc s_create = Resolve();
    return s_create;
}

} // namespace ISndDsLib

bool SndDsLibLoad() {
    return ISndDsLib::Create8() != nullptr;
}

HRESULT SndDsLibCreate8(const GUID * device, IDirectSound8 ** out, IUnknown * outer) {
    const ISndDsLib::Create8Proc create = ISndDsLib::Create8();
    if (!create)
        return DSERR_NODRIVER;
    return create(device, out, outer);
}
