// The texts of the party refusal reasons and travel results, and the reason notification.
#include "Client/Communication/CommCli.h"
#include "Client/Mission/MsCli.h"
#include "Client/Party/PyCliModel.h"
#include "Const/ConstMission.h"
#include "Text/Text.h"

namespace IPyCliReason {

constexpr TextId kReasons[80] = {
    59896, 63117, 100298, 2582,  2583,  2584,  62668, 55090, 55091, 2585,  2587,  2588,  2589,  62670,
    2590,  2591,  59836,  59837, 61676, 59897, 64065, 64066, 64067, 61677, 59898, 59838, 59899, 61678,
    59900, 64903, 68607,  80958, 2592,  100298, 2593, 2594,  2595,  2596,  2597,  2598,  100298, 100298,
    2599,  2600,  75274,  77637, 2601,  2602,  2603,  2604,  2605,  2606,  2607,  2608,  2609,  2610,
    2611,  2612,  2613,   2614,  2615,  57807, 57808, 2616,  51802, 2617,  51803, 2618,  57809, 2619,
    82876, 83575, 83576,  85987, 88098, 88099, 89153, 89154, 89155, 89156,
};
constexpr TextId kTravelResults[8] = {33746, 2620, 2621, 2622, 2623, 2624, 2625, 51804};
// What a reason without a text of its own, or outside the table, shows.
constexpr TextId TEXT_REASON_DEFAULT = 2599;
constexpr TextId TEXT_REASON_70_PARAM = 82779;

// The current map's mission record; null without a map.
const ConstMission * Mission() {
    const uint32_t map = MsCliGetMapId();
    return map < MSCLI_MAP_NONE ? ConstGetMission(map) : nullptr;
}

} // namespace IPyCliReason

const uint16_t * PyCliReasonText(uint32_t reason) {
    using namespace IPyCliReason;
    const TextId id = reason < 80 && kReasons[reason] != TEXT_ID_NONE ? kReasons[reason] : TEXT_REASON_DEFAULT;
    const ConstMission * mission = Mission();
    switch (reason) {
    case 46:
    case 47:
        return TextEncodeIdParams(id, TEXT_PARAM_NUM1, mission ? mission->levelLow : 0u, TEXT_PARAM_NUM1 + 1,
                                  mission ? mission->levelHigh : 0u, TEXT_PARAM_END);
    case 68:
        return TextEncodeIdParams(id, TEXT_PARAM_NUM1, mission ? mission->limits[1] - mission->limits[2] : 0u,
                                  TEXT_PARAM_END);
    case 70:
        return TextEncodeIdParams(id, TEXT_PARAM_TEXT1, TextEncodeId(TEXT_REASON_70_PARAM), TEXT_PARAM_END);
    default: return TextEncodeId(id);
    }
}

const uint16_t * PyCliTravelResultText(uint32_t result) {
    using namespace IPyCliReason;
    return TextEncodeId(result < 8 ? kTravelResults[result] : TEXT_REASON_DEFAULT);
}

void PyCliPostReason(uint32_t message, uint32_t reason) {
    const uint16_t * text = PyCliReasonText(reason);
    CommCliPostText(10, text);
    PyCliPost(message, PyCliReasonNotice{reason, text});
}
