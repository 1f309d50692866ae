// The text button's procedure: its text as set and decoded in one buffer, colours, effects,
// clicks by mouse and keys, and the kept text models of the tinted variant.
#include "Engine/Controls/Buttons/CtlTextBtn.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/CtlState.h"
#include "Engine/Controls/Text/CtlTextModels.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Str.h"
#include "Engine/Gr/GrModel.h"

#include <algorithm>
#include <string>
#include <vector>

namespace ICtlTextBtn {
namespace {

// Draw tests this layer as a bit of the record's mask: 1 << 6 is 0x40.
constexpr uint32_t LAYER_TEXT = 6;
constexpr uint32_t KEY_ENTER = 20, KEY_SPACE = 21, KEY_PAD_ENTER = 105;
constexpr uint32_t HAND_CURSOR = 1;

// The value of shownStart tells three cases apart: 0 is a plain text, -1 an encoded text still
// waiting for its answer, and above 0 an encoded text followed by its decoded form. In the last
// case shownStart - 1 is the encoded length.
struct CState {
    // Shared by mouse and keys: set by a press, cleared by the release, and following the pointer
    // while the button is held.
    bool         pressed = false;
    // The text as set; once decoded, its terminator and the decoded text follow.
    std::wstring text;
    // Where the shown text starts in `text`; -1 while the decoded text is awaited.
    int32_t      shownStart = 0;
    uint32_t     color = CTL_TEXT_BTN_NORMAL_ARGB;
    uint32_t     hoverColor = CTL_TEXT_BTN_HOVER_ARGB;
    uint32_t     effects = 0x100;  // underlined
    // Filled through Draw with CTL_TEXT_BTN_MODELS, tinted by CTL_TEXT_BTN_SET_MODEL_COLOR and
    // released in Destroy.
    std::vector<HandleRec *> models;
    uint32_t     modelColor = 0;
};

CState & StateOf(const FrameMsg * msg) {
    return CtlStateOf<CState>(msg);
}

// Never null, so callers only test the first unit. The pointer leads into the state's own buffer
// and holds only until `text` changes.
const wchar_t * Shown(const CState & state) {
    return state.shownStart < 0 ? L"" : state.text.c_str() + state.shownStart;
}

// For changes that can alter the measured size; a mere change of colour only invalidates.
void Resized(FrameId frame) {
    FrInvalidate(frame);
    FrContentSizeChanged(frame);
}

// Starts the round trip that ends in Decoded, when FR_MSG_TEXT_CHANGED brings the answer. The -1
// is stored before the request goes out, because Decoded drops an answer that nobody awaits.
void SetEncoded(const FrameMsg * msg, const wchar_t text[]) {
    CState & state = StateOf(msg);
    state.text = text;
    state.shownStart = -1;
    FrSetText(msg->frame, reinterpret_cast<const uint16_t *>(state.text.c_str()), 0);
}

// The parent may destroy the button from inside the notification.
void NotifyClick(FrameId frame, uintptr_t data) {
    FrNotifyParent(frame, CTL_TEXT_BTN_CLICKED, 0, data);
}

// The state has to exist before SetEncoded looks it up. A null parameter leaves an empty plain
// text, which draws and measures nothing.
void Create(const FrameMsg * msg, uintptr_t param) {
    CtlStateCreate<CState>(msg);
    if (const auto * text = reinterpret_cast<const wchar_t *>(param))
        SetEncoded(msg, text);
    // Lets DisplayChanged ask for the decoded text again.
    FrSubscribeMessage(msg->frame, FR_MSG_DISPLAY_CHANGED);
    FrSetStdCursor(msg->frame, HAND_CURSOR);
}

void Destroy(const FrameMsg * msg) {
    // The list lives inside the state, so its models go first.
    CtlReleaseTextModels(&StateOf(msg).models);
    CtlStateDestroy<CState>(msg);
}

void Decoded(const FrameMsg * msg, uint32_t key, const wchar_t text[]) {
    CState & state = StateOf(msg);
    // A plain text given since the request was made stays.
    if (state.shownStart >= 0 || !text)
        return;
    // Taken before the buffer grows. An encoded text of 5 units gets its terminator at index 5 and
    // the decoded text from index 6, so shownStart becomes 6.
    state.shownStart = int32_t(state.text.size() + 1);
    state.text.push_back(L'\0');
    state.text += text;
    Resized(msg->frame);
    // Comes last, as the parent may act on the button from here; the state is not touched
    // afterwards.
    FrNotifyParent(msg->frame, CTL_TEXT_BTN_DECODED, key, 0);
}

// Requests the decoding again with the new option. A plain text has no encoded form to send and
// stays as it is.
void DisplayChanged(const FrameMsg * msg, const FrDisplayRecord & record) {
    CState & state = StateOf(msg);
    if (state.text.empty() || state.shownStart == 0)
        return;
    if (state.shownStart > 0) {
        // Cuts the terminator and the old decoded text off: with shownStart 6 the 5 encoded units
        // remain. Until the answer comes, Shown yields an empty text.
        state.text.resize(size_t(state.shownStart - 1));
        state.shownStart = -1;
    }
    FrSetText(msg->frame, reinterpret_cast<const uint16_t *>(state.text.c_str()), record.option);
}

void Draw(const FrameMsg * msg, const FrContentRecord & record) {
    CState & state = StateOf(msg);
    const wchar_t * shown = Shown(state);
    if (!(record.layers & (1u << LAYER_TEXT)) || !*shown)
        return;
    const uint32_t color = FrIsHovered(msg->frame) ? state.hoverColor : state.color;
    const FrTextDraw text{shown, uint32_t(-1), record.client, FR_TEXT_MIDDLE, -1, state.effects, color, nullptr};
    if (!(msg->style & CTL_TEXT_BTN_MODELS)) {
        FrDrawTextRecord(msg->frame, text, LAYER_TEXT);
        return;
    }
    // The models stay in the state, so a later model colour can tint them without a new draw.
    CtlDrawTextModels(msg->frame, text, LAYER_TEXT, &state.models, state.modelColor);
}

void Measure(const FrameMsg * msg, const FrMeasureRecord & record) {
    const CState & state = StateOf(msg);
    const wchar_t * shown = Shown(state);
    if (!*shown)
        return;
    // Measured with the same effects as Draw uses. Extents below zero are raised to 0, and an
    // empty text has already left the result untouched.
    const FrRect bounds =
        FrMeasureText(msg->frame, shown, uint32_t(-1), {0, 0, record.width, record.height}, 0, -1, state.effects);
    *record.result = {std::max(0.0f, bounds.x1 - bounds.x0), std::max(0.0f, bounds.y1 - bounds.y0)};
}

bool IsActivationKey(uint32_t action) {
    return action == KEY_ENTER || action == KEY_SPACE || action == KEY_PAD_ENTER;
}

// True when the key was the button's.
bool KeyDown(const FrameMsg * msg, const FrKeyRecord & key) {
    // Other keys go on to the base, where Tab moves the focus.
    if (!IsActivationKey(key.action))
        return false;
    StateOf(msg).pressed = true;
    if (msg->style & CTL_TEXT_BTN_ON_PRESS)
        NotifyClick(msg->frame, 0);
    return true;
}

void KeyUp(const FrameMsg * msg, const FrKeyRecord & key) {
    CState & state = StateOf(msg);
    if (!IsActivationKey(key.action) || !state.pressed)
        return;
    // Cleared before the notification, after which the state may be gone. With
    // CTL_TEXT_BTN_ON_PRESS the click was already reported, and the release only ends the press.
    state.pressed = false;
    if (!(msg->style & CTL_TEXT_BTN_ON_PRESS))
        NotifyClick(msg->frame, 0);
}

void MouseDown(const FrameMsg * msg, const FrMouseRecord & mouse) {
    if (mouse.button != 0)
        return;
    StateOf(msg).pressed = true;
    if (msg->style & CTL_TEXT_BTN_ON_PRESS)
        NotifyClick(msg->frame, mouse.doubleClick & 1);
}

// Dragging off the button with the left button held cancels the press, and dragging back restores
// it.
void MouseMove(const FrameMsg * msg, const FrMouseRecord & mouse) {
    if (mouse.pressed & 1)
        StateOf(msg).pressed = mouse.inside != 0;
}

void MouseUp(const FrameMsg * msg, const FrMouseRecord & mouse) {
    CState & state = StateOf(msg);
    if (mouse.button != 0 || !state.pressed)
        return;
    state.pressed = false;
    // The release carries its own position, so a click needs the pointer inside at that moment as
    // well.
    if (mouse.inside && !(msg->style & CTL_TEXT_BTN_ON_PRESS))
        NotifyClick(msg->frame, 0);
}

// Reads a command's data as the address of a T; a const T serves for input, a plain one for
// output.
template <class T> T & Out(uintptr_t data) {
    ASSERT(data);
    return *reinterpret_cast<T *>(data);
}

void Command(const FrameMsg * msg, uintptr_t data) {
    CState & state = StateOf(msg);
    switch (msg->message) {
    case CTL_TEXT_BTN_CLICK:
        // A press in progress reports its own click, so the command adds none. This also stops a
        // parent that sends the command while handling a press notification.
        if (!state.pressed)
            NotifyClick(msg->frame, 0);
        break;
    case CTL_TEXT_BTN_GET_COLOR:
        Out<uint32_t>(data) = state.color;
        break;
    case CTL_TEXT_BTN_GET_HOVER_COLOR:
        Out<uint32_t>(data) = state.hoverColor;
        break;
    case CTL_TEXT_BTN_COPY_TEXT: {
        const auto & buffer = Out<const CtlTextBtnBuffer>(data);
        ASSERT(buffer.buffer);
        StrCopyW(buffer.buffer, Shown(state), buffer.size);
        break;
    }
    case CTL_TEXT_BTN_GET_LENGTH:
        // Excludes the terminator, so a buffer for CTL_TEXT_BTN_COPY_TEXT needs one unit more.
        Out<uint32_t>(data) = uint32_t(std::wcslen(Shown(state)));
        break;
    case CTL_TEXT_BTN_SET_COLOR:
        state.color = Out<const uint32_t>(data);
        FrInvalidate(msg->frame);
        break;
    case CTL_TEXT_BTN_SET_EFFECTS:
        // Effects enter the measuring too, hence Resized and not just a redraw.
        state.effects = Out<const uint32_t>(data);
        Resized(msg->frame);
        break;
    case CTL_TEXT_BTN_SET_HOVER_COLOR:
        state.hoverColor = Out<const uint32_t>(data);
        FrInvalidate(msg->frame);
        break;
    case CTL_TEXT_BTN_SET_MODEL_COLOR:
        state.modelColor = Out<const uint32_t>(data);
        // Reaches the models already drawn; the stored colour serves later draws.
        CtlTintTextModels(state.models, state.modelColor);
        break;
    case CTL_TEXT_BTN_SET_TEXT: {
        const wchar_t * text = Out<const wchar_t * const>(data);
        ASSERT(text);
        SetEncoded(msg, text);
        break;
    }
    case CTL_TEXT_BTN_SET_TEXT_RUN: {
        const auto & run = Out<const CtlTextBtnRun>(data);
        ASSERT(run.text);
        // Stops at a terminator inside the run: length 7 over "Exit", a terminator and two more
        // units keeps 4.
        state.text.assign(run.text, std::find(run.text, run.text + run.length, L'\0'));
        // Marks the text as plain, which also makes Decoded drop an answer still on its way.
        state.shownStart = 0;
        Resized(msg->frame);
        break;
    }
    default:
        break;
    }
}

} // namespace
} // namespace ICtlTextBtn

// Handles the button's part of a message, then passes it to the base. Naming the base, an
// activation key going down and measuring end here instead.
void CtlTextBtnProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace ICtlTextBtn;
    const FrameId frame = msg->frame;
    switch (msg->message) {
    case FR_MSG_PRECREATE:
        CtlSetBaseDefProc(data);
        return;
    case FR_MSG_CREATE:
        Create(msg, *reinterpret_cast<const uintptr_t *>(data));
        break;
    case FR_MSG_DESTROY:
        Destroy(msg);
        break;
    case FR_MSG_DRAW_CONTENT:
        Draw(msg, *reinterpret_cast<const FrContentRecord *>(data));
        break;
    case FR_MSG_KEY_ACTION:
        if (KeyDown(msg, *reinterpret_cast<const FrKeyRecord *>(data)))
            return;
        break;
    case FR_MSG_KEY_ACTION_END:
        KeyUp(msg, *reinterpret_cast<const FrKeyRecord *>(data));
        break;
    case FR_MSG_FOCUS:
        FrInvalidate(frame);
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
    case FR_MSG_HOVER:
        // Draw picks the colour by the hover state, so entering and leaving both need a redraw.
        FrInvalidate(frame);
        FrNotifyParent(frame, CTL_TEXT_BTN_HOVER, uint32_t(data), 0);
        break;
    case FR_MSG_MEASURE:
        Measure(msg, *reinterpret_cast<const FrMeasureRecord *>(data));
        return;
    case FR_MSG_TEXT_STYLE_CHANGED:
        Resized(frame);
        break;
    case FR_MSG_TEXT_CHANGED:
        // For this message `result` carries the decoded text and `data` the request's key.
        Decoded(msg, uint32_t(data), reinterpret_cast<const wchar_t *>(result));
        break;
    case FR_MSG_DISPLAY_CHANGED:
        DisplayChanged(msg, *reinterpret_cast<const FrDisplayRecord *>(data));
        break;
    default:
        if (msg->message >= CTL_TEXT_BTN_CLICK && msg->message <= CTL_TEXT_BTN_SET_TEXT_RUN)
            Command(msg, data);
        break;
    }
    // A parent that heard of a click may have destroyed the button.
    if (FrIsValid(frame))
        FrDefaultProc(msg, data, result);
}

uint32_t CtlTextBtnGetTextLength(FrameId frame) {
    // Stays 0 if no handler writes it.
    uint32_t length = 0;
    FrSendMessage(frame, CTL_TEXT_BTN_GET_LENGTH, reinterpret_cast<uintptr_t>(&length), 0);
    return length;
}

void CtlTextBtnSetFlags(FrameId frame, uint32_t effects) {
    FrSendMessage(frame, CTL_TEXT_BTN_SET_EFFECTS, reinterpret_cast<uintptr_t>(&effects), 0);
}

void CtlTextBtnSetText(FrameId frame, const wchar_t text[]) {
    ASSERT(text);
    // The command takes the address of the pointer, not the text itself.
    FrSendMessage(frame, CTL_TEXT_BTN_SET_TEXT, reinterpret_cast<uintptr_t>(&text), 0);
}

void CtlTextBtnCopyText(FrameId frame, wchar_t buffer[], uint32_t size) {
    ASSERT(buffer);
    const CtlTextBtnBuffer record{buffer, size};
    FrSendMessage(frame, CTL_TEXT_BTN_COPY_TEXT, reinterpret_cast<uintptr_t>(&record), 0);
}

void CtlTextBtnSetTextRun(FrameId frame, const wchar_t text[], uint32_t length) {
    ASSERT(text);
    const CtlTextBtnRun run{text, length};
    // The handler copies the units, so `text` need only last for the call.
    FrSendMessage(frame, CTL_TEXT_BTN_SET_TEXT_RUN, reinterpret_cast<uintptr_t>(&run), 0);
}
