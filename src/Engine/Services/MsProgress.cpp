/*
 * Turns the progress of nested steps into one overall value and hands it to a callback.
 * MsProgressInit must come first, as it lays down the bottom range, and each push needs one
 * matching pop or drop.
 */
#include "Engine/Services/MsProgress.h"

#include "Base/rtl/EdError.h"

void MsProgressInit(MsProgress * progress, MsProgressProc callback, void * user) {
    ASSERT(progress);
    progress->callback = callback;
    progress->user = user;
    progress->current = progress->cursor = progress->lastReported = 0.0f;
    progress->ranges.Truncate(0);
    progress->ranges.Push({0.0f, 1.0f});
}

void MsProgressPush(MsProgress * progress, float fraction) {
    ASSERT(progress && fraction <= 1.0f && !progress->ranges.Empty());
    const MsProgressRange & top = progress->ranges[progress->ranges.Count() - 1];
    const float start = progress->cursor;
    // With cursor 0.5 and top range {0.5, 1}, a fraction of 0.5 pushes {0.5, 0.75}. The sum is
    // done before Push runs, while top still refers to the range above.
    progress->ranges.Push({start, start + fraction * (top.end - top.start)});
}

void MsProgressPop(MsProgress * progress) {
    ASSERT(progress && progress->ranges.Count() >= 2);
    const MsProgressRange top = progress->ranges.Pop();
    progress->current = progress->cursor = top.end;
    MsProgressUpdate(progress, 0);
}

void MsProgressDrop(MsProgress * progress) {
    ASSERT(progress && progress->ranges.Count() >= 2);
    progress->ranges.Pop();
}

void MsProgressUpdate(MsProgress * progress, int code) {
    ASSERT(progress);
    if (!progress->callback)
        return;
    progress->lastReported = progress->current;
    progress->callback(code, progress->user, progress->current);
}
