// The system's polite requests to end the program (a close message to its windows, logoff,
// shutdown) reach a hidden top-level window on a thread of its own, which hands each to a
// callback. At the end of the session the window answers only once the run has ended (or after
// a time limit), since the system ends the process as soon as it has answered.
#pragma once

using OsSessionCloseProc = void (*)();

// Starts the thread and its window; returns once the window exists (or could not be made).
void OsSessionStart(OsSessionCloseProc onClose);
// The run has ended: an end of session waiting for it goes on, and the thread ends.
// Nothing happens when the session watch was never started.
void OsSessionStop();
