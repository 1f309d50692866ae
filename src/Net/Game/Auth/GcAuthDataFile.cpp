// The data file the authentication server keeps up to date (archive file 10): its checksum
// goes to the server, which sends a new version in chunks when it differs.
#include "Base/rtl/Crc.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Base/compress/CmpApi.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Auth/GcAuthInternal.h"
#include "Net/Game/Conn/GcConn.h"

#include <cstring>
#include <vector>

namespace IGcAuth {

// Collects the file's chunks in the connection's Record and, on the empty chunk that ends them,
// has Store check, expand and write them. The checksum is cached in the Layer: DataFileChecksum
// computes it once from the archive, and Store replaces it after an update. Whatever becomes of
// the data, the end chunk sets the state that GcGetMotdId returns to 0 and posts GC_APP_DATA_FILE.
constexpr uint32_t DATA_FILE_ID = 10;
// Two 32-bit words lead the stream: the expanded size, then the checksum of the expanded bytes.
constexpr uint32_t HEADER_BYTES = 8;
constexpr uint32_t MAX_EXPANDED = 32768;
// A stream never outgrows what it expands to: coding that saves nothing stores the bytes.
constexpr uint32_t MAX_COLLECTED = HEADER_BYTES + MAX_EXPANDED;

uint32_t DataFileChecksum() {
    Layer & s = TheLayer();
    if (s.dataFileCrcKnown)
        return s.dataFileCrc;
    // Marked known before the file is opened, so a missing or unreadable file answers 0 from then
    // on, until Store sets another value.
    s.dataFileCrcKnown = true;
    s.dataFileCrc = 0;
    uint32_t error = 0;
    HFile file = FileOpenId(DATA_FILE_ID, FILE_OPEN_READ, &error);
    if (!file)
        return 0;
    uint32_t size = 0;
    if (const uint8_t * bytes = FileRead(file, &size)) {
        s.dataFileCrc = CrcUpdate(0, bytes, size);
        FileFreeData(file, bytes);
    }
    HandleClose(file);
    return s.dataFileCrc;
}

namespace {

// Stores the collected file when it is whole and sound.
void Store(const std::vector<uint8_t> & collected) {
    if (collected.size() < HEADER_BYTES) {
        LogPrintA(2, "Server data file ignored: %u bytes", uint32_t(collected.size()));
        return;
    }
    uint32_t size, crc;
    std::memcpy(&size, collected.data(), 4);
    std::memcpy(&crc, collected.data() + 4, 4);
    // Checked before the buffer is allocated, as the size comes off the wire and 32 bits could ask
    // for almost 4 GiB.
    if (size > MAX_EXPANDED) {
        LogPrintA(2, "Server data file ignored: size %u", size);
        return;
    }
    std::vector<uint8_t> expanded(size);
    const uint32_t streamBytes = uint32_t(collected.size() - HEADER_BYTES);
    // Size 0 removes the file: nothing is expanded, but the checksum in the header must still
    // match that of zero bytes before the stored copy is deleted.
    if (size && !CmpDecompress(expanded.data(), size, collected.data() + HEADER_BYTES, streamBytes, nullptr, 0)) {
        LogPrintA(2, "Server data file ignored: it does not expand");
        return;
    }
    if (CrcUpdate(0, expanded.data(), size) != crc) {
        LogPrintA(2, "Server data file ignored: checksum differs");
        return;
    }
    wchar_t name[FILE_NAME_CHARS];
    FileIdStreamToName(DATA_FILE_ID, 0, name);
    uint32_t error = 0;
    if (!size) {
        FileDelete(name, &error);
    } else {
        HFile file = FileOpen(name, FILE_OPEN_WRITE, &error);
        const bool written = file && FileWrite(file, expanded.data(), size);
        if (file)
            HandleClose(file);
        if (!written) {
            LogPrintA(2, "Server data file not stored [%u]", error);
            return;
        }
    }
    // A refused update or a failed write returns before this point and leaves the cached checksum
    // as it was.
    Layer & s = TheLayer();
    s.dataFileCrc = crc;
    s.dataFileCrcKnown = true;
}

} // namespace

void OnDataFileChunk(Record * r, const uint8_t bytes[], uint32_t count) {
    if (count) {
        if (r->dataFileDropped)
            return;
        // The limit is 8 + 32768 = 32776 bytes: with 32700 held, a chunk of 76 still fits and one
        // of 77 drops the whole file.
        if (r->dataFile.size() + count > MAX_COLLECTED) {
            LogPrintA(2, "Server data file dropped: more than %u bytes", MAX_COLLECTED);
            r->dataFile.clear();
            r->dataFile.shrink_to_fit();
            r->dataFileDropped = true;
            return;
        }
        r->dataFile.insert(r->dataFile.end(), bytes, bytes + count);
        return;
    }
    if (!r->dataFileDropped)
        Store(r->dataFile);
    r->dataFile.clear();
    r->dataFile.shrink_to_fit();
    // Reset so that a later file on the same connection is collected afresh.
    r->dataFileDropped = false;
    TheLayer().dataFileState = 0;
    GcConnPost(0, GC_APP_DATA_FILE, 0, nullptr);
}

} // namespace IGcAuth

int32_t GcGetMotdId() {
    return IGcAuth::TheLayer().dataFileState;
}
