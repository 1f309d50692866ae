// Alpha: each frame's own alpha, the effective alpha handed down to its models and children,
// fades over time, and frames closed when their fade ends.
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrMsg.h"
#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrModel.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace IFrame {
namespace {

// Keeps each frame's own alpha, multiplies it down the tree and moves it over time. Setting an
// alpha or stepping a fade ends in AlphaPropagate, which carries the effective alpha to the models
// or the notified frame and then to the children. FrFadeContent only queues a fade; FadeUpdate
// steps it, and a fade that ends with the close flag moves its frame to a second list, which
// CloseUpdate empties by destroying. State changes and messages can run handlers, so the id and
// the pointer are checked together before a frame is used again.
constexpr uint32_t FADE_CLOSE = 1;
constexpr uint32_t FADE_FOCUS = 2;
constexpr uint32_t FADE_FROM_START = 4;

// Both lists run through the same link, so a part can wait in only one of them at a time.
struct CFadeLists {
    TList<CContentPart> fades{&CContentPart::fadeLink};
    TList<CContentPart> closes{&CContentPart::fadeLink};
};

CFadeLists & Lists() {
    static CFadeLists s_lists;
    return s_lists;
}

// An unlinked link points to itself. A part waiting to close is linked too, so the flag has to
// rule it out.
bool Fading(const CContentPart & part) {
    return part.fadeLink.prev != &part.fadeLink && !part.closing;
}

// Where a fade from start to end stands when it shows the current own alpha.
void DeriveElapsed(CContentPart * part) {
    // With start 0.5, end 1, 2 seconds and a current alpha of 0 this gives 2 * -0.5 / 0.5 = -2, so
    // the fade takes 4 seconds at its normal rate and does not jump. Equal ends or no duration
    // count as fully elapsed, which also avoids a division by zero.
    if (part->fadeDuration > 0 && part->fadeEnd != part->fadeStart)
        part->fadeElapsed = part->fadeDuration * (part->alpha - part->fadeStart) / (part->fadeEnd - part->fadeStart);
    else
        part->fadeElapsed = part->fadeDuration;
}

void SetOwnAlpha(CFrame * frame, float alpha) {
    frame->content.alpha = alpha;
    AlphaPropagate(frame, EffectiveAlpha(frame));
}

void FadeStep(CFrame * frame, float seconds) {
    CContentPart & part = frame->content;
    const FrameId id = frame->msg.id;
    part.fadeElapsed += seconds;
    const float alpha = part.fadeDuration > 0
                            ? part.fadeStart + std::min(part.fadeElapsed / part.fadeDuration, 1.0f) * (part.fadeEnd - part.fadeStart)
                            : part.fadeEnd;
    SetOwnAlpha(frame, alpha);
    // The fields are read again after the handlers: a fade restarted by one of them has time left
    // and must not be ended by this step.
    if (!FrMsgIsAlive(id, frame) || !Fading(part) || part.fadeElapsed < part.fadeDuration)
        return;
    // The focus change runs handlers, which may destroy the frame or start another fade.
    if (part.fadeFlags & FADE_FOCUS) {
        KeySetFocus(frame);
        if (!FrMsgIsAlive(id, frame) || !Fading(part) || part.fadeElapsed < part.fadeDuration)
            return;
    }
    // Until CloseUpdate runs, a new FrFadeContent can still take the frame back.
    if (part.fadeFlags & FADE_CLOSE) {
        part.closing = true;
        ListLinkTail(&Lists().closes, &part);
    } else {
        ListRemove(&Lists().fades, &part);
    }
}

bool IsLayerRoot(const CFrame * frame) {
    return (frame->style & (FR_STYLE_POPUP | FR_STYLE_OVERLAY)) != 0;
}

} // namespace

// Rounds to the nearest step, so an alpha of 0.001 (0.255) becomes 0 and counts as zero in
// AlphaPropagate.
uint32_t AlphaByte(float alpha) {
    return uint32_t(std::lrint(alpha * 255));
}

float EffectiveAlpha(const CFrame * frame) {
    float alpha = 1;
    for (; frame; frame = frame->Parent()) {
        alpha *= frame->content.alpha;
        if (IsLayerRoot(frame))
            break;
    }
    return std::clamp(alpha, 0.0f, 1.0f);
}

void AlphaPropagate(CFrame * frame, float alpha) {
    const FrameId id = frame->msg.id;
    const uint32_t byte = AlphaByte(alpha);
    // A focus-loss handler of the change may destroy the frame.
    if ((byte == 0) != bool(frame->state & FR_STATE_ALPHA_ZERO)) {
        StateSet(frame, 0, 0, FR_STATE_ALPHA_ZERO);
        if (!FrMsgIsAlive(id, frame))
            return;
    }
    // A notified frame gets the alpha in place of its models; the pointer is to a local, good only
    // during the send.
    if (frame->state & FR_STATE_ALPHA_NOTIFY) {
        FrMsgSendInternal(frame, FR_MSG_ALPHA_CHANGED, reinterpret_cast<uintptr_t>(&alpha), 0);
        if (!FrMsgIsAlive(id, frame))
            return;
    } else {
        for (const std::vector<HandleRec *> & layer : frame->content.layers) {
            for (HandleRec * model : layer)
                GrModelSetAlpha(model, byte);
        }
    }
    // A handler may change the tree: the children are taken first and checked one by one.
    std::vector<std::pair<FrameId, CFrame *>> children;
    const TList<CRelation> & list = frame->relation.children;
    for (CRelation * child = list.Head(); child; child = list.Next(child)) {
        // Popups and overlays start their own product, as in EffectiveAlpha.
        if (!IsLayerRoot(child->frame))
            children.emplace_back(child->frame->msg.id, child->frame);
    }
    for (const auto & [childId, child] : children) {
        if (FrMsgIsAlive(childId, child))
            AlphaPropagate(child, alpha * child->content.alpha);
    }
}

void FadeUpdate(float seconds) {
    std::vector<std::pair<FrameId, CFrame *>> fading;
    const TList<CContentPart> & fades = Lists().fades;
    for (CContentPart * part = fades.Head(); part; part = fades.Next(part))
        fading.emplace_back(part->frame->msg.id, part->frame);
    for (const auto & [id, frame] : fading) {
        if (FrMsgIsAlive(id, frame) && Fading(frame->content))
            FadeStep(frame, seconds);
    }
}

void CloseUpdate() {
    // The head is read afresh each round, since destroying one frame may unlink others.
    while (CContentPart * part = Lists().closes.Head()) {
        ListRemove(&Lists().closes, part);
        part->closing = false;
        Destroy(part->frame);
    }
}

void FadeLeave(CFrame * frame) {
    ListUnlink(&frame->content.fadeLink);
    frame->content.closing = false;
}

} // namespace IFrame

using IFrame::CFrame;

void FrSetAlpha(FrameId id, float alpha) {
    ASSERT(alpha >= 0 && alpha <= 1);
    CFrame * frame = FrMsgGetFrame(id);
    IFrame::CContentPart & part = frame->content;
    if (part.alpha == alpha)
        return;
    part.alpha = alpha;
    // A running fade goes on from the new alpha instead of overwriting it at the next step.
    if (IFrame::Fading(part))
        IFrame::DeriveElapsed(&part);
    IFrame::AlphaPropagate(frame, IFrame::EffectiveAlpha(frame));
}

float FrGetAlpha(FrameId id) {
    return FrMsgGetFrame(id)->content.alpha;
}

void FrSetAlphaNotify(FrameId id, int on) {
    IFrame::StateSwitch(FrMsgGetFrame(id), FR_STATE_ALPHA_NOTIFY, on != 0);
}

void FrFadeContent(FrameId id, uint32_t flags, float start, float end, float seconds) {
    ASSERT(seconds >= 0);
    ASSERT(start >= 0 && start <= 1 && end >= 0 && end <= 1);
    CFrame * frame = FrMsgGetFrame(id);
    if (flags & IFrame::FADE_FROM_START) {
        FrSetAlpha(id, start);
        if (!FrMsgIsAlive(id, frame))
            return;
    }
    IFrame::CContentPart & part = frame->content;
    part.fadeFlags = flags;
    part.fadeStart = start;
    part.fadeEnd = end;
    part.fadeDuration = seconds;
    // Without FADE_FROM_START the fade joins at the current alpha: from 0 to 1 in 2 seconds at
    // alpha 0.5 leaves 1 second. With 0 seconds the end value is set by the next FadeUpdate, not
    // here.
    IFrame::DeriveElapsed(&part);
    part.closing = false;
    ListLinkTail(&IFrame::Lists().fades, &part);
}
