// The Dialogs folder: the message box.
// The message box's procedure: its children, commands, the skin's procedures and the reports
// to the parent.
#include "Engine/Controls/Dialogs/DlgMsg.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/CtlImage.h"
#include "Engine/Controls/Text/CtlTextMlCtl.h"
#include "Engine/Controls/Views/CtlView.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"

namespace IDlgMsg {
namespace {

// Runs a modal message box as one frame procedure over child frames. On creation it builds a text
// view, one to three buttons and, if the style asks, an icon and a check box, then lets a skin add
// its own procedures to them. Clicks come back as child notifications and go to the parent as
// codes; a button or a link also destroys the box unless its style keeps it open. Later commands
// change the children in place, found by their ids.
constexpr uint32_t TEXT_STYLE = CTL_VIEW_VBAR_RIGHT | FR_STYLE_SIZE_LAYOUT | FR_STYLE_SIZE_PARENT;
constexpr uint32_t CHECK_STYLE = CTL_BTN_CHECK_BOX | FR_STYLE_SIZE_LAYOUT | FR_STYLE_SIZE_PARENT;
// Every button: skinned, minimum width mask bit 0x200000, sized by layout.
constexpr uint32_t BUTTON_STYLE = CTL_BTN_SKINNED | 0x200000 | FR_STYLE_SIZE_LAYOUT | FR_STYLE_SIZE_PARENT;
constexpr Vec2     ICON_CELL{64, 64};

// This handle to the material is closed as soon as the send returns and the record lives on this
// stack, so both hold good only while CTL_IMG_SET is being handled.
void SetIcon(FrameId icon, HFrameImageList list, uint32_t entry) {
    Vec2 range, origin;
    HandleRec * material = FrImageListGetEntry(list, entry, &range, &origin);
    const CtlImgRecord record{material, range, origin, ICON_CELL};
    FrSendMessage(icon, CTL_IMG_SET, reinterpret_cast<uintptr_t>(&record), 0);
    HandleClose(material);
}

void Create(const FrameMsg * msg, uintptr_t param) {
    const FrameId box = msg->frame;
    const uint32_t style = msg->style;
    FrameId icon = 0;
    if (style & DLG_MSG_ICONS)
        icon = FrCreate(box, 0, DLG_MSG_CHILD_ICON, CtlImgProc, 0, nullptr);
    const CtlViewChildDesc content{0, CtlTextMlProc, 0};
    const FrameId text =
        FrCreate(box, TEXT_STYLE, DLG_MSG_CHILD_TEXT, CtlViewProc, reinterpret_cast<uintptr_t>(&content), nullptr);
    DlgMsgButton buttons[3];
    const uint32_t count = DlgMsgButtons(style, buttons);
    for (uint32_t i = 0; i < count; ++i) {
        // A single button gets both flags, so Enter and Esc press the same one; with two or three
        // buttons the keys belong to different ones.
        const uint32_t keys = (buttons[i].enter ? CTL_BTN_DEFAULT : 0) | (buttons[i].esc ? CTL_BTN_CANCEL : 0);
        FrCreate(box, BUTTON_STYLE | keys, buttons[i].childId, CtlBtnProc, 0, nullptr);
    }
    if (style & DLG_MSG_CHECK_BOX)
        FrCreate(box, CHECK_STYLE, DLG_MSG_CHILD_CHECK, CtlBtnProc, 0, nullptr);
    if (param)
        CtlTextMlSetText(text, reinterpret_cast<const wchar_t *>(param));
    if (icon && Icons())
        SetIcon(icon, Icons(), IconEntry(style));
}

// The skin's procedures over the engine's children.
void Created(FrameId box) {
    // Zeroed because Command does not answer DLG_MSG_GET_PROCS but passes it on to the default
    // procedure; a member still null leaves the children with the engine's procedure alone.
    DlgMsgProcs procs{};
    FrSendMessage(box, DLG_MSG_GET_PROCS, 0, reinterpret_cast<uintptr_t>(&procs));
    if (procs.button) {
        // Ids 2 to 6 take in 3, the check box, which gets the button procedure too; ids the box
        // lacks are skipped.
        for (uint32_t id = 2; id <= 6; ++id) {
            if (const FrameId child = FrGetChild(box, id))
                FrAttachProc(child, procs.button, 0);
        }
    }
    if (procs.view) {
        if (const FrameId text = FrGetChild(box, DLG_MSG_CHILD_TEXT))
            FrAttachProc(text, procs.view, 0);
    }
}

// Tells the parent first and destroys second, so the parent can still query the box, its check box
// for example, while handling the code. The parent may destroy the box itself in that call, hence
// the tests before FrDestroy.
void Report(FrameId box, uint32_t style, uint32_t code, uint32_t value, uintptr_t data) {
    FrNotifyParent(box, code, value, data);
    if (!(style & DLG_MSG_STAYS) && FrIsValid(box) && !FrIsDestroying(box))
        FrDestroy(box);
}

void ChildNotify(const FrameMsg * msg, const FrNotify & notify) {
    switch (notify.childId) {
    case 2:
    case 4:
    case 5:
    case 6: {
        if (notify.code != CTL_BTN_CLICKED)
            break;
        // Indexed by child id: 5 gives DLG_MSG_PRESSED_5. The zeros at 0, 1 and 3 only fill gaps,
        // as the case labels keep those ids out.
        constexpr uint32_t CODES[] = {0, 0, DLG_MSG_PRESSED_2, 0, DLG_MSG_PRESSED_4, DLG_MSG_PRESSED_5,
                                      DLG_MSG_PRESSED_6};
        Report(msg->frame, msg->style, CODES[notify.childId], 0, 0);
        break;
    }
    // Goes straight to the parent and not through Report, so a change of the check box does not
    // close the message box.
    case DLG_MSG_CHILD_CHECK:
        if (notify.code == CTL_BTN_CHECKED || notify.code == CTL_BTN_UNCHECKED)
            FrNotifyParent(msg->frame, DLG_MSG_CHECK_CHANGED, notify.code == CTL_BTN_CHECKED ? 1 : 0, 0);
        break;
    case DLG_MSG_CHILD_TEXT:
        if (notify.code == CTL_TEXT_ML_LINK_CLICKED)
            Report(msg->frame, msg->style, DLG_MSG_LINK, notify.value, notify.data);
        break;
    default: break;
    }
}

void SetCaption(FrameId box, uint32_t childId, uintptr_t text) {
    if (const FrameId child = FrGetChild(box, childId)) {
        CtlBtnSetText(child, reinterpret_cast<const wchar_t *>(text));
        FrInvalidate(box);
    }
}

// True when the command was the box's own.
bool Command(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    const FrameId box = msg->frame;
    switch (msg->message) {
    case DLG_MSG_GET_CHECK:
        ASSERT(msg->style & DLG_MSG_CHECK_BOX);
        ASSERT(result);
        *reinterpret_cast<uint32_t *>(result) = CtlQueryValue72(FrGetChild(box, DLG_MSG_CHILD_CHECK));
        return true;
    case DLG_MSG_SET_TEXT:
        CtlTextMlSetText(FrGetChild(box, DLG_MSG_CHILD_TEXT), reinterpret_cast<const wchar_t *>(data));
        FrInvalidate(box);
        return true;
    case DLG_MSG_SET_CAPTION_2: SetCaption(box, 2, data); return true;
    case DLG_MSG_SET_CAPTION_3: SetCaption(box, DLG_MSG_CHILD_CHECK, data); return true;
    case DLG_MSG_SET_CAPTION_4: SetCaption(box, 4, data); return true;
    case DLG_MSG_SET_CAPTION_5: SetCaption(box, 5, data); return true;
    case DLG_MSG_SET_CAPTION_6: SetCaption(box, 6, data); return true;
    case DLG_MSG_SET_CHECK:
        ASSERT(msg->style & DLG_MSG_CHECK_BOX);
        CtlBtnSetCheck(FrGetChild(box, DLG_MSG_CHILD_CHECK), uint32_t(data));
        return true;
    case DLG_MSG_SET_ICON:
        if (const FrameId icon = FrGetChild(box, DLG_MSG_CHILD_ICON)) {
            FrSendMessage(icon, CTL_IMG_SET, data, 0);
            FrInvalidate(box);
        }
        return true;
    default: return false;
    }
}

} // namespace
} // namespace IDlgMsg

// The first combination whose bits are all present wins, so the three-button test must come before
// the two-button test it contains. Style 0x15000, bits 6, 4 and 2, gives 6 on Enter, 4 on neither
// key and 2 on Esc; 0x14000 gives 6 on Enter and 4 on Esc.
uint32_t DlgMsgButtons(uint32_t style, DlgMsgButton out[3]) {
    const auto has = [style](uint32_t bits) { return (style & bits) == bits; };
    if (has(DLG_MSG_BUTTON_5 | DLG_MSG_BUTTON_2)) {
        out[0] = {5, true, false};
        out[1] = {2, false, true};
        return 2;
    }
    if (has(DLG_MSG_BUTTON_6 | DLG_MSG_BUTTON_4 | DLG_MSG_BUTTON_2)) {
        out[0] = {6, true, false};
        out[1] = {4, false, false};
        out[2] = {2, false, true};
        return 3;
    }
    if (has(DLG_MSG_BUTTON_6 | DLG_MSG_BUTTON_4)) {
        out[0] = {6, true, false};
        out[1] = {4, false, true};
        return 2;
    }
    // Other combinations, even no button bit, end in one button that takes both keys, so a box is
    // never without one.
    out[0] = {has(DLG_MSG_BUTTON_5) ? 5u : 2u, true, true};
    return 1;
}

void DlgMsgProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IDlgMsg;
    switch (msg->message) {
    case FR_MSG_PRECREATE: {
        auto * precreate = reinterpret_cast<FrPrecreate *>(data);
        *precreate->style |= FR_STYLE_MODAL | FR_STYLE_POPUP;
        precreate->baseProc = CtlDefFocusGroupProc;
        break;
    }
    case FR_MSG_CREATE: Create(msg, *reinterpret_cast<const uintptr_t *>(data)); break;
    case FR_MSG_CREATED: Created(msg->frame); break;
    case FR_MSG_CHILD_NOTIFY: ChildNotify(msg, *reinterpret_cast<const FrNotify *>(data)); break;
    case FR_MSG_LAYOUT: Layout(msg->frame, *reinterpret_cast<const FrLayoutRecord *>(data)); break;
    // The default runs first because Measure then writes its own size into the record; in the
    // other order the default could replace it.
    case FR_MSG_MEASURE:
        FrDefaultProc(msg, data, result);
        Measure(msg->frame, msg->style, *reinterpret_cast<const FrMeasureRecord *>(data));
        return;
    default:
        if (msg->message >= FR_MSG_USER && Command(msg, data, result))
            return;
        break;
    }
    FrDefaultProc(msg, data, result);
}
