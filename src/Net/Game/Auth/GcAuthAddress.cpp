// The authentication server's address last used, remembered for 12 hours in archive file 2
// (stream 2) so that the next start goes to the same server. It holds the address and the
// time only.
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Time.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Auth/GcAuthInternal.h"

#include <cstring>

namespace IGcAuth {

namespace {

// Keeps one server address in memory and mirrors it to the archive. The first RememberedAddress
// call reads the file through Load; later calls answer from the one Remembered record that
// TheRemembered keeps for the whole run. RememberAddress updates that record before it writes the
// file, so a failed write is only logged and this run still has the new address.
constexpr uint32_t FILE_ID = 2;
constexpr uint8_t STREAM = 2;
// The age is an unsigned difference: 43199 seconds still passes and 43200 does not, while a stored
// time one second ahead gives 4294967295 and fails.
constexpr uint32_t MAX_AGE_SECONDS = 43199;

// Written to disk byte for byte, so a change of layout makes existing files fail the size test in
// Load or be misread.
struct Stored {
    NetAddress address;
    uint32_t   seconds;
};
static_assert(sizeof(Stored) == 28);

struct Remembered {
    bool       loaded = false;
    NetAddress address{};
};

Remembered & TheRemembered() {
    static Remembered remembered;
    return remembered;
}

void Load(Remembered & m) {
    // Set before the file is touched: a missing or unfit file is not tried again, and the address
    // stays all zero.
    m.loaded = true;
    m.address = NetAddress{};
    wchar_t name[FILE_NAME_CHARS];
    FileIdStreamToName(FILE_ID, STREAM, name);
    uint32_t error = 0;
    HFile file = FileOpen(name, FILE_OPEN_READ | FILE_OPEN_READONLY, &error);
    if (!file)
        return;
    uint32_t size = 0;
    const uint8_t * bytes = FileRead(file, &size);
    Stored stored{};
    const bool whole = bytes && size == sizeof stored;
    if (whole)
        std::memcpy(&stored, bytes, sizeof stored);
    if (bytes)
        FileFreeData(file, bytes);
    HandleClose(file);
    // A record from the future counts as old.
    if (whole && TimeGetSeconds() - stored.seconds <= MAX_AGE_SECONDS)
        m.address = stored.address;
}

} // namespace

const NetAddress * RememberedAddress() {
    Remembered & m = TheRemembered();
    if (!m.loaded)
        Load(m);
    return &m.address;
}

void RememberAddress(const NetAddress & address) {
    Remembered & m = TheRemembered();
    // An address already held is not written again, so its stored time is not renewed.
    if (m.loaded && !std::memcmp(&m.address, &address, sizeof address))
        return;
    m.loaded = true;
    m.address = address;
    const Stored stored{address, TimeGetSeconds()};
    wchar_t name[FILE_NAME_CHARS];
    FileIdStreamToName(FILE_ID, STREAM, name);
    uint32_t error = 0;
    HFile file = FileOpen(name, FILE_OPEN_WRITE, &error);
    const bool written = file && FileWrite(file, &stored, sizeof stored);
    if (file)
        HandleClose(file);
    if (!written)
        LogPrintA(0, "Server address not remembered [%u]", error);
}

} // namespace IGcAuth

#ifdef OV_DEV
void GcTestForgetRememberedAddress() {
    // Clearing the flag is enough, as Load resets the address itself.
    IGcAuth::TheRemembered().loaded = false;
}

const NetAddress * GcTestRememberedAddress() {
    return IGcAuth::RememberedAddress();
}
#endif
