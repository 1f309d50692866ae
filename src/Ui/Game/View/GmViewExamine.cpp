// The developers' look into the world: which prop file lies under the mouse, and the server's
// examine command for the selected agent, once or on every selection while examine mode is on.
#include "Ui/Game/View/GmViewExamine.h"
#include "Ui/Game/Chat/GmChat.h"
#include "Ui/Game/View/GmViewState.h"
#include "AgentView/Av.h"
#include "AgentView/Selection/AvSelect.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Client/Chat/Ct.h"
#include "Client/Communication/CommCli.h"
#include "Client/Mission/MsCli.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Map/Map.h"
#include "Text/Text.h"

#include <cmath>
#include <cwchar>

namespace IGmViewExamine {
namespace {

constexpr float    RAY_LENGTH = 25000.0f;
constexpr uint32_t CHANNEL_NOTICE = 10, CHAT_TARGET = 0;
constexpr TextId   TEXT_LITERAL = 8;

void SendExamine() {
    const uint32_t agent = AvGetSelection();
    if (!agent)
        return;
    // Room for any 32-bit id.
    wchar_t command[32];
    // The command text takes 10 characters and the largest id 10 digits, so with the terminator at
    // most 21 of the 32 are used.
    std::swprintf(command, std::size(command), L"/.examine %u", agent);
    CommCliSendChat(command, CHAT_TARGET);
}

void ToggleExamine() {
    // A reference into the view's shared state: flipping it here is what makes
    // GmViewExamineMessage act on later selection changes.
    bool & mode = GmViewGetState().flags.examineMode;
    mode = !mode;
    const wchar_t * state = mode ? L"Examine mode enabled." : L"Examine mode disabled.";
    CtChatLogAdd(TextEncodeIdParams(TEXT_LITERAL, TEXT_PARAM_STR1, state, TEXT_PARAM_END), CHANNEL_NOTICE);
}

} // namespace
} // namespace IGmViewExamine

void GmViewExamineSubscribe(FrameId view) {
    FrSubscribeMessage(view, UI_MSG_CHAT_EXAMINE);
    FrSubscribeMessage(view, UI_MSG_TOGGLE_EXAMINE);
    // Subscribed whether or not examine mode is on; GmViewExamineMessage drops selection changes
    // while the mode is off.
    FrSubscribeMessage(view, UI_MSG_SELECTION_CHANGED);
}

void GmViewExamineMessage(uint32_t message) {
    using namespace IGmViewExamine;
    // A chat request examines once in either mode, a selection change only while the mode is on.
    // Map flag 3 is checked for each of them, so a mode left on sends nothing on a map without the
    // flag.
    const bool examine = message == UI_MSG_CHAT_EXAMINE ||
                         (message == UI_MSG_SELECTION_CHANGED && GmViewGetState().flags.examineMode);
    if ((examine || message == UI_MSG_TOGGLE_EXAMINE) && !MsCliIsMapFlag3())
        return;
    if (examine)
        SendExamine();
    else if (message == UI_MSG_TOGGLE_EXAMINE)
        ToggleExamine();
}

void GmViewPickProp() {
    using namespace IGmViewExamine;
    const Vec2 mouse = GmViewGetState().mousePosition;
    // A mouse position that is not finite gives no ray to cast.
    if (!std::isfinite(mouse.x) || !std::isfinite(mouse.y))
        return;
    Vec3 nearPoint{}, farPoint{}, direction{};
    GrTransformViewToWorld(&nearPoint, false, mouse.x, mouse.y);
    GrTransformViewToWorld(&farPoint, true, mouse.x, mouse.y);
    direction = {farPoint.x - nearPoint.x, farPoint.y - nearPoint.y, farPoint.z - nearPoint.z};
    // Normalised so that the ray length is measured in world units. If the near and far points
    // give no usable direction, there is nothing to test.
    if (!Vec3NormalizeSelf(&direction))
        return;
    float length = RAY_LENGTH;
    // Terrain goes first and shares its length with the prop test, so a ground hit that shortens
    // it to 300 keeps props further away from being reported.
    MapIntersectTerrain(nearPoint, direction, &length);
    uint32_t prop = 0;
    if (!MapIntersectProps(nearPoint, direction, &length, &prop)) {
        LogPrintA(0, "No prop intersection found");
        return;
    }
    const wchar_t * name = MapGetPropFileName(prop);
    // A missing name counts as id 0, and both that and a name without an id fall through to
    // logging the text, empty if there is none.
    if (const uint32_t file = name ? FileNameToId(name) : 0)
        LogPrintA(0, "Intersection with prop file 0x%x found", file);
    else
        LogPrintA(0, "Intersection with prop file \"%ls\" found", name ? name : L"");
}
