// What the chat module's files share.
#pragma once
#include <cstdint>

// The second half of a dump, with the decoded log: the numbered file in the dump folder.
void CtChatLogWriteDump(const wchar_t text[]);
// Empties the whisper queue and the recent whisperers; delivery off.
void CtWhispersReset();

#ifdef OV_DEV
// Test seams: whisper sounds played so far; whispers waiting.
uint32_t CtDevWhisperSounds();
uint32_t CtDevQueuedWhispers();
#endif
