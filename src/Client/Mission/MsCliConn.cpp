// The mission client's calls of the connection layer's travel machinery; development builds can
// record them as lines instead, for tests that run without the authentication server.
#include "Client/Mission/MsCliContext.h"
#include "Exe/ExeAddr.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Session/GcGame.h"

#include <cstring>

#ifdef OV_DEV
#include "AgentView/Objects/AvItem.h"

#include <cstdio>
#endif

namespace IMsCliConn {

#ifdef OV_DEV
// Wraps the connection layer's travel, redirect, cancel and disconnect calls. Each wrapper first
// offers its call to Recorded as a formatted line, and a true result means the line replaces the
// real call. This switch starts out false, so calls go through until MsCliDevRecordConnection
// turns recording on; builds without OV_DEV always make the real call.
bool s_record;

template <class... A>
bool Recorded(const char * format, A... args) {
    if (!s_record)
        return false;
    // A line longer than 191 characters is cut off by snprintf, not written past the buffer.
    char line[192];
    std::snprintf(line, sizeof line, format, args...);
    AvDevCall(line);
    return true;
}
#else
// Accepts the same arguments as the recording variant, so the wrappers need no conditional code of
// their own.
template <class... A>
bool Recorded(const char *, A...) {
    return false;
}
#endif

} // namespace IMsCliConn

using IMsCliConn::Recorded;

void MsCliConnTravel(const MissionClient::Travel & t) {
    NetAddress address;
    static_assert(sizeof address == sizeof t.descriptor);
    // Copies the descriptor's bytes into a proper NetAddress; the assertion above guarantees that
    // the sizes match.
    std::memcpy(&address, t.descriptor, sizeof address);
    if (Recorded("GcRequestMapTravel(%u, %u, [%u..%u], %u, %u, %u)", t.value, t.map, unsigned(t.descriptor[0]),
                 unsigned(t.descriptor[23]), t.valueE, t.guild, t.valueF))
        return;
    GcRequestMapTravel(t.value, t.map, &address, t.valueE, t.guild, t.valueF);
}

void MsCliConnRedirect(int32_t slot, uint32_t map, uint32_t target, int32_t territory, const uint8_t record[16],
                       uint32_t value) {
    // The line shows only the first byte of the record, and the value as signed, so 0xFFFFFFFF
    // reads as -1.
    if (Recorded("GcRedirectMission(%d, %u, %u, %d, %u, %d)", slot, map, target, territory, unsigned(record[0]),
                 int32_t(value)))
        return;
    // The instance name and key come from the context, so they must be set before a redirect. A
    // recorded call returns earlier and needs no context.
    const MissionClient::CContext * c = MsCliGetContext();
    GcRedirectMission(slot, map, target, territory, c->instanceName, c->instanceKey, record, value);
}

void MsCliConnRedirectDefault() {
    if (Recorded("GcRedirectDefault()"))
        return;
    GcRedirectDefault();
}

void MsCliConnCancel(uint32_t kind) {
    if (Recorded("GcCancelAccountRequests(%u)", kind))
        return;
    GcCancelAccountRequests(kind);
}

void MsCliConnLeave() {
    if (Recorded("GcGameDisconnect()"))
        return;
    GcGameDisconnect();
}

#ifdef OV_DEV
void MsCliDevRecordConnection(bool on) {
    IMsCliConn::s_record = on;
}
#endif
