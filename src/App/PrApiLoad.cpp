// Loading, resetting and importing the server-kept groups.
#include "App/Param.h"
#include "App/PrApiState.h"
#include "App/PrData.h"
#include "Base/rtl/EdError.h"
#include "Engine/Frame/Frame.h"

namespace IPrApi {

constexpr PrefWindowId CHARACTER_WINDOW = 93;

} // namespace IPrApi

void PrefLoad() {
    IPrApi::State & state = IPrApi::Get();
    if (state.loaded)
        return;
    // A new State has plannedMs at 0. Without this step the first change would take 0 as the
    // shortest delay and plan an immediate save.
    PrefClearAllDirty();
    PrefResetWindows();
    PrefResetValues(true);
    PrefResetGroupDefaults();
    PrefApplyGraphicsDefaults();
    // Set before the file is read, so accessors that go through Loaded() pass their assertion
    // during the read.
    state.loaded = true;
    if (!ParamGetFlag(PARAM_PREFRESETLOCAL))
        PrefReadFile();
}

// Unsaved account and character changes are dropped, not uploaded, and the defaults are stored
// unmarked.
void PrefResetAll() {
    IPrApi::Loaded();
    for (uint32_t group : {uint32_t(PREF_GROUP_ACCOUNT), uint32_t(PREF_GROUP_CHARACTER)}) {
        PrefClearDirty(group);
        EvtRemoveTimer(PrefOnSaveTimer, group);
    }
    PrefResetWindows();
    PrefResetValues(false);
    PrefResetGroupDefaults();
}

void PrefImportServerData(uint32_t length, const void * data) {
    IPrApi::Loaded();
    PrefDecodeBlob(PREF_GROUP_ACCOUNT, length, data);
    // PrefStoreKeyMap does not tell the frames, so the bindings are passed on here.
    FrSetKeyBindings(PREF_KEY_SLOTS, PrefGetKeyMap());
}

void PrefImportCharacterData(uint32_t length, const void * data) {
    IPrApi::State & state = IPrApi::Loaded();
    // Cleared before decoding, so a visible bit stored by the decode survives.
    state.windows[IPrApi::CHARACTER_WINDOW].flags &= ~PREF_WINDOW_VISIBLE;
    PrefDecodeBlob(PREF_GROUP_CHARACTER, length, data);
}

#ifdef OV_DEV
void PrefTestReset() {
    IPrApi::Get() = IPrApi::State{};
    // State{} leaves plannedMs at 0, not PLANNED_NONE; this sets it.
    PrefClearAllDirty();
}
#endif
