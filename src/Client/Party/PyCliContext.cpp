// The party client's context: its life in property slot 19, its reset, the lock counter and the
// state queries.
#include "Client/Party/PyCliModel.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"

using PartyClient::CContext;

// Ties the context's creation and deletion to the property slot. The result is always true and
// exists so that a static initializer can make the call.
bool PyCliRegisterContextSlot() {
    PropRegisterSlotCreate(PYCLI_PROP_SLOT, PyCliContextCreate);
    PropRegisterSlotDestroy(PYCLI_PROP_SLOT, PyCliContextDestroy);
    return true;
}

namespace IPyCliContext {

// Before the program starts; linked in with PyCliGetContext, which every operation calls.
const bool s_registered = PyCliRegisterContextSlot();

// Empties the record in place without posting anything, even when the lock was above 0. `own`,
// `incoming` and `outgoing` are raw pointers to parties that `parties` owns, so they have to go
// together with it. `option` is left as it was.
void Clear(CContext * c) {
    c->state = 0;
    c->pendingFlags = 0;
    c->lock = 0;
    c->entryState = 0;
    c->incoming.clear();
    c->outgoing.clear();
    c->own = nullptr;
    c->staging.reset();
    c->parties.clear();
    c->battles.clear();
    c->arrivals.clear();
    c->pendingValues.clear();
    c->pendingTriples.clear();
    PyCliSearchClear(&c->search);
}

} // namespace IPyCliContext

void * PyCliContextCreate() {
    return new CContext;
}

void PyCliContextDestroy(void * value) {
    delete static_cast<CContext *>(value);
}

CContext * PyCliGetContext() {
    auto * context = static_cast<CContext *>(PropGetSlot(PYCLI_PROP_SLOT));
    ASSERT(context);
    return context;
}

void PyCliReset() {
    IPyCliContext::Clear(PyCliGetContext());
}

void PyCliPostEmpty(uint32_t message) {
    FrBroadcastMessage(message, nullptr, 0);
}

void PyCliPostValue(uint32_t message, uint32_t value) {
    PyCliPost(message, value);
}

// Locks nest, and only the step from 0 to 1 is announced: two raises followed by two lowers post
// one 1 and one 0.
void PyCliRaiseLock() {
    CContext * c = PyCliGetContext();
    if (++c->lock == 1)
        PyCliPostValue(UI_MSG_PARTY_LOCK_CHANGED, 1);
}

void PyCliLowerLock() {
    CContext * c = PyCliGetContext();
    // The counter is unsigned, so lowering it at 0 would wrap to 0xFFFFFFFF and leave the client
    // locked.
    if (!c->lock) {
        LogPrintA(LOG_LEVEL_ERROR, "Party client: lock lowered at 0, kept at 0");
        return;
    }
    if (--c->lock == 0)
        PyCliPostValue(UI_MSG_PARTY_LOCK_CHANGED, 0);
}

// Gives 0 without an own party, the same id that PyCliFindParty takes to mean the own party.
uint32_t PyCliGetOwnPartyId() {
    const PartyClient::Party * own = PyCliGetContext()->own;
    return own ? own->id : 0;
}

bool PyCliIsInParty() {
    return PyCliGetContext()->state & PYCLI_STATE_IN_PARTY;
}

bool PyCliIsPartyFlag4() {
    return PyCliGetContext()->state & PYCLI_STATE_READY;
}

bool PyCliIsPartyFlag6() {
    return PyCliGetContext()->state & PYCLI_STATE_BATTLE_LIST;
}

bool PyCliIsPartyFlag8() {
    return PyCliGetContext()->state & PYCLI_STATE_474;
}

bool PyCliIsLocked() {
    return PyCliGetContext()->lock > 0;
}

bool PyCliHasPendingTravel() {
    return PyCliGetContext()->entryState != 0;
}

bool PyCliIsEntered() {
    const CContext * c = PyCliGetContext();
    // Bit 0 of `option` is enough by itself, whatever `entryState` holds.
    return c->entryState == 3 || (c->option & 1);
}
