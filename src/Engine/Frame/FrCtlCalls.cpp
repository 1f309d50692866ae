// Framework calls in the forms the controls use (see FrCtlCalls.h).
#include "Engine/Frame/FrCtlCalls.h"
#include "Engine/Frame/FrImageList.h"
#include "Engine/Frame/FrMsg.h"
#include "Base/rtl/EdError.h"

// Thin forms of the message, handler and image-list calls, each passing its arguments on to the
// framework, some with a fixed command number. Attaching a procedure first pushes an empty
// handler, so that the index exists when FrMsgSetProc fills it in.
uint32_t FrAttachProcData(FrameId id, uint32_t data, FrameProc proc, uintptr_t param) {
    ASSERT(proc && !(data & FR_PROC_ACTIVE));
    TArray<IFrame::CHandler> & handlers = FrMsgGetFrame(id)->msg.handlers;
    handlers.Push(IFrame::CHandler{nullptr, 0, 0});
    const uint32_t index = uint32_t(handlers.Count() - 1);
    FrMsgSetProc(id, index, proc, data, param);
    return index;
}

void FrForwardMessage(FrameId frame, uint32_t message, uintptr_t data, uintptr_t result) {
    FrMsgSendInternal(FrMsgGetFrame(frame), message, data, result);
}

void FrSendCmd72Zero(FrameId frame) {
    FrSendMessage(frame, FR_MSG_USER + 2, 0, 0);
}

void FrSendCmd72(FrameId frame, uintptr_t value) {
    FrSendMessage(frame, 72, value, 0);
}

void FrSendCmd76(FrameId frame, uintptr_t value) {
    FrSendMessage(frame, 76, value, 0);
}

void UiCtlDestroyChild1(FrameId frame) {
    // A frame without a child 1 gives a zero id and nothing is destroyed.
    if (const FrameId child = FrGetChild(frame, 1))
        FrDestroy(child);
}

void FrSendCmd75(FrameId frame, uintptr_t data, uintptr_t result) {
    FrSendMessage(frame, FR_MSG_USER + 5, data, result);
}

void FrImageListAddFrame(HFrameImageList list, ImgFormat format, uint32_t blend, uint32_t flags) {
    FrImageListAddLayer(list, format, blend, flags);
}

void FrImageListUpdate(HFrameImageList list, uint32_t mode, uint32_t word) {
    FrImageListSetMaterial(list, mode, word);
}

HandleRec * FrImageListGetEntryRect(HFrameImageList handle, uint32_t entry, Vec2 * size, Vec2 * origin) {
    // Called for the size and origin it writes; the texture handle it returns is not needed and is
    // closed at once.
    HandleClose(FrImageListGetEntry(handle, entry, size, origin));
    IFrame::CImageList & list = IFrame::ImageListOf(handle);
    const IFrame::CCellPlace place = IFrame::ImageListPlace(list, entry);
    // The page of layer 0 belongs to the list, so the caller receives a handle of its own.
    return HandleDuplicate(IFrame::ImageListPageForWrite(list, 0, place.page));
}

HandleRec * FrImageListGetTexture(HFrameImageList list, uint32_t entry, Vec2 * size, Vec2 * origin) {
    return FrImageListGetComposedTexture(list, entry, size, origin);
}
