// Development builds: the login screens' trace lines (the log, and so the -devtrace file): the
// named frames with their rectangles and shown state, notifications to the parents, the boxes
// and error dialogs shown, and each login sent (the password only by its length). Other builds
// write nothing.
#pragma once
#include "Engine/Frame/Frame.h"

struct ActLoginForm;

#ifdef OV_DEV
// "<owner>: <name> is frame N", then the frame's placement on every change and "frame N shown S".
void ActLoginDevName(const char owner[], const wchar_t name[], FrameId frame);
void ActLoginDevTracePlacement(const char owner[], FrameId frame);
// Notifications from code 6 up.
void ActLoginDevTraceNotify(const char owner[], FrameId frame, const FrNotify & notify);
// "<owner>: box child C kind K code N texts T..." with the texts the box shows (every text id,
// each before those nested in it).
void ActLoginDevTraceBox(const char owner[], uint32_t child, uint32_t kind, uint32_t code, const uint16_t * text);
// The error dialog of a failed reply of `kind`, traced as a box with the texts it shows (the
// code's suffix too).
void ActLoginDevTraceError(const char owner[], uint32_t child, uint32_t kind, const void * reply);
void ActLoginDevTraceSubmit(const char owner[], const ActLoginForm & form);
// "<owner>: N lines", then "<owner>: line K <text>" (at most 512 units of each).
void ActLoginDevTraceLines(const char owner[], const FrTextLine lines[], uint32_t count);
#else
inline void ActLoginDevName(const char[], const wchar_t[], FrameId) {}
inline void ActLoginDevTracePlacement(const char[], FrameId) {}
inline void ActLoginDevTraceNotify(const char[], FrameId, const FrNotify &) {}
inline void ActLoginDevTraceBox(const char[], uint32_t, uint32_t, uint32_t, const uint16_t *) {}
inline void ActLoginDevTraceError(const char[], uint32_t, uint32_t, const void *) {}
inline void ActLoginDevTraceSubmit(const char[], const ActLoginForm &) {}
inline void ActLoginDevTraceLines(const char[], const FrTextLine[], uint32_t) {}
#endif

// A named child, traced under the owner in development builds.
inline FrameId ActLoginDevCreate(const char owner[], FrameId parent, uint32_t style, uint32_t id, FrameProc proc,
                                 uintptr_t param, const wchar_t name[]) {
    const FrameId frame = FrCreate(parent, style, id, proc, param, name);
    ActLoginDevName(owner, name, frame);
    return frame;
}
