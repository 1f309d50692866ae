// Inside the framework: content layers, alpha, fades, the caret and modal dimming, and the
// render cache that replays every drawn frame's layers in draw order.
#pragma once
#include "Engine/Frame/FrFrame.h"

#include <vector>

namespace IFrame {

constexpr uint32_t CONTENT_LAYERS = 10;
constexpr uint32_t CARET_LAYER = 7;
constexpr uint32_t ALL_LAYERS = ~0u;

// Construction queues every layer for the first update; destruction frees the part.
void ContentEnter(CFrame * frame);
void ContentLeave(CFrame * frame);
// Kinds 0 and 2 mark every layer, 1 and 3 place the existing layers again, 4 marks `mask`.
void ContentInvalidate(CFrame * frame, uint32_t kind, uint32_t mask);
// Asserts that the layer is being redrawn.
void ContentCheckLayer(const CFrame * frame, uint32_t layer);
// Appends models to a layer being redrawn; without `take` each model gets a second handle.
void ContentAdd(CFrame * frame, uint32_t count, HandleRec * const models[], uint32_t layer, bool take);
// Appends a layer's models (layer 0: the dimming quad first); false when the frame has no such layer.
bool ContentCollect(const CFrame * frame, uint32_t layer, std::vector<HandleRec *> * out);
// Redraws, closes, blinks the caret, steps fades and dimming.
void ContentUpdate(float seconds);
// Releases every model of the layers in the mask.
void ContentRelease(CFrame * frame, uint32_t mask);

// Alpha: the product of own alphas up to the first popup or overlay, and its propagation.
float EffectiveAlpha(const CFrame * frame);
void  AlphaPropagate(CFrame * frame, float alpha);
// An alpha byte: 255 x alpha rounded to the nearest, halves to even.
uint32_t AlphaByte(float alpha);
// Per-update fade step of every fading frame.
void FadeUpdate(float seconds);
// Fading frames destroyed at the next update.
void CloseUpdate();
void FadeLeave(CFrame * frame);

// The caret: layer 7 of the focus frame, blinking.
void CaretFocusChanged(CFrame * frame, bool gained);
void CaretUpdate(float seconds);
void CaretApply(const CFrame * frame, uint32_t count, HandleRec * const models[]);
void CaretLeave(const CFrame * frame);

// Dimming of modal frames.
void DimEnter(CFrame * frame);
void DimLeave(CFrame * frame);
void DimRebuild(CFrame * frame);
void DimUpdate(float seconds);

// The render cache: the draw order, the render list and the command list.
void CacheEnter();
void CacheLeave();
void CacheInvalidateDrawOrder();
void CacheInvalidateRenderList();
// Draws the user interface once; `value` goes out with FR_MSG_CACHE_DRAW.
void CacheRender(HandleRec * device, float value);
// The draw order, rebuilt when needed, and a frame's level in it.
const std::vector<CFrame *> & DrawList();
uint32_t DrawLevel(CFrame * frame);
bool UiShown();

#ifdef OV_DEV
// Builds of the draw order and of the render list since the last reset.
struct CCacheCounters {
    uint32_t orderBuilds;
    uint32_t listBuilds;
};
CCacheCounters & CacheCounters();
#endif

} // namespace IFrame
