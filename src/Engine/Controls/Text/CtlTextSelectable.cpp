// The selectable text's procedure: its text (encoded or plain), the number column, the press and
// hover rules that ask the list for the selection, drawing and measuring.
#include "Engine/Controls/Text/CtlTextSelectable.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Lists/CtlCompareText.h"
#include "Engine/Controls/CtlState.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrBuild.h"

#include <algorithm>
#include <cstdio>

namespace ICtlTextSelectable {
namespace {

// Runs one entry of a list, from its text to its highlight. CtlTextSelectableProc receives every
// message and hands it to a helper working on the frame's CState. An encoded text goes out through
// Submit and comes back later as FR_MSG_TEXT_CHANGED, where Decoded makes it the shown text; a
// plain text skips that trip. Selection is a round trip too: the item only asks its parent, and
// the flag changes when the select or deselect command arrives. Draw sends its parts as commands
// to the item's own frame, and Command paints those that reach it.
constexpr uint32_t LAYER_HIGHLIGHT = 0;
constexpr uint32_t LAYER_TEXT = 6;
constexpr uint32_t SOLID_MATERIAL_FLAGS = 0x3E0;
// Room for any int32_t: the longest, -2147483648, takes 11 characters.
constexpr uint32_t NUMBER_UNITS = 20;

// NONE covers both an item without text and an encoded text still waiting for its decoding;
// hasText tells them apart.
enum class Shown { NONE, PLAIN, DECODED };

struct CState {
    bool         selected = false;
    uint32_t     selectable = 1;
    // The text as set: an encoded source, or a plain text shown as it is.
    bool         hasText = false;
    // Kept after decoding, because DisplayChanged submits it again and SetText compares new texts
    // with it.
    std::wstring text;
    std::wstring decoded;
    Shown        shown = Shown::NONE;
    uint32_t     textFlags = 0;
    int32_t      number = -1;
    float        numberWidth = 0;

    // The pointer leads into the state's own strings, so it holds only until the text next
    // changes. Null means nothing to show and differs from an empty text: Measure treats the two
    // differently.
    const wchar_t * ShownText() const {
        return shown == Shown::PLAIN ? text.c_str() : shown == Shown::DECODED ? decoded.c_str() : nullptr;
    }
};

CState & StateOf(const FrameMsg * msg) {
    return CtlStateOf<CState>(msg);
}

// The cast relies on wchar_t being 16 bits wide, as on Windows. The key returns with the decoded
// text and is passed on to the parent.
void Submit(FrameId frame, const CState & state, uint32_t key) {
    FrSetText(frame, reinterpret_cast<const uint16_t *>(state.text.c_str()), key);
}

void Changed(FrameId frame) {
    FrInvalidateLayers(frame, 1u << LAYER_TEXT);
    FrContentSizeChanged(frame);
}

void Create(const FrameMsg * msg, uintptr_t param) {
    CState & state = CtlStateCreate<CState>(msg);
    state.textFlags = (msg->style & CTL_SEL_TEXT_ONE_LINE) ? FR_TEXT_SINGLE_LINE : 0;
    // A display change makes DisplayChanged request the decoding again.
    FrSubscribeMessage(msg->frame, FR_MSG_DISPLAY_CHANGED);
    if (const auto * text = reinterpret_cast<const wchar_t *>(param)) {
        // Set before the request goes out, because Decoded ignores any text that arrives while
        // hasText is false.
        state.hasText = true;
        state.text = text;
        Submit(msg->frame, state, 0);
    }
}

// The item asks to give up its selection when it can no longer hold one.
void LoseSelection(FrameId frame, const CState & state) {
    // The flag stays set here; it is cleared when the parent answers with CTL_SEL_TEXT_DESELECT.
    if (state.selected)
        FrNotifyParent(frame, CTL_SEL_TEXT_UNSELECT_ME, 0, 0);
}

void MouseDown(const FrameMsg * msg, const FrMouseRecord & mouse) {
    const CState & state = StateOf(msg);
    if (!state.selectable || mouse.button != 0)
        return;
    const FrameId frame = msg->frame;
    // An item already selected skips the request but is still reported as chosen, so pressing it
    // again counts. After a request the choice is reported whether or not the parent granted the
    // selection.
    if (!state.selected) {
        FrNotifyParent(frame, CTL_SEL_TEXT_SELECT_ME, 0, 0);
        // The parent may have destroyed the item while selecting it.
        if (!FrIsValid(frame) || FrIsDestroying(frame))
            return;
    }
    if (!(msg->style & CTL_SEL_TEXT_CHOOSE_ON_RELEASE))
        FrNotifyParent(frame, CTL_SEL_TEXT_CHOSEN, 0, reinterpret_cast<uintptr_t>(&mouse));
}

void MouseUp(const FrameMsg * msg, const FrMouseRecord & mouse) {
    const CState & state = StateOf(msg);
    if (state.selectable && (msg->style & CTL_SEL_TEXT_CHOOSE_ON_RELEASE) && mouse.button == 0 && mouse.inside)
        FrNotifyParent(msg->frame, CTL_SEL_TEXT_CHOSEN, 0, reinterpret_cast<uintptr_t>(&mouse));
}

void Decoded(const FrameMsg * msg, uint32_t key, const wchar_t text[]) {
    CState & state = StateOf(msg);
    // Drops a decoding that arrives after the text was cleared or replaced by a plain one. A
    // second decoding of an encoded text is accepted, which is how a display change refreshes it.
    if (state.shown == Shown::PLAIN || !state.hasText || !text)
        return;
    state.decoded = text;
    state.shown = Shown::DECODED;
    Changed(msg->frame);
    // Sent last, so a parent that reads the text during this call already gets the decoded one.
    FrNotifyParent(msg->frame, CTL_SEL_TEXT_DECODED, key, 0);
}

void DisplayChanged(const FrameMsg * msg, const FrDisplayRecord & record) {
    CState & state = StateOf(msg);
    if (state.shown == Shown::PLAIN || !state.hasText)
        return;
    // Until the new decoding arrives, CTL_SEL_TEXT_GET_TEXT gives an empty string; Decoded then
    // asks for the redraw and the new size.
    state.decoded.clear();
    state.shown = Shown::NONE;
    Submit(msg->frame, state, record.option);
}

void Clear(FrameId frame, CState & state) {
    state.hasText = false;
    state.text.clear();
    state.decoded.clear();
    state.shown = Shown::NONE;
    Changed(frame);
}

// An encoded text is shown once decoded; a plain text at once. The same text again changes nothing.
void SetText(FrameId frame, CState & state, const wchar_t text[], bool plain) {
    // Null removes the text; on an item that has none it causes no redraw.
    if (!text) {
        if (state.hasText)
            Clear(frame, state);
        return;
    }
    // hasText is tested as well because an empty text set on an item without one equals
    // state.text, yet is a change.
    if (state.hasText && state.text == text)
        return;
    state.hasText = true;
    state.text = text;
    state.decoded.clear();
    state.shown = plain ? Shown::PLAIN : Shown::NONE;
    if (plain)
        Changed(frame);
    else
        Submit(frame, state, 0);
}

void Draw(const FrameMsg * msg, uintptr_t data) {
    const CState & state = StateOf(msg);
    const auto &   record = *reinterpret_cast<const FrContentRecord *>(data);
    const FrameId  frame = msg->frame;
    if (record.layers & (1u << LAYER_TEXT)) {
        FrRect textRect = record.client;
        if (state.number != -1) {
            FrRect numberRect = record.client;
            // The column never passes the right edge. With a client area from 0 to 100, a width of
            // 30 puts the text at 30 to 100; a width of 150 is cut to 100 and leaves the text no
            // room.
            numberRect.x1 = std::min(record.client.x1, record.client.x0 + state.numberWidth);
            wchar_t number[NUMBER_UNITS + 1];
            std::swprintf(number, NUMBER_UNITS + 1, L"%i", int(state.number));
            FrSendDraw(frame, CTL_SEL_TEXT_DRAW_NUMBER, {number, uint32_t(-1), numberRect, 0, -1, 0, 0, nullptr});
            textRect.x0 = numberRect.x1;
        }
        if (const wchar_t * shown = state.ShownText())
            FrSendDraw(frame, CTL_SEL_TEXT_DRAW_TEXT,
                       {shown, uint32_t(-1), textRect, state.textFlags, -1, 0, 0, nullptr});
    }
    // Sent whichever layers are being redrawn; DrawHighlight tests its own layer's bit.
    FrSendMessage(frame, CTL_SEL_TEXT_DRAW_HIGHLIGHT, data, 0);
}

// LAYER_TEXT must stay the layer that Draw tests and Changed invalidates.
void DrawText(FrameId frame, const FrTextDraw & record) {
    const uint32_t color = FrIsEnabled(frame) ? 0 : CTL_SEL_TEXT_DISABLED_ARGB;
    FrDrawText(frame, record.text, record.length, record.rect, record.layoutFlags, -1, record.drawFlags, color,
               record.result, LAYER_TEXT);
}

void DrawHighlight(FrameId frame, const CState & state, const FrContentRecord & record) {
    const bool hovered = FrIsHovered(frame);
    if (!(record.layers & (1u << LAYER_HIGHLIGHT)) || !state.selectable || !(state.selected || hovered))
        return;
    // The test above leaves at least one of the two true, so the last case means hovered only.
    const uint32_t argb = state.selected && hovered ? CTL_SEL_TEXT_SELECTED_HOVER_ARGB
                          : state.selected          ? CTL_SEL_TEXT_SELECTED_ARGB
                                                    : CTL_SEL_TEXT_HOVER_ARGB;
    HGrMaterial material = GrBuildSolidMaterialEx(argb, SOLID_MATERIAL_FLAGS, 0);
    const float start[2] = {0, 0}, end[2] = {1, 1};
    FrDrawQuad(frame, record.frame, material, start, end, LAYER_HIGHLIGHT, nullptr);
    // The material is made anew for each highlight drawn, so it must be closed here or every
    // redraw would leak a handle.
    HandleClose(material);
}

void Measure(const FrameMsg * msg, const FrMeasureRecord & record) {
    const CState & state = StateOf(msg);
    const float    line = FrGetTextHeight(msg->frame);
    Vec2           size{0, 0};
    if (const wchar_t * shown = state.ShownText()) {
        const FrRect bounds = FrMeasureText(msg->frame, shown, uint32_t(-1), {0, 0, record.width, record.height},
                                            state.textFlags, -1, 0);
        size = {std::max(0.0f, bounds.x1 - bounds.x0), std::max(0.0f, bounds.y1 - bounds.y0)};
    } else if (msg->style & CTL_SEL_TEXT_ONE_LINE) {
        // Holds the line's place while an encoded text is still being decoded.
        size = {0, std::min(line, record.height)};
    }
    // The number widens the item and makes it at least one line high, within the offered space. A
    // text of 80 by 14 with a column of 30, a line of 16 and an offer of 100 by 50 gives 100 by
    // 16.
    if (state.number != -1) {
        size.x = std::min(size.x + state.numberWidth, record.width);
        size.y = std::min(std::max(size.y, line), record.height);
    }
    *record.result = size;
}

void Command(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    CState &      state = StateOf(msg);
    const FrameId frame = msg->frame;
    switch (msg->message) {
    case CTL_SEL_TEXT_DESELECT:
        // The list must keep its commands in step: deselecting an unselected item, or selecting a
        // selected or unselectable one, breaks the assertions.
        ASSERT(state.selected);
        state.selected = false;
        FrInvalidate(frame);
        break;
    case CTL_SEL_TEXT_SELECT:
        ASSERT(!state.selected && state.selectable);
        state.selected = true;
        FrInvalidate(frame);
        break;
    case CTL_SEL_TEXT_GET_NUMBER:
        ASSERT(result);
        *reinterpret_cast<CtlSelTextNumber *>(result) = {state.number, state.numberWidth};
        break;
    case CTL_SEL_TEXT_GET_SELECTABLE:
        ASSERT(result);
        *reinterpret_cast<uint32_t *>(result) = state.selectable;
        break;
    case CTL_SEL_TEXT_GET_SELECTED:
        ASSERT(result);
        *reinterpret_cast<uint32_t *>(result) = state.selected ? 1 : 0;
        break;
    case CTL_SEL_TEXT_GET_TEXT: {
        ASSERT(result);
        // Null is turned into an empty string first, since a std::wstring must not be assigned a
        // null pointer.
        const wchar_t * shown = state.ShownText();
        *reinterpret_cast<std::wstring *>(result) = shown ? shown : L"";
        break;
    }
    case CTL_SEL_TEXT_SET_NUMBER: {
        ASSERT(data);
        const auto & number = *reinterpret_cast<const CtlSelTextNumber *>(data);
        // Setting the same number and width again costs no redraw or new layout.
        if (number.number == state.number && number.width == state.numberWidth)
            break;
        state.number = number.number;
        state.numberWidth = number.width;
        Changed(frame);
        break;
    }
    case CTL_SEL_TEXT_SET_SELECTABLE:
        if (uint32_t(data) == state.selectable)
            break;
        // Stored before the parent is asked to drop the selection, so a parent that queries the
        // item then sees it as unselectable.
        state.selectable = uint32_t(data);
        FrInvalidate(frame);
        if (!state.selectable)
            LoseSelection(frame, state);
        break;
    case CTL_SEL_TEXT_SET_TEXT:
        SetText(frame, state, reinterpret_cast<const wchar_t *>(data), false);
        break;
    case CTL_SEL_TEXT_SET_PLAIN:
        SetText(frame, state, reinterpret_cast<const wchar_t *>(data), true);
        break;
    case CTL_SEL_TEXT_DRAW_TEXT:
    case CTL_SEL_TEXT_DRAW_NUMBER:
        DrawText(frame, *reinterpret_cast<const FrTextDraw *>(data));
        break;
    case CTL_SEL_TEXT_DRAW_HIGHLIGHT:
        DrawHighlight(frame, state, *reinterpret_cast<const FrContentRecord *>(data));
        break;
    default:
        break;
    }
}

} // namespace
} // namespace ICtlTextSelectable

void CtlTextSelectableProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace ICtlTextSelectable;
    switch (msg->message) {
    case FR_MSG_PRECREATE:
        CtlSetBaseDefProc(data);
        return;
    case FR_MSG_CREATE:
        Create(msg, *reinterpret_cast<const uintptr_t *>(data));
        break;
    case FR_MSG_DESTROY:
        CtlStateDestroy<CState>(msg);
        break;
    case FR_MSG_DRAW_CONTENT:
        Draw(msg, data);
        break;
    case FR_MSG_ENABLE:
        // DrawText picks the colour by the enabled state, so the text layer has to be drawn again.
        FrInvalidateLayers(msg->frame, 1u << LAYER_TEXT);
        if (!data)
            LoseSelection(msg->frame, StateOf(msg));
        break;
    case FR_MSG_GET_MARGINS:
        *reinterpret_cast<FrMargins *>(result) = {1, 0, 1, 2};
        return;
    case FR_MSG_MOUSE_DOWN:
        MouseDown(msg, *reinterpret_cast<const FrMouseRecord *>(data));
        // The item may be gone.
        if (!FrIsValid(msg->frame))
            return;
        break;
    case FR_MSG_HOVER:
        if (StateOf(msg).selectable)
            FrInvalidate(msg->frame);
        break;
    case FR_MSG_MOUSE_MOVE: {
        const CState & state = StateOf(msg);
        // The test of selected ends the requests once the parent has granted one; otherwise every
        // mouse move would send another.
        if (state.selectable && (msg->style & CTL_SEL_TEXT_SELECT_ON_HOVER) && !state.selected)
            FrNotifyParent(msg->frame, CTL_SEL_TEXT_SELECT_ME, 0, 0);
        break;
    }
    case FR_MSG_MOUSE_UP:
        MouseUp(msg, *reinterpret_cast<const FrMouseRecord *>(data));
        break;
    case FR_MSG_MEASURE:
        Measure(msg, *reinterpret_cast<const FrMeasureRecord *>(data));
        return;
    case FR_MSG_TEXT_STYLE_CHANGED:
        Changed(msg->frame);
        break;
    case FR_MSG_TEXT_CHANGED:
        // For this message result carries the decoded text in, and data the key.
        Decoded(msg, uint32_t(data), reinterpret_cast<const wchar_t *>(result));
        break;
    case FR_MSG_DISPLAY_CHANGED:
        DisplayChanged(msg, *reinterpret_cast<const FrDisplayRecord *>(data));
        break;
    default:
        // Relies on the command numbers being contiguous, 70 to 82; a new command outside that
        // range would never reach Command.
        if (msg->message >= CTL_SEL_TEXT_DESELECT && msg->message <= CTL_SEL_TEXT_DRAW_HIGHLIGHT)
            Command(msg, data, result);
        break;
    }
    // Handled messages come here too, except in the cases that return.
    FrDefaultProc(msg, data, result);
}

uint32_t CtlTextSelectableQuery73(FrameId frame) {
    return CtlQueryValue73(frame);
}

uint32_t CtlTextSelectableQuery74(FrameId frame) {
    // Stays 0 if the frame does not answer the query.
    uint32_t value = 0;
    FrSendMessage(frame, CTL_SEL_TEXT_GET_SELECTED, 0, reinterpret_cast<uintptr_t>(&value));
    return value;
}

void CtlTextSelectableGetText(FrameId frame, std::wstring * text) {
    ASSERT(text);
    text->clear();
    FrSendMessage(frame, CTL_SEL_TEXT_GET_TEXT, 0, reinterpret_cast<uintptr_t>(text));
}

void CtlTextSelectableSetNumber(FrameId frame, int32_t number, float width) {
    const CtlSelTextNumber record{number, width};
    FrSendMessage(frame, CTL_SEL_TEXT_SET_NUMBER, reinterpret_cast<uintptr_t>(&record), 0);
}

int CtlTextSelectableCompare(FrameId a, FrameId b) {
    std::wstring textA, textB;
    CtlTextSelectableGetText(a, &textA);
    CtlTextSelectableGetText(b, &textB);
    // Equal texts give 0, as does a before b. An item showing nothing is compared as an empty
    // string.
    return CtlCompareText(textA.c_str(), textB.c_str()) > 0 ? 1 : 0;
}
