#include "Ui/Shell/Services/UiPrefs.h"
#include "App/PrConst.h"
#include "Engine/Events/Evt.h"

uint32_t UiPrefNumber(PrefNumberId id) {
    return EvtIsPlayback() ? 0 : PrefGetNumber(id);
}

uint32_t UiPrefValue(PrefValueId id) {
    return EvtIsPlayback() ? PrConstValue(id).defaultValue : PrefGetValue(id);
}

int32_t UiPrefEnum(PrefEnumId id) {
    return EvtIsPlayback() ? PrConstEnum(id).defaultValue : PrefGetEnum(id);
}

// A value stored already is not stored again: a run that changes nothing leaves the file alone,
// and a change is broadcast only when there is one.
void UiPrefSetNumber(PrefNumberId id, uint32_t value) {
    if (!EvtIsPlayback() && PrefGetNumber(id) != value)
        PrefSetNumber(id, value);
}

void UiPrefSetValue(PrefValueId id, uint32_t value) {
    if (!EvtIsPlayback() && PrefGetValue(id) != value)
        PrefSetValue(id, value);
}

void UiPrefSetEnum(PrefEnumId id, int32_t value) {
    if (!EvtIsPlayback() && PrefGetEnum(id) != value)
        PrefSetEnum(id, value);
}
