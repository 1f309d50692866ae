/*
 * Keeps the single preference state in a function-local static, created on first use, and lets
 * Loaded() assert that loading is done.
 */
#include "App/PrApiState.h"
#include "Base/rtl/EdError.h"

namespace IPrApi {

State & Get() {
    static State s_state;
    return s_state;
}

State & Loaded() {
    State & state = Get();
    ASSERTMSG(state.loaded, "Preferences used before loading");
    return state;
}

} // namespace IPrApi

bool PrefIsLoaded() {
    return IPrApi::Get().loaded;
}
