// Picture controls: one entry of a frame image list, and a texture shown with a fit (stretch,
// letterbox or cover) whose frame positions convert to image coordinates and back. Both pass
// the mouse through unless their creator gives them mouse input; then they report presses (7),
// hovering (6) and drag ends (8) to their parent.
#pragma once
#include "Engine/Frame/Frame.h"

#include <cstdint>

// Image-list control commands.
constexpr uint32_t CTL_IMAGE_LIST_GET = 70;
constexpr uint32_t CTL_IMAGE_LIST_GET_INDEX = 71;
constexpr uint32_t CTL_IMAGE_LIST_SET_INDEX = 72;
constexpr uint32_t CTL_IMAGE_LIST_SET = 73;

// A list and an entry (-1: none): command 70's answer, command 73's data and the creation parameter.
struct CtlImageListEntry {
    HFrameImageList list;
    uint32_t        entry;
};

void     CtlImageListProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// Each output may be null; the list is a new handle (null when there is none).
void     CtlImageListGet(FrameId frame, HFrameImageList * list, uint32_t * entry);
uint32_t CtlImageListGetIndex(FrameId frame);

// Image control style bits: the fit.
constexpr uint32_t CTL_IMG_COVER = 0x2000;
constexpr uint32_t CTL_IMG_COVER_ANCHORED = 0x4000;
constexpr uint32_t CTL_IMG_LETTERBOX = 0x8000;

// Image control commands.
constexpr uint32_t CTL_IMG_TO_FRAME = 70;
constexpr uint32_t CTL_IMG_FROM_FRAME = 71;
constexpr uint32_t CTL_IMG_SET = 72;
constexpr uint32_t CTL_IMG_SET_TRANSFORMS = 73;

// Commands 70 and 71: a point in image coordinates (u right, v down over the picture) or in
// the frame's client units, and where the converted point goes.
struct CtlImgPoint {
    float  x, y;
    Vec2 * out;
};

// Command 72's data and the creation parameter; the texture may be null.
struct CtlImgRecord {
    HandleRec * texture;
    Vec2        textureScale;
    Vec2        textureOffset;
    Vec2        imageSize;
};

// A texture transform set on the drawn picture's texture stage.
struct CtlImgTransform {
    uint32_t stage;
    float    rows[3][4];
};

// Command 73's data.
struct CtlImgTransforms {
    uint32_t                count;
    const CtlImgTransform * transforms;
};

void CtlImgProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void CtlImgSetTexture(FrameId frame, HandleRec * texture, Vec2 imageSize, Vec2 textureScale, Vec2 textureOffset);

namespace ICtlImage {
// Presses, hovering and drag ends reported to the parent; true when the message was one of them.
bool NotifyMouse(const FrameMsg * msg, uintptr_t data);
} // namespace ICtlImage
