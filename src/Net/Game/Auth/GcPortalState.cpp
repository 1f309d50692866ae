/*
 * Works out afresh on each call whether a portal login is active, and posts that as a four-byte
 * value with key 0.
 */
#include "Net/Game/Auth/GcAccount.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Conn/GcConn.h"
#include "Net/Game/Auth/GcPortal.h"

bool GcIsPortalLoginActive() {
    const wchar_t * name = GcGetLoginCharacterName();
    const void * record = nullptr;
    return name && name[0] && GcAuthGetStatus(&record) == 0;
}

void GcPostPortalState() {
    const uint32_t active = GcIsPortalLoginActive();
    GcConnPost(0, GC_APP_PORTAL_STATE, sizeof active, &active);
}
