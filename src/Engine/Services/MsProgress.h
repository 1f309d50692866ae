// Progress of a long load in the overall scale 0..1: a stack of sub-ranges, each step pushing its
// share of the range above and popping it when done.
#pragma once
#include "Base/rtl/Array.h"

#include <cstdint>

using MsProgressProc = void (*)(int code, void * user, float value);

struct MsProgressRange {
    float start;
    float end;
};

struct MsProgress {
    MsProgressProc callback = nullptr;
    void *         user = nullptr;
    float          current = 0.0f;
    float          cursor = 0.0f;
    float          lastReported = 0.0f;
    TArray<MsProgressRange> ranges{32};
};

// Callback and user value, the floats 0 and the single range {0, 1}.
void MsProgressInit(MsProgress * progress, MsProgressProc callback, void * user);
// Pushes {cursor, cursor + fraction x the top range's size}; fraction <= 1.
void MsProgressPush(MsProgress * progress, float fraction);
// Ends the top range: current and cursor move to its end, and that value is reported.
void MsProgressPop(MsProgress * progress);
// Ends the top range of a step that failed: nothing moves and nothing is reported.
void MsProgressDrop(MsProgress * progress);
void MsProgressUpdate(MsProgress * progress, int code);
