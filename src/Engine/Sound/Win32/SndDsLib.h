// The system's dsound.dll, loaded once by its full path, and its device creation.
#pragma once
#include <windows.h>
// Lean builds leave out the wave format record dsound.h needs.
#include <mmsystem.h>
#include <dsound.h>
#undef PlaySound

// True when DirectSoundCreate8 was found (loads the library on the first call).
bool    SndDsLibLoad();
HRESULT SndDsLibCreate8(const GUID * device, IDirectSound8 ** out, IUnknown * outer);
