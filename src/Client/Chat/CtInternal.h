// What the chat module's files share.
#pragma once
#include <cstdint>

// The program's documents folder, where the filter file and the dumps live; empty when unknown.
void CtGetDocumentsFolder(wchar_t out[], uint32_t size);
// The second half of a dump, with the decoded log: the numbered file in the dump folder.
void CtChatLogWriteDump(const wchar_t text[]);
// Empties the whisper queue and the recent whisperers; delivery off.
void CtWhispersReset();

#ifdef OV_DEV
// Test seam: the documents folder (null: the real one again).
void CtDevSetDocumentsFolder(const wchar_t folder[]);
// Test seams: whisper sounds played so far; whispers waiting.
uint32_t CtDevWhisperSounds();
uint32_t CtDevQueuedWhispers();
#endif
