// The download tracker: progress of the files requested since tracking began, from the file
// cache's counters.
#pragma once
#include "Net/Game/Download/Dn.h"
#include "Net/Game/Files/Fc.h"

void DnTrackBegin(bool held, bool foreground, const FcStats & baseline);
void DnTrackEnd();
// Ends the hold: the estimate moves again.
void DnTrackRelease();
bool DnTrackIsForeground();
// Fills the progress from the file cache's state and counters.
void DnTrackGet(uint32_t state, const FcStats & stats, DnProgress * progress);
// Bytes received since tracking began.
uint32_t DnTrackBytes(const FcStats & stats);

// Frees both tracked lists (at shut-down).
void DnFreeTracked();
