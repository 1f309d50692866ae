// The chat panel's filter strip: a check box per channel the log can hide, each kept in the
// channel's numeric preference.
#include "Ui/Game/Chat/GmChatInternal.h"
#include "App/PrApi.h"
#include "Client/Chat/Ct.h"
#include "Client/Mission/MsCli.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Text/Text.h"
#include "Ui/Controls/Buttons/UiCtlBtn.h"

namespace IGmChatFilters {
namespace {

// Builds one check box per row of a table and ties it to the preference that hides the row's
// channel. The row index is also the box's child id, so creation, layout and click handling all
// find their channel through it. The preference has the opposite sense to the box: 0 is shown and
// checked, 1 is hidden and unchecked.
struct Box {
    uint32_t channel;
    TextId   text, observeText;
};

// Only channel 11 has a different text for observers, 719 instead of 720.
constexpr Box BOXES[] = {{3, 718, 718}, {9, 717, 717}, {11, 720, 719}, {12, 721, 721}, {0, 27504, 27504}, {6, 716, 716}};
constexpr uint32_t BOX_STYLE = CTL_BTN_CHECK_BOX;
constexpr uint32_t PLACE_FLAGS = 0x94;
constexpr uint32_t LIMIT_FLAGS = 0x9;  // the width and the height fixed

void Create(FrameId strip) {
    // Asked once, at creation; the texts do not follow a later change.
    const bool observing = MsCliIsObserving();
    // Runs from the last row to row 0; the test precedes the decrement, so the unsigned counter
    // never enters the body wrapped.
    for (uint32_t box = std::size(BOXES); box-- > 0;) {
        const TextId text = observing ? BOXES[box].observeText : BOXES[box].text;
        const FrameId check = FrCreate(strip, BOX_STYLE, box, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(text)),
                                       nullptr);
        FrSendMessage(check, CTL_BTN_SET_CHECK, CtChatLogChannelPref(BOXES[box].channel) == 0 ? 1 : 0, 0);
    }
}

void Layout(FrameId strip, const FrLayoutRecord & record) {
    // Side by side: each box takes its share off the rectangle.
    FrRect rect{0, 0, record.clientWidth, record.clientHeight};
    for (uint32_t box = 0; box < std::size(BOXES); ++box) {
        // The share is taken from the full width, not from what is left: a strip 600 wide gives
        // each of the six boxes 100.
        FrPlaceLimits limits{LIMIT_FLAGS, record.clientWidth / std::size(BOXES), record.clientHeight, 0, 0, 0, 0};
        if (const FrameId check = FrGetChild(strip, box))
            FrPlaceInRect(check, PLACE_FLAGS, &rect, &limits);
    }
}

} // namespace
} // namespace IGmChatFilters

void GmChatFiltersProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IGmChatFilters;
    switch (msg->message) {
    case FR_MSG_CREATE: Create(msg->frame); break;
    case FR_MSG_LAYOUT: Layout(msg->frame, *reinterpret_cast<const FrLayoutRecord *>(data)); break;
    case FR_MSG_CHILD_NOTIFY: {
        const auto & note = *reinterpret_cast<const FrNotify *>(data);
        // The range test guards the table access below; other notifications go on to the default
        // procedure.
        if (note.childId < std::size(BOXES) && (note.code == CTL_BTN_CHECKED || note.code == CTL_BTN_UNCHECKED)) {
            PrefSetNumber(CtChatLogChannelToPref(BOXES[note.childId].channel), note.code == CTL_BTN_CHECKED ? 0 : 1);
            return;
        }
        break;
    }
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
