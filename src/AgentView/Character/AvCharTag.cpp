// What a character view shows of itself to the windows: its name colour, the ground ring's
// colour, its display name and its name tag with the player's title.
#include "AgentView/Character/AvCharView.h"
#include "AgentView/AvUtil.h"
#include "Base/rtl/EdError.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliModel.h"
#include "Client/Guild/GuCli.h"
#include "Client/Mission/MsCli.h"
#include "Const/ConstColor.h"
#include "Text/Text.h"

namespace IAvCharTag {

// Works out the colours and texts under which a character appears in the windows. GetNameColour is
// the base: GetHighlight takes the ring's colour from it and GetNameTag the tag's, changing only
// alpha or brightness. GetDisplayName supplies the tag's name, with the guild tag for players who
// have one. Colours are 0xAARRGGBB.
constexpr uint32_t DEAD = 0xFFA0A0A0, NEUTRAL = DEAD, ENEMY = 0xFFFF0000, KIND_6 = 0xFFA0FF00, OTHER = 0xFF00FF00;
constexpr uint32_t OWN_PLAYER = 0xFF40FF40, OBSERVED_PLAYER = 0xFF6060FF, PLAYER = 0xFF9BBEFF;
constexpr uint32_t MAP_TEAM_COLOURS = 0x40000;
constexpr uint32_t ALLEGIANCE_ENEMY = 3, ALLEGIANCE_KIND_6 = 6, ALLEGIANCES = 6;
constexpr uint32_t INSTANCE_TOWN = 0, INSTANCE_BATTLE = 1;
constexpr uint32_t RING_ALPHA_TARGETED = 192, RING_ALPHA_LOCKED = 96, NEAR_ALPHA = 192;
constexpr TextId   TEXT_GUILD = 2067, TEXT_OWN_GUILD = 2068, TEXT_ALLIANCE = 32577, TEXT_DEAD = 2027;
constexpr uint32_t SEX_FIELD = 6;

uint32_t WithAlpha(uint32_t argb, uint32_t alpha) {
    return (argb & 0x00FFFFFF) | alpha << 24;
}

// Red, green and blue each times n / d; alpha kept.
uint32_t Darken(uint32_t argb, uint32_t n, uint32_t d) {
    // Each channel is computed in integers and rounded down: 0xFFFF0000 at 3/4 gives 255 * 3 / 4 =
    // 191, so 0xFFBF0000. n must not exceed d, or a channel could spill into the next.
    uint32_t out = argb & 0xFF000000;
    for (uint32_t shift : {0u, 8u, 16u})
        out |= ((argb >> shift & 0xFF) * n / d) << shift;
    return out;
}

bool TeamColours() {
    return (AvMapGetFlags() & MAP_TEAM_COLOURS) != 0;
}

} // namespace IAvCharTag

using namespace IAvCharTag;

uint32_t CCharView::GetNameColour(bool second) const {
    const bool dead = viewFlags & AV_CHAR_DEAD;
    // The dead skip this check, because their base colour does not depend on allegiance.
    if (!dead && (allegiance == 0 || allegiance > ALLEGIANCES)) {
        AvLogPrintf(2, L"Agent %u: allegiance %u has no colour", agent, allegiance);
        return NEUTRAL;
    }
    const uint32_t base = dead                               ? DEAD
                          : allegiance == ALLEGIANCE_ENEMY  ? ENEMY
                          : allegiance == ALLEGIANCE_KIND_6 ? KIND_6
                                                            : OTHER;
    const uint32_t instance = AvMapGetInstanceKind();
    // In a town a player's colour ignores allegiance, team and even death.
    if (IsPlayer() && instance == INSTANCE_TOWN) {
        if (viewFlags & AV_CHAR_OWN)
            return OWN_PLAYER;
        return CharCliGetObservedPlayerInfo(player)->words[1] > 1 ? OBSERVED_PLAYER : PLAYER;
    }
    // Team colours need both a battle instance and the map's flag; everywhere else the base colour
    // stands.
    if (instance != INSTANCE_BATTLE || !TeamColours())
        return base;
    const uint32_t team = shared ? shared->team : 0;
    // The number is checked before the colour tables are read. Team 0 means no team and falls
    // through to the tests below.
    if (team > CONST_TEAM_COLORS) {
        AvLogPrintf(2, L"Agent %u: team %u has no colour", agent, team);
        return NEUTRAL;
    }
    if (team) {
        const uint32_t colour = second ? ConstGetTeamColor2(team) : ConstGetTeamColor(team);
        // A dead team member keeps the team's hue at three quarters of its brightness: a channel
        // of 200 becomes 200 * 192 / 256 = 150.
        return dead ? Darken(colour, 192, 256) : colour;
    }
    // With several teams in play, an enemy without a team is shown grey instead of red.
    if (MsCliGetTeamCount() > 1 && allegiance == ALLEGIANCE_ENEMY)
        return DEAD;
    return base;
}

void CCharView::GetHighlight(uint32_t variant, AvHighlight * out) {
    ASSERT(out);
    // Variant 1 gives alpha 192 and any other value 96; the colour itself is the same for both.
    out->color = WithAlpha(GetNameColour(false), variant == 1 ? RING_ALPHA_TARGETED : RING_ALPHA_LOCKED);
    // Ring kind 0 is used only for enemies on a map with team colours.
    out->ringKind = TeamColours() && allegiance == ALLEGIANCE_ENEMY ? 0 : 1;
}

const uint16_t * CCharView::GetDisplayName() const {
    const uint16_t * name = CharCliCharacterGetName(agent);
    if (!name)
        return nullptr;
    if (IsPlayer()) {
        // When the own character's name is overridden, the guild tag is left out as well.
        const bool overridden = (viewFlags & AV_CHAR_OWN) && CharCliGetOwnNameOverride();
        const uint32_t guild = shared ? shared->guild : 0;
        const wchar_t * tag = guild && !overridden ? GuCliGuildGetTag(guild) : nullptr;
        if (!tag || !*tag)
            return name;
        // Outside towns the plain guild text is used. In a town the own guild is tested first, so
        // it wins over the alliance text, which needs both the cape flag and an alliance value
        // above 1.
        const TextId id = AvMapGetInstanceKind() != INSTANCE_TOWN                                    ? TEXT_GUILD
                          : guild == GuCliGetOwnGuildId()                                            ? TEXT_OWN_GUILD
                          : GuCliGuildHasCapeFlag(guild) && GuCliGetAllianceGuildValue(guild) > 1 ? TEXT_ALLIANCE
                                                                                                    : TEXT_GUILD;
        return TextEncodeIdParams(id, TEXT_PARAM_TEXT1, name, TEXT_PARAM_STR1 + 1, tag, TEXT_PARAM_END);
    }
    // Only characters that are not players get the wording for the dead; players have returned
    // above.
    if (viewFlags & AV_CHAR_DEAD)
        return TextEncodeIdParams(TEXT_DEAD, TEXT_PARAM_TEXT1, name, TEXT_PARAM_END);
    return name;
}

// The tag is always filled. The optional text is cleared and then filled only for a player with a
// known title in a town.
void CCharView::GetNameTag(AvNameTag * tag, AvNameText * text) {
    ASSERT(tag);
    const uint32_t colour = GetNameColour(true);
    *tag = {GetDisplayName(), 0, colour, WithAlpha(colour, NEAR_ALPHA), 0};
    if (!text)
        return;
    *text = {};
    const uint32_t title = IsPlayer() ? CharCliGetPlayerWord12(player) : 0;
    if (!title || MsCliGetInstanceKind() != INSTANCE_TOWN)
        return;
    // The title is checked against the loaded tracks before the name lookup; an unknown one is
    // logged and leaves the text empty.
    if (title >= CharCliGetContext()->titleTracks.size()) {
        AvLogPrintf(2, L"Agent %u: title %u unknown", agent, title);
        return;
    }
    const uint32_t appearance = CharCliGetPlayerInfo(player)->Appearance();
    text->text = CharCliTitleTrackGetName(title, CharCliAppearanceGetField(SEX_FIELD, appearance) == 1, true);
    // The title line is drawn at three quarters of the name's brightness.
    text->color = Darken(colour, 3, 4);
}
