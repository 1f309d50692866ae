// The chat panel's edits: the handler on both (keys to the panel, the typed text's colour, the
// notice beside the edit), the notice itself and what the edits' keys do.
#include "Ui/Game/Chat/GmChatInternal.h"
#include "Base/rtl/EdError.h"
#include "Client/Chat/Ct.h"
#include "Engine/Controls/Edit/CtlEdit.h"
#include "Engine/Controls/Text/CtlTextMlCtl.h"
#include "Text/Text.h"
#include "Ui/Controls/Text/UiCtlTip.h"

#include <algorithm>

namespace IGmChatEdit {
namespace {

// Handles what the two chat edits do beyond a plain edit control. GmChatEditProc reports keys to
// the panel and asks it for the text colour before falling back to the default procedure;
// GmChatOnEditKey holds the action for each key. The notice is a child frame of the edit, created
// at the first text, reused for later ones and destroyed by GM_CHAT_NO_TEXT. It is placed again
// whenever its text changes or the edit is laid out.
constexpr uint32_t NOTICE_CHILD = 0x1000000, NOTICE_STYLE = 288;
constexpr float    NOTICE_WIDTH = 400;
constexpr uint32_t TEXT_LAYER = 6;
constexpr uint32_t KEY_ESCAPE = 9, KEY_ENTER = 20, KEY_PAD_ENTER = 105, KEY_TAB = 22, KEY_DOWN = 28, KEY_UP = 31;
constexpr uint32_t SHIFT = 0x4;
constexpr uint32_t KEY_FILTER_MODE = FR_KEY_FIRST | FR_KEY_ANY_MODS;

// Beside the edit, toward the middle of the screen.
void PlaceNotice(FrameId edit) {
    const FrameId notice = FrGetChild(edit, NOTICE_CHILD);
    if (!notice)
        return;
    Vec2 position{}, size{};
    FrGetRect(edit, &position, &size, nullptr, nullptr);
    // The edit's rectangle is in its parent's coordinates, so its centre is mapped before it is
    // compared with the screen size.
    const Vec2 centre = FrMapPoint(FrGetParent(edit), {position.x + size.x / 2, position.y + size.y / 2}, 0);
    const Vec2 screen = FrGetRootClientSize();
    const Vec2 own = FrMeasure(notice, {NOTICE_WIDTH, 0});
    // The position is relative to the edit. For an edit of 300 by 20 centred at (200, 700) on a
    // screen of 1000 by 800, a notice measuring 250 by 40 goes to x = 300 and y = -40.
    const float x = centre.x < screen.x / 2 ? size.x : -own.x;
    const float y = centre.y >= screen.y / 2 ? -own.y : size.y;
    FrSetPosition(notice, {x, y}, own);
}

void Notice(FrameId edit, TextId text) {
    const FrameId notice = FrGetChild(edit, NOTICE_CHILD);
    if (text == GM_CHAT_NO_TEXT) {
        if (notice)
            FrDestroy(notice);
        return;
    }
    // An existing notice only gets the new text, but it is still placed again below, because
    // another text can measure differently.
    const auto * encoded = reinterpret_cast<const wchar_t *>(TextEncodeId(text));
    if (notice)
        CtlTextMlSetText(notice, encoded);
    else
        FrCreate(edit, NOTICE_STYLE, NOTICE_CHILD, GmChatNoticeProc, reinterpret_cast<uintptr_t>(encoded), nullptr);
    PlaceNotice(edit);
}

void Recall(CGmChat * chat, const wchar_t * text) {
    // A null history entry leaves the typed text as it is.
    if (text)
        GmChatSetText(chat, GM_CHAT_CHILD_MESSAGE, text);
}

} // namespace
} // namespace IGmChatEdit

void GmChatEditProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IGmChatEdit;
    switch (msg->message) {
    case FR_MSG_KEY_ACTION: {
        // The frame id is kept because the panel may destroy the edit while it handles the key.
        // The default procedure must not run on a frame that is gone or going; otherwise the edit
        // still gets the key.
        const FrameId edit = msg->frame;
        FrNotifyParent(edit, GM_CHAT_NOTIFY_KEY, 0, data);
        if (!FrIsValid(edit) || FrIsDestroying(edit))
            return;
        break;
    }
    case FR_MSG_LAYOUT:
        FrDefaultProc(msg, data, result);
        PlaceNotice(msg->frame);
        return;
    case CTL_EDIT_MSG_DRAW_TEXT: {
        // Zero stands for the edit's own colour. If the panel leaves it at zero, the default
        // procedure does the drawing.
        uint32_t color = 0;
        FrNotifyParent(msg->frame, GM_CHAT_NOTIFY_COLOR, 0, reinterpret_cast<uintptr_t>(&color));
        if (!color)
            break;
        const auto & text = *reinterpret_cast<const FrTextDraw *>(data);
        FrDrawText(msg->frame, text.text, text.length, text.rect, text.layoutFlags, text.style, text.drawFlags, color,
                   text.result, TEXT_LAYER);
        return;
    }
    case GM_CHAT_EDIT_INVALIDATE: FrInvalidate(msg->frame); return;
    case GM_CHAT_EDIT_NOTICE: Notice(msg->frame, TextId(data)); return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

void GmChatNoticeProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IGmChatEdit;
    switch (msg->message) {
    case FR_MSG_PRECREATE: {
        // The text control becomes the base procedure and receives the encoded text given to
        // FrCreate, so what is not handled here ends up there.
        auto * precreate = reinterpret_cast<FrPrecreate *>(data);
        precreate->baseProc = CtlTextMlProc;
        precreate->baseParam = precreate->param;
        return;
    }
    case FR_MSG_CREATE:
        FrDefaultProc(msg, data, result);
        FrAttachProc(msg->frame, UiCtlTipProc, 0);
        return;
    case FR_MSG_MEASURE: {
        // The record is copied because the incoming one is read-only. A width of zero or less
        // counts as no limit: 0 becomes 400, 250 stays 250 and 900 becomes 400.
        FrMeasureRecord limited = *reinterpret_cast<const FrMeasureRecord *>(data);
        limited.width = limited.width > 0 ? std::min(limited.width, NOTICE_WIDTH) : NOTICE_WIDTH;
        FrDefaultProc(msg, reinterpret_cast<uintptr_t>(&limited), result);
        return;
    }
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

void GmChatOnEditKey(CGmChat * chat, uint32_t child, const FrKeyRecord & key) {
    using namespace IGmChatEdit;
    const FrameId message = GmChatChild(*chat, GM_CHAT_CHILD_MESSAGE), name = GmChatChild(*chat, GM_CHAT_CHILD_NAME);
    const FrameId edit = child == GM_CHAT_CHILD_NAME ? name : message;
    switch (key.action) {
    case KEY_ESCAPE:
        // Escape empties the message edit only; a typed name stays.
        if (edit == message) {
            GmChatSetText(chat, GM_CHAT_CHILD_MESSAGE, L"");
            CtChatHistoryRewind();
        }
        GmChatLeaveInput(chat);
        return;
    case KEY_ENTER:
    case KEY_PAD_ENTER:
        if (edit == name) {
            // Enter on an empty name gives up the input, while a filled name moves on to the
            // message.
            if (GmChatEditText(name).empty())
                GmChatLeaveInput(chat);
            else
                FrSetFocus(message);
            return;
        }
        // A line that GmChatCheckText flagged is not sent; it stays in the edit with the focus,
        // ready to be corrected.
        if (chat->textFlags)
            return;
        // Sending comes before the clearing, since the panel object holds no copy of the typed
        // text.
        GmChatSendLine(chat);
        GmChatSetText(chat, GM_CHAT_CHILD_MESSAGE, L"");
        CtChatHistoryRewind();
        GmChatLeaveInput(chat);
        return;
    case KEY_TAB: FrSetFocus(edit == message ? name : message); return;
    case KEY_UP:
        if (edit == message)
            Recall(chat, CtChatHistoryPrev());
        return;
    case KEY_DOWN:
        if (edit == message)
            Recall(chat, CtChatHistoryNext());
        return;
    default: break;
    }
    // A tab key works only with Shift and while the edit it came from is empty; once a text is
    // begun the same key types its character.
    const uint32_t tab = GmChatTabOfKey(key.action);
    // The key's character goes to the panel, not the edit, when it switched the tab.
    if (tab != GM_CHAT_NO_TAB && (key.modifiers & SHIFT) && GmChatEditText(edit).empty() &&
        GmChatTabAvailable(*chat, tab)) {
        GmChatSelectTabByKey(chat, tab);
        FrPushKeyFilter(chat->frame, KEY_FILTER_MODE);
    }
}
