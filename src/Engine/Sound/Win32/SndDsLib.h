// The system's DirectSound library, loaded once by its full path.
#pragma once
#include <windows.h>
// Lean builds leave out the wave format record dsound.h needs.
#include <mmsystem.h>
#include <dsound.h>
#undef PlaySound

// Loads the library once; true when DirectSoundCreate8 was found.
bool    SndDsLibLoad();
// DirectSoundCreate8 of the library; DSERR_NODRIVER when it is not loaded.
HRESULT SndDsLibCreate8(const GUID * device, IDirectSound8 ** out, IUnknown * outer);
// DirectSoundEnumerateA of the library; DSERR_NODRIVER when it is not there.
HRESULT SndDsLibEnumerate(LPDSENUMCALLBACKA callback, void * context);
// GetDeviceID of the library; E_FAIL when it is not there.
HRESULT SndDsLibGetDeviceId(const GUID * source, GUID * destination);
