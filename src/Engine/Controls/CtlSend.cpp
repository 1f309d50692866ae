// Senders of the controls' commands, and the release of a record's handle.
#include "Engine/Controls/Ctl.h"
#include "Base/rtl/Handle.h"

namespace ICtl {
namespace {

// Wraps control commands in plain functions, each sending one fixed message number to a frame.
// Commands with two words go through SendPair, whose pair lives only for the call, so a receiver
// must copy what it keeps; questions go through Query. What a number means is up to the receiving
// control: 72 is sent here both with a pair and as a question.
void SendPair(FrameId frame, uint32_t message, uint32_t a, uint32_t b, uintptr_t out) {
    const CtlPair pair{a, b};
    FrSendMessage(frame, message, reinterpret_cast<uintptr_t>(&pair), out);
}

uint32_t Query(FrameId frame, uint32_t message) {
    // Stays 0 when nothing answers, so the caller cannot tell that from a real 0.
    uint32_t answer = 0;
    FrSendMessage(frame, message, 0, reinterpret_cast<uintptr_t>(&answer));
    return answer;
}

} // namespace
} // namespace ICtl

void CtlSendMsg70(FrameId frame) {
    FrSendMessage(frame, 70, 0, 0);
}

void CtlSendMsg71(FrameId frame, uint32_t a, uint32_t b, uintptr_t out) {
    ICtl::SendPair(frame, 71, a, b, out);
}

void CtlSendMsg72(FrameId frame, uint32_t a, uint32_t b, uintptr_t out) {
    ICtl::SendPair(frame, 72, a, b, out);
}

void CtlSendMsg74(FrameId frame, uintptr_t value) {
    FrSendMessage(frame, 74, value, 0);
}

void CtlSendMsg77(FrameId frame, uintptr_t value) {
    FrSendMessage(frame, 77, value, 0);
}

void CtlSendMsg78(FrameId frame, uintptr_t value) {
    FrSendMessage(frame, 78, value, 0);
}

void CtlSendMsg79(FrameId frame, const void * pointer) {
    FrSendMessage(frame, 79, reinterpret_cast<uintptr_t>(pointer), 0);
}

void CtlSendMsg80(FrameId frame, uintptr_t value) {
    FrSendMessage(frame, 80, value, 0);
}

uint32_t CtlQueryValue72(FrameId frame) {
    return ICtl::Query(frame, 72);
}

uint32_t CtlQueryValue73(FrameId frame) {
    return ICtl::Query(frame, 73);
}

void ReleaseHandleAt0(HandleRec * const * record) {
    // The record still holds the old handle value afterwards, so it must not be used as an open
    // handle again.
    HandleCloseSafe(*record);
}
