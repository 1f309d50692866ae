// The system's polite requests to end the program (a close message to its windows, logoff,
// shutdown) reach a hidden top-level window. It turns each into the quit message of the thread
// that created it, so that the thread's message pump ends the run through its quit sequence.
#pragma once
#include "Os/OsStr.h"

// Creates the window on the calling thread, which must pump its messages; null on failure.
OsWindow OsSessionWindowCreate();
void     OsSessionWindowDestroy(OsWindow window);
