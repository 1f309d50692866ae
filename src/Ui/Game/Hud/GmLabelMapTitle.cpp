// The map's title label: the map's name over the kind of place it is, a guild's or a guild hall's
// name where the map belongs to one.
#include "Ui/Game/Hud/GmLabel.h"
#include "Base/rtl/Log.h"
#include "Client/Guild/GuCli.h"
#include "Client/Mission/MsCli.h"
#include "Const/ConstMission.h"
#include "Text/Text.h"
#include "Ui/Shell/Services/UiServices.h"

namespace IGmLabelMapTitle {
namespace {

constexpr uint32_t NO_TITLE_MAP = 646;
constexpr uint32_t KIND_GUILD = 4;
// Maps of these kinds show their title whatever the instance kind is.
constexpr uint32_t OUTPOST_KINDS[] = {2, 14, 18};
constexpr TextId   GUILD_NAME_TAG = 510, GUILD_HALL = 33061;
constexpr uint32_t SUBTITLE_STYLE_OWN = 8, SUBTITLE_STYLE_PLAIN = 9;
constexpr float    DELAY = 3.0f, DURATION = 6.0f, FADE = 2.0f;

struct KindText {
    uint32_t kind;
    TextId   text;
};
// Searched from the front for the first matching kind. Kind 4 has no row because KindSubtitle
// handles it earlier; kinds without a row, such as 3, 16 and 17, get no subtitle.
constexpr KindText SUBTITLES[] = {
    {0, 819},    {1, 23682},  {12, 23682}, {15, 23682}, {2, 23681},  {14, 23681}, {5, 31435},
    {6, 31435},  {7, 818},    {8, 1213},   {9, 820},    {10, 32240}, {11, 31434}, {13, 32241},
    {18, 71287}, {19, 77605},
};

bool IsOutpostKind(uint32_t kind) {
    for (const uint32_t k : OUTPOST_KINDS)
        if (k == kind)
            return true;
    return false;
}

// Name and tag fill two consecutive string parameters of one text; both guilds and guild halls are
// written with it.
const uint16_t * NameTag(const wchar_t * name, const wchar_t * tag) {
    return TextEncodeIdParams(GUILD_NAME_TAG, TEXT_PARAM_STR1, name, TEXT_PARAM_STR1 + 1, tag, TEXT_PARAM_END);
}

// Null for a kind without one.
const uint16_t * KindSubtitle(uint32_t kind, bool * ownStyle) {
    // The style flag is written only when a guild name is found, so the caller must set it to
    // false beforehand.
    if (kind == KIND_GUILD) {
        const uint32_t guild = GuCliGetGuildTableHead();
        // The guild table may come after the map: the title shows alone then.
        if (!guild) {
            LogPrintA(1, "Map title: no guild yet for a guild map");
            return nullptr;
        }
        *ownStyle = true;
        return NameTag(GuCliGuildGetName(guild), GuCliGuildGetTag(guild));
    }
    for (const KindText & row : SUBTITLES)
        if (row.kind == kind)
            return TextEncodeId(row.text);
    return nullptr;
}

} // namespace
} // namespace IGmLabelMapTitle

void GmLabelShowMapTitle(FrameId parent) {
    using namespace IGmLabelMapTitle;
    LogPrintA(0, "GmLabelShowMapTitle()");
    const uint32_t map = MsCliGetMapId();
    // The range is checked before the mission table is read, since the row is dereferenced at
    // once.
    if (map >= CONST_MAP_NONE || map == NO_TITLE_MAP)
        return;
    const ConstMission & mission = *ConstGetMission(map);
    const uint32_t kind = UiGetMissionMapKind(map);
    // Other kinds show a title only in instance kind 0.
    if (!IsOutpostKind(kind) && MsCliGetInstanceKind() != 0)
        return;
    bool ownStyle = false;
    const uint16_t * subtitle = KindSubtitle(kind, &ownStyle);
    if (mission.uiValues1[0] != 0) {
        if (const GuildClient::GuildHall * hall = GuCliFindGuildHall(map)) {
            const uint16_t * hallName = NameTag(hall->name, hall->tag);
            // The hall's name keeps the second parameter position even when there is no subtitle
            // for the first, because the text expects it there.
            subtitle = subtitle ? TextEncodeIdParams(GUILD_HALL, TEXT_PARAM_TEXT1, subtitle, TEXT_PARAM_TEXT1 + 1,
                                                     hallName, TEXT_PARAM_END)
                                : TextEncodeIdParams(GUILD_HALL, TEXT_PARAM_TEXT1 + 1, hallName, TEXT_PARAM_END);
            // A hall's name brings the own style with it, even for a kind whose plain subtitle
            // came from the table.
            ownStyle = true;
        }
    }
    // The title starts after 3 seconds and the subtitle at 4; the fade out begins 6 seconds after
    // the title, at 9, and ends at 11.
    const GmLabelParams params = {TextEncodeId(mission.name),
                                  subtitle,
                                  ownStyle ? SUBTITLE_STYLE_OWN : SUBTITLE_STYLE_PLAIN,
                                  0,
                                  DELAY,
                                  DURATION,
                                  FADE};
    GmLabelCreate(parent, 0, params);
}
