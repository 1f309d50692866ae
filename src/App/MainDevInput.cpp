// Development runs: a fixed script of OS input records, and a checksum of the input events
// that the frame results carry.
#include "App/MainDev.h"
#ifdef OV_DEV
#include "Base/rtl/Crc.h"
#include "Base/rtl/Mem.h"
#include "Engine/Events/Evt.h"
#include "Os/OsInput.h"

#include <initializer_list>

namespace IMainDevInput {

struct Step {
    uint32_t frame;
    OsInputMsg msg;
};

// Key repeat, a character, Shift+A released by the loss of activation, mouse motion, a click
// and the wheel, all on an 800 x 600 window.
const Step SCRIPT[] = {
    {5, {OS_INPUT_WINDOW_SIZE, 800, 600, 0, 0, nullptr}},
    {10, {OS_INPUT_KEY_DOWN, 0, 0, 'A', 0, nullptr}},
    {10, {OS_INPUT_KEY_DOWN, 0, 0, 'A', OS_INPUT_FLAG_REPEAT, nullptr}},
    {10, {OS_INPUT_CHAR, 0, 0, 'a', 0, nullptr}},
    {10, {OS_INPUT_KEY_UP, 0, 0, 'A', 0, nullptr}},
    {20, {OS_INPUT_MOUSE_MOVE, 400, 300, 0, 0, nullptr}},
    {20, {OS_INPUT_MOUSE_DOWN, 400, 300, 0, 0, nullptr}},
    {20, {OS_INPUT_MOUSE_MOVE, 410, 300, 0, 0, nullptr}},
    {20, {OS_INPUT_MOUSE_UP, 410, 300, 0, 0, nullptr}},
    {20, {OS_INPUT_WHEEL, 410, 300, uint32_t(-120), 0, nullptr}},
    {30, {OS_INPUT_KEY_DOWN, 0, 0, OS_KEY_SHIFT, 0, nullptr}},
    {30, {OS_INPUT_KEY_DOWN, 0, 0, 'A', 0, nullptr}},
    {30, {OS_INPUT_WINDOW_ACTIVATION, 0, 0, 0, 0, nullptr}},
};

uint32_t s_checksum;

void Fold(const EvtDispatch * event, const void * data) {
    s_checksum = CrcUpdate(s_checksum, &event->type, sizeof(event->type));
    // A secret field's keys are counted as recorded, blanked, which is what a playback types.
    uint8_t blanked[12];
    if (event->flags & EVT_DISPATCH_SECRET)
        data = EvtRecBlanked(event->type, event->size, data, blanked);
    s_checksum = CrcUpdate(s_checksum, data, event->size);
}

// Whole translated records, as the IME layers post them: no window is needed.
void Post(const OsInputMsg & msg) {
    auto * block = static_cast<OsInputMsg *>(ALLOC(sizeof(OsInputMsg), 0));
    *block = msg;
    const OsInputEvent record{nullptr, OS_INPUT_APP_WHOLE_MSG, 0, 0, block};
    OsInputPostEvent(&record);
}

} // namespace IMainDevInput

void MainDevPostScriptedInput(uint32_t frame) {
    for (const IMainDevInput::Step & step : IMainDevInput::SCRIPT)
        if (step.frame == frame)
            IMainDevInput::Post(step.msg);
}

void MainDevPostGrNotice() {
    IMainDevInput::Post({OS_INPUT_GR_NOTICE, 0, 0, 0, 0, nullptr});
}

void MainDevHookInputChecksum() {
    IMainDevInput::s_checksum = 0;
    for (uint32_t type : {EVT_CHAR, EVT_KEY_DOWN, EVT_KEY_UP, EVT_MOUSE_DOWN, EVT_MOUSE_MOVE, EVT_MOUSE_UP,
                          EVT_MOUSE_WHEEL, EVT_WINDOW_SIZE})
        EvtRegisterHandler(type, IMainDevInput::Fold, 0);
}

uint32_t MainDevInputChecksum() {
    return IMainDevInput::s_checksum;
}
#endif
