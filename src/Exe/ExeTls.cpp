#include "Exe/ExeTls.h"
#include "Os/OsTls.h"

namespace IExeTls {
// Allocated on first use, so static initialisers may already ask for the context.
uint32_t Index() {
    static const uint32_t s_index = OsTlsAlloc();
    return s_index;
}
} // namespace IExeTls

PropContext * PropGetContext() {
    return static_cast<PropContext *>(OsTlsGetValue(IExeTls::Index()));
}

void PropSetContext(PropContext * context) {
    OsTlsSetValue(IExeTls::Index(), context);
}
