// The windows' names for the character client's table queries.
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliModel.h"

// Passes each call on unchanged to a character client function of another name, so results and
// edge cases are those of the function called.
void CharCliObserverGetState() {
    CharCliObserverUpdate();
}

uint32_t CharCliGetPrimaryProfession(uint32_t agent) {
    return CharCliProfessionGetPrimary(agent);
}

uint32_t CharCliGetSecondaryProfession(uint32_t agent) {
    return CharCliProfessionGetSecondary(agent);
}

uint32_t CharCliGetProfessionBits(uint32_t agent) {
    return CharCliProfessionGetSecondaryBits(agent);
}
