/*
 * Reports whether a login character name is set while the authentication connection is ready, and
 * posts that answer as a 32-bit flag.
 */
#include "Net/Game/GcAccount.h"
#include "Net/Game/GcAuth.h"
#include "Net/Game/GcConn.h"
#include "Net/Game/GcPortal.h"

bool GcIsPortalLoginActive() {
    const wchar_t * name = GcGetLoginCharacterName();
    const void * record = nullptr;
    return name && name[0] && GcAuthGetStatus(&record) == 0;
}

void GcPostPortalState() {
    const uint32_t active = GcIsPortalLoginActive();
    GcConnPost(0, GC_APP_PORTAL_STATE, sizeof active, &active);
}
