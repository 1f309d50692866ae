// The drawing calls of the API: each builds a draw model over the snapped rectangle and hands
// it to the content layer being redrawn.
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrDraw.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrRect.h"

namespace {

// Every coordinate onto the pixel grid, as the callers' rectangles are.
void Snapped(const FrRect & r, float out[4]) {
    // The order x0, y0, x1, y1 is the one the model builders expect, and all four edges go through
    // the same rounding, so two rectangles that share an edge still share it afterwards.
    out[0] = IFrame::SnapHigh(r.x0);
    out[1] = IFrame::SnapHigh(r.y0);
    out[2] = IFrame::SnapHigh(r.x1);
    out[3] = IFrame::SnapHigh(r.y1);
}

// `model` is optional and receives the same handle that went to the content layer, without a
// duplicate, so the caller gets no extra reference to close.
void Add(FrameId id, HGrModel built, uint32_t layer, HandleRec ** model) {
    IFrame::ContentAdd(FrMsgGetFrame(id), 1, &built, layer, true);
    if (model)
        *model = built;
}

} // namespace

void FrDrawBackground(FrameId frame, uint32_t kind, uint32_t word, const FrRect & rect, uint32_t layer,
                      HandleRec ** model) {
    // Nothing is drawn or snapped here; the frame's handler for the message decides. The record
    // sits on this function's stack, so a handler must copy what it wants to keep.
    const FrBackgroundRecord record{kind, word, rect, layer, model};
    FrMsgSendInternal(FrMsgGetFrame(frame), FR_MSG_DRAW_BACKGROUND, reinterpret_cast<uintptr_t>(&record), 0);
}

void FrDrawQuad(FrameId frame, const FrRect & rect, HandleRec * material, const float uvStart[2],
                const float uvEnd[2], uint32_t layer, HandleRec ** model) {
    // The layer is checked before the model is built, while there is no new handle to look after.
    // The material stays the caller's; this function does not close it.
    IFrame::ContentCheckLayer(FrMsgGetFrame(frame), layer);
    float r[4];
    Snapped(rect, r);
    Add(frame, IFrame::DrawQuad(r, uvStart, uvEnd, material), layer, model);
}

void FrDrawTexture(FrameId frame, const FrRect & rect, const wchar_t file[], const float textureSize[2],
                   const float origin[2], const float size[2], uint32_t blend, uint32_t flags, uint32_t layer,
                   HandleRec ** model) {
    IFrame::ContentCheckLayer(FrMsgGetFrame(frame), layer);
    float r[4];
    Snapped(rect, r);
    Add(frame, IFrame::DrawImageQuad(r, file, textureSize, origin, size, blend, flags), layer, model);
}

void FrDrawNineGrid(FrameId frame, const FrRect & rect, const float insets[4], const wchar_t file[],
                    const float textureSize[2], uint32_t blend, uint32_t flags, uint32_t layer, HandleRec ** model) {
    IFrame::ContentCheckLayer(FrMsgGetFrame(frame), layer);
    float r[4];
    Snapped(rect, r);
    Add(frame, IFrame::DrawNinePart(r, insets, file, textureSize, blend, flags), layer, model);
}

void FrDrawFrameBorder(FrameId frame, const FrRect & rect, const wchar_t file[], const float textureSize[2],
                       uint32_t blend, uint32_t flags, uint32_t layer, HandleRec ** model) {
    // The texture is taken as a grid of three by three equal cells: one of 48 by 48 texels gives
    // insets of 16 on all four sides.
    const float w = textureSize[0] / 3, h = textureSize[1] / 3;
    const float insets[4] = {w, h, w, h};
    FrDrawNineGrid(frame, rect, insets, file, textureSize, blend, flags, layer, model);
}

void FrDrawDashedOutline(FrameId frame, const FrRect & rect, uint32_t argb, uint32_t pattern, uint32_t layer,
                         HandleRec ** model) {
    IFrame::ContentCheckLayer(FrMsgGetFrame(frame), layer);
    float r[4];
    Snapped(rect, r);
    Add(frame, IFrame::DrawDashedOutline(r, argb, pattern), layer, model);
}

void FrDrawImageListEntry(FrameId frame, const FrRect & rect, HFrameImageList list, uint32_t entry, uint32_t layer,
                          HandleRec ** model) {
    IFrame::ContentCheckLayer(FrMsgGetFrame(frame), layer);
    float r[4];
    Snapped(rect, r);
    Vec2 size, origin;
    HGrMaterial material = FrImageListGetEntry(list, entry, &size, &origin);
    // The entry's origin and size become two corners: origin 0.25, 0.5 with size 0.25, 0.25 runs
    // from 0.25, 0.5 to 0.5, 0.75.
    const float start[2] = {origin.x, origin.y}, end[2] = {origin.x + size.x, origin.y + size.y};
    HGrModel built = IFrame::DrawQuad(r, start, end, material);
    // The list entry's material is a reference owned here. It is closed once DrawQuad has used it;
    // closing it earlier would pass on a dead handle.
    HandleClose(material);
    Add(frame, built, layer, model);
}
