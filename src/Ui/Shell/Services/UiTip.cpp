/*
 * Two frame procedures for tooltips, both passing each message to the base tip procedure first,
 * creating one text child and taking their size from it. The second also keeps a content object
 * per frame, from creation to destruction. Messages it has no case for go to that object, which
 * decides whether the child's text is set again.
 */
#include "Ui/Shell/Services/UiTip.h"
#include "Base/rtl/EdError.h"
#include "Engine/Controls/Text/CtlTextMlCtl.h"
#include "Ui/Npc/UiNpc.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace IUiTip {
namespace {

constexpr uint32_t TEXT_CHILD = 0;
constexpr uint32_t TEXT_STYLE = 0x280;
constexpr float    NARROW_WIDTH = 200, WIDE_WIDTH = 600, WIDTH = 400;

// The live tooltips' content objects, by frame.
std::unordered_map<FrameId, std::unique_ptr<UiTipContent>> s_contents;

// The narrow style wins when both bits are set.
float WidthLimit(FrameId frame) {
    return FrTestStyle(frame, UI_TIP_NARROW) ? NARROW_WIDTH : FrTestStyle(frame, UI_TIP_WIDE) ? WIDE_WIDTH : WIDTH;
}

FrameId CreateText(FrameId frame, const wchar_t text[]) {
    const FrameId child = FrCreate(frame, TEXT_STYLE, TEXT_CHILD, CtlTextMlProc, 0, nullptr);
    FrSetMouseFlags(child, 0, ~0u);
    CtlTextMlSetText(child, text);
    return child;
}

// The style's width is an upper limit, not a fixed size: without a style, an offered width of 1000
// is measured at 400 and one of 150 at 150. The height passes unchanged.
void Measure(FrameId frame, uintptr_t data) {
    auto & record = *reinterpret_cast<FrMeasureRecord *>(data);
    *record.result = FrMeasure(FrGetChild(frame, TEXT_CHILD), {std::min(WidthLimit(frame), record.width), record.height});
}

// The first word of the creation parameter: the tip data's copy.
const void * TipData(uintptr_t data) {
    // The parameter is the address of a word that itself holds the pointer, hence the two steps.
    return reinterpret_cast<const void *>(*reinterpret_cast<const uintptr_t *>(data));
}

} // namespace
} // namespace IUiTip

void UiTipProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiTip;
    FrUseTipBaseProc(msg, data);
    switch (msg->message) {
    case FR_MSG_PRECREATE: return;
    case FR_MSG_CREATE: {
        const auto * text = static_cast<const wchar_t *>(TipData(data));
        ASSERT(text);
        CreateText(msg->frame, text);
        break;
    }
    case FR_MSG_MEASURE: Measure(msg->frame, data); return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

void UiTipProcB(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiTip;
    FrUseTipBaseProc(msg, data);
    switch (msg->message) {
    case FR_MSG_PRECREATE: return;
    case FR_MSG_CREATE: {
        const void * record = TipData(data);
        ASSERT(record);
        const auto factory = *static_cast<const UiTipFactory *>(record);
        ASSERT(factory);
        ASSERT(!s_contents.contains(msg->frame));
        UiTipContent * content = factory(record);
        // The map owns the object from here on. The assertion above matters because a second
        // creation for the same frame would destroy the first object.
        s_contents[msg->frame].reset(content);
        CreateText(msg->frame, content->GetText());
        std::vector<uint32_t> messages;
        content->GetSubscriptions(&messages);
        for (uint32_t message : messages)
            FrSubscribeMessage(msg->frame, message);
        break;
    }
    case FR_MSG_DESTROY: s_contents.erase(msg->frame); break;
    case FR_MSG_MEASURE: Measure(msg->frame, data); return;
    default: {
        // Messages can come while the frame has no content. A lookup with [] would enter a null
        // object here, which the next call would dereference.
        const auto found = s_contents.find(msg->frame);
        if (found != s_contents.end() && found->second->OnMessage(msg, data, result))
            CtlTextMlSetText(FrGetChild(msg->frame, TEXT_CHILD), found->second->GetText());
        break;
    }
    }
    FrDefaultProc(msg, data, result);
}
