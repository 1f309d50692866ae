// Development builds: the character selection's trace lines (the log, and so the -devtrace file):
// the slots of each list built, the slot-count text's numbers, the selection and the game
// entered. Other builds write nothing.
#pragma once
#include "Ui/Pregame/Characters/UiChSelect.h"

#ifdef OV_DEV
// "UiChSelect: list N slots", then "UiChSelect: slot K <name>" ("-" for an empty slot).
void UiChSelectDevTraceList(const std::vector<CharSlotEntry> & list);
void UiChSelectDevTraceSlotText(uint32_t slots, uint32_t count);
void UiChSelectDevTraceSelected(const wchar_t name[]);
void UiChSelectDevTracePlay(const CharPlayRecord & record);
#else
inline void UiChSelectDevTraceList(const std::vector<CharSlotEntry> &) {}
inline void UiChSelectDevTraceSlotText(uint32_t, uint32_t) {}
inline void UiChSelectDevTraceSelected(const wchar_t[]) {}
inline void UiChSelectDevTracePlay(const CharPlayRecord &) {}
#endif
