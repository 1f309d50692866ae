/*
 * Pools the encode buffers so that steady use allocates little. Taking a buffer moves it from the
 * free chain, or from the heap, to the used chain; recycling moves the whole used chain back and
 * then trims the surplus. Words obtained earlier must not be used after recycling.
 */
#include "Text/TextContext.h"
#include "Base/rtl/EdError.h"

namespace IText {

// Idle buffers kept for the next frames; more are freed at recycling.
constexpr uint32_t IDLE_BUFFERS_KEPT = 16;

} // namespace IText

TextWords * TextTakeBuffer() {
    TextContext * context = TextGetContext();
    TextBuffer * buffer = context->freeBuffers;
    if (buffer) {
        context->freeBuffers = buffer->next;
        --context->freeCount;
    } else {
        buffer = new TextBuffer;
    }
    // A reused buffer still holds its previous text.
    buffer->words.Truncate(0);
    buffer->next = context->usedBuffers;
    context->usedBuffers = buffer;
    ++context->usedCount;
    return &buffer->words;
}

void TextRecycleBuffers() {
    TextContext * context = TextGetContext();
    while (TextBuffer * buffer = context->usedBuffers) {
        context->usedBuffers = buffer->next;
        buffer->next = context->freeBuffers;
        context->freeBuffers = buffer;
    }
    context->freeCount += context->usedCount;
    context->usedCount = 0;
    // With 5 free and 20 used buffers the count is now 25, so 9 are deleted and 16 stay.
    while (context->freeCount > IText::IDLE_BUFFERS_KEPT) {
        TextBuffer * buffer = context->freeBuffers;
        ASSERT(buffer);
        context->freeBuffers = buffer->next;
        --context->freeCount;
        delete buffer;
    }
}
