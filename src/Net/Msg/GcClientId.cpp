/*
 * Provides a 16-byte client identifier, cached in memory and backed by a stored record. The first
 * GcGetClientIdRecord runs Make under s_lock, which either accepts the stored record or creates a
 * GUID and writes it back. Later calls return the cached bytes, because Make runs only while
 * s_state is STATE_UNKNOWN.
 */
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Str.h"
#include "Net/Msg/GcIdentity.h"
#include "Os/OsCritSect.h"
#include "Os/OsSystem.h"

namespace IGcClientId {

constexpr uint32_t FILE_ID = 2;
constexpr uint8_t STREAM = 1;
// After this many identifiers the stored one stays, whatever the computer's name.
constexpr uint32_t FOLLOW_NAME_TIMES = 2;

// The stored record.
struct Record {
    uint8_t  id[GC_CLIENT_ID_BYTES];
    uint32_t count;
    uint32_t nameHash;
};
// The record is written and read as raw memory, so its layout is the file format: 16 + 4 + 4 bytes
// with no padding.
static_assert(sizeof(Record) == 24);

enum : uint32_t {
    STATE_UNKNOWN = 0,
    STATE_VALID   = 1,
    // GUID creation failed: the identifier stays all zeros and is not tried again, since only
    // STATE_UNKNOWN leads to Make.
    STATE_NONE    = 2,
};

COsCritSect s_lock;
uint32_t s_state = STATE_UNKNOWN;
uint8_t  s_id[GC_CLIENT_ID_BYTES];

bool ReadStored(Record * record) {
    wchar_t name[FILE_NAME_CHARS];
    FileIdStreamToName(FILE_ID, STREAM, name);
    uint32_t error = 0;
    HFile file = FileOpen(name, FILE_OPEN_READ | FILE_OPEN_READONLY, &error);
    if (!file)
        return false;
    uint32_t size = 0;
    const uint8_t * bytes = FileRead(file, &size);
    // A file of any other size counts as absent, and the caller's record is left untouched.
    const bool whole = bytes && size == sizeof(Record);
    if (whole)
        MemCopy(record, bytes, sizeof(Record));
    if (bytes)
        FileFreeData(file, bytes);
    HandleClose(file);
    return whole;
}

void WriteStored(const Record & record) {
    wchar_t name[FILE_NAME_CHARS];
    FileIdStreamToName(FILE_ID, STREAM, name);
    uint32_t error = 0;
    HFile file = FileOpen(name, FILE_OPEN_WRITE, &error);
    const bool written = file && FileWrite(file, &record, sizeof record);
    if (file)
        HandleClose(file);
    if (!written)
        LogPrintA(LOG_LEVEL_ERROR, "Failed to store the client identifier [%u]", error);
}

void Make() {
    wchar_t computer[256] = {};
    OsGetComputerName(computer, 256);
    const uint32_t hash = StrHashIW(computer, 255);
    Record record{};
    // A changed name replaces the identifier while the count is 1 or 2; the third one, with count
    // 3, is kept under any name.
    if (ReadStored(&record) && (record.nameHash == hash || record.count > FOLLOW_NAME_TIMES)) {
        MemCopy(s_id, record.id, sizeof s_id);
        s_state = STATE_VALID;
        return;
    }
    OsGuid guid;
    if (!OsCreateGuid(&guid)) {
        MemZero(s_id, sizeof s_id);
        s_state = STATE_NONE;
        return;
    }
    MemCopy(record.id, guid.bytes, sizeof record.id);
    // Without a stored record the count goes from 0 to 1; after a name change it continues from
    // the stored value.
    record.count += 1;
    record.nameHash = hash;
    // A failed write is only logged, so the new identifier still serves this run.
    WriteStored(record);
    MemCopy(s_id, record.id, sizeof s_id);
    s_state = STATE_VALID;
}

} // namespace IGcClientId

const uint8_t * GcGetClientIdRecord() {
    using namespace IGcClientId;
    COsLock hold(s_lock);
    if (s_state == STATE_UNKNOWN)
        Make();
    return s_id;
}

void GcGetClientId(uint8_t out[GC_CLIENT_ID_BYTES]) {
    ASSERT(out);
    MemCopy(out, GcGetClientIdRecord(), GC_CLIENT_ID_BYTES);
}

#ifdef OV_DEV
void GcTestForgetClientId() {
    COsLock hold(IGcClientId::s_lock);
    IGcClientId::s_state = IGcClientId::STATE_UNKNOWN;
}
#endif
