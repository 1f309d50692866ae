// The Text folder: static text and the mark-up text control.
// The static text's procedure: the text as set and its decoded form in one buffer, colour and
// text flags, drawing and measuring; the model variant recolours its glyph models in place.
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/CtlState.h"
#include "Engine/Controls/Text/CtlTextModels.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrModel.h"

#include <algorithm>
#include <vector>

namespace ICtlText {
namespace {

constexpr uint32_t LAYER_TEXT = 6;
constexpr uint32_t MODEL_COLOR_INITIAL = 0xffffffff;

// Setting "ab" that decodes to "xyz" leaves a, b, terminator, x, y, z in the buffer, with
// shownStart at 3. A start of 0 means the text is shown as given, without decoding; a positive one
// marks a decoded text.
struct CState {
    // The text as set; once decoded, its terminator and the decoded text follow.
    std::wstring text;
    // Where the shown text starts in `text`; -1: nothing is shown.
    int32_t      shownStart = -1;
    // Alpha 0: the text style's own colour.
    uint32_t     color = 0;
    // Handed to both drawing and measuring, so a change can alter the size as well as the look.
    uint32_t     textFlags = 0;
    // The model variant: the glyph models of the last draw and their colour.
    bool                     keepsModels = false;
    // Released by CtlReleaseTextModels when the control is destroyed.
    std::vector<HandleRec *> models;
    // Separate from color: it tints models that are already drawn, while color goes into the text
    // record.
    uint32_t                 modelColor = MODEL_COLOR_INITIAL;
};

CState & StateOf(const FrameMsg * msg) {
    return CtlStateOf<CState>(msg);
}

uint32_t LayoutFlags(uint32_t style) {
    // Each row ties a creation style to a layout flag; a new style needs a row here to reach both
    // Draw and Measure.
    constexpr struct {
        uint32_t style, layout;
    } BITS[] = {{CTL_TEXT_CENTER, FR_TEXT_CENTER}, {CTL_TEXT_RIGHT, FR_TEXT_RIGHT}, {CTL_TEXT_BOTTOM, FR_TEXT_BOTTOM},
                {CTL_TEXT_MIDDLE, FR_TEXT_MIDDLE}, {CTL_TEXT_SINGLE_LINE, FR_TEXT_SINGLE_LINE}};
    uint32_t flags = 0;
    for (const auto & bit : BITS)
        flags |= (style & bit.style) ? bit.layout : 0;
    return flags;
}

void RequestText(FrameId frame, const CState & state, uint32_t key) {
    // Passing c_str hands over the text up to its first terminator. The cast relies on a 16-bit
    // wchar_t, as on Windows. The answer arrives as FR_MSG_TEXT_CHANGED and ends in Decoded.
    FrSetText(frame, reinterpret_cast<const uint16_t *>(state.text.c_str()), key);
}

// For a changed text or changed flags: the layer is redrawn and the size asked again, since both
// depend on them.
void Shown(FrameId frame) {
    FrInvalidateLayers(frame, 1u << LAYER_TEXT);
    FrContentSizeChanged(frame);
}

void Create(const FrameMsg * msg, uintptr_t param) {
    CState & state = CtlStateCreate<CState>(msg);
    state.keepsModels = msg->style & CTL_TEXT_MODELS;
    // Clicks reach the frame below.
    FrSetMouseFlags(msg->frame, 0, uint32_t(-1));
    // Needed for DisplayChanged, which has the text decoded again.
    FrSubscribeMessage(msg->frame, FR_MSG_DISPLAY_CHANGED);
    // Without a text nothing is requested and the control shows nothing until one is set.
    if (const auto * text = reinterpret_cast<const wchar_t *>(param)) {
        state.text = text;
        RequestText(msg->frame, state, 0);
    }
}

void Destroy(const FrameMsg * msg) {
    CState & state = StateOf(msg);
    // The handles live in the state, so they are released before it is destroyed.
    CtlReleaseTextModels(&state.models);
    CtlStateDestroy<CState>(msg);
}

void Decoded(const FrameMsg * msg, uint32_t key, const wchar_t text[]) {
    CState & state = StateOf(msg);
    // A text set as given since the request was made stays.
    if (state.shownStart >= 0 || !text)
        return;
    // The terminator keeps the two texts apart: reading from the front still yields the text as
    // set.
    state.text.push_back(L'\0');
    // An offset rather than a pointer, because appending may move the buffer. For "ab" the size is
    // now 3, where the decoded text begins.
    state.shownStart = int32_t(state.text.size());
    state.text += text;
    Shown(msg->frame);
    FrNotifyParent(msg->frame, CTL_TEXT_DECODED, key, 0);
}

void DisplayChanged(const FrameMsg * msg, const FrDisplayRecord & record) {
    CState & state = StateOf(msg);
    // Leaves out a text shown as given (0), one with nothing shown yet (-1) and an empty one; just
    // a decoded text is worth decoding again.
    if (state.shownStart <= 0 || state.text[0] == L'\0')
        return;
    // Cuts off the terminator and the decoded part: a start of 3 leaves the 2 characters as set.
    // The start must go back to -1 before the request, or Decoded would discard the answer.
    state.text.resize(size_t(state.shownStart - 1));
    state.shownStart = -1;
    // The option serves as the key, which Decoded passes on to the parent. No redraw is asked for
    // here; that follows with the new text.
    RequestText(msg->frame, state, record.option);
}

void Draw(const FrameMsg * msg, const FrContentRecord & record) {
    CState & state = StateOf(msg);
    if (!(record.layers & (1u << LAYER_TEXT)) || state.shownStart < 0)
        return;
    const FrTextDraw text{state.text.c_str() + state.shownStart, uint32_t(-1), {0, 0, record.width, record.height},
                          LayoutFlags(msg->style), -1, state.textFlags, state.color, nullptr};
    if (!state.keepsModels) {
        FrDrawTextRecord(msg->frame, text, LAYER_TEXT);
        return;
    }
    // The models are kept in the state so that a later colour change can tint them without drawing
    // the text again.
    CtlDrawTextModels(msg->frame, text, LAYER_TEXT, &state.models, state.modelColor);
}

void Measure(const FrameMsg * msg, const FrMeasureRecord & record) {
    const CState & state = StateOf(msg);
    if (state.shownStart < 0) {
        // An empty single-line text still takes one line.
        *record.result = {0, (msg->style & CTL_TEXT_SINGLE_LINE) ? FrGetTextHeight(msg->frame) : 0};
        return;
    }
    // Uses the same start, layout and text flags as Draw, so the measured size matches what is
    // drawn. Negative extents are reported as 0.
    const FrRect bounds = FrMeasureText(msg->frame, state.text.c_str() + state.shownStart, uint32_t(-1),
                                        {0, 0, record.width, record.height}, LayoutFlags(msg->style), -1,
                                        state.textFlags);
    *record.result = {std::max(0.0f, bounds.x1 - bounds.x0), std::max(0.0f, bounds.y1 - bounds.y0)};
}

void Command(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    CState & state = StateOf(msg);
    switch (msg->message) {
    case CTL_TEXT_GET:
        // The copy through c_str stops at the terminator, so the caller gets the text as set
        // without the decoded part.
        ASSERT(result);
        *reinterpret_cast<std::wstring *>(result) = state.text.c_str();
        break;
    case CTL_TEXT_GET_COLOR:
        ASSERT(result);
        *reinterpret_cast<uint32_t *>(result) = state.color;
        break;
    case CTL_TEXT_GET_SHOWN:
        ASSERT(result);
        *reinterpret_cast<std::wstring *>(result) = state.shownStart < 0 ? L"" : state.text.c_str() + state.shownStart;
        break;
    case CTL_TEXT_SET_MODEL_COLOR: {
        // A control created without CTL_TEXT_MODELS has no models to tint, so this command is a
        // caller's error there.
        ASSERT(state.keepsModels);
        const uint32_t color = *reinterpret_cast<const uint32_t *>(data);
        if (color == state.modelColor)
            break;
        state.modelColor = color;
        // Changes the existing models in place; no layer is invalidated.
        CtlTintTextModels(state.models, color);
        break;
    }
    case CTL_TEXT_SET_COLOR: {
        const uint32_t color = *reinterpret_cast<const uint32_t *>(data);
        if (color == state.color)
            break;
        state.color = color;
        // A colour does not affect the layout, so a redraw is enough and no new measure is
        // requested.
        FrInvalidateLayers(msg->frame, 1u << LAYER_TEXT);
        break;
    }
    case CTL_TEXT_SET_FLAGS:
        if (uint32_t(data) == state.textFlags)
            break;
        state.textFlags = uint32_t(data);
        Shown(msg->frame);
        break;
    case CTL_TEXT_SET:
        ASSERT(data);
        // Replaces the whole buffer, including any decoded text behind the old one.
        state.text = reinterpret_cast<const wchar_t *>(data);
        // Set before the request, as Decoded accepts an answer only while nothing is shown.
        state.shownStart = -1;
        RequestText(msg->frame, state, 0);
        break;
    case CTL_TEXT_SET_ALT:
        ASSERT(data);
        state.text = reinterpret_cast<const wchar_t *>(data);
        // Shows the text exactly as given and sends no request. It also makes Decoded drop an
        // answer still on its way for an earlier text.
        state.shownStart = 0;
        Shown(msg->frame);
        break;
    default:
        break;
    }
}

} // namespace
} // namespace ICtlText

void CtlTextProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace ICtlText;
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
    case FR_MSG_TEXT_CHANGED:
        // In this message data carries the key and result the decoded text, so result is read
        // here, not written.
        Decoded(msg, uint32_t(data), reinterpret_cast<const wchar_t *>(result));
        break;
    case FR_MSG_DISPLAY_CHANGED:
        DisplayChanged(msg, *reinterpret_cast<const FrDisplayRecord *>(data));
        break;
    case FR_MSG_DRAW_CONTENT:
        Draw(msg, *reinterpret_cast<const FrContentRecord *>(data));
        break;
    case FR_MSG_MEASURE:
        Measure(msg, *reinterpret_cast<const FrMeasureRecord *>(data));
        // Returns at once so the default procedure does not get to handle the measured size.
        return;
    case FR_MSG_TEXT_STYLE_CHANGED:
        // A new style can change both the glyphs and the text height, so everything is redrawn and
        // measured again.
        FrInvalidate(msg->frame);
        FrContentSizeChanged(msg->frame);
        break;
    default:
        // Relies on CTL_TEXT_GET and CTL_TEXT_SET_ALT being the lowest and highest of the command
        // numbers.
        if (msg->message >= CTL_TEXT_GET && msg->message <= CTL_TEXT_SET_ALT) {
            Command(msg, data, result);
            return;
        }
        break;
    }
    FrDefaultProc(msg, data, result);
}

void CtlTextSetText(FrameId frame, const wchar_t text[]) {
    ASSERT(text);
    // The handler copies the string into its own buffer, so the caller's need not outlive the
    // call.
    FrSendMessage(frame, CTL_TEXT_SET, reinterpret_cast<uintptr_t>(text), 0);
}

void CtlTextSetTextAlt(FrameId frame, const wchar_t text[]) {
    ASSERT(text);
    // Unlike CtlTextSetText, the text is shown as it is, without being decoded.
    FrSendMessage(frame, CTL_TEXT_SET_ALT, reinterpret_cast<uintptr_t>(text), 0);
}

void CtlTextGet(FrameId frame, std::wstring * text) {
    FrSendMessage(frame, CTL_TEXT_GET, 0, reinterpret_cast<uintptr_t>(text));
}

void CtlTextGetString(FrameId frame, std::wstring * text) {
    ASSERT(text);
    // Cleared first, so a frame that does not answer the command leaves an empty string rather
    // than the caller's old content.
    text->clear();
    FrSendMessage(frame, CTL_TEXT_GET_SHOWN, 0, reinterpret_cast<uintptr_t>(text));
}
