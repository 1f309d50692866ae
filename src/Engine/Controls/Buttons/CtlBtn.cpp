// The Buttons folder: buttons.
// The button's procedure: its state record, commands, decoded captions, flashing, the mouse and
// its key registrations.
#include "Engine/Controls/Buttons/CtlBtnInt.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/CtlState.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"

namespace ICtlBtn {
namespace {

// Turns the frame messages of a button into changes of its state record, repaints and clicks.
// CtlBtnProc unpacks each message and hands it to a handler; messages from FR_MSG_USER on go
// through Command first, and what is not fully answered continues to FrDefaultProc. An encoded
// caption takes a round trip: SetText requests it, TextDecoded stores the answer, and
// DisplayChanged starts over. labelStart tracks this: negative while no caption can be shown, 0
// for a caption set as given, above 0 for the offset of a decoded one.
constexpr uint32_t KEY_ESC = 9, KEY_ENTER = 20, KEY_SPACE = 21, KEY_PAD_ENTER = 105;
constexpr uint32_t FLASH_TIMER = 0;
constexpr uint32_t LAYOUT_TEXT_KEY = 0;
constexpr float    MARGIN = 4;  // on every side, where no skin answers

static_assert(sizeof(wchar_t) == sizeof(uint16_t), "encoded texts are handed over as wide strings");

// With both styles set, the default style's registration of Enter comes last. Space is registered
// without FR_KEY_FIRST in either case, so a default button claims only the Enter keys ahead of the
// focus.
void RegisterStyleKeys(FrameId frame, uint32_t style) {
    if (style & CTL_BTN_ENTER_PLAIN) {
        FrRegisterKeyAction(frame, KEY_ENTER, 0);
        FrRegisterKeyAction(frame, KEY_PAD_ENTER, 0);
        FrRegisterKeyAction(frame, KEY_SPACE, 0);
    }
    if (style & CTL_BTN_DEFAULT) {
        FrRegisterKeyAction(frame, KEY_ENTER, FR_KEY_FIRST);
        FrRegisterKeyAction(frame, KEY_PAD_ENTER, FR_KEY_FIRST);
        FrRegisterKeyAction(frame, KEY_SPACE, 0);
    }
    if (style & CTL_BTN_CANCEL)
        FrRegisterKeyAction(frame, KEY_ESC, FR_KEY_FIRST);
}

// The answer comes back as FR_MSG_TEXT_CHANGED. state.text must hold just the encoded text here,
// without a decoded caption behind it.
void RequestText(FrameId frame, CState & state) {
    FrSetText(frame, reinterpret_cast<const uint16_t *>(state.text.c_str()), LAYOUT_TEXT_KEY);
}

// The caption or the checked and pressed looks changed.
void Changed(FrameId frame) {
    FrInvalidate(frame);
    FrInvalidateLayout(frame);
}

// Repaints and lays out again only on a real change, so the stream of mouse moves during a hold
// costs nothing extra.
void SetPressed(FrameId frame, CState & state, bool pressed) {
    const uint32_t old = state.state;
    state.state = pressed ? state.state | STATE_PRESSED : state.state & ~STATE_PRESSED;
    if (state.state != old)
        Changed(frame);
}

void Create(const FrameMsg * msg, uintptr_t param) {
    CState & state = CtlStateCreate<CState>(msg);
    RegisterStyleKeys(msg->frame, msg->style);
    FrSubscribeMessage(msg->frame, FR_MSG_DISPLAY_CHANGED);
    if (const auto * text = reinterpret_cast<const wchar_t *>(param)) {
        state.text = text;
        RequestText(msg->frame, state);
    }
}

void Destroy(const FrameMsg * msg) {
    CState & state = StateOf(msg);
    // The hot key and the image list are released through the state record, so both must go before
    // the record is destroyed.
    ReleaseHotkey(msg->frame, state);
    HandleCloseSafe(state.imageList);
    CtlStateDestroy<CState>(msg);
}

void SetText(const FrameMsg * msg, const wchar_t text[]) {
    ASSERT(text);
    CState & state = StateOf(msg);
    ReleaseHotkey(msg->frame, state);
    // Marks the caption as pending before the request goes out: TextDecoded drops an answer while
    // labelStart is 0 or more. DrawContent draws no caption until then.
    state.labelStart = -1;
    state.text = text;
    RequestText(msg->frame, state);
}

void SetHotkeyText(const FrameMsg * msg, const wchar_t text[]) {
    ASSERT(text);
    CState & state = StateOf(msg);
    ReleaseHotkey(msg->frame, state);
    // 0 makes TextDecoded ignore a late answer to an earlier request, and makes DisplayChanged
    // leave this caption alone.
    state.labelStart = 0;
    state.text = text;
    FrInvalidateLayers(msg->frame, 1u << LAYER_CAPTION);
    FrContentSizeChanged(msg->frame);
    // Registered only once the new caption is in place, since the key is taken from it.
    RegisterHotkey(msg->frame, state);
}

void TextDecoded(const FrameMsg * msg, const wchar_t text[]) {
    CState & state = StateOf(msg);
    // A caption set as given since the request was made stays.
    if (state.labelStart >= 0 || !text)
        return;
    // The text as set keeps its terminator; the decoded caption follows it.
    state.text.push_back(L'\0');
    // An encoded text of 5 units grows to 6 with the terminator, so the caption starts at 6. The
    // encoded part is kept so that DisplayChanged can request it again.
    state.labelStart = int32_t(state.text.size());
    state.text += text;
    FrInvalidateLayers(msg->frame, 1u << LAYER_CAPTION);
    FrContentSizeChanged(msg->frame);
    RegisterHotkey(msg->frame, state);
}

// The caption is decoded again in the new language or font.
void DisplayChanged(const FrameMsg * msg) {
    CState & state = StateOf(msg);
    // Nothing to redo for a caption set as given (0) or for one still waiting for its answer
    // (negative).
    if (state.labelStart <= 0)
        return;
    ReleaseHotkey(msg->frame, state);
    // Cuts off the caption and the added terminator: labelStart 6 leaves the 5 encoded units.
    state.text.resize(size_t(state.labelStart - 1));
    state.labelStart = -1;
    RequestText(msg->frame, state);
}

// A null period stops the flashing. flashPeriod 0 stands for not flashing, so the timer is started
// only from there. The first phase hides the caption at once, and stopping clears the phase so
// that the caption is left visible.
void Flash(const FrameMsg * msg, const float * period) {
    CState & state = StateOf(msg);
    if (period) {
        if (state.flashPeriod == 0) {
            state.state |= STATE_FLASH;
            FrSetTimer(msg->frame, FLASH_TIMER, *period);
        }
        // A new period while flashing takes effect at the next tick.
        state.flashPeriod = *period;
    } else if (state.flashPeriod != 0) {
        FrKillTimer(msg->frame, FLASH_TIMER);
        state.flashPeriod = 0;
        state.state &= ~STATE_FLASH;
    }
    FrInvalidateLayers(msg->frame, 1u << LAYER_CAPTION);
}

void Timer(const FrameMsg * msg, const FrTimerRecord & timer) {
    CState & state = StateOf(msg);
    // Also drops a tick that arrives after the flashing has stopped.
    if (timer.id != FLASH_TIMER || state.flashPeriod == 0)
        return;
    state.state ^= STATE_FLASH;
    // The timer is set again on each tick, which is how a changed period is picked up. A full
    // blink takes two periods, one hidden and one shown.
    FrSetTimer(msg->frame, FLASH_TIMER, state.flashPeriod);
    FrInvalidateLayers(msg->frame, 1u << LAYER_CAPTION);
}

void SetImageList(const FrameMsg * msg, HFrameImageList list) {
    CState & state = StateOf(msg);
    // Duplicated before the old handle is closed, so setting the list already held does not lose
    // it. The button owns the duplicate; the caller keeps its own handle.
    HFrameImageList kept = list ? HandleDuplicate(list) : nullptr;
    HandleCloseSafe(state.imageList);
    state.imageList = kept;
    FrInvalidateLayers(msg->frame, 1u << LAYER_IMAGE);
    FrContentSizeChanged(msg->frame);
}

void MouseDown(const FrameMsg * msg, const FrMouseRecord & mouse) {
    if (mouse.button != 0 || !FrIsEnabled(msg->frame))
        return;
    // Pressed is set before the click, so a CTL_BTN_CLICK sent back by the parent during the
    // notification is ignored rather than clicking again.
    SetPressed(msg->frame, StateOf(msg), true);
    if (msg->style & CTL_BTN_CLICK_ON_PRESS)
        Click(msg);
}

// While held the button looks pressed only with the pointer over it.
void MouseMove(const FrameMsg * msg, const FrMouseRecord & mouse) {
    if (mouse.pressed & 1)
        SetPressed(msg->frame, StateOf(msg), mouse.inside != 0);
}

void MouseUp(const FrameMsg * msg, const FrMouseRecord & mouse) {
    CState & state = StateOf(msg);
    if (mouse.button != 0 || !(state.state & STATE_PRESSED))
        return;
    // Cleared before Click, because the parent may destroy the button during the notification and
    // the state must not be touched after that.
    SetPressed(msg->frame, state, false);
    if (mouse.inside && !(msg->style & CTL_BTN_CLICK_ON_PRESS))
        Click(msg);
}

// Commands: true when answered here.
bool Command(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case CTL_BTN_CLICK:
        // A click by command is swallowed while the mouse holds the button down, but still counts
        // as answered.
        if (!(StateOf(msg).state & STATE_PRESSED))
            Click(msg);
        return true;
    // Changes this button alone: no notification goes to the parent and the radio group is not
    // walked. UncheckGroup relies on this to clear the other buttons quietly.
    case CTL_BTN_SET_CHECK: {
        CState & state = StateOf(msg);
        state.state = data ? state.state | STATE_CHECKED : state.state & ~STATE_CHECKED;
        Changed(msg->frame);
        return true;
    }
    case CTL_BTN_GET_CHECK:
    case CTL_BTN_GET_PRESSED: {
        ASSERT(result);
        const uint32_t bit = msg->message == CTL_BTN_GET_CHECK ? STATE_CHECKED : STATE_PRESSED;
        *reinterpret_cast<uint32_t *>(result) = (StateOf(msg).state & bit) ? 1 : 0;
        return true;
    }
    case CTL_BTN_SET_IMAGE_ENTRY:
        StateOf(msg).imageEntry = uint32_t(data);
        FrInvalidateLayers(msg->frame, 1u << LAYER_IMAGE);
        return true;
    case CTL_BTN_SET_IMAGE_LIST:
        SetImageList(msg, reinterpret_cast<HFrameImageList>(data));
        return true;
    case CTL_BTN_SET_TEXT:
        SetText(msg, reinterpret_cast<const wchar_t *>(data));
        return true;
    case CTL_BTN_FLASH:
        Flash(msg, reinterpret_cast<const float *>(data));
        return true;
    case CTL_BTN_SET_HOTKEY_TEXT:
        SetHotkeyText(msg, reinterpret_cast<const wchar_t *>(data));
        return true;
    case CTL_BTN_DRAW_CAPTION:
        DrawCaption(msg->frame, *reinterpret_cast<const CtlBtnCaption *>(data));
        return true;
    case CTL_BTN_BOX_METRICS:
        // The engine has no square of its own: the zeros stay.
        return true;
    default:
        return false;
    }
}

} // namespace

CState & StateOf(const FrameMsg * msg) {
    return CtlStateOf<CState>(msg);
}

// A skinned check box or radio button is laid out and drawn as a push button, though Click still
// treats it by its own style.
bool IsBox(uint32_t style) {
    return (style & (CTL_BTN_CHECK_BOX | CTL_BTN_RADIO)) && !(style & CTL_BTN_SKINNED);
}

} // namespace ICtlBtn

// A break passes the message on to FrDefaultProc after the work here; a return keeps it from
// there, as for the margins and the measured size.
void CtlBtnProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace ICtlBtn;
    switch (msg->message) {
    case FR_MSG_PRECREATE:
        CtlSetBaseDefProc(data);
        return;
    case FR_MSG_CREATE:
        // data points to the creation parameter, which is itself the text pointer or null.
        Create(msg, *reinterpret_cast<const uintptr_t *>(data));
        break;
    case FR_MSG_DESTROY:
        Destroy(msg);
        break;
    case FR_MSG_TEXT_CHANGED:
        TextDecoded(msg, reinterpret_cast<const wchar_t *>(result));
        break;
    case FR_MSG_DISPLAY_CHANGED:
        DisplayChanged(msg);
        break;
    case FR_MSG_TIMER:
        Timer(msg, *reinterpret_cast<const FrTimerRecord *>(data));
        break;
    case FR_MSG_MOUSE_DOWN:
        MouseDown(msg, *reinterpret_cast<const FrMouseRecord *>(data));
        break;
    case FR_MSG_MOUSE_MOVE:
        MouseMove(msg, *reinterpret_cast<const FrMouseRecord *>(data));
        break;
    case FR_MSG_MOUSE_UP:
        MouseUp(msg, *reinterpret_cast<const FrMouseRecord *>(data));
        break;
    // Hot keys and the style's keys arrive here alike; Click itself turns away a disabled button.
    case FR_MSG_KEY_ACTION:
        Click(msg);
        break;
    case FR_MSG_HOVER:
    case FR_MSG_ENABLE:
    case FR_MSG_FOCUS:
    case FR_MSG_SHOW:
        // Hover and enabled state are read afresh when drawing, so a repaint is enough and nothing
        // is stored.
        FrInvalidate(msg->frame);
        break;
    case FR_MSG_TEXT_STYLE_CHANGED:
        FrInvalidateLayers(msg->frame, 1u << LAYER_IMAGE | 1u << LAYER_CAPTION);
        FrContentSizeChanged(msg->frame);
        break;
    case FR_MSG_GET_MARGINS:
        *reinterpret_cast<FrMargins *>(result) = {MARGIN, MARGIN, MARGIN, MARGIN};
        return;
    case FR_MSG_DRAW_CONTENT:
        DrawContent(msg, *reinterpret_cast<const FrContentRecord *>(data));
        break;
    case FR_MSG_DRAW_BACKGROUND:
        // False means that this kind of background is not drawn here and is left to the default
        // procedure.
        if (DrawBackground(msg, *reinterpret_cast<const FrBackgroundRecord *>(data)))
            return;
        break;
    case FR_MSG_MEASURE:
        Measure(msg, *reinterpret_cast<const FrMeasureRecord *>(data));
        return;
    default:
        if (msg->message >= FR_MSG_USER && Command(msg, data, result))
            return;
        break;
    }
    FrDefaultProc(msg, data, result);
}

void CtlBtnSetCheck(FrameId frame, uint32_t checked) {
    FrSendMessage(frame, CTL_BTN_SET_CHECK, checked, 0);
}

void CtlBtnSetText(FrameId frame, const wchar_t text[]) {
    ASSERT(frame && text);
    FrSendMessage(frame, CTL_BTN_SET_TEXT, reinterpret_cast<uintptr_t>(text), 0);
}

void CtlBtnSetHotkeyText(FrameId frame, const wchar_t text[]) {
    ASSERT(frame && text);
    FrSendMessage(frame, CTL_BTN_SET_HOTKEY_TEXT, reinterpret_cast<uintptr_t>(text), 0);
}
