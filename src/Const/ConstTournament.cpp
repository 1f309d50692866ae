// Tournament texts.
#include "Const/ConstAccount.h"
#include "Base/rtl/EdError.h"
#include "Text/Text.h"

#include <iterator>

namespace IConstTournament {

constexpr uint32_t TEXTS = 32;
// The run is consecutive: index 2 gives 81892 and index 31 gives 81921.
constexpr TextId   RUN_FIRST = 81892;   // texts 2-31
constexpr TextId   STATE_TEXTS[] = {73504, 73499, 73500, 73501, 73497};
constexpr TextId   STATE_OTHER = 73496;

} // namespace IConstTournament

TextId ConstGetTournamentText(uint32_t index) {
    ASSERT(index < IConstTournament::TEXTS);
    if (index == 0)
        return 59135;
    if (index == 1)
        return 75506;
    return IConstTournament::RUN_FIRST + index - 2;
}

const uint16_t * ConstGetTournamentStateText(uint32_t state, uint32_t number, uint32_t count) {
    using namespace IConstTournament;
    // States 0-4 have their own text; a higher one gets the shared fallback instead of an assert.
    const TextId id = state < std::size(STATE_TEXTS) ? STATE_TEXTS[state] : STATE_OTHER;
    // Both numbers are passed whatever the state, so the call is the same for each text.
    return TextEncodeIdParams(id, TEXT_PARAM_NUM1, number, TEXT_PARAM_NUM1 + 1, count, TEXT_PARAM_END);
}
