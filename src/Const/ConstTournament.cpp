// Tournament texts.
#include "Const/ConstAccount.h"
#include "Base/rtl/EdError.h"

namespace IConstTournament {

constexpr uint32_t TEXTS = 32;
constexpr TextId   RUN_FIRST = 81892;   // texts 2-31

} // namespace IConstTournament

TextId ConstGetTournamentText(uint32_t index) {
    ASSERT(index < IConstTournament::TEXTS);
    if (index == 0)
        return 59135;
    if (index == 1)
        return 75506;
    return IConstTournament::RUN_FIRST + index - 2;
}
