// Whether a box put in front of the user (LogAlert) takes its default answer at once instead of
// showing: a development run limited to a number of frames must end, and nobody answers there.
#pragma once

bool LogAlertAnswered();
#ifdef OV_DEV
void LogAlertSetAnswered(bool answered);
#endif
