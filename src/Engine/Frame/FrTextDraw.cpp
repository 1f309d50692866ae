// The text calls of the API: drawing into a content layer, into the caller's model list,
// measuring, and handing a text-draw record to a frame.
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrText.h"
#include "Base/rtl/EdError.h"

// Feeds the text calls into TextLayout, which does both drawing and measuring. With a model list
// it builds models, which go to a content layer or stay with the caller; without one it only fills
// the result record.
void FrDrawText(FrameId frame, const wchar_t text[], uint32_t length, const FrRect & rect, uint32_t layoutFlags,
                int32_t style, uint32_t drawFlags, uint32_t color, FrTextResult * result, uint32_t layer) {
    FrDrawTextRecord(frame, {text, length, rect, layoutFlags, style, drawFlags, color, result}, layer);
}

void FrDrawTextRecord(FrameId frame, const FrTextDraw & record, uint32_t layer) {
    IFrame::CFrame * f = FrMsgGetFrame(frame);
    // Checked before the layout, so no models are built for a wrong layer.
    IFrame::ContentCheckLayer(f, layer);
    std::vector<HandleRec *> models;
    IFrame::TextLayout(f, record, &models);
    // Text that shows nothing adds nothing to the layer, though a requested result is still filled
    // in.
    if (!models.empty())
        IFrame::ContentAdd(f, uint32_t(models.size()), models.data(), layer, true);
}

void FrDrawTextToLayer(FrameId frame, const FrTextDraw & record, std::vector<HandleRec *> * models) {
    ASSERT(models);
    IFrame::TextLayout(FrMsgGetFrame(frame), record, models);
}

// Text without any line returns the rectangle with its opposite edges swapped.
FrRect FrMeasureText(FrameId frame, const wchar_t text[], uint32_t length, const FrRect & rect, uint32_t layoutFlags,
                     int32_t style, uint32_t drawFlags) {
    FrRect bounds{};
    FrTextResult result{FR_TEXT_WANT_BOUNDS, &bounds, nullptr, nullptr, nullptr};
    IFrame::TextLayout(FrMsgGetFrame(frame), {text, length, rect, layoutFlags, style, drawFlags, 0, &result},
                       nullptr);
    return bounds;
}

void FrMeasureTextRecord(FrameId frame, const FrTextDraw & record) {
    ASSERT(record.result);
    IFrame::TextLayout(FrMsgGetFrame(frame), record, nullptr);
}

void FrSendDraw(FrameId frame, uint32_t message, const FrTextDraw & record) {
    // The receiver gets the record's address as the first argument, so the message must be one of
    // the user range that expects it.
    ASSERT(message >= FR_MSG_USER);
    FrMsgSendInternal(FrMsgGetFrame(frame), message, reinterpret_cast<uintptr_t>(&record), 0);
}
