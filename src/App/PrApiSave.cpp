// Save bookkeeping: a group is written at most one delay after its first unsaved change,
// where the shortest delay asked for since then counts.
#include "App/PrApiState.h"
#include "App/PrData.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Time.h"

namespace IPrApi {

const uint32_t SAVE_DELAY_MS[] = {3000, 30000};

} // namespace IPrApi

// During playback a change stays in memory and plans no save. A window change at 0 ms plans 30000
// ms; a value change at 1000 ms then leaves 3000 - 1000 = 2000 ms, which replaces the longer plan.
void PrefMarkDirty(uint32_t group, PrefChangeKind kind) {
    ASSERT(group < PREF_GROUP_COUNT && kind <= PREF_CHANGE_WINDOW);
    if (EvtIsPlayback())
        return;
    IPrApi::GroupSave & save = IPrApi::Get().save[group];
    const uint32_t now = TimeGetMs();
    int32_t elapsed = 0;
    if (!save.pending) {
        save.firstChangeMs = now;
        save.pending = true;
    } else {
        // Unsigned subtraction gives the right elapsed time even when the millisecond clock wraps
        // between the two readings.
        elapsed = int32_t(now - save.firstChangeMs);
    }
    // Signed 64-bit arithmetic lets an overdue delay go negative: 3000 - 5000 is -2000, which
    // becomes 0 below instead of a huge unsigned wait.
    const int64_t left = int64_t(IPrApi::SAVE_DELAY_MS[kind]) - elapsed;
    const uint32_t remaining = left < 0 ? 0 : uint32_t(left);
    const uint32_t planned = remaining < save.plannedMs ? remaining : save.plannedMs;
    EvtRemoveTimer(PrefOnSaveTimer, group);
    EvtAddTimer(PrefOnSaveTimer, group, float(planned) / 1000.0f);
    save.plannedMs = planned;
    save.changed = true;
}

// PLANNED_NONE is the largest 32-bit number, so the next change's own delay wins the minimum. The
// timer is left alone; callers outside the timer handler remove it themselves.
void PrefClearDirty(uint32_t group) {
    ASSERT(group < PREF_GROUP_COUNT);
    IPrApi::GroupSave & save = IPrApi::Get().save[group];
    save.plannedMs = IPrApi::PLANNED_NONE;
    save.firstChangeMs = TimeGetMs();
    save.changed = false;
    save.pending = false;
}

void PrefClearAllDirty() {
    for (uint32_t group = 0; group < PREF_GROUP_COUNT; ++group)
        PrefClearDirty(group);
}

void PrefOnSaveTimer(const EvtDispatch *, const void * data) {
    const auto group = uint32_t(static_cast<const EvtTimerPayload *>(data)->userValue);
    ASSERT(group < PREF_GROUP_COUNT);
    // A timer that fires for a group without changes does nothing.
    if (group >= PREF_GROUP_COUNT || !IPrApi::Get().save[group].changed)
        return;
    if (group == PREF_GROUP_LOCAL)
        PrefWriteFile();
    else
        PrefUpload(group);
    PrefClearDirty(group);
}

// Saves the local group without waiting for its timer. The timer is then removed, as its work is
// done.
void PrefSaveNow() {
    IPrApi::State & state = IPrApi::Get();
    if (!state.loaded || !state.save[PREF_GROUP_LOCAL].changed || EvtIsPlayback())
        return;
    PrefWriteFile();
    EvtRemoveTimer(PrefOnSaveTimer, PREF_GROUP_LOCAL);
    PrefClearDirty(PREF_GROUP_LOCAL);
}

void PrefUploadPending() {
    IPrApi::State & state = IPrApi::Get();
    if (!state.loaded || EvtIsPlayback())
        return;
    for (uint32_t group : {uint32_t(PREF_GROUP_ACCOUNT), uint32_t(PREF_GROUP_CHARACTER)}) {
        if (!state.save[group].changed)
            continue;
        PrefUpload(group);
        EvtRemoveTimer(PrefOnSaveTimer, group);
        PrefClearDirty(group);
    }
}
