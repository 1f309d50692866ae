// A call guarded against processor exceptions, for calls into code the program does not own
// (system components, drivers, libraries' clean-up).
#pragma once

// Runs the procedure; false when it raised a processor exception (caught here).
bool OsCallGuarded(void (*procedure)(void * argument), void * argument);
