// The mark-up text control's procedure: its texts and images, the decoded text's arrival with
// the parent's filter, its commands and the clicks of its links.
#include "Engine/Controls/Text/CtlTextMlCtlInt.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/CtlState.h"
#include "Engine/Controls/Buttons/CtlTextBtn.h"
#include "Engine/Controls/Text/CtlTextMlParse.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Str.h"

#include <cwchar>

namespace ICtlTextMlCtl {
namespace {

// Keeps an encoded mark-up text and its decoded form in one buffer and drives the control from
// frame messages. A text that is set goes to the frame for decoding and comes back with the
// text-changed message; Arrived then stores it, lets the parent filter it, asks for a new layout
// and reports it. Layout, measure and draw messages run their passes over the same state. Links
// reach the parent as clicks from child controls or as a list. A generation counter ties an
// arrival to the text it began with, because the parent can replace that text during a
// notification.
constexpr uint32_t FIRST_CHILD = 1, NEXT_CHILD = 5;

CState & StateOf(const FrameMsg * msg) {
    return CtlStateOf<CState>(msg);
}

CtlTextMl::TextState BaseDefaults() {
    CtlTextMl::TextState base{};
    base.linkColor = CTL_TEXT_BTN_NORMAL_ARGB;
    base.linkEffects = ML_EFFECT_UNDERLINE;
    base.hoverColor = CTL_TEXT_BTN_HOVER_ARGB;
    base.textStyle = -1;
    return base;
}

void Relayout(FrameId frame) {
    FrInvalidateLayout(frame);
    FrContentSizeChanged(frame);
    FrInvalidate(frame);
}

// The state owns one handle for each image, so each is closed before the list is cleared.
void ReleaseImages(CState & state) {
    for (HandleRec * image : state.images)
        HandleClose(image);
    state.images.clear();
}

// Counts up to the first terminator, so a decoded text behind it is left out: the source "abc"
// gives 4 with or without one.
size_t SourceUnits(const CState & state) {
    return std::wcslen(state.text.data()) + 1;
}

void Submit(CState & state, uint32_t word) {
    FrSetText(state.frame, reinterpret_cast<const uint16_t *>(state.text.data()), word);
}

// Drops the decoded text, if any, and asks for it again.
void Redecode(CState & state, uint32_t word) {
    // Cutting the buffer to the source drops the old decoded text, and the start index goes back
    // to -1 so that Decoded() gives null until the next arrival. The generation stays, since the
    // source is the same.
    state.text.resize(SourceUnits(state));
    state.decodedStart = -1;
    Submit(state, word);
}

// Leaves the images alone, because SetTextImages fills them just before calling this; the plain
// set command releases them itself.
void SetText(CState & state, const wchar_t text[]) {
    ASSERT(text);
    state.text.assign(text, text + std::wcslen(text) + 1);
    state.decodedStart = -1;
    // Raised before the request, so an arrival still waiting for the parent to return sees that
    // its text was replaced.
    ++state.generation;
    Submit(state, 0);
}

void SetTextImages(CState & state, const CtlTextMlImages & images) {
    ASSERT(images.text);
    ASSERT(images.count == 0 || images.names);
    // Image numbers in the mark-up index this list, so the old materials must go before the new
    // ones are added in order.
    ReleaseImages(state);
    for (uint32_t i = 0; i < images.count; ++i) {
        ASSERT(images.names[i]);
        state.images.push_back(ICtlTextMl::TextureMaterial(images.names[i], ICtlTextMl::IMAGE_TEXTURE_FLAGS));
    }
    SetText(state, images.text);
}

void Create(const FrameMsg * msg, uintptr_t param) {
    CState & state = CtlStateCreate<CState>(msg);
    // The frame id must be in the state before SetText, which submits the text to that frame.
    state.frame = msg->frame;
    state.style = msg->style;
    state.base = BaseDefaults();
    if (const auto * text = reinterpret_cast<const wchar_t *>(param))
        SetText(state, text);
    FrSubscribeMessage(msg->frame, FR_MSG_DISPLAY_CHANGED);
}

void Destroy(const FrameMsg * msg) {
    CState & state = StateOf(msg);
    // The state holds images and anchors as raw pointers, so both are released while it still
    // exists.
    ReleaseImages(state);
    ReleaseAnchors(state);
    CtlStateDestroy<CState>(msg);
}

// The parent may destroy the control or give it a new text from inside each notification.
void Arrived(const FrameMsg * msg, uint32_t word, const wchar_t decoded[]) {
    // Copied so that validity can be tested after a notification without touching the state, which
    // may be gone by then.
    const FrameId frame = msg->frame;
    CState & state = StateOf(msg);
    if (state.text.empty() || !decoded)
        return;
    // Removes an earlier decoded text, so that repeated arrivals replace it. With the source "abc"
    // the buffer shrinks to 4 units and the decoded text starts at index 4.
    state.text.resize(SourceUnits(state));
    state.decodedStart = int32_t(state.text.size());
    state.text.insert(state.text.end(), decoded, decoded + std::wcslen(decoded) + 1);
    const uint32_t generation = state.generation;
    if (state.filter) {
        // The parent edits a copy, not the control's own buffer.
        std::wstring filtered(state.Decoded());
        FrNotifyParent(frame, CTL_TEXT_ML_FILTER, 0, reinterpret_cast<uintptr_t>(&filtered));
        // The order matters: the state may be looked up only once the frame is known to exist. A
        // changed generation means that this decoded text belongs to a replaced source and must
        // not be stored.
        if (!FrIsValid(frame) || StateOf(msg).generation != generation)
            return;
        state.text.resize(size_t(state.decodedStart));
        // Length is taken up to the first terminator, so anything the parent put after an embedded
        // null is dropped.
        state.text.insert(state.text.end(), filtered.c_str(), filtered.c_str() + std::wcslen(filtered.c_str()) + 1);
    }
    Relayout(frame);
    FrNotifyParent(frame, CTL_TEXT_ML_DECODED, word, 0);
    if (!FrIsValid(frame) || !(msg->style & CTL_TEXT_ML_LINK_LIST))
        return;
    CState & now = StateOf(msg);
    // Checked again because the decoded notification also lets the parent act. A new decoding of
    // the same source keeps the generation, so the missing decoded text has to be tested
    // separately.
    if (now.generation != generation || !now.Decoded())
        return;
    LinkPass(now);
    // The record lives on the stack and points into the control's own link vector; the parent must
    // copy whatever it wants to keep.
    const CtlTextMlLinkList list{now.links.empty() ? nullptr : now.links.data(), uint32_t(now.links.size())};
    FrNotifyParent(frame, CTL_TEXT_ML_LINKS, 0, reinterpret_cast<uintptr_t>(&list));
}

void DisplayChanged(CState & state, const FrDisplayRecord & record) {
    // With no source there is nothing to decode. The option travels as the request word and comes
    // back to the parent as the value of the decoded notification.
    if (!state.text.empty())
        Redecode(state, record.option);
}

void ChildNotify(const FrameMsg * msg, const FrNotify & notify) {
    int32_t linkId;
    // The two kinds of child store their link differently: a button's user data points to an
    // anchor record, an image's is the link id itself. Images outside links have another child id
    // and are ignored.
    if (notify.childId == CTL_TEXT_ML_CHILD_LINK && notify.code == CTL_TEXT_BTN_CLICKED)
        linkId = reinterpret_cast<const CtlTextMl::AnchorParam *>(FrGetUserData(notify.frame))->linkId;
    else if (notify.childId == CTL_TEXT_ML_CHILD_LINK_IMAGE && notify.code == 7)
        linkId = int32_t(FrGetUserData(notify.frame));
    else
        return;
    FrNotifyParent(msg->frame, CTL_TEXT_ML_LINK_CLICKED, uint32_t(linkId), notify.data);
}

// The link buttons of a link in child order.
template <class Visit> void ForLinkButtons(FrameId frame, int32_t linkId, Visit visit) {
    for (FrameId child = FrGetRelative(frame, FIRST_CHILD, 0); child; child = FrGetRelative(frame, NEXT_CHILD, child)) {
        if (FrGetChildId(child) != CTL_TEXT_ML_CHILD_LINK)
            continue;
        const auto * anchor = reinterpret_cast<const CtlTextMl::AnchorParam *>(FrGetUserData(child));
        // A link can have several buttons; the walk goes on until the visitor returns false.
        if (anchor->linkId == linkId && !visit(child, *anchor))
            return;
    }
}

void LinkShown(FrameId frame, const CtlPair & query, wchar_t buffer[]) {
    ASSERT(buffer);
    // Without room for a terminator not even an empty string can be written.
    if (query.b == 0)
        return;
    buffer[0] = 0;
    uint32_t used = 0;
    ForLinkButtons(frame, int32_t(query.a), [&](FrameId button, const CtlTextMl::AnchorParam &) {
        CtlTextBtnCopyText(button, buffer + used, query.b - used);
        used += uint32_t(std::wcslen(buffer + used));
        // Goes on only while a character and the terminator still fit. With a buffer of 8, "abc"
        // leaves used at 3 and the walk continues; "defg" brings it to 7, and 7 + 1 < 8 fails, so
        // it stops.
        return used + 1 < query.b;
    });
}

void LinkText(FrameId frame, const CtlPair & query, wchar_t buffer[]) {
    ASSERT(buffer);
    ForLinkButtons(frame, int32_t(query.a), [&](FrameId, const CtlTextMl::AnchorParam & anchor) {
        StrCopyW(buffer, anchor.linkText, query.b);
        // The first button found is enough, since the text is read from its record and not joined
        // from pieces.
        return false;
    });
}

// Sets a base state field; a change lays the text out again.
void SetBase(FrameId frame, uint32_t * field, uint32_t value) {
    // Setting the same value again costs no layout.
    if (*field == value)
        return;
    *field = value;
    Relayout(frame);
}

uint32_t Pointed(uintptr_t data) {
    ASSERT(data);
    return *reinterpret_cast<const uint32_t *>(data);
}

void Command(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    CState & state = StateOf(msg);
    CtlTextMl::TextState & base = state.base;
    switch (msg->message) {
    case CTL_TEXT_ML_REFILTER:
        // Filtering overwrote the decoded text, so a new filter run needs a fresh decoding. While
        // one is still pending, its arrival will be filtered anyway.
        if (state.filter && state.Decoded())
            Redecode(state, 0);
        break;
    case CTL_TEXT_ML_GET_LINK_SHOWN:
        LinkShown(msg->frame, *reinterpret_cast<const CtlPair *>(data), reinterpret_cast<wchar_t *>(result));
        break;
    case CTL_TEXT_ML_GET_LINK_TEXT:
        LinkText(msg->frame, *reinterpret_cast<const CtlPair *>(data), reinterpret_cast<wchar_t *>(result));
        break;
    case CTL_TEXT_ML_GET_DECODED: {
        ASSERT(result);
        const wchar_t * decoded = state.Decoded();
        *reinterpret_cast<std::wstring *>(result) = decoded ? decoded : L"";
        break;
    }
    case CTL_TEXT_ML_GET_SOURCE:
        // Reading from the start of the buffer stops at the source's terminator, so the decoded
        // text behind it is not returned.
        ASSERT(result);
        *reinterpret_cast<std::wstring *>(result) = state.text.empty() ? L"" : state.text.data();
        break;
    case CTL_TEXT_ML_SET_LINK_COLOR:
        SetBase(msg->frame, &base.linkColor, Pointed(data));
        break;
    case CTL_TEXT_ML_SET_LINK_EFFECTS:
        SetBase(msg->frame, &base.linkEffects, uint32_t(data));
        break;
    case CTL_TEXT_ML_SET_HOVER_COLOR:
        SetBase(msg->frame, &base.hoverColor, Pointed(data));
        break;
    case CTL_TEXT_ML_SET_TEXT_COLOR:
        SetBase(msg->frame, &base.textColor, Pointed(data));
        break;
    case CTL_TEXT_ML_SET_FILTER:
        // Only sets the flag; a text already decoded stays as it is until it is decoded again.
        state.filter = data != 0;
        break;
    case CTL_TEXT_ML_SET_EFFECTS:
        SetBase(msg->frame, &base.effects, uint32_t(data));
        break;
    case CTL_TEXT_ML_SET_TEXT:
        ASSERT(data);
        // The images belong to the previous text, and a plain text brings none.
        ReleaseImages(state);
        SetText(state, reinterpret_cast<const wchar_t *>(data));
        break;
    case CTL_TEXT_ML_SET_TEXT_IMAGES:
        ASSERT(data);
        SetTextImages(state, *reinterpret_cast<const CtlTextMlImages *>(data));
        break;
    default:
        break;
    }
}

} // namespace
} // namespace ICtlTextMlCtl

void CtlTextMlProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace ICtlTextMlCtl;
    switch (msg->message) {
    case FR_MSG_CREATE:
        // The data points to the creation parameter, so it is read through once to get the text
        // pointer.
        Create(msg, *reinterpret_cast<const uintptr_t *>(data));
        break;
    case FR_MSG_DESTROY:
        Destroy(msg);
        break;
    case FR_MSG_DRAW_CONTENT:
        DrawPass(StateOf(msg), *reinterpret_cast<const FrContentRecord *>(data));
        break;
    case FR_MSG_CHILD_NOTIFY:
        ChildNotify(msg, *reinterpret_cast<const FrNotify *>(data));
        break;
    case FR_MSG_LAYOUT: {
        const auto & layout = *reinterpret_cast<const FrLayoutRecord *>(data);
        LayoutPass(StateOf(msg), layout.clientWidth, layout.clientHeight);
        break;
    }
    case FR_MSG_MEASURE: {
        const auto & measure = *reinterpret_cast<const FrMeasureRecord *>(data);
        *measure.result = MeasurePass(StateOf(msg), measure.width, measure.height);
        break;
    }
    case FR_MSG_TEXT_STYLE_CHANGED:
        FrInvalidate(msg->frame);
        FrContentSizeChanged(msg->frame);
        break;
    case FR_MSG_TEXT_CHANGED:
        Arrived(msg, uint32_t(data), reinterpret_cast<const wchar_t *>(result));
        break;
    case FR_MSG_DISPLAY_CHANGED:
        DisplayChanged(StateOf(msg), *reinterpret_cast<const FrDisplayRecord *>(data));
        break;
    default:
        // Commands 70 to 83 go on to Command; 81 lies in that range but has no case and does
        // nothing.
        if (msg->message >= CTL_TEXT_ML_REFILTER && msg->message <= CTL_TEXT_ML_SET_TEXT_IMAGES)
            Command(msg, data, result);
        break;
    }
}

void CtlTextMlSetText(FrameId frame, const wchar_t text[]) {
    ASSERT(text);
    FrSendMessage(frame, CTL_TEXT_ML_SET_TEXT, reinterpret_cast<uintptr_t>(text), 0);
}

void CtlTextMlSendMsg73(FrameId frame, std::wstring * decoded) {
    ASSERT(decoded);
    FrSendMessage(frame, CTL_TEXT_ML_GET_DECODED, 0, reinterpret_cast<uintptr_t>(decoded));
}

void CtlTextMlSendMsg74(FrameId frame, std::wstring * source) {
    ASSERT(source);
    FrSendMessage(frame, CTL_TEXT_ML_GET_SOURCE, 0, reinterpret_cast<uintptr_t>(source));
}
