// The binding to the system's dsound.dll: loaded by full path, so a library of that name
// beside the program is never taken, and kept for the rest of the run.
#include "Engine/Sound/Win32/SndDsLib.h"
#include "Os/OsLibrary.h"

#include <windows.h>

namespace ISndDsLib {

using Create8Proc = HRESULT(WINAPI *)(LPCGUID, LPDIRECTSOUND8 *, LPUNKNOWN);

bool        s_tried;
Create8Proc s_create8;

} // namespace ISndDsLib

bool SndDsLibLoad() {
    using namespace ISndDsLib;
    if (!s_tried) {
        s_tried = true;
        if (OsModule module = OsLoadSystemLibrary(L"dsound.dll"))
            s_create8 = reinterpret_cast<Create8Proc>(OsLibraryFind(module, "DirectSoundCreate8"));
    }
    return s_create8 != nullptr;
}

HRESULT SndDsLibCreate8(const GUID * device, IDirectSound8 ** out, IUnknown * outer) {
    if (!SndDsLibLoad())
        return DSERR_NODRIVER;
    return ISndDsLib::s_create8(device, out, outer);
}
