// The appearance and body steps of character creation: four pickers of small live figures, one
// per choice of hair style, hair colour, face and skin colour, and the body scale slider beside
// the pre-game screen's figure. Each panel is created with the creation context (CCrContext *).
#pragma once
#include "Engine/Frame/Frame.h"
#include "Ui/Pregame/Creation/CrContext.h"

#include <cstdint>

// The group (`Appearance`): pickers 0-3, the hovered one open and the others closed.
enum : uint32_t {
    CR_PICK_HAIR_STYLE = 0,
    CR_PICK_HAIR_COLOR = 1,
    CR_PICK_FACE = 2,
    CR_PICK_SKIN_COLOR = 3,
    CR_PICKS = 4,
};
void CrAppearanceProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// A picker: its creation parameter points to this.
struct CrPickParam {
    CCrContext * context;
    uint32_t     field;    // the appearance field it sets
    uint32_t     framing;  // the figures' camera framing
    uint32_t     label;    // text id
};
enum : uint32_t {
    CR_PICK_CHILD_BACKGROUND = 0,
    CR_PICK_CHILD_LABEL = 1,
    CR_PICK_CHILD_SELECTION = 2,
    CR_PICK_CHILD_FIRST_CHOICE = 3,
    CR_PICK_OPEN = 70,   // data: non-zero opens, 0 closes
};
constexpr uint32_t CR_PICK_MAX_CHOICES = 16;
constexpr float    CR_PICK_PITCH = 73;
constexpr float    CR_PICK_WIDTH = 308;
constexpr float    CR_PICK_SELECTION_SIZE = 85.1f;
constexpr float    CR_PICK_LOAD_SECONDS = 0.03125f;
void CrAppearancePickProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// How many choices a picker shows for the context's current option set, sex and profession.
uint32_t CrAppearanceShownCount(const CCrContext * context, uint32_t field);
// The choice a key action 28-31 moves to from `choice` among `count` shown choices (count > 0).
uint32_t CrAppearanceStep(uint32_t choice, uint32_t count, uint32_t action);
// Choice i's lower-left corner in a picker `height` high, and the picker's size for `count`.
Vec2 CrAppearanceCell(uint32_t index, float height);
Vec2 CrAppearancePickSize(uint32_t count);

// A choice: a character doll (its base procedure) showing the current look with one choice.
struct CrChoiceParam {
    CCrContext * context;
    uint32_t     field;
    uint32_t     index;
};
struct CrChoiceFade {
    float start, end, seconds;
};
enum : uint32_t {
    CR_CHOICE_START = 70,    // data: const float *, the delay before the fade runs
    CR_CHOICE_SELECT = 84,   // data: 1 selected, 0 not
    CR_CHOICE_FADE = 85,     // data: const CrChoiceFade *
    CR_CHOICE_PLACE = 86,    // to its grid cell, at its current size and lift
};
constexpr float CR_CHOICE_REST = 68, CR_CHOICE_RAISED = 78.2f, CR_CHOICE_LIFT = 5.1f;
constexpr float CR_CHOICE_SMOOTH_SECONDS = 0.075f;
constexpr float CR_CHOICE_TICK_SECONDS = 0.01666f;
void CrAppearanceChoiceProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// The look a choice shows: the current word with the choice's value and body scale field all ones.
uint32_t CrAppearanceChoiceWord(const CCrContext * context, uint32_t field, uint32_t index);

// The body scale panel (`BodyScale`).
enum : uint32_t {
    CR_BODY_CHILD_LABEL = 0,
    CR_BODY_CHILD_SLIDER = 1,
    CR_BODY_CHILD_MARKER = 2,
};
// The slider hands the panel a handle of its track's model (the panel closes it).
constexpr uint32_t CR_BODY_TRACK_MODEL = 71;
constexpr int32_t CR_BODY_MIN = -8, CR_BODY_MAX = 7;
void CrBodyScaleProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// Whether the panel is placed again for the figure's extent {t, b} (normalised, y up), the b of
// the last placement and the slider's alpha: a valid extent moves the panel only when b changed
// by more than a tenth, or the slider is nearly clear; an invalid one always.
struct CrBodyPlan {
    bool place;
    bool valid;
};
CrBodyPlan CrBodyScalePlan(const float extent[2], float lastBottom, float sliderAlpha);

// Nine-part border art of a fixed texture (insets left, lower, right, upper) that takes no hits;
// the creation parameter points to the art, which must outlive the frame.
struct CrBorderArt {
    uint32_t file;
    float    texture[2];
    float    insets[4];
};
void CrBorderArtProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// The labels' backdrop band, attached to a text control.
void CrLabelBackProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// FrFadeContent's flag: the fade starts from its start alpha, not the current one.
constexpr uint32_t CR_FADE_FROM_START = 4;

// Art and sounds; the art is drawn blended by its alpha.
constexpr uint32_t CR_ART_BLEND = 7;
constexpr uint32_t CR_ART_PICK_BORDER = 164465;   // 128 x 128, margins 13, 10, 11, 13
constexpr uint32_t CR_ART_LABEL_BAND = 164467;    // 256 x 64
constexpr uint32_t CR_ART_CHOICE_FRAME = 164491;  // 64 x 64
constexpr uint32_t CR_ART_MARKER = 164493;        // 32 x 32, margins 1, 3, 1, 3
constexpr uint32_t CR_ART_BODY_STRIP = 164461;
constexpr uint32_t CR_SOUND_PICK = 175330;
constexpr uint32_t CR_SOUND_SCALE = 175324;

#ifdef OV_DEV
// Tests and the gallery: each preview a picker loads (the round counts the reloads).
using CrPickLoadHook = void (*)(FrameId picker, uint32_t index, uint32_t round);
void CrAppearanceTestSetLoadHook(CrPickLoadHook hook);
// Each placement of the body scale panel: the slider's rectangle.
using CrBodyPlaceHook = void (*)(FrameId panel, bool valid, Vec2 position, Vec2 size);
void CrBodyScaleTestSetPlaceHook(CrBodyPlaceHook hook);
// Each sway of the slider track: its model and the render time summed so far.
struct HandleRec;
using CrBodyTrackHook = void (*)(HandleRec * track, float seconds);
void CrBodyScaleTestSetTrackHook(CrBodyTrackHook hook);
#endif
