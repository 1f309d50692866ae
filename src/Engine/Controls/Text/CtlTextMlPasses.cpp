// The mark-up text control's passes over its decoded text: drawing the plain text, building the
// link buttons and image controls, measuring, and collecting the links for the parent.
#include "Engine/Controls/Text/CtlTextMlCtlInt.h"
#include "Engine/Controls/CtlImage.h"
#include "Engine/Controls/Buttons/CtlTextBtn.h"
#include "Engine/Controls/Ctl.h"
#include "Base/rtl/Str.h"

namespace ICtlTextMlCtl {
namespace {

// Runs the layout engine over the control's decoded text in four ways that differ in the
// procedures they hand over, each with the control's state as user pointer. Drawing paints the
// plain text, layout creates child controls for links and images, measuring keeps only the bounds,
// and the link pass collects link texts. The first three share one run layout, so with equal sizes
// the drawn text leaves its gaps just where the buttons are put. Markup allows one pass at a time,
// so no procedure here may start another.
constexpr uint32_t LAYER_TEXT = 6;
// Deep enough that no text reaches its bottom: the link pass has no height of its own and must
// not stop at its line breaks.
constexpr float LINK_PASS_DEPTH = 1e30f;

uint32_t TextFlags(const CState & state) {
    return (state.style & CTL_TEXT_ML_SINGLE_LINE) ? FR_TEXT_SINGLE_LINE : 0;
}

// In link list mode the link text is left out of the control. A procedure that returns at once
// leaves the count as offered, so the run is passed over with the pen unmoved and the bounds
// unchanged.
bool LinkHidden(const CState & state, const CtlTextMl::TextState & text) {
    return text.inLink && (state.style & CTL_TEXT_ML_LINK_LIST);
}

// Lays a run out from the pen with the framework's text layout; drawn into the text layer or
// only measured. The pen, the consumed count and the covered rectangle come back.
void LayRun(const CState & state, const CtlTextMl::TextState & text, const FrRect & area, Vec2 * pen,
            FrRect * runRect, uint32_t * count, const wchar_t run[], bool draw,
            std::vector<FrTextLine> * lines = nullptr) {
    // Goes in as the pen's start and is read back below as its end, which lets the next run
    // continue on the same line.
    float inlinePos[2] = {pen->x, pen->y};
    // Starts at 0, so a layout that reports nothing taken makes the pass stop.
    uint32_t consumed = 0;
    FrTextResult result{FR_TEXT_WANT_BOUNDS | FR_TEXT_WANT_CONSUMED | FR_TEXT_INLINE | (lines ? FR_TEXT_WANT_LINES : 0u),
                        runRect, &consumed, lines, inlinePos};
    const FrTextDraw record{run, *count, area, TextFlags(state), text.textStyle, text.effects, text.textColor, &result};
    if (draw)
        FrDrawTextRecord(state.frame, record, LAYER_TEXT);
    else
        FrMeasureTextRecord(state.frame, record);
    *pen = {inlinePos[0], inlinePos[1]};
    *count = consumed;
}

// Not the same as a null procedure: with null the layout skips images and bullets altogether, and
// text would wrap as if they were not there. This one keeps their room and draws nothing.
void NoImage(const CtlTextMl::TextState &, HandleRec *, Vec2, Vec2, Vec2, Vec2, Vec2, void *) {
}

void DrawText(const CtlTextMl::TextState & text, const FrRect & area, Vec2 * pen, FrRect * runRect, uint32_t * count,
              const wchar_t run[], void * user) {
    const CState & state = *static_cast<const CState *>(user);
    if (LinkHidden(state, text))
        return;
    // Link text is drawn by its buttons; the pen only moves past it.
    LayRun(state, text, area, pen, runRect, count, run, !text.inLink);
}

// The same steps as DrawText without the drawing, so the measured size fits what is painted.
void MeasureText(const CtlTextMl::TextState & text, const FrRect & area, Vec2 * pen, FrRect * runRect,
                 uint32_t * count, const wchar_t run[], void * user) {
    const CState & state = *static_cast<const CState *>(user);
    if (!LinkHidden(state, text))
        LayRun(state, text, area, pen, runRect, count, run, false);
}

// Makes one button per drawn piece, so a link broken over two lines gets two buttons with the same
// link id.
void MakeLinkButton(CState & state, const CtlTextMl::TextState & text, const FrTextLine & piece) {
    const uint32_t style = (state.style & CTL_TEXT_ML_LINKS_ON_PRESS) ? CTL_TEXT_BTN_ON_PRESS : 0;
    const FrameId button = FrCreate(state.frame, style, CTL_TEXT_ML_CHILD_LINK, CtlTextBtnProc, 0, nullptr);
    CtlTextMl::AnchorParam * anchor = AnchorAlloc();
    // The state keeps the record and the button only points to it; LayoutPass gives the records
    // back before it builds again.
    state.anchors.push_back(anchor);
    anchor->linkId = text.linkId;
    StrCopyW(anchor->linkText, text.linkText, ML_TEXT_UNITS);
    FrSetUserData(button, reinterpret_cast<uintptr_t>(anchor));
    CtlTextBtnSetTextRun(button, piece.text, piece.drawn);
    FrSendMessage(button, CTL_TEXT_BTN_SET_COLOR, reinterpret_cast<uintptr_t>(&text.linkColor), 0);
    CtlSendMsg77(button, reinterpret_cast<uintptr_t>(&text.hoverColor));
    CtlTextBtnSetFlags(button, text.linkEffects);
    FrMoveTo(button, {piece.rect.x0, piece.rect.y0});
}

void ChildText(const CtlTextMl::TextState & text, const FrRect & area, Vec2 * pen, FrRect * runRect,
               uint32_t * count, const wchar_t run[], void * user) {
    CState & state = *static_cast<CState *>(user);
    if (LinkHidden(state, text))
        return;
    if (!text.inLink) {
        // Plain text makes no child, but it must still be laid out to move the pen to where the
        // next link starts.
        LayRun(state, text, area, pen, runRect, count, run, false);
        return;
    }
    std::vector<FrTextLine> pieces;
    LayRun(state, text, area, pen, runRect, count, run, false, &pieces);
    // A piece of spaces only shows nothing and takes no button.
    for (const FrTextLine & piece : pieces)
        if (piece.drawn)
            MakeLinkButton(state, text, piece);
}

// Images and bullets both arrive here; one inside a link takes mouse input and carries its link
// id.
void ChildImage(const CtlTextMl::TextState & text, HandleRec * material, Vec2 position, Vec2 size, Vec2 artSize,
                Vec2 viewPos, Vec2 viewSize, void * user) {
    const CState & state = *static_cast<const CState *>(user);
    const uint32_t childId = text.inLink ? CTL_TEXT_ML_CHILD_LINK_IMAGE : CTL_TEXT_ML_CHILD_IMAGE;
    const FrameId image = FrCreate(state.frame, 0, childId, CtlImgProc, 0, nullptr);
    if (text.inLink) {
        FrSetMouseFlags(image, FR_MOUSE_BUTTON0 | FR_MOUSE_HOVER, 0);
        // The id itself is stored here, while a text button stores a pointer to its record, so the
        // child id must be checked before the user data is read. Going through uint32_t keeps -1
        // from being sign-extended.
        FrSetUserData(image, uintptr_t(uint32_t(text.linkId)));
    } else {
        FrSetMouseFlags(image, 0, uint32_t(-1));
    }
    // The view is passed as fractions of the art: 32 units of a 128 unit wide image are 0.25.
    CtlImgSetTexture(image, material, size, {viewSize.x / artSize.x, viewSize.y / artSize.y},
                     {viewPos.x / artSize.x, viewPos.y / artSize.y});
    FrSetPosition(image, position, size);
}

// Leaves count, pen and rectangle alone, so every run is taken whole. A tag inside a link splits
// its text into several entries with the same id.
void LinkText(const CtlTextMl::TextState & text, const FrRect &, Vec2 *, FrRect *, uint32_t * count,
              const wchar_t run[], void * user) {
    if (text.inLink)
        static_cast<CState *>(user)->links.push_back({text.linkId, std::wstring(run, *count)});
}

} // namespace

void DrawPass(CState & state, const FrContentRecord & record) {
    const wchar_t * decoded = state.Decoded();
    if (!decoded || !(record.layers & (1u << LAYER_TEXT)))
        return;
    CtlTextMl::Markup(state.base, {0, 0, record.width, record.height}, FrGetTextHeight(state.frame), nullptr, decoded,
                      state.images.data(), uint32_t(state.images.size()), NoImage, DrawText, &state);
}

// Old children and their records go first, even when there is no text, so a control that was
// emptied keeps no buttons.
void LayoutPass(CState & state, float width, float height) {
    ReleaseAnchors(state);
    FrDestroyChildren(state.frame);
    if (const wchar_t * decoded = state.Decoded())
        CtlTextMl::Markup(state.base, {0, 0, width, height}, FrGetTextHeight(state.frame), nullptr, decoded,
                          state.images.data(), uint32_t(state.images.size()), ChildImage, ChildText, &state);
}

// Gives the size of what was covered, not of the area offered; line breaks after the last text add
// nothing.
Vec2 MeasurePass(CState & state, float width, float height) {
    const wchar_t * decoded = state.Decoded();
    if (!decoded)
        return {0, 0};
    FrRect bounds{};
    CtlTextMl::Markup(state.base, {0, 0, width, height}, FrGetTextHeight(state.frame), &bounds, decoded,
                      state.images.data(), uint32_t(state.images.size()), NoImage, MeasureText, &state);
    return {bounds.x1 - bounds.x0, bounds.y1 - bounds.y0};
}

// A zero width does no harm because LinkText ignores the area. The null image procedure skips
// images, and Markup itself returns early on a null text, which leaves the list empty.
void LinkPass(CState & state) {
    state.links.clear();
    CtlTextMl::Markup(state.base, {0, -LINK_PASS_DEPTH, 0, 0}, FrGetTextHeight(state.frame), nullptr, state.Decoded(),
                      nullptr, 0, nullptr, LinkText, &state);
}

} // namespace ICtlTextMlCtl
