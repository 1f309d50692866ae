// The server's numbered game events (message 405) as coloured announcement texts: worded for the
// own team, another team, or every team of an explorable instance.
#include "Client/Mission/MsCliContext.h"
#include "Client/Party/PyCli.h"
#include "Const/ConstColor.h"
#include "Const/ConstMission.h"
#include "Engine/Frame/Frame.h"
#include "Text/Text.h"

using MissionClient::CContext;
using MissionClient::TeamEntry;

namespace IMsCliAnnounce {

// Turns one server event number into a coloured text and broadcasts it to the interface.
// MsCliOnMsg405 resolves the message's key to a team, works out whether that team is the player's
// own and whether the instance is explorable, and derives a fallback colour and a team name from
// that. Choose maps the event and those facts to text ids and a colour. A null text coming back
// means there is nothing to announce, and the handler then ends without a broadcast.
constexpr uint32_t GREEN = 0xFF00FF00;
constexpr uint32_t RED = 0xFFFF0000;
constexpr uint32_t WHITE = 0xFFFFFFFF;
constexpr TextId   TEAM_NAME_NONE = 3;

struct Msg405 {
    uint32_t code, event, key;
};

// Walks the table with the previous entry as cursor, starting from null, and returns the first
// entry with this key, or null. The result points at the table's own entry.
const TeamEntry * FindTeam(const MsnTeamTable * teams, uint32_t key) {
    for (const TeamEntry * e = MsnTeamNextEntry(teams, nullptr); e; e = MsnTeamNextEntry(teams, e))
        if (e->key == key)
            return e;
    return nullptr;
}

// The default state, with a null text, is how Choose reports that an event has no announcement.
struct Announcement {
    const uint16_t * text = nullptr;
    const uint16_t * second = nullptr;
    uint32_t         colour = 0;
};

// The second text of events 16 and 17 outside the outposts and the like: the announcement number.
const uint16_t * NumberText(const CContext * c) {
    // The range check comes first, so no record is fetched for a map id of MSCLI_MAP_NONE or
    // above; such a map counts as type 0 and gets no number.
    const uint32_t type = c->mapId < MSCLI_MAP_NONE ? ConstGetMission(c->mapId)->type : 0;
    if (type == 0 || type == 3 || type == 16)
        return nullptr;
    return TextEncodeIdParams(2652, TEXT_PARAM_NUM1, c->announcement, TEXT_PARAM_END);
}

// Cases that assign only the text keep the fallback colour; those that assign the whole struct set
// their own. Event 6 for another team outside an explorable instance matches no branch, so its
// text stays null.
Announcement Choose(const CContext * c, uint32_t event, bool own, bool explorable, uint32_t fallback,
                    const uint16_t * team) {
    const auto t = [](TextId id) { return TextEncodeId(id); };
    const auto tp = [team](TextId id) { return TextEncodeIdParams(id, TEXT_PARAM_TEXT1, team, TEXT_PARAM_END); };
    // Explorable: the team's name as a parameter; else worded for the own team or another.
    const auto bySituation = [&](TextId inExplorable, TextId forOwn, TextId forOther) {
        return explorable ? tp(inExplorable) : t(own ? forOwn : forOther);
    };
    // Own is tested first, so the own team's event 11 or 12 is red even in an explorable instance.
    const uint32_t event11Colour = own ? RED : explorable ? WHITE : GREEN;
    Announcement a;
    a.colour = fallback;
    switch (event) {
    case 0:
    case 1:
        if (own && !explorable)
            a = {t(event ? 2629 : 2628), nullptr, RED};
        break;
    case 2: a.text = bySituation(2632, 2630, 2631); break;
    case 3: a.text = bySituation(54520, 37712, 54519); break;
    case 5: a.text = bySituation(2635, 2633, 2634); break;
    case 9: a.text = bySituation(2645, 2643, 2644); break;
    // Unlike bySituation, this ignores the instance kind: the own team gets 2636 everywhere,
    // another team 2638 with its name.
    case 4: a.text = own ? t(2636) : tp(2638); break;
    case 6:
        if (explorable)
            a.text = tp(2640);
        else if (own)
            a = {t(2639), nullptr, RED};
        break;
    case 7: a = {t(2641), nullptr, WHITE}; break;
    case 8: a = {t(2642), nullptr, WHITE}; break;
    case 10: a.text = t(28139); break;
    case 11: a = {bySituation(54747, 54746, 54745), nullptr, event11Colour}; break;
    case 12: a = {t(58608), nullptr, event11Colour}; break;
    case 14: a = {t(2646), t(2653), WHITE}; break;
    case 15: a = {t(2647), nullptr, WHITE}; break;
    case 16:
    case 17:
        if (explorable)
            a.text = tp(event == 16 ? 2649 : 2651);
        else if (own)
            a = {t(event == 16 ? 2648 : 2650), NumberText(c), fallback};
        break;
    default: break;
    }
    return a;
}

} // namespace IMsCliAnnounce

using namespace IMsCliAnnounce;

int MsCliOnMsg405(const void * record, void *) {
    const auto * msg = static_cast<const Msg405 *>(record);
    const CContext * c = MsCliGetContext();
    const TeamEntry * team = nullptr;
    // Key 0 means an event without a team and goes on; a nonzero key that matches no entry drops
    // the message.
    if (msg->key) {
        team = FindTeam(&c->teams, msg->key);
        if (!team)
            return 1;
    }
    const TeamEntry * ownEntry = team ? MsnTeamGetEntry(&c->teams, PyCliGetOwnPartyId()) : nullptr;
    const bool own = ownEntry && ownEntry->key == team->key;
    const bool explorable = c->mapFlags & MSCLI_MAP_FLAG_EXPLORABLE;
    const uint32_t colourIndex = team ? team->colorIndex : 0;
    uint32_t fallback;
    // A team in an explorable instance gets its own colour, or green for colour index 0. Elsewhere
    // another team is red and the own team green.
    if (explorable && team)
        fallback = colourIndex ? ConstGetTeamColor2(colourIndex) : GREEN;
    else
        fallback = own || explorable ? GREEN : RED;
    const uint16_t * name = TextEncodeId(team && colourIndex ? ConstGetTeamColorText(colourIndex) : TEAM_NAME_NONE);
    const Announcement a = Choose(c, msg->event, own, explorable, fallback, name);
    if (!a.text)
        return 1;
    const MsCliTextNotice notice{reinterpret_cast<const wchar_t *>(a.text), a.second, 0, -1.0f, a.colour};
    FrBroadcastMessage(UI_MSG_CHAR_TEXTS61, &notice, 0);
    return 1;
}
