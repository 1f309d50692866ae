#include "Base/rtl/Prop.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"

struct PropContext {
    void * slots[PROP_SLOTS];
    uint32_t nonInteractive;  // 0 for an interactive context
};

namespace IProp {

// Written by static initialisers only, read without locks afterwards.
PropSlotCreateProc s_create[PROP_SLOTS];
PropSlotDestroyProc s_destroy[PROP_SLOTS];

// Serves every thread whose context pointer is null.
PropContext s_default;

// The context a thread's slot accesses use; null when the thread has no context.
PropContext * Effective() {
    PropContext * context = PropGetContext();
    if (context == PropNoContext())
        return nullptr;
    return context ? context : &s_default;
}

void CheckSlot(unsigned slot) {
    ASSERT(slot < PROP_SLOTS);
}

// Makes a context current for a scope, then restores the previous one, or none
// when the previous one was this context.
class CScopedContext {
public:
    explicit CScopedContext(PropContext * context) : m_previous(PropGetContext()) {
        if (m_previous == context)
            m_previous = nullptr;
        PropSetContext(context);
    }
    ~CScopedContext() { PropSetContext(m_previous); }
    CScopedContext(const CScopedContext &) = delete;
    CScopedContext & operator=(const CScopedContext &) = delete;

private:
    PropContext * m_previous;
};

// At process exit the default context's module state is destroyed, highest slot first.
class CExitPass {
public:
    ~CExitPass() {
        PropContext * current = PropGetContext();
        ASSERT(!current || current == &s_default);
        for (unsigned slot = PROP_SLOTS; slot-- > 0;) {
            void * value = s_default.slots[slot];
            if (!value || !s_destroy[slot])
                continue;
            s_destroy[slot](value);
            s_destroy[slot] = nullptr;
            s_default.slots[slot] = nullptr;
        }
    }
};
CExitPass s_exitPass;

} // namespace IProp

PropSlotCreateProc PropRegisterSlotCreate(unsigned slot, PropSlotCreateProc create) {
    IProp::CheckSlot(slot);
    PropSlotCreateProc previous = IProp::s_create[slot];
    IProp::s_create[slot] = create;
    return previous;
}

PropSlotDestroyProc PropRegisterSlotDestroy(unsigned slot, PropSlotDestroyProc destroy) {
    IProp::CheckSlot(slot);
    PropSlotDestroyProc previous = IProp::s_destroy[slot];
    IProp::s_destroy[slot] = destroy;
    return previous;
}

PropContext * PropContextCreate(uint32_t flags) {
    auto * context = static_cast<PropContext *>(ALLOC(sizeof(PropContext), MEM_FLAG_ZERO));
    if (!(flags & PROP_CONTEXT_INTERACTIVE))
        context->nonInteractive = 1;
    if (!(flags & PROP_CONTEXT_EMPTY)) {
        IProp::CScopedContext current(context);
        for (unsigned slot = 0; slot < PROP_SLOTS; ++slot)
            if (IProp::s_create[slot])
                context->slots[slot] = IProp::s_create[slot]();
    }
    return context;
}

void PropContextDestroy(PropContext * context) {
    // Only contexts made by PropContextCreate; never the default one.
    ASSERT(context && context != PropNoContext() && context != &IProp::s_default);
    {
        IProp::CScopedContext current(context);
        for (unsigned slot = PROP_SLOTS; slot-- > 0;)
            if (IProp::s_destroy[slot] && context->slots[slot])
                IProp::s_destroy[slot](context->slots[slot]);
    }
    FREE(context);
}

bool PropIsInteractive() {
    const PropContext * context = IProp::Effective();
    return context && context->nonInteractive == 0;
}

void * PropGetSlot(unsigned slot) {
    IProp::CheckSlot(slot);
    const PropContext * context = IProp::Effective();
    return context ? context->slots[slot] : nullptr;
}

void PropSetSlot(unsigned slot, void * value) {
    IProp::CheckSlot(slot);
    PropContext * context = IProp::Effective();
    ASSERT(context);
    context->slots[slot] = value;
}
