/*
 * Ties the text state to a property slot: a static initialiser registers the create and destroy
 * functions, and TextGetContext fetches the state from that slot. Destruction frees both buffer
 * chains before the context that heads them.
 */
#include "Text/TextContext.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"

namespace IText {

// The bool exists only so that the registration runs during static initialisation.
const bool s_registered = [] {
    PropRegisterSlotCreate(TEXT_PROP_SLOT, TextContextCreate);
    PropRegisterSlotDestroy(TEXT_PROP_SLOT, TextContextDestroy);
    return true;
}();

void FreeChain(TextBuffer * buffer) {
    while (buffer) {
        // The link is read first, since the delete ends the buffer's life.
        TextBuffer * next = buffer->next;
        delete buffer;
        buffer = next;
    }
}

} // namespace IText

void * TextContextCreate() {
    return new TextContext;
}

void TextContextDestroy(void * value) {
    auto * context = static_cast<TextContext *>(value);
    IText::FreeChain(context->usedBuffers);
    IText::FreeChain(context->freeBuffers);
    delete context;
}

TextContext * TextGetContext() {
    auto * context = static_cast<TextContext *>(PropGetSlot(TEXT_PROP_SLOT));
    ASSERT(context);
    return context;
}

void TextSetSecureStrings(uint32_t idCount, const uint32_t * words) {
    ASSERT(words);
    TextContext * context = TextGetContext();
    // The set is installed again on language changes; it covers the same strings every time.
    ASSERT(!context->secureWords || context->secureCount == idCount);
    context->secureCount = idCount;
    // Only the pointer is kept, so the caller's array must outlive its use by the encoder.
    context->secureWords = words;
}
