// An entry of the character action menu: the action's text naming the character, drawn lit while
// highlighted.
#include "Ui/Game/Hud/GmCharAction.h"
#include "Base/rtl/EdError.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Text/Text.h"
#include "Ui/Controls/UiArt.h"

#include <string>

namespace IGmCharActionItem {
namespace {

// Indexed by action, so the order must match the mask bits in GmCharActionData: action 0 uses 443
// and action 5 uses 445.
constexpr TextId   ACTION_TEXTS[GM_CHAR_ACTIONS] = {443, 439, 440, 441, 442, 445};
constexpr uint32_t TEXT_CHILD = 0, TEXT_STYLE = 0x20280, TEXT_FLAGS = 16;
constexpr uint32_t LIT = 0xFFFFEAB8, PLAIN = 0xFFF0F0F0;
constexpr uint32_t STATE_LAYER = 5;
constexpr FrMargins MARGINS = {1, 0, 1, 2};
// Must equal the constant of the same name in GmCharAction.cpp, where ChildNotify waits for this
// code.
constexpr uint32_t ITEM_CHOSEN = 6;
constexpr float    UNBOUNDED = 4096;

struct CItem {
    FrameId frame;
    bool    highlighted;
};

CItem & Get(const FrameMsg * msg) {
    ASSERT(msg->param && *msg->param);
    return *reinterpret_cast<CItem *>(*msg->param);
}

void Create(const FrameMsg * msg, uintptr_t data) {
    const auto * item = reinterpret_cast<const GmCharActionItemData *>(*reinterpret_cast<const uintptr_t *>(data));
    // The action indexes ACTION_TEXTS below, so a value of 6 or more would read past its end.
    ASSERT(item && item->action < GM_CHAR_ACTIONS);
    *msg->param = reinterpret_cast<uintptr_t>(new CItem{msg->frame, false});
    const uint16_t * text =
        TextEncodeIdParams(ACTION_TEXTS[item->action], TEXT_PARAM_STR1, item->name, TEXT_PARAM_END);
    const FrameId child =
        FrCreate(msg->frame, TEXT_STYLE, TEXT_CHILD, CtlTextProc, reinterpret_cast<uintptr_t>(text), nullptr);
    FrSendMessage(child, CTL_TEXT_SET_FLAGS, TEXT_FLAGS, 0);
    const uint32_t colour = PLAIN;
    CtlSendMsg74(child, reinterpret_cast<uintptr_t>(&colour));
}

// The text takes its colour by message, while the lit background is drawn by this frame, so its
// layer has to be invalidated for the change to show.
void Highlight(CItem & item, bool on) {
    item.highlighted = on;
    const uint32_t colour = on ? LIT : PLAIN;
    CtlSendMsg74(FrGetChild(item.frame, TEXT_CHILD), reinterpret_cast<uintptr_t>(&colour));
    FrInvalidateLayers(item.frame, 1u << STATE_LAYER);
}

} // namespace
} // namespace IGmCharActionItem

void GmCharActionItemProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IGmCharActionItem;
    switch (msg->message) {
    case FR_MSG_CREATE: Create(msg, data); break;
    case FR_MSG_DESTROY:
        delete &Get(msg);
        *msg->param = 0;
        break;
    case FR_MSG_DRAW_CONTENT: {
        const auto & record = *reinterpret_cast<const FrContentRecord *>(data);
        // The background is drawn only when its layer is among those asked for: layer 5 is bit
        // value 32.
        if (record.layers & (1u << STATE_LAYER))
            UiArtDrawState(msg->frame, record.client, STATE_LAYER, false, Get(msg).highlighted, nullptr);
        break;
    }
    case FR_MSG_GET_MARGINS: *reinterpret_cast<FrMargins *>(result) = MARGINS; return;
    case FR_MSG_HOVER:
    // Hovering and the button's command during a drag share this path; a nonzero data lights the
    // entry, and the latest message wins.
    case GM_CHAR_ACTION_HIGHLIGHT: Highlight(Get(msg), data != 0); break;
    case FR_MSG_MOUSE_UP:
        // No action is sent along: the button reads it from the notification's childId, which is
        // the number the item was added under.
        if (reinterpret_cast<const FrMouseRecord *>(data)->button == 0)
            FrNotifyParent(msg->frame, ITEM_CHOSEN, 0, 0);
        break;
    case FR_MSG_CHILD_NOTIFY:
        // A text decoded after the menu was laid out: the menu and its place follow its size.
        if (reinterpret_cast<const FrNotify *>(data)->code == CTL_TEXT_DECODED) {
            // Both are needed: the menu arranges its entries, and the button's own layout measures
            // the menu and sets its position.
            const FrameId menu = FrGetParent(msg->frame);
            FrInvalidateLayout(menu);
            FrInvalidateLayout(FrGetParent(menu));
        }
        return;
    case FR_MSG_MEASURE: {
        // A width of 0 is replaced by 4096, so the text is not squeezed into nothing; a positive
        // width is passed on as it is.
        const auto & record = *reinterpret_cast<const FrMeasureRecord *>(data);
        // The menu measures its entries unbounded: the text's own width then.
        const float width = record.width > 0 ? record.width : UNBOUNDED;
        *record.result = FrMeasure(FrGetChild(msg->frame, TEXT_CHILD), {width, record.height});
        return;
    }
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
