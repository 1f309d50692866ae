// Messages from the authentication server.
#include "Base/rtl/Log.h"
#include "Net/Game/GcProtocol.h"

int GcAuthOnMessage(const void * record, void * user) {
    (void)user;
    LogPrintA(0, "Auth message %u not handled", *static_cast<const uint32_t *>(record));
    return 1;
}
