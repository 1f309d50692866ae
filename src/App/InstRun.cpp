/*
 * Carries out an action list forwards and takes one back in reverse. InRunActions settles on one
 * root: the first scoped action picks its own root if it works and the other if it fails, and the
 * actions of the root not picked are skipped from then on. InUndoActions is told the roots by its
 * caller. Both clear the list at the end, which destroys the actions.
 */
#include "App/Inst.h"

namespace IInstRun {

#ifdef OV_DEV
bool (*s_fail)(const InAction & action);
void (*s_trace)(char op, const InAction & action, bool result);
#endif

bool Do(InAction & action) {
#ifdef OV_DEV
    bool ok = !(s_fail && s_fail(action)) && action.Do();
    if (s_trace)
        s_trace('D', action, ok);
    return ok;
#else
    return action.Do();
#endif
}

bool Undo(InAction & action) {
    bool ok = action.Undo();
#ifdef OV_DEV
    if (s_trace)
        s_trace('U', action, ok);
#endif
    return ok;
}

// An action of the scope not chosen is left out.
bool Skipped(const InAction & action, uint32_t chosen) {
    // While chosen is 0 nothing is skipped, and an action without a root scope is not skipped
    // later either.
    return ((chosen & IN_SCOPE_MACHINE) && (action.Scope() & IN_SCOPE_USER)) ||
           ((chosen & IN_SCOPE_USER) && (action.Scope() & IN_SCOPE_MACHINE));
}

} // namespace IInstRun

bool InRunActions(InActionList & list) {
    using namespace IInstRun;
    constexpr uint32_t SCOPES = IN_SCOPE_MACHINE | IN_SCOPE_USER;
    uint32_t chosen = 0;
    size_t stop = list.size();
    for (size_t i = 0; i < list.size(); ++i) {
        InAction & action = *list[i];
        if (Skipped(action, chosen))
            continue;
        if (Do(action)) {
            action.SetDone();
            chosen |= action.Scope() & SCOPES;
            continue;
        }
        const uint32_t scope = action.Scope() & SCOPES;
        // If the HKLM action fails while chosen is 0, chosen becomes the user scope and the HKCU
        // twin runs. If that fails too, chosen is already set and the run stops.
        if (scope && !chosen) {
            // The other root's twin of this action comes next.
            chosen = scope == IN_SCOPE_MACHINE ? IN_SCOPE_USER : IN_SCOPE_MACHINE;
            continue;
        }
        if (!(action.Scope() & IN_SCOPE_TOLERATED)) {
            stop = i;
            break;
        }
    }
    const bool ok = stop == list.size();
    if (!ok) {
        // Starts at the failed action itself, which may have done part of its work, such as
        // creating a key without its value.
        for (size_t i = stop + 1; i-- > 0;) {
            if (!Skipped(*list[i], chosen))
                Undo(*list[i]);
        }
    }
    list.clear();
    return ok;
}

bool InUndoActions(InActionList & list, uint32_t roots, std::wstring * firstFailed) {
    // Installed under one root only: the other root's actions were never done.
    uint32_t chosen = 0;
    if (roots == IN_ROOT_MACHINE)
        chosen = IN_SCOPE_MACHINE;
    else if (roots == IN_ROOT_USER)
        chosen = IN_SCOPE_USER;
    bool ok = true;
    for (size_t i = list.size(); i-- > 0;) {
        InAction & action = *list[i];
        if (IInstRun::Skipped(action, chosen))
            continue;
        // The caller's list is newly built and nothing in it is marked done; without the mark
        // CShortcut::Undo would leave its link.
        action.SetDone();
        if (IInstRun::Undo(action))
            continue;
        // The loop goes on after a failure to remove what it can, but only the first failure met
        // is reported.
        if (ok && firstFailed)
            *firstFailed = action.Info().target;
        ok = false;
    }
    list.clear();
    return ok;
}

#ifdef OV_DEV
void InDevSetFailHook(bool (*fail)(const InAction & action)) {
    IInstRun::s_fail = fail;
}

void InDevSetTraceHook(void (*trace)(char op, const InAction & action, bool result)) {
    IInstRun::s_trace = trace;
}
#endif
