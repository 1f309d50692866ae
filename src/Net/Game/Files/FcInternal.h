// What the file cache, the file-server side and the storing step call of each other.
// Lock order: file cache, then server, storing or dependency lock; never the other way round.
#pragma once
#include "Net/Game/Files/Fc.h"
#include "Net/Game/Files/FcDep.h"

#include <cstdint>
#include <vector>

class CExeFile;
struct EvtContext;
struct PropContext;

constexpr uint32_t FC_OLD_VERSION = 0x80000000;  // the old-version name of an id
constexpr uint32_t FC_MAX_FILE_BYTES = 0x3F00000;

// File cache (entered without the server and storing locks).
PropContext * FcGetPropContext();
void     FcOnServer(uint32_t buildFileId, uint32_t manifestFileId);
// false when no request waits for the file (it is ignored).
bool     FcOnFileData(uint32_t fileId, uint32_t checksum, uint32_t size, uint32_t compressedSize,
                      std::vector<uint8_t> && data);
void     FcOnCancelReply(uint32_t fileId);
void     FcRerequest(uint32_t fileId, uint32_t baseId);
void     FcSweep(bool sweep);
uint32_t FcLoadManifest(uint32_t baseId, uint32_t size, const void * data);
void     FcReportCorrupt(uint32_t fileId, uint32_t baseId, uint32_t code);

// File-server side.
void     FcSrvStart(CExeFile * archive, uint32_t nameFlags);
void     FcSrvStop();
void     FcSrvSendBatch(const std::vector<FcPair> & batch);
void     FcSrvSendCancel();
void     FcSrvSetBusy(bool busy);
void     FcSrvSetPace(uint32_t pace);
void     FcSrvDropCurrent();
uint32_t FcSrvGetState();
uint32_t FcSrvGetClientPort();
// Writes the profile of archive file 1 holding only File/ClientPort.
void     FcSrvSavePort(CExeFile * archive, uint32_t port);
// The file being received (bytes so far, compressed size) and all bytes received since start.
void     FcSrvGetProgress(uint32_t * fileBytes, uint32_t * fileSize, uint32_t * totalBytes);

// Storing step.
void     FcArchiveStart(CExeFile * archive, EvtContext * owner);
void     FcArchiveStop();
// Whether the file is stored; otherwise its record exists, with the delta base and whether
// its data waits in memory or in the archive.
bool     FcArchiveLookup(uint32_t storeClass, uint32_t fileId, uint32_t baseId, uint32_t * prevId, bool * waiting);
void     FcArchiveStoreData(uint32_t fileId, uint32_t prevId, uint32_t checksum, uint32_t size,
                            uint32_t compressedSize, std::vector<uint8_t> && data);
void     FcArchiveResetClasses();
void     FcArchiveSetMode(uint32_t mode);
void     FcArchivePurge();
// One walk of the owner queue; true when it stored a file.
bool     FcArchiveRunOwner();
#ifdef OV_DEV
// Test seam: records whose expansion is part-way through its steps.
uint32_t FcArchiveTestExpanding();
// Test seam: a pause between a file's expansion and the store of its own stream (0: none).
void     FcArchiveTestSetStoreDelay(uint32_t ms);
#endif
