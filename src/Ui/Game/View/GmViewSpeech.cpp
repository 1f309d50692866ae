// The in-game view's speech bubbles and floating texts. A character's own line (message 166)
// carries only the agent and the text: its bubble takes its life time from the text and is not
// cut. Chat lines of agents (channels 1 and 11) and of players (1, 3 and 11) show for 3 seconds,
// a player's cut when long, except in battle instances of maps that keep them to the chat.
#include "Ui/Game/View/GmViewSpeech.h"
#include "Ui/Game/View/GmViewLabels.h"
#include "Ui/Game/Labels/At.h"
#include "AgentView/AvAgent.h"
#include "Client/Character/CharCliModel.h"
#include "Client/Character/CharCliNotice.h"
#include "Client/Mission/MsCli.h"

namespace IGmViewSpeech {
namespace {

constexpr int32_t  ORDER_KEY = -7;
constexpr uint32_t CHAT_MS = 3000;
constexpr uint32_t INSTANCE_BATTLE = 1, MAP_CHAT_ONLY = 0x40000;

bool ChatBubbles() {
    return !(MsCliGetInstanceKind() == INSTANCE_BATTLE && (MsCliGetMapRecordFlags() & MAP_CHAT_ONLY));
}

void Bubble(FrameId view, uint32_t message, const AtSpeechRequest & request) {
    if (!GmViewLabelAgentValid(message, request.agent))
        return;
    GmViewDestroyLabels(view, AT_CHILD_MONOLOG + request.agent);
    const FrameId bubble =
        FrCreate(view, 0, AT_CHILD_MONOLOG + request.agent, AtMonologProc, reinterpret_cast<uintptr_t>(&request),
                 nullptr);
    FrSetOrderKey(bubble, ORDER_KEY);
}

} // namespace
} // namespace IGmViewSpeech

void GmViewSpeechSubscribe(FrameId view) {
    for (const uint32_t message : {UI_MSG_AGENT_FLOAT_TEXT, UI_MSG_AGENT_FLOAT_TEXT_REMOVE, UI_MSG_AGENT_FLOAT_VALUE_REMOVE,
                                   UI_MSG_AGENT_FLOAT_MESSAGE_REMOVE, uint32_t(UI_MSG_CHAR_VALUES166),
                                   UI_MSG_AGENT_BUBBLE_REMOVE, uint32_t(UI_MSG_CHAT_AGENT),
                                   uint32_t(UI_MSG_CHAT_PLAYER97)})
        FrSubscribeMessage(view, message);
}

bool GmViewSpeechMessage(FrameId view, uint32_t message, uintptr_t data) {
    using namespace IGmViewSpeech;
    const auto * words = reinterpret_cast<const uint32_t *>(data);
    switch (message) {
    case UI_MSG_AGENT_FLOAT_TEXT:
        if (GmViewLabelAgentValid(message, words[0]))
            FrSetOrderKey(FrCreate(view, 0, AT_CHILD_FLOAT + words[0], AtFloatProc, data, nullptr), ORDER_KEY);
        return true;
    case UI_MSG_AGENT_FLOAT_TEXT_REMOVE:
    case UI_MSG_AGENT_FLOAT_VALUE_REMOVE:
    case UI_MSG_AGENT_FLOAT_MESSAGE_REMOVE:
        if (GmViewLabelAgentValid(message, words[0]))
            GmViewDestroyLabels(view, AT_CHILD_FLOAT + words[0]);
        return true;
    case UI_MSG_CHAR_VALUES166: {
        const auto & line = *reinterpret_cast<const CharCliValueData *>(data);
        Bubble(view, message, {line.value, static_cast<const uint16_t *>(line.data), 0, 0});
        return true;
    }
    case UI_MSG_AGENT_BUBBLE_REMOVE:
        if (GmViewLabelAgentValid(message, words[0]))
            GmViewDestroyLabels(view, AT_CHILD_MONOLOG + words[0]);
        return true;
    case UI_MSG_CHAT_AGENT: {
        const auto & line = *reinterpret_cast<const CharCliChatNotice95 *>(data);
        if (!line.zero && (line.channel == 1 || line.channel == 11) && ChatBubbles())
            Bubble(view, message, {line.agent, line.text, CHAT_MS, 0});
        return false;
    }
    case UI_MSG_CHAT_PLAYER97: {
        const auto & line = *reinterpret_cast<const CharCliChatNotice97 *>(data);
        if ((line.channel == 1 || line.channel == 3 || line.channel == 11) && ChatBubbles())
            if (const AgentId agent = CharCliGetPlayerAgent(line.player))
                Bubble(view, message, {agent, line.text, CHAT_MS, 1});
        return false;
    }
    default: return false;
    }
}
