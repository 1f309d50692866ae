// The downloader's data archive: opened beside the program (with retries and a repair progress
// window), counted, and made the default archive for encoded file names; and the disc install
// that copies the installation discs' archives into it.
#pragma once
#include "Base/rtl/File.h"

// Counts one more user; with `open` (and not yet open) opens or creates the archive.
bool     DnArchiveOpen(bool open);
// The last close commits what is pending and closes the archive.
void     DnArchiveClose();
HArchive DnArchiveGet();
bool     DnArchiveIsOpen();
// Switching write-through on or off commits what is pending.
void     DnArchiveSetWriteThrough(bool on);
// Copies the registered discs' archives into the data archive; false when cancelled or when a
// disc's description is wrong. True at once when no disc folder is registered.
bool     DnDiscInstall();

#ifdef OV_DEV
// Test seams: the archive's path (null: beside the program); the disc folder (null: the
// registered one); called instead of the prompt for disc n, true to go on.
void DnArchiveTestSetPath(const wchar_t path[]);
void DnDiscTestSetFolder(const wchar_t folder[]);
using DnDiscTestPrompt = bool (*)(uint32_t disc);
void DnDiscTestSetPrompt(DnDiscTestPrompt prompt);
// Called with the repair window after each step it shows (null: none).
class CDnDialog;
using DnArchiveTestRepairProc = void (*)(CDnDialog & window, uint32_t step, uint32_t total);
void DnArchiveTestSetRepairHook(DnArchiveTestRepairProc hook);
// A test's own downloader archive, opened at `path` after the downloader's state is reset; with a
// file server port, files are fetched from that port on this machine.
bool DnArchiveTestOpen(const wchar_t path[], uint32_t fileServerPort);
// Closes it (when open), forgets the path and resets the downloader's state.
void DnArchiveTestClose();
#endif
