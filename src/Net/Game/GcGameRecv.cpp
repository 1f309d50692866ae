// The game server's base messages; the game connection's handling takes them over.
#include "Base/rtl/Log.h"
#include "Net/Game/GcProtocol.h"

int GcGameOnMessage(const void * record, void * user) {
    (void)user;
    LogPrintA(0, "Game message %u not handled", *static_cast<const uint32_t *>(record));
    return 1;
}
