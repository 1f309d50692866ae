// The effect rows both commander windows hang below themselves.
#include "Ui/Game/Hud/GmAgentCmd.h"

namespace IGmAgentCmdRows {
namespace {

constexpr float BELOW_GAP = 9, ROW_GAP = 3;

// A row measured for the window's width and hung below `top` (frame y grows upward).
float HangBelow(FrameId row, float width, float top) {
    const Vec2 size = FrMeasure(row, {width, 0});
    FrSetPosition(row, {0, top - size.y}, {width, size.y});
    return size.y;
}

} // namespace
} // namespace IGmAgentCmdRows

void GmCmdHangEffectRows(FrameId effects, FrameId below, float width, uint32_t effectsIcon, uint32_t belowIcon) {
    using namespace IGmAgentCmdRows;
    FrSendMessage(below, GM_CMD_SET_MODE, reinterpret_cast<uintptr_t>(&belowIcon), 0);
    FrSendMessage(effects, GM_CMD_SET_MODE, reinterpret_cast<uintptr_t>(&effectsIcon), 0);
    const float nearest = HangBelow(below, width, -BELOW_GAP);
    HangBelow(effects, width, -BELOW_GAP - nearest - ROW_GAP);
}
