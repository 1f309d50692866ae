// The downloader's data archive: opened beside the program, counted, and made the default
// archive for encoded file names.
#pragma once
#include "Base/rtl/File.h"

// Counts one more user; with `open` (and not yet open) opens or creates the archive.
bool     DnArchiveOpen(bool open);
// The last close commits what is pending and closes the archive.
void     DnArchiveClose();
HArchive DnArchiveGet();
