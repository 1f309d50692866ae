// The game-screen frame on a login reply: the account's session, its preferences and territory,
// the languages it may use, then the dialogs a fresh login can need.
#include "Ui/Shell/GameScreen/UiGame.h"
#include "Ui/Shell/GameScreen/UiGameParts.h"
#include "App/PrApi.h"
#include "Base/rtl/InText.h"
#include "Client/Guild/GuCli.h"
#include "Client/Mission/MsCli.h"
#include "Net/Game/Auth/GcAccount.h"
#include "Text/Text.h"
#include "Text/TextDecode.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Pregame/UiPregameFrame.h"
#include "Ui/Shell/Services/UiContext.h"
#include "Ui/Shell/Errors/UiError.h"
#include "Ui/Shell/Services/UiLanguage.h"
#include "Ui/Shell/GameScreen/UiReconnect.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace IUiGame {
namespace {

constexpr int32_t      TERRITORY_NONE = -1;
constexpr uint32_t     STYLE_ACCOUNT_EDIT_TERRITORY = 0x4000;
constexpr TextId       TEXT_LANGUAGE_REFUSED = 1382, TEXT_RESUME_GAME = 47344;
constexpr PrefNumberId PREF_CONCISE_SKILL_TEXT_OFFER = 37;

// An account without a territory has it chosen first, unless the login was answered with another
// server's address: the five words after the resume-instance key, the address record's start.
bool NeedsTerritory(const GcLoginResult & reply) {
    constexpr size_t WORDS_READ = 5 * sizeof(uint32_t);
    static_assert(offsetof(GcLoginResult, address) == offsetof(GcLoginResult, characterRecord) + GC_RECORD_BYTES);
    static_assert(sizeof reply.address >= WORDS_READ);
    return int32_t(reply.accountTerritory) == TERRITORY_NONE &&
           std::all_of(reply.address, reply.address + WORDS_READ, [](uint8_t b) { return b == 0; });
}

// A text language the account may not use goes back to the defaults; the territory's refusal is
// explained.
void CheckTextLanguage() {
    const int32_t language = UiGetLanguage(UI_LANGUAGE_TEXT);
    uint32_t reason = UI_LANGUAGE_REFUSED_NONE;
    if (UiCheckLanguage(language, UI_LANGUAGE_TEXT, &reason))
        return;
    UiResetLanguages();
    if (reason != UI_LANGUAGE_REFUSED_TERRITORY)
        return;
    const uint16_t * name = TextEncodeId(LangGetNameText(uint32_t(language)));
    UiMessageBox(s_state.frame, UI_GAME_CHILD_LANGUAGE_BOX,
                 TextEncodeIdParams(TEXT_LANGUAGE_REFUSED, TEXT_PARAM_TEXT1, name, TEXT_PARAM_END), false, false);
}

} // namespace

void OnLoginReply(const GcLoginResult & reply) {
    uint32_t key[UI_ACCOUNT_KEY_WORDS];
    static_assert(sizeof key == sizeof reply.accountId);
    std::memcpy(key, reply.accountId, sizeof key);
    UiContextSetAccount(key);

    PrefResetAll();
    GuCliClear();
    UiGameSetAccountName(reply.email);

    uint32_t size = 0;
    const uint8_t * blob = GcGetPrefsBlob(&size);
    const std::vector<uint8_t> prefs(blob, blob + size);
    PrefImportServerData(uint32_t(prefs.size()), prefs.data());

    if (const FrameId pregame = FrGetChild(s_state.frame, UI_GAME_CHILD_PREGAME))
        FrSendMessage(pregame, UI_PREGAME_LOGGED_IN, reinterpret_cast<uintptr_t>(&reply), 0);

    if (NeedsTerritory(reply))
        UiGameOpenAccountEdit(STYLE_ACCOUNT_EDIT_TERRITORY);

    InSetTerritory(reply.accountTerritory);
    PrefSetValue(PREF_VALUE_TERRITORY, reply.accountTerritory);

    CheckTextLanguage();

    // A game this client left within the resume window can be taken up again.
    if (MsCliIsResumeInstance(reply.characterRecord)) {
        const UiReconnectParam param{0, TextEncodeId(TEXT_RESUME_GAME)};
        FrCreate(s_state.frame, UI_RECONNECT_STYLE, UI_GAME_CHILD_RECONNECT_LOGIN, UiReconnectProc,
                 reinterpret_cast<uintptr_t>(&param), nullptr);
    }

    if (PrefGetNumber(PREF_CONCISE_SKILL_TEXT_OFFER))
        FrCreate(s_state.frame, 0, UI_GAME_CHILD_CONCISE_OFFER, ActDlgConciseSkillTextOfferProc, 0, nullptr);
}

} // namespace IUiGame
