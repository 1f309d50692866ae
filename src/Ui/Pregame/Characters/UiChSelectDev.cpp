// Development builds: the character selection's trace lines.
#include "Ui/Pregame/Characters/UiChSelectDev.h"
#ifdef OV_DEV
#include "Base/rtl/Log.h"

// Writes the character selection's lists, counts, selection and play record to the log at level 0.
// It is compiled only with OV_DEV; elsewhere the header's empty inline functions stand in, so
// callers need no condition.
void UiChSelectDevTraceList(const std::vector<CharSlotEntry> & list) {
    LogPrintA(0, "UiChSelect: list %u slots", uint32_t(list.size()));
    for (size_t k = 0; k < list.size(); ++k) {
        const GcCharacterEntry & r = list[k].record;
        if (r.name[0])
            LogPrintA(0, "UiChSelect: slot %u %.20ls", uint32_t(k), r.name);
        else
            LogPrintA(0, "UiChSelect: slot %u -", uint32_t(k));
    }
}

void UiChSelectDevTraceSlotText(uint32_t slots, uint32_t count) {
    LogPrintA(0, "UiChSelect: slot text %u slots %u characters", slots, count);
}

// The name must not be null; an empty one is logged as a dash.
void UiChSelectDevTraceSelected(const wchar_t name[]) {
    LogPrintA(0, "UiChSelect: selected %.64ls", name[0] ? name : L"-");
}

void UiChSelectDevTracePlay(const CharPlayRecord & record) {
    LogPrintA(0, "UiChSelect: play %.20ls status %u length %u", record.name, record.status, record.length);
}
#endif
