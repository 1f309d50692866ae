// Stands in for the agent view's item views until they are built: records each call.
#include "AgentView/AvItem.h"

#include <string>

namespace IAvItem {

#ifdef OV_DEV
AvDevHook s_hook;
#endif

// Hands the hook a line such as "AvCreateItemView(7, 12)"; with one argument b is left out, as in
// "AvItemRefresh(7)". Without a hook it returns before any text is built, and without OV_DEV it
// does nothing.
void Record(const char name[], uint32_t a, uint32_t b, int arguments) {
#ifdef OV_DEV
    if (!s_hook)
        return;
    std::string line = name;
    line += '(';
    line += std::to_string(a);
    if (arguments > 1) {
        line += ", ";
        line += std::to_string(b);
    }
    line += ')';
    s_hook(line);
#else
    (void)name, (void)a, (void)b, (void)arguments;
#endif
}

} // namespace IAvItem

void AvCreateItemView(uint32_t agent, uint32_t item) {
    IAvItem::Record("AvCreateItemView", agent, item, 2);
}

void AvDestroyItemView(uint32_t agent) {
    IAvItem::Record("AvDestroyItemView", agent, 0, 1);
}

void AvItemPickedUp(uint32_t agent, uint32_t picker) {
    IAvItem::Record("AvItemPickedUp", agent, picker, 2);
}

void AvItemRefresh(uint32_t agent) {
    IAvItem::Record("AvItemRefresh", agent, 0, 1);
}

void AvItemSetOwner(uint32_t agent, uint32_t owner) {
    IAvItem::Record("AvItemSetOwner", agent, owner, 2);
}

void AvItemSetList(uint32_t agent, uint32_t value) {
    IAvItem::Record("AvItemSetList", agent, value, 2);
}

#ifdef OV_DEV
// Replaces the one hook that Record and AvDevCall share; an empty one stops the recording.
void AvDevSetHook(AvDevHook hook) {
    IAvItem::s_hook = hook;
}

// Sends a finished line unchanged, so it reaches the hook in call order with the lines from
// Record.
void AvDevCall(const std::string & line) {
    if (IAvItem::s_hook)
        IAvItem::s_hook(line);
}
#endif
