// Archive files a screen waits for before it shows what needs them: each file is asked of the
// downloader once, then opened and watched until it is fully present. The creation doll and the
// store's pictures keep their files in such a table.
#pragma once
#include "Base/rtl/File.h"

#include <cstdint>
#include <map>
#include <vector>

struct PendingFile {
    HFile handle = nullptr;  // open while the file is coming
    bool  complete = false;
};

// Keyed by archive file id.
using PendingFileTable = std::map<uint32_t, PendingFile>;

// Closes the record's handle and takes it out of its table.
void PendingFileRelease(PendingFileTable * table, uint32_t file);
// Every record released.
void PendingFileReleaseAll(PendingFileTable * table);
// Whether every file is fully present. A file not yet in the table is requested (download flags
// `flags`) and entered, then looked for like the others; an empty list is never ready.
bool PendingFilesReady(PendingFileTable * table, const std::vector<uint32_t> & files, uint32_t flags);
