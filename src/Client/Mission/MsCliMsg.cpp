// The language options' setters: the server hears of a new language during a session, and the
// manifest cache forgets its maps either way (the files a map needs depend on the languages).
#include "Client/Mission/MsCli.h"
#include "Net/Game/Protocol/MsMsgSend.h"

namespace IMsCliMsg {

constexpr uint32_t LANGUAGE_LAST = 10;

void SetLanguage(uint32_t language, void (*send)(uint32_t)) {
    if (language > LANGUAGE_LAST)
        return;
    if (MsCliIsMapFlag1())
        send(language);
    MsCliManReset();
}

} // namespace IMsCliMsg

void MsCliSetLanguageA(uint32_t language) {
    IMsCliMsg::SetLanguage(language, MsCliSendLanguageA);
}

void MsCliSetLanguageB(uint32_t language) {
    IMsCliMsg::SetLanguage(language, MsCliSendLanguageB);
}
