/*
 * Puts a mission status line and a character action button on a coloured backdrop and traces their
 * frames by name, in OV_DEV builds only. The backdrop comes first as the parent of both parts. The
 * status line gets its buttons from a record sent to it, so they are looked up after that message.
 * The action button's menu entries appear later, so a procedure attached to the button traces them
 * at layout.
 */
#include "Ui/Game/Hud/GmHudPartsGallery.h"
#ifdef OV_DEV
#include "Ui/Game/Hud/GmCharAction.h"
#include "Ui/Game/Hud/GmMissionStatus.h"
#include "Base/rtl/Log.h"
#include "Ui/Controls/UiCtlDev.h"

#include <string>

namespace IGmHudPartsGallery {
namespace {

constexpr char     TRACE[] = "UiCtlGallery";
constexpr uint32_t BACKDROP_ARGB = 0xFF102418;
constexpr uint32_t STATUS_CHILD = 1, ACTION_CHILD = 2;
constexpr uint32_t STATUS_FLAGS = 0x5A, ALL_ACTIONS = 0x3F;
constexpr Vec2     STATUS_AT = {120, 520}, STATUS_SIZE = {520, 64};
constexpr Vec2     ACTION_AT = {120, 360}, ACTION_SIZE = {24, 24};

// "<prefix><n>", appended rather than added (a temporary's insert trips a false overlap warning).
std::string Numbered(const char prefix[], uint32_t n) {
    std::string name(prefix);
    name += std::to_string(n);
    return name;
}

// Each entry of an opened menu is traced once it is there: the button lays the menu out first.
void ActionTraceProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    FrDefaultProc(msg, data, result);
    if (msg->message != FR_MSG_LAYOUT)
        return;
    const FrameId menu = FrGetChild(msg->frame, 0);
    for (FrameId item = menu ? FrGetRelative(menu, 1, 0) : 0; item; item = FrGetRelative(menu, 5, item))
        if (!FrGetUserData(item)) {
            // The user data marks an entry as traced, so later layouts do not trace it again.
            FrSetUserData(item, 1);
            UiDevTraceNamed(Numbered("entry-", FrGetChildId(item)), item);
        }
}

} // namespace
} // namespace IGmHudPartsGallery

void GmHudPartsGalleryCreate() {
    using namespace IGmHudPartsGallery;
    const FrameId backdrop = UiDevCreateBackdrop(BACKDROP_ARGB);
    LogPrintA(0, "%s: backdrop is frame %u, colour %08X", TRACE, backdrop, BACKDROP_ARGB);

    const FrameId status = FrCreate(backdrop, 0, STATUS_CHILD, GmMissionStatusProc, 0, nullptr);
    FrSetPosition(status, STATUS_AT, STATUS_SIZE);
    // Word 0 is zero, meaning no timer; otherwise the status line would refuse a record whose word
    // 4 has no duration.
    const GmMissionStatusRecord record = {{0, 0, STATUS_FLAGS, 0, 0, 0}, nullptr, nullptr};
    FrSendMessage(status, GM_MISSION_STATUS_SET, reinterpret_cast<uintptr_t>(&record), 0);
    UiDevTraceNamed("status", status);
    // Which buttons exist depends on the record's flags, so an absent id is passed over.
    for (uint32_t id = 0; id < 3; ++id)
        if (const FrameId button = FrGetChild(status, id))
            UiDevTraceNamed(Numbered("status-button-", id), button);

    const GmCharActionData action = {ALL_ACTIONS, L"Tamsin Vale"};
    const FrameId button =
        FrCreate(backdrop, 0, ACTION_CHILD, GmCharActionProc, reinterpret_cast<uintptr_t>(&action), nullptr);
    FrSetPosition(button, ACTION_AT, ACTION_SIZE);
    FrAttachProc(button, ActionTraceProc, 0);
    UiDevTraceNamed("action", button);
    FrBringToFront(backdrop);
}
#endif
