// The DirectSound 8 device: static sounds in software buffers copied into hardware voices while
// hardware voices last, 3-D voices through the listener, reverb through property sets.
#pragma once
#include "Engine/Sound/SndDevice.h"

#include <windows.h>
// Lean builds leave out the wave format record dsound.h needs.
#include <mmsystem.h>
#include <dsound.h>
#undef PlaySound

CSndDevice * SndDsDevice();

#ifdef OV_DEV
// Test seam: the system calls the device makes, in place of dsound.dll's (null restores them).
struct DsDevSystem {
    HRESULT (*create8)(const GUID * device, IDirectSound8 ** out, IUnknown * outer);
    HRESULT (*enumerate)(LPDSENUMCALLBACKA callback, void * context);
    HRESULT (*getDeviceId)(const GUID * source, GUID * destination);
};
void DsDevSetSystem(const DsDevSystem * system);
// The device information text of this run (empty until gathered); after the reset the names
// are unknown again and the next Initialize gathers it anew.
const char * DsDevGetInfoText();
void         DsDevResetInfo();
// True when the primary buffer gave a 3-D listener.
bool         DsDevHasListener();
#endif
