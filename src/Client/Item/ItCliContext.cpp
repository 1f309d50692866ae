// The item client's context: its life in property slot 16 and the order it is emptied in.
#include "Client/Item/ItCliModel.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Prop.h"

// Ties the item client's context to a property slot, whose callbacks create and destroy it, and
// lets operations fetch it from there. Clearing takes the context as an argument because creation
// clears it before the slot can hold it.
bool ItCliRegisterContextSlot() {
    PropRegisterSlotCreate(ITCLI_PROP_SLOT, ItCliContextCreate);
    PropRegisterSlotDestroy(ITCLI_PROP_SLOT, ItCliContextDestroy);
    return true;
}

namespace IItCliContext {

// Before the program starts; linked in with ItCliGetContext, which every operation calls.
const bool s_registered = ItCliRegisterContextSlot();

} // namespace IItCliContext

void ItemClient::CText::Set(const uint16_t * text) {
    m_words.clear();
    if (!text)
        return;
    size_t length = 0;
    while (text[length])
        ++length;
    // The terminator is stored too, so an empty text keeps one word while null keeps none.
    m_words.assign(text, text + length + 1);
}

void * ItCliContextCreate() {
    auto * context = new ItCliContext;
    ItemNameBuilderInit(&context->nameBuilder);
    ItCliRegisterItemKind();
    ItCliContextClear(context);
    return context;
}

void ItCliContextDestroy(void * value) {
    auto * context = static_cast<ItCliContext *>(value);
    if (!context)
        return;
    ItCliContextClear(context);
    ItCliMarketClear(&context->market);
    context->bookTexts = {};
    context->files.composites = {};
    ASSERT(context->assignments.empty());
    delete context;
}

ItCliContext * ItCliGetContext() {
    auto * context = static_cast<ItCliContext *>(PropGetSlot(ITCLI_PROP_SLOT));
    ASSERT(context);
    return context;
}

// Bags go before items because emptying a bag writes to the items in it, which must still exist.
// The book texts and composites survive a reset; only destruction drops them.
void ItCliContextClear(ItCliContext * context) {
    ASSERT(context);
    ItCliInvTableClear(context);
    ItCliBagTableClear(context);
    ItCliItemTableClear(context);
    ItCliFileTableClear(&context->files);
    ItCliMarketClear(&context->market);
}

void ItCliReset() {
    ItCliContextClear(ItCliGetContext());
}

void ItCliSetFilesReadyNotify() {
    ItCliGetContext()->files.reportFilesReady = true;
}
