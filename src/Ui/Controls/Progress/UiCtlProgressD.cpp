// Product progress bar D: a textured bar chosen by type and team, cross-faded on a change, a
// secondary value bar, a label with direction arrows, a border and two highlight frames.
#include "Ui/Controls/Progress/UiCtlProgressInt.h"
#include "Engine/Controls/CtlState.h"
#include "Engine/Gr/GrModel.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"

#include <algorithm>
#include <cmath>

namespace IUiProgressD {
namespace {

// Runs one kind of progress bar as a frame procedure layered on CtlProgressProc, with a CState per
// frame and one art table shared by them all. Setter messages change the state and invalidate only
// the layers that depend on it; the later CTL_PROGRESS_DRAW rebuilds the models of those layers.
// Type and team together pick an art, and a change between two arts starts a fade that ticks drive
// by altering the alpha of a kept model without redrawing. The art table and arrow images must be
// loaded by FR_MSG_PROC_INIT before a draw, and FR_MSG_DESTROY gives up the kept model before the
// state.
constexpr uint32_t LAYER_BAR = 4, LAYER_SECOND = 5, LAYER_BORDER = 6, LAYER_TEXT = 8, LAYER_HIGHLIGHT = 9;
constexpr float    FADE_SECONDS = 0.2f;
constexpr uint32_t DIM_ALPHA = 60;
constexpr uint32_t TEXT_STYLE = 21, TEXT_ARGB = 0xFFF0F0F0, TEXT_LAYOUT = FR_TEXT_SINGLE_LINE, TEXT_EFFECTS = 1;
constexpr float    TEXT_MIN_LINES = 0.85f, TEXT_WIDENED = 5000;
constexpr FrMargins MARGINS{2, 2, 2, 2};
constexpr uint32_t TEAM_TYPE = 5, TEAM_ART = 10;
// The largest uint32_t is never below a maximum, so Draw's single test secondary < maximum also
// covers an unset value.
constexpr uint32_t NO_SECONDARY = 0xFFFFFFFF;

UiProgressArt s_arts[UI_PROGRESS_D_ARTS];

struct CState {
    float       fadeTime = 0;
    uint32_t    previousArt = UI_PROGRESS_D_ART_NONE;
    // An owned handle, kept beside the layer's own so that Tick can change the alpha; null unless
    // the second layer was drawn during a fade.
    HandleRec * previousModel = nullptr;
    uint32_t    shownArt = UI_PROGRESS_D_ART_NONE;
    uint32_t    secondary = NO_SECONDARY;
    int32_t     arrows = 0;
    uint32_t    type = UI_PROGRESS_D_TYPE_NONE;
    uint32_t    team = UI_PROGRESS_D_TEAM_NONE;
    float       textWidth = 0;
    // Bit mask of 0 to 3; a nonzero value less one indexes the highlight arts.
    uint32_t    highlights = 0;
};

CState & StateOf(const FrameMsg * msg) {
    return CtlStateOf<CState>(msg);
}

// A real team has art only with type 5, so type 5 and team 3 give 10 + 3 = 13 and another type
// gives none. Without a team, types 7 and 8 move up by one because art 7 is the secondary bar's.
uint32_t ArtOf(uint32_t type, uint32_t team) {
    if (team < UI_PROGRESS_D_TEAM_NONE)
        return type == TEAM_TYPE ? TEAM_ART + team : UI_PROGRESS_D_ART_NONE;
    if (type <= 6)
        return type;
    if (type == 7)
        return 8;
    if (type == 8)
        return 9;
    return UI_PROGRESS_D_ART_NONE;
}

// Takes the time left, so the old art starts opaque and ends clear: 0.2 s gives 255, 0.1 s gives
// 128 and 0 gives 0.
uint32_t FadeAlpha(float time) {
    return uint32_t(std::lround((1 - UiProgressSmooth(time, FADE_SECONDS)) * 255));
}

void ChooseArt(const FrameMsg * msg, CState & state) {
    const uint32_t art = ArtOf(state.type, state.team);
    if (art == state.shownArt)
        return;
    // A change during a fade starts over from the art shown last; the one that was fading out is
    // dropped.
    state.previousArt = state.shownArt;
    state.shownArt = art;
    // A fade needs two real arts. A dimmed bar has none, since Finish would write its one alpha
    // over the fade's.
    if (art == UI_PROGRESS_D_ART_NONE || state.previousArt == UI_PROGRESS_D_ART_NONE ||
        (msg->style & UI_PROGRESS_D_DIMMED)) {
        state.fadeTime = 0;
    } else {
        state.fadeTime = FADE_SECONDS;
        FrSubscribeMessage(msg->frame, FR_MSG_TICK);
    }
    FrInvalidateLayers(msg->frame, (1u << LAYER_BAR) | (1u << LAYER_SECOND));
}

// Team and type numbers come from the agent model, which servers fill: out of range is none.
uint32_t Checked(uint32_t value, uint32_t none, const char what[]) {
    if (value <= none)
        return value;
    LogPrintA(LOG_LEVEL_ERROR, "UiCtlProgress: %s %u out of range, drawn as none", what, value);
    return none;
}

HandleRec * ArtModel(const CUiProgressDraw & draw, uint32_t art, uint32_t value) {
    // The none art equals the table's size, so it must not reach s_arts[art].
    if (art >= UI_PROGRESS_D_ART_NONE)
        return UiProgressPlainModel(draw.rect, value, draw.maximum);
    return UiProgressStripModel(draw.rect, s_arts[art], value, draw.maximum);
}

// For models nobody changes later: the layer holds its own handle, so the caller's is closed at
// once.
void AddOwn(CUiProgressDraw & draw, uint32_t layer, HandleRec * model) {
    draw.Add(layer, model);
    HandleClose(model);
}

void DrawText(const FrameMsg * msg, CState & state, CUiProgressDraw & draw) {
    const bool always = msg->style & UI_PROGRESS_D_TEXT_ALWAYS;
    // With a text height of 20 a horizontal bar must be about 17 high to show its label;
    // UI_PROGRESS_D_TEXT_ALWAYS skips this test, but not the one for a null text.
    const bool drawn = draw.text && (always || (!draw.vertical && draw.rect.y1 - draw.rect.y0 >=
                                                                      TEXT_MIN_LINES * FrGetTextHeight(msg->frame)));
    if (drawn) {
        FrRect at{draw.rect.x0, draw.rect.y0 - 1, draw.rect.x1, draw.rect.y1 - 1};
        if (always) {
            at.x0 -= TEXT_WIDENED;
            at.x1 += TEXT_WIDENED;
        }
        FrRect bounds{};
        draw.Text(LAYER_TEXT, at, TEXT_STYLE, TEXT_ARGB, TEXT_LAYOUT, TEXT_EFFECTS, &bounds);
        // Only grows, so that arrows stay where they are when the text shortens.
        if (bounds.x1 > bounds.x0)
            state.textWidth = std::max(state.textWidth, bounds.x1 - bounds.x0);
    }
    // Arrows do not depend on the label being drawn; without it the gap closes to 0.
    if (state.arrows)
        draw.Arrows(LAYER_TEXT, state.arrows, FrGetTextHeight(msg->frame), drawn ? state.textWidth : 0);
}

void Draw(const FrameMsg * msg, CState & state, const CtlProgressDrawRecord & record) {
    CUiProgressDraw draw(msg->frame, record);
    if (draw.Redraws(LAYER_BAR))
        AddOwn(draw, LAYER_BAR, ArtModel(draw, state.shownArt, draw.value));
    if (draw.Redraws(LAYER_SECOND)) {
        // The old model goes before either branch, so that it is not leaked by a new one and Tick
        // finds null when the secondary bar has the layer.
        HandleCloseSafe(state.previousModel);
        state.previousModel = nullptr;
        if (state.secondary < draw.maximum) {
            AddOwn(draw, LAYER_SECOND, ArtModel(draw, UI_PROGRESS_D_ART_SECONDARY, state.secondary));
        } else if (state.fadeTime > 0) {
            state.previousModel = ArtModel(draw, state.previousArt, draw.value);
            GrModelSetAlpha(state.previousModel, FadeAlpha(state.fadeTime));
            // Not AddOwn, which would close the handle Tick needs.
            draw.Add(LAYER_SECOND, state.previousModel);
        }
    }
    if (draw.Redraws(LAYER_BORDER)) {
        const FrRect & r = draw.rect;
        if (msg->style & UI_PROGRESS_D_WIDE_BORDER)
            draw.Border(LAYER_BORDER, {r.x0 - 7, r.y0 - 2, r.x1 + 7, r.y1 + 2}, UI_PROGRESS_ART_D_BORDER_WIDE, 32);
        else
            draw.Border(LAYER_BORDER, {r.x0 - 2, r.y0 - 2, r.x1 + 2, r.y1 + 2}, UI_PROGRESS_ART_D_BORDER, 16);
    }
    if (draw.Redraws(LAYER_TEXT))
        DrawText(msg, state, draw);
    if (draw.Redraws(LAYER_HIGHLIGHT) && state.highlights) {
        const FrRect & r = draw.rect;
        draw.Border(LAYER_HIGHLIGHT, {r.x0 - 2, r.y0 - 2, r.x1 + 2, r.y1 + 2},
                    UI_PROGRESS_ART_D_HIGHLIGHTS[state.highlights - 1], 16);
    }
    // Has to come last, as it works on the models made so far; -1 leaves the fade's alpha alone.
    draw.Finish((msg->style & UI_PROGRESS_D_DIMMED) ? int32_t(DIM_ALPHA) : -1);
}

void Tick(const FrameMsg * msg, CState & state, float seconds) {
    if (!(state.fadeTime > 0))
        return;
    state.fadeTime = std::max(0.0f, state.fadeTime - seconds);
    if (state.fadeTime > 0) {
        // Can be null while the secondary bar holds the layer or before the fade's first draw; the
        // time runs on regardless.
        if (state.previousModel)
            GrModelSetAlpha(state.previousModel, FadeAlpha(state.fadeTime));
    } else {
        // The redraw at zero is what closes the old model, because Draw then no longer makes one.
        FrInvalidateLayers(msg->frame, (1u << LAYER_BAR) | (1u << LAYER_SECOND));
    }
}

void SetHighlight(const FrameMsg * msg, CState & state, uint32_t bit, bool on) {
    const uint32_t highlights = on ? state.highlights | bit : state.highlights & ~bit;
    if (highlights == state.highlights)
        return;
    state.highlights = highlights;
    FrInvalidateLayers(msg->frame, 1u << LAYER_HIGHLIGHT);
}

void Command(const FrameMsg * msg, CState & state, uintptr_t data) {
    switch (msg->message) {
    case UI_PROGRESS_D_HIGHLIGHT_0: SetHighlight(msg, state, 1, data != 0); break;
    case UI_PROGRESS_D_HIGHLIGHT_1: SetHighlight(msg, state, 2, data != 0); break;
    case UI_PROGRESS_D_SET_SECONDARY:
        if (uint32_t(data) != state.secondary) {
            state.secondary = uint32_t(data);
            FrInvalidateLayers(msg->frame, 1u << LAYER_SECOND);
        }
        break;
    case UI_PROGRESS_D_SET_ARROWS:
        if (int32_t(data) != state.arrows) {
            state.arrows = int32_t(data);
            FrInvalidateLayers(msg->frame, 1u << LAYER_TEXT);
        }
        break;
    case UI_PROGRESS_D_SET_TYPE: {
        const uint32_t type = Checked(uint32_t(data), UI_PROGRESS_D_TYPE_NONE, "type");
        if (type != state.type) {
            state.type = type;
            ChooseArt(msg, state);
        }
        break;
    }
    case UI_PROGRESS_D_SET_TEAM: {
        const uint32_t team = Checked(uint32_t(data), UI_PROGRESS_D_TEAM_NONE, "team");
        if (team != state.team) {
            state.team = team;
            ChooseArt(msg, state);
        }
        break;
    }
    default: break;
    }
}

} // namespace
} // namespace IUiProgressD

void UiCtlProgressProcD(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiProgressD;
    switch (msg->message) {
    case FR_MSG_PRECREATE: reinterpret_cast<FrPrecreate *>(data)->baseProc = CtlProgressProc; return;
    case FR_MSG_PROC_INIT:
        UiProgressLoadArtsD(s_arts);
        UiProgressArrowsAddRef();
        return;
    case FR_MSG_PROC_SHUTDOWN:
        UiProgressReleaseArts(s_arts, UI_PROGRESS_D_ARTS);
        UiProgressArrowsRelease();
        return;
    case FR_MSG_CREATE: CtlStateCreate<CState>(msg); break;
    case FR_MSG_DESTROY:
        // The state has no destructor that closes this handle, so it is released before the state
        // goes.
        HandleCloseSafe(StateOf(msg).previousModel);
        CtlStateDestroy<CState>(msg);
        break;
    case FR_MSG_GET_MARGINS:
        ASSERT(result);
        StateOf(msg);
        if (!(msg->style & UI_PROGRESS_D_WIDE_BORDER))
            *reinterpret_cast<FrMargins *>(result) = MARGINS;
        return;
    case FR_MSG_MEASURE:
        StateOf(msg);
        UiProgressMeasure(data, FrGetTextHeight(msg->frame) + 2);
        return;
    case FR_MSG_TICK: Tick(msg, StateOf(msg), reinterpret_cast<const FrTickRecord *>(data)->smoothed); break;
    case CTL_PROGRESS_DRAW: Draw(msg, StateOf(msg), *reinterpret_cast<const CtlProgressDrawRecord *>(data)); return;
    case CTL_PROGRESS_INVALIDATE: {
        StateOf(msg);
        uint32_t layers = 0;
        if (data & CTL_PROGRESS_PART_LABEL)
            layers |= 1u << LAYER_TEXT;
        if (data & 0x2)
            layers |= (1u << LAYER_BAR) | (1u << LAYER_SECOND);
        else if (data & 0x1)
            layers |= 1u << LAYER_BAR;
        if (layers)
            FrInvalidateLayers(msg->frame, layers);
        return;
    }
    default:
        // Relies on the D messages having consecutive numbers from the first to the last named
        // here.
        if (msg->message >= UI_PROGRESS_D_HIGHLIGHT_0 && msg->message <= UI_PROGRESS_D_SET_TEAM) {
            Command(msg, StateOf(msg), data);
            return;
        }
        break;
    }
    FrDefaultProc(msg, data, result);
}
