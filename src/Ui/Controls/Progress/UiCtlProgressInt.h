// What the four product progress bars share: their art records and tables, the art strip and
// plain bar models, arrows, the smooth step and the collection of one draw message's models.
#pragma once
#include "Ui/Controls/Progress/UiCtlProgress.h"
#include "Engine/Controls/CtlProgress.h"

#include <cstdint>
#include <vector>

// One bar art: the material, its texture rectangle, its size in pixels and where its leading
// edge lies (lead and trail columns). A null material is an art not loaded.
struct UiProgressArt {
    HandleRec * material;
    float       tu0, tv0, tu1, tv1;
    uint32_t    width, height;
    uint32_t    lead, trail;
};

constexpr uint32_t UI_PROGRESS_A_KINDS = 4;
constexpr uint32_t UI_PROGRESS_B_BARS = 2;
constexpr uint32_t UI_PROGRESS_D_ARTS = 18;
constexpr uint32_t UI_PROGRESS_D_ART_NONE = 18;
constexpr uint32_t UI_PROGRESS_D_ART_SECONDARY = 7;

// Process-wide tables, filled on the owning procedure's FR_MSG_PROC_INIT and released on its
// FR_MSG_PROC_SHUTDOWN (filling a full table or releasing an empty one asserts).
void UiProgressLoadKindsA(UiProgressArt table[UI_PROGRESS_A_KINDS]);
void UiProgressLoadBarsB(UiProgressArt table[UI_PROGRESS_B_BARS]);
void UiProgressLoadArtsD(UiProgressArt table[UI_PROGRESS_D_ARTS]);
void UiProgressReleaseArts(UiProgressArt table[], uint32_t count);
// The arrow image list, counted by the procedures that use it.
void UiProgressArrowsAddRef();
void UiProgressArrowsRelease();

// The frame messages the four answer alike: margins (a null output asserts), the measured size
// (the available width, `height` high), and the content alpha (true when it changed).
void UiProgressSetMargins(uintptr_t result, const FrMargins & margins);
void UiProgressMeasure(uintptr_t data, float height);
bool UiProgressTakeAlpha(uintptr_t data, float * alpha);

// 1 when the duration is not positive; else with b = 1 - t/d, 3b^2 - 2b^3 clamped to 0..1.
float UiProgressSmooth(float time, float duration);

// B's colour transition: shown at `time` seconds left of 0.5, every byte from `from` towards
// `to` by the smooth step, rounded down.
uint32_t UiProgressFadeColor(float time, uint32_t from, uint32_t to);

// A new model (the caller's handle) of the art stretched so its edge marks value / maximum.
HandleRec * UiProgressStripModel(const FrRect & rect, const UiProgressArt & art, uint32_t value, uint32_t maximum);
// The filled part and the rest in two solid colours.
HandleRec * UiProgressPlainModel(const FrRect & rect, uint32_t value, uint32_t maximum);

// The models one draw message makes: the layers each get their own handle of them, and a
// vertical bar's are turned upright at the end.
class CUiProgressDraw {
public:
    CUiProgressDraw(FrameId frame, const CtlProgressDrawRecord & record);
    ~CUiProgressDraw();
    CUiProgressDraw(const CUiProgressDraw &) = delete;
    CUiProgressDraw & operator=(const CUiProgressDraw &) = delete;

    bool Redraws(uint32_t layer) const { return m_layers & (1u << layer); }
    // The layer takes a handle of its own; the caller keeps `model`'s.
    void Add(uint32_t layer, HandleRec * model);
    // A model a drawing call already put into its layer.
    void Drawn(HandleRec * model);
    // Arrows of `size` (> 0) with `gap` (>= 0) around the centre; entry 0 left of it for a
    // negative count, entry 1 right of it for a positive one; those leaving the rectangle dropped.
    void Arrows(uint32_t layer, int32_t count, float size, float gap);
    // A nine-part frame of a square art file around `rect`, its insets a third of the texture
    // (inset 0) or as given; the model (borrowed) is returned.
    HandleRec * Border(uint32_t layer, const FrRect & rect, uint32_t file, float textureSide, float inset = 0,
                       uint32_t blend = 7);
    // Text models into `layer`: style, colour, layout and effect flags; the bounds when asked.
    void Text(uint32_t layer, const FrRect & rect, uint32_t style, uint32_t color, uint32_t layout,
              uint32_t effects, FrRect * bounds);
    // Turns a vertical bar's models upright; every model made gets the alpha (0-255) unless -1.
    void Finish(int32_t alpha);

    const std::vector<HandleRec *> & Models() const { return m_made; }

    FrameId         frame;
    FrRect          rect;      // in bar space
    bool            vertical;
    uint32_t        value, maximum;
    const wchar_t * text;

private:
    uint32_t                 m_layers;
    std::vector<HandleRec *> m_made;  // handles of our own, closed with the object
};

#ifdef OV_DEV
// Test seam: every arrow drawn, with its entry.
struct UiProgressArrowDrawn {
    FrRect   rect;
    uint32_t entry;
};
using UiProgressTestArrowHook = void (*)(const UiProgressArrowDrawn & arrow);
void UiProgressTestSetArrowHook(UiProgressTestArrowHook hook);
#endif
