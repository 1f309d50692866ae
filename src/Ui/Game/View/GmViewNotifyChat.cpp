// Chat notes the game model's notifications post: account features left, hero notes, guild
// invitations, refused party requests and party-search answers. Indices and kinds come from the
// server: values the notes have no text for are dropped with a level-2 line.
#include "Ui/Game/View/GmViewNotify.h"
#include "Ui/Game/View/GmViewNotes.h"
#include "Ui/Shell/Services/UiAccountFeature.h"
#include "Base/rtl/Log.h"
#include "Client/Account/AcctCli.h"
#include "Client/Character/CharCliNotice.h"
#include "Client/Character/CharCliProgressModel.h"
#include "Client/Chat/Ct.h"
#include "Client/Communication/CommCli.h"
#include "Client/Guild/GuCli.h"
#include "Client/Mission/MsCli.h"
#include "Client/Party/PyCli.h"
#include "Text/Text.h"

namespace IGmViewNotifyChat {
namespace {

constexpr uint32_t CHANNEL_ERROR = 7, CHANNEL_NOTICE = 10;
// FEATURE_LAST is itself a valid index, while BEHAVIOURS is a count. Feature 131 passes its check
// and 132 fails, but behaviour 2 passes and 3 fails.
constexpr uint32_t FEATURE_LAST = 131, BEHAVIOURS = 3;
constexpr TextId   TEXT_FEATURES_LEFT = 1728, TEXT_SEARCH_ANSWER = 57793;
constexpr TextId   TEXT_INVITED = 32919, TEXT_INVITED_ALLIANCE = 1844, TEXT_INVITED_GUEST = 32920;

const uint32_t * Words(uintptr_t data) { return reinterpret_cast<const uint32_t *>(data); }

void OnFeature(FrameId, uintptr_t data, uintptr_t) {
    const uint32_t feature = Words(data)[0];
    if (feature > FEATURE_LAST) {
        LogPrintA(2, "Game view: account feature %u refused", feature);
        return;
    }
    // A feature without a kind has no note and is skipped without a log line; only an index past
    // the range is logged.
    const uint32_t kind = UiAccountFeatureKindOf(feature);
    if (kind == UI_FEATURE_KIND_NONE)
        return;
    // The count is taken for the kind, not for the single feature, and at zero nothing is posted.
    // The kind's name is an encoded text of its own, so it goes in as a text parameter, not as a
    // string.
    if (const uint32_t count = UiAccountFeatureGetCount(kind))
        CtChatLogAdd(TextEncodeIdParams(TEXT_FEATURES_LEFT, TEXT_PARAM_NUM1, count, TEXT_PARAM_TEXT1,
                                        TextEncodeId(UiAccountFeatureGetNameText(kind)), TEXT_PARAM_END),
                     CHANNEL_NOTICE);
}

void OnHeroActivated(FrameId, uintptr_t data, uintptr_t) {
    GmViewPostHeroActivated(*reinterpret_cast<const CharCliHeroEntry *>(data), MsCliGetMapRecordFlags());
}

void OnHeroBehaviour(FrameId, uintptr_t data, uintptr_t) {
    const auto & hero = *reinterpret_cast<const CharCliHeroEntry *>(data);
    // The mode comes straight from the hero entry, so it is checked here before it is passed on as
    // the behaviour to announce.
    if (hero.aiMode >= BEHAVIOURS) {
        LogPrintA(2, "Game view: hero behaviour %u refused", hero.aiMode);
        return;
    }
    GmViewPostHeroBehaviour(hero, hero.aiMode);
}

void OnInvitation(FrameId, uintptr_t data, uintptr_t) {
    // The data is the address of a pointer to the invitation, hence the two dereferences.
    const GuildClient::Invitation & invitation = **reinterpret_cast<const GuildClient::Invitation * const *>(data);
    // Both strings are named locals so that the c_str() pointers below stay valid until the note
    // has been posted.
    const std::wstring guild = TextLiteralFrom(invitation.guildName), inviter = TextLiteralFrom(invitation.inviter);
    const uint16_t * text = nullptr;
    // Kind 0 names only the guild. Kinds 1 and 2 also name the inviter, as the second string
    // parameter, TEXT_PARAM_STR1 + 1.
    switch (invitation.kind) {
    case 0: text = TextEncodeIdParams(TEXT_INVITED, TEXT_PARAM_STR1, guild.c_str(), TEXT_PARAM_END); break;
    case 1:
        text = TextEncodeIdParams(TEXT_INVITED_ALLIANCE, TEXT_PARAM_STR1, guild.c_str(), TEXT_PARAM_STR1 + 1,
                                  inviter.c_str(), TEXT_PARAM_END);
        break;
    case 2:
        text = TextEncodeIdParams(TEXT_INVITED_GUEST, TEXT_PARAM_STR1, guild.c_str(), TEXT_PARAM_STR1 + 1,
                                  inviter.c_str(), TEXT_PARAM_END);
        break;
    // Leaving here means that the post below is reached only when one of the cases has set the
    // text.
    default: return;
    }
    CtChatLogAdd(text, CHANNEL_NOTICE);
}

// The refusal's text goes to the error channel, where the view shows it as the error text too.
void OnPartyRefused(FrameId, uintptr_t data, uintptr_t) {
    const auto & notice = *reinterpret_cast<const PyCliReasonNotice *>(data);
    // The null test must come first, as the validity check reads the text.
    if (notice.text && TextIsValidEncoded(notice.text))
        CommCliPostText(CHANNEL_ERROR, notice.text);
}

void OnSearchAnswer(FrameId, uintptr_t data, uintptr_t) {
    // The notification carries only the entry's id, so the name is looked up now. An entry the
    // client does not hold posts nothing.
    const PartyClient::SearchEntry * entry = PyCliSearchGetEntry(Words(data)[0]);
    if (!entry)
        return;
    const std::wstring name = TextLiteralFrom(entry->name);
    CtChatLogAdd(TextEncodeIdParams(TEXT_SEARCH_ANSWER, TEXT_PARAM_STR1, name.c_str(), TEXT_PARAM_END),
                 CHANNEL_NOTICE);
}

// Each row ties a message to its handler, so a new note needs a row here as well as a function.
constexpr GmViewNotice ROWS[] = {
    {UI_MSG_ACCOUNT_FEATURE_CHANGED, OnFeature, false},
    {UI_MSG_HERO_ACTIVATED, OnHeroActivated, false},
    {UI_MSG_HERO_COMMAND98, OnHeroBehaviour, false},
    {UI_MSG_GUILD_INVITATION_ADDED, OnInvitation, false},
    {UI_MSG_PARTY_REQUEST_REFUSED, OnPartyRefused, false},
    {UI_MSG_PARTY_S480, OnSearchAnswer, false},
};

} // namespace
} // namespace IGmViewNotifyChat

// The span points into a constexpr array at namespace scope, so it stays valid for the whole run.
std::span<const GmViewNotice> GmViewNoticesChat() {
    return IGmViewNotifyChat::ROWS;
}
