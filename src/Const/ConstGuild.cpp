// Prices of the guild services.
#include "Const/ConstAccount.h"
#include "Base/rtl/EdError.h"

namespace IConstGuild {

const uint32_t PRICES[CONST_GUILD_SERVICES] = {
    1000, 10000, 100000, 50000, 100000, 100000, 25000, 50000, 100000, 10000, 25000, 10000, 10000, 10000, 10000,
};

} // namespace IConstGuild

// Only the return value carries a price; the second output is set to 0 for every service, so its
// pointer must not be null.
uint32_t ConstGetGuildService(uint32_t service, uint32_t * second) {
    ASSERT(service < CONST_GUILD_SERVICES);
    *second = 0;
    return IConstGuild::PRICES[service];
}
