// Alerts: native dialogs that tell the user something or ask a question when the game's own
// user interface is not available. Each runs on the calling thread until answered.
#pragma once
#include <cstdint>

// A text, a link to a web page (1-51) and an OK button.
void AlertShow(const char text[], uint32_t page);
// Two lines, a link and Yes/No buttons: 1 for Yes; 0 for No or when the window went away.
int  AlertAsk(const char firstLine[], const char secondLine[], uint32_t page);

#ifdef OV_DEV
// Test seam: while set, alerts go to `answer` instead of a window (AlertShow with no second
// line, its answer unused); AlertAsk returns the answer.
using AlertTestAnswer = int (*)(const char firstLine[], const char secondLine[], uint32_t page);
void AlertTestSetAnswer(AlertTestAnswer answer);
#endif
