// The UI context: the account of the session, its clock, and the account's caches.
#include "Ui/Shell/Services/UiContext.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Time.h"
#include "Ui/Game/UiGame.h"
#include "Ui/Npc/UiNpc.h"
#include "Ui/Social/UiSocial.h"
#include "Ui/Shell/Services/UiDistrictCounts.h"

#include <algorithm>
#include <memory>

namespace IUiContext {

// Holds the single session record and keeps the caches of other modules in step with it.
// UiContextCreate must run before UiContextGet or UiContextSetAccount, which both need the record.
// A change of account clears the caches and restarts the clock but keeps the same object, so
// pointers from UiContextGet stay valid until UiContextDestroy.
std::unique_ptr<UiContext> s_context;

void StartSession(UiContext & context) {
    context.sessionStartMinutes = context.lastReminderMinutes = TimeGetMinutes();
}

} // namespace IUiContext

using IUiContext::s_context;

void UiContextCreate() {
    ASSERT(!s_context);
    s_context = std::make_unique<UiContext>();
    IUiContext::StartSession(*s_context);
    UiDistrictCountsInit();
    GmContextInit();
    GmHelpGuideInit();
    AtnContextCreate();
    GuildContextCreate();
    ObContextCreate();
}

void UiContextDestroy() {
    if (!s_context)
        return;
    // The record outlives both calls, so it can still be reached while they clean up.
    UiDistrictCountsShutdown();
    GmContextDestroy();
    s_context.reset();
}

UiContext * UiContextGet() {
    ASSERT(s_context);
    return s_context.get();
}

void UiContextSetAccount(const uint32_t key[UI_ACCOUNT_KEY_WORDS]) {
    UiContext & context = *UiContextGet();
    // Setting the same account again must not lose its caches or restart its play time.
    if (std::equal(key, key + UI_ACCOUNT_KEY_WORDS, context.accountKey))
        return;
    UiDistrictCountsClear();
    GmContextReset();
    std::copy(key, key + UI_ACCOUNT_KEY_WORDS, context.accountKey);
    IUiContext::StartSession(context);
}
