// Captions and key captions of frames: the encoded text kept, its display text decoded by the
// text system and redrawn when it arrives; captions decoded again after a language change.
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrCursor.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrMsg.h"
#include "Base/rtl/EdError.h"
#include "Text/TextDecode.h"

#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace IFrame {
namespace {

enum CaptionKind : uint32_t { CAPTION = 0, CAPTION_KEY = 1, CAPTION_KINDS = 2 };

struct CCaptionText {
    std::vector<uint16_t> source;   // the encoded text with its 0 terminator
    std::wstring          display;  // valid once decoded
    bool                  decoded = false;
    uintptr_t             serial = 0;  // the pending decode, 0 for none
};

struct CCaptions {
    std::map<FrameId, CCaptionText[CAPTION_KINDS]>            records;
    std::unordered_map<uintptr_t, std::pair<FrameId, uint32_t>> pending;  // by serial
    uintptr_t                                                 serial = 0;
};

CCaptions & Captions() {
    static CCaptions s_captions;
    return s_captions;
}

void Decoded(uintptr_t serial, const wchar_t * text) {
    CCaptions & captions = Captions();
    const auto found = captions.pending.find(serial);
    if (found == captions.pending.end())
        return;
    const auto [id, kind] = found->second;
    captions.pending.erase(found);
    CCaptionText & caption = captions.records.at(id)[kind];
    caption.serial = 0;
    caption.display = text ? text : L"";
    caption.decoded = true;
    ContentInvalidate(FrMsgGetFrame(id), 0, 0);
}

// A decode still pending is dropped: its text would be stale.
void Cancel(CCaptionText & caption) {
    if (!caption.serial)
        return;
    TextDecodeCancel(Decoded, caption.serial);
    Captions().pending.erase(caption.serial);
    caption.serial = 0;
}

// The source stays; the display text goes until the new one arrives (perhaps within the call).
void Request(FrameId id, uint32_t kind) {
    CCaptions & captions = Captions();
    CCaptionText & caption = captions.records.at(id)[kind];
    Cancel(caption);
    caption.display.clear();
    caption.decoded = false;
    caption.serial = ++captions.serial;
    captions.pending.emplace(caption.serial, std::make_pair(id, kind));
    TextDecodeRequest(caption.source.data(), Decoded, caption.serial);
}

void Set(FrameId id, const uint16_t encoded[], uint32_t kind) {
    ASSERTMSG(encoded, "A caption needs a text.");
    FrMsgGetFrame(id);
    CCaptionText & caption = Captions().records[id][kind];
    Cancel(caption);
    size_t length = 0;
    while (encoded[length])
        ++length;
    caption.source.assign(encoded, encoded + length + 1);
    Request(id, kind);
}

const wchar_t * Get(FrameId id, uint32_t kind) {
    FrMsgGetFrame(id);
    const CCaptions & captions = Captions();
    const auto found = captions.records.find(id);
    if (found == captions.records.end() || !found->second[kind].decoded)
        return L"";
    return found->second[kind].display.c_str();
}

} // namespace

void NonClientLeave(CFrame * frame) {
    ASSERTMSG(Mouse().target != frame, "A frame is destroyed while the mouse tracks it.");
    CCaptions & captions = Captions();
    const auto found = captions.records.find(frame->msg.id);
    if (found == captions.records.end())
        return;
    for (CCaptionText & caption : found->second)
        Cancel(caption);
    captions.records.erase(found);
}

void CaptionRedecodeAll() {
    std::vector<FrameId> ids;
    for (const auto & [id, texts] : Captions().records) {
        if (!texts[CAPTION].source.empty())
            ids.push_back(id);
    }
    // A text decoded within the call redraws its frame, which cannot end a caption record.
    for (FrameId id : ids)
        Request(id, CAPTION);
}

} // namespace IFrame

void FrSetCaption(FrameId frame, const uint16_t encoded[]) {
    IFrame::Set(frame, encoded, IFrame::CAPTION);
}

void FrSetCaptionKey(FrameId frame, const uint16_t encoded[]) {
    IFrame::Set(frame, encoded, IFrame::CAPTION_KEY);
}

const wchar_t * FrGetCaption(FrameId frame) {
    return IFrame::Get(frame, IFrame::CAPTION);
}

const wchar_t * FrGetCaptionKey(FrameId frame) {
    return IFrame::Get(frame, IFrame::CAPTION_KEY);
}
