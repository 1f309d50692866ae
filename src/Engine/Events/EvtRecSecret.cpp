// Recordings of keys typed into a secret field: as many keys and characters, none of them told.
#include "Engine/Events/EvtContext.h"
#include "Base/rtl/Prop.h"
#include "Os/OsInput.h"
#include "Os/OsInputKeys.h"

#include <cstring>

namespace IEvt {

// Returns either data itself or copy filled with a masked payload, so copy must outlive the use of
// the result. The caller's payload is not altered, and other types and sizes pass through.
const void * BlankSecret(uint32_t type, uint32_t size, const void * data, uint8_t (&copy)[12]) {
    static_assert(sizeof copy == sizeof(EvtKeyPayload) && sizeof copy == sizeof(EvtCharPayload));
    if (size != sizeof copy)
        return data;
    if (type == EVT_CHAR || type == EVT_IME_CHAR) {
        EvtCharPayload c;
        std::memcpy(&c, data, sizeof c);
        // Control characters and Ctrl or Alt combinations stay: unit 13 is kept, while 'a' (0x61)
        // becomes '*' with its modifiers unchanged.
        if (c.unit < 0x20 || (c.modifiers & (EVT_MOD_CTRL | EVT_MOD_ALT)))
            return data;
        c.unit = '*';
        std::memcpy(copy, &c, sizeof c);
        return copy;
    }
    if (type == EVT_KEY_DOWN || type == EVT_KEY_UP) {
        EvtKeyPayload k;
        std::memcpy(&k, data, sizeof k);
        if (!OsInputKeyTypes(k.code) || (k.modifiers & (EVT_MOD_CTRL | EVT_MOD_ALT)))
            return data;
        // Down and up get the same replacement code, so the two still match.
        k.code = OS_KEY_OTHER;
        std::memcpy(copy, &k, sizeof k);
        return copy;
    }
    return data;
}

} // namespace IEvt

void EvtRecSetSecretInput(bool on) {
    // Without a current context the call does nothing.
    if (auto * context = static_cast<EvtContext *>(PropGetSlot(EVT_PROP_SLOT)))
        context->secretInput = on;
}

const void * EvtRecBlanked(uint32_t type, uint32_t size, const void * data, uint8_t (&copy)[12]) {
    return IEvt::BlankSecret(type, size, data, copy);
}
