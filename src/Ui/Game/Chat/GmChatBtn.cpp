// The chat's state button (child 0 of the panel), which shows whether the chat is open, and the
// tab strip (child 5) whose tab buttons have the chat's own border.
#include "Ui/Game/Chat/GmChatLog.h"
#include "Base/rtl/EdError.h"
#include "Engine/Controls/CtlPage.h"
#include "Engine/Image/ImgFmt.h"
#include "Ui/Controls/Buttons/UiCtlBtn.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Controls/UiCtlPage.h"

namespace IGmChatBtn {
namespace {

// Three frame procedures draw the chat's state button, its tab strip and the strip's tab buttons.
// The button and the strip each keep a small object in the frame's parameter from create to
// destroy, holding the chat mode last sent to them. A changed mode invalidates the frame, and the
// button's next content draw picks the matching image. The strip hands its tabs their procedure
// through the page metrics.
constexpr uint32_t ART_TAB_BORDER = 134756, ART_STATE = 143014;
constexpr UiArtList STATE_IMAGES{IMG_ARGB_4444, 7, 18, {40, 32}, {64, 64}, ART_STATE, 2};
constexpr float    TAB_TEXTURE[2] = {32, 32};
constexpr uint32_t TAB_BLEND = 7, TAB_LAYER = 0, STATE_LAYER = 5;
constexpr uint32_t BTN_SHOW_MODE = 81, PAGE_SHOW_MODE = 79;

struct CGmChatBtn {
    FrameId         frame = 0;
    uint32_t        mode = GM_CHAT_MODE_NONE;
    HFrameImageList images = nullptr;
};

struct CGmChatTabs {
    FrameId  frame = 0;
    uint32_t mode = GM_CHAT_MODE_NONE;
};

// Valid only between the create and destroy messages, while the frame's parameter holds the
// object; T must be the type that the same procedure created.
template <class T> T & ObjectOf(const FrameMsg * msg) {
    ASSERT(msg->param && *msg->param);
    return *reinterpret_cast<T *>(*msg->param);
}

template <class T> void SetMode(T * object, uint32_t mode) {
    // Repeating the current mode causes no repaint.
    if (object->mode == mode)
        return;
    object->mode = mode;
    FrInvalidate(object->frame);
}

} // namespace
} // namespace IGmChatBtn

void GmChatBtnProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IGmChatBtn;
    switch (msg->message) {
    // Returns before anything touches the object, which the create message has yet to make.
    case FR_MSG_PRECREATE: reinterpret_cast<FrPrecreate *>(data)->baseProc = UiCtlBtnProc; return;
    case FR_MSG_CREATE: {
        auto * button = new CGmChatBtn;
        button->frame = msg->frame;
        UiArtCreateList(&button->images, STATE_IMAGES);
        *msg->param = reinterpret_cast<uintptr_t>(button);
        break;
    }
    case FR_MSG_DESTROY: {
        CGmChatBtn * button = &ObjectOf<CGmChatBtn>(msg);
        // The image list is closed before the object holding its handle goes.
        UiArtCloseList(&button->images);
        delete button;
        *msg->param = 0;
        break;
    }
    // Returning without the default procedure keeps the base button's background and margins out.
    case FR_MSG_DRAW_BACKGROUND:
    case FR_MSG_GET_MARGINS: return;
    case FR_MSG_DRAW_CONTENT: {
        const CGmChatBtn & button = ObjectOf<CGmChatBtn>(msg);
        const auto & record = *reinterpret_cast<const FrContentRecord *>(data);
        // Draws only when the pass includes layer 5, mask 32. Before the first mode nothing is
        // shown; closed takes image 0, and both open modes take image 1.
        if (button.mode != GM_CHAT_MODE_NONE && (record.layers & (1u << STATE_LAYER)))
            FrDrawImageListEntry(msg->frame, record.frame, button.images, button.mode == GM_CHAT_MODE_CLOSED ? 0 : 1,
                                 STATE_LAYER, nullptr);
        break;
    }
    case BTN_SHOW_MODE: SetMode(&ObjectOf<CGmChatBtn>(msg), uint32_t(data)); return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

void GmChatPageProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IGmChatBtn;
    switch (msg->message) {
    case FR_MSG_PRECREATE: reinterpret_cast<FrPrecreate *>(data)->baseProc = UiCtlPageProc; return;
    case FR_MSG_CREATE: {
        auto * tabs = new CGmChatTabs;
        tabs->frame = msg->frame;
        *msg->param = reinterpret_cast<uintptr_t>(tabs);
        FrSetMouseFlags(msg->frame, 0, UINT32_MAX);
        break;
    }
    case FR_MSG_DESTROY:
        delete &ObjectOf<CGmChatTabs>(msg);
        *msg->param = 0;
        break;
    case CTL_PAGE_GET_METRICS:
        // The default procedure fills the metrics first, so the tab skin set afterwards is not
        // overwritten; a null result is left alone.
        FrDefaultProc(msg, data, result);
        if (result)
            reinterpret_cast<CtlPageMetrics *>(result)->tabSkin = GmChatTabButtonProc;
        return;
    case PAGE_SHOW_MODE: SetMode(&ObjectOf<CGmChatTabs>(msg), uint32_t(data)); return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

// Content goes straight to the default procedure, past UiCtlPageTabProc, which would add its own
// frame. The border is drawn before the caption, and only in a pass that includes layer 0.
void GmChatTabButtonProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IGmChatBtn;
    switch (msg->message) {
    case FR_MSG_DRAW_CONTENT: {
        const auto & record = *reinterpret_cast<const FrContentRecord *>(data);
        if (record.layers & (1u << TAB_LAYER))
            UiArtDrawFrame(msg->frame, record.frame, ART_TAB_BORDER, TAB_TEXTURE, TAB_BLEND, TAB_LAYER, nullptr);
        // The button's own drawing (the caption) without the product tab's frame.
        FrDefaultProc(msg, data, result);
        return;
    }
    // Zero margins leave the caption the tab's whole area.
    case FR_MSG_GET_MARGINS: *reinterpret_cast<FrMargins *>(result) = {0, 0, 0, 0}; return;
    default: break;
    }
    // The product's tab for the rest: no background, the caption.
    UiCtlPageTabProc(msg, data, result);
}
