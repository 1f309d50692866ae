// The probes' steps; the calls they make come from the tables of OsSysInfoProbe.h.
#include "Os/OsSysInfoProbe.h"
#include "Os/OsGuard.h"

#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Str.h"

namespace IOsSysInfoProbe {
// Walks the CD-ROM drives' interfaces until one is a DVD drive.
void WalkDrives(const OsDvdApi & api, void * library, void * set, bool * success, uint32_t * found) {
    // Leaving early keeps whatever earlier drives have put into success and found.
    OsDvdInterface iface;
    for (uint32_t index = 0; api.enumInterface(library, set, index, &iface); ++index) {
        uint32_t size = 0;
        if (!api.detailSize(library, set, &iface, &size) || !size)
            return;
        void * buffer = ALLOC(size, MEM_FLAG_ZERO);
        const char * path = api.detail(library, set, &iface, buffer, size);
        if (!path) {
            FREE(buffer);
            return;
        }
        // The name is a first guess that counts even if the device cannot be opened. A device type
        // read below overrides it: a drive named "dvd" that answers CD-ROM sets found back to 0
        // and the walk goes on, while a type that is neither leaves the guess standing.
        if (StrStrIA(path, "dvd")) {
            *success = true;
            *found = 1;
        }
        void * device = api.openDevice(path);
        // The path lies inside this buffer, so it must not be freed before the device is opened.
        FREE(buffer);
        if (device) {
            uint32_t type;
            if (api.deviceType(device, &type)) {
                if (type == OS_DEVICE_DVD)
                    *found = 1;
                else if (type == OS_DEVICE_CD_ROM)
                    *found = 0;
                *success = true;
            }
            api.closeDevice(device);
        }
        // A drive found to be a DVD drive (also by its name alone) ends the walk.
        if (*found)
            return;
    }
}

// Carries the arguments and the result of the call through the one untyped pointer that the
// guarded call passes on.
struct ModemCall {
    const OsModemApi * api;
    void * library;
    uint32_t flags;
    int result;
};

void CallConnectedState(void * argument) {
    auto * call = static_cast<ModemCall *>(argument);
    call->result = call->api->connectedState(call->library, &call->flags);
}
} // namespace IOsSysInfoProbe

bool OsProbeDvdDriveWith(const OsDvdApi & api, uint32_t * found) {
    *found = 0;
    void * library = api.load();
    if (!library)
        return false;
    // Stays false until some drive is judged by its name or type, so a walk that meets no drive
    // reports failure, not "no DVD".
    bool success = false;
    // This set only decides whether the walk takes place; the walk itself reads the interface set.
    // Both must be destroyed before the library that made them is unloaded.
    if (void * classSet = api.openClassSet(library)) {
        if (void * interfaceSet = api.openInterfaceSet(library)) {
            IOsSysInfoProbe::WalkDrives(api, library, interfaceSet, &success, found);
            api.destroySet(library, interfaceSet);
        }
        api.destroySet(library, classSet);
    }
    api.unload(library);
    return success;
}

bool OsIsModemConnectedWith(const OsModemApi & api, uint32_t * connected) {
    *connected = 0;
    void * library = api.load();
    if (!library)
        return false;
    IOsSysInfoProbe::ModemCall call{&api, library, 0, 0};
    if (!OsCallGuarded(IOsSysInfoProbe::CallConnectedState, &call)) {
        // The library may be in any state now: it stays loaded.
        LogPrintA(LOG_LEVEL_ERROR, "InternetGetConnectedState() has thrown an exception.");
        return false;
    }
    // The flag counts only together with a nonzero result; a result of 0 means not connected, yet
    // the probe itself has succeeded.
    if (call.result && (call.flags & 1))
        *connected = 1;
    api.unload(library);
    return true;
}

void OsGetNtVersionWith(const OsNtVersionApi & api, uint8_t * major, uint8_t * minor) {
    uint32_t trueMajor, trueMinor;
    if (api.rtlGetVersion(&trueMajor, &trueMinor)) {
        *major = uint8_t(trueMajor);
        *minor = uint8_t(trueMinor);
        return;
    }
    // Fallback when the kernel gives no answer: 0x0106 is split into major 6 and minor 1.
    const uint32_t version = api.getVersion();
    *major = uint8_t(version);
    *minor = uint8_t(version >> 8);
}
