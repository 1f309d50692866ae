// The gadget client's handlers of the gadget messages: notices and dialogs to the UI, gadget
// views, map props, and the team texture callback.
#include "AgentView/Objects/AvGadget.h"
#include "AgentView/Composite/Cps.h"
#include "Base/rtl/Log.h"
#include "Client/Gadget/GdCli.h"
#include "Client/Mission/MsCli.h"
#include "Const/ConstColor.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Map/MapProp.h"

#include <cstring>

namespace IGdCliMsg {

// Turns the server's gadget messages into UI notices, calls on gadget views and calls on map
// props. Messages about an agent first look up its record through Gadget and are dropped without a
// word when no such gadget agent is present; the record is updated even if the gadget has no view,
// and only the view calls are left out. Prop messages go straight to the map and touch no record.
// The map in turn calls GdCliTeamTextureCallback, which paints a prop texture from the team data
// of the mission client. This table is indexed by the sequence number of the message.
constexpr uint32_t kSequenceKeys[GDCLI_SEQUENCES] = {
    0x00000000, 0x35E6AE29, 0x3D1F8A72, 0x31D3EDC8, 0x30502BC2, 0x30B261B9, 0x311497B0,
    0x3176CDA7, 0x31D9039E, 0x36F05E31, 0xF76334BD, 0xCC893A74, 0x30141DF7, 0x6EBF21C4,
    0x3036B0EC, 0x3036B0EC, 0x303419C9, 0x4AB1F342, 0xB303D4B2, 0x8B83B5DE, 0x33DCAD77,
    0x3CAF86A8, 0x45825FD9, 0x316D40A5, 0x3A4019D6, 0x4312F307,
};

constexpr uint32_t kTeamBattle = 1;

// The record of a present gadget agent, or null.
GdCliRecord * Gadget(uint32_t agent) {
    AgentKind kind = 0;
    void * record = nullptr;
    // The kind has to be checked before the cast below, because only the gadget kind's records are
    // a GdCliRecord.
    if (!AgQueryAgentKind(agent, &kind, &record) || kind != GDCLI_KIND_GADGET)
        return nullptr;
    return static_cast<GdCliRecord *>(record);
}

bool HasView(const GdCliRecord * record) {
    return !(record->flags & GDCLI_FLAG_NO_VIEW);
}

// Team data exists only in a team battle, and only for the keys the server announced.
bool KnownTeamKey(uint32_t key) {
    return MsCliGetInstanceKind() == kTeamBattle && MsCliHasTeamKey(key);
}

void Post(uint32_t message, uint32_t agent, const wchar_t text[]) {
    // The agent is passed on unchecked, so receivers must expect one that is not present. The
    // notice lives on the stack and must not be kept.
    const GdCliNotice notice{0, agent, text};
    FrBroadcastMessage(message, &notice, 0);
}

} // namespace IGdCliMsg

using namespace IGdCliMsg;

void GdCliOnGadgetNotify(uint32_t agent, const wchar_t text[]) {
    Post(UI_MSG_GADGET_NOTIFY, agent, text);
}

void GdCliOnDialogShow(uint32_t agent, const wchar_t text[]) {
    Post(UI_MSG_DIALOG_SHOW, agent, text);
}

void GdCliOnGadgetActivate(uint32_t agent) {
    GdCliRecord * record = Gadget(agent);
    if (!record)
        return;
    if (HasView(record))
        AvGadgetPlayLaunch(agent);
    // Only the active bit is cleared; a state of 0x21 becomes 0x20.
    record->state &= ~GDCLI_STATE_ACTIVE;
}

void GdCliOnPropSequence(uint32_t prop, uint32_t sequence, uint32_t flags) {
    // Guards the table access below: 25 is the last valid sequence.
    if (sequence >= GDCLI_SEQUENCES) {
        LogPrintA(LOG_LEVEL_ERROR, "Prop %u: sequence %u has no key, nothing played", prop, sequence);
        return;
    }
    // Flags 0, 1, 2 and 3 give the modes 0, 3, 4 and 7; higher bits are ignored.
    const uint32_t mode = (flags & 1 ? 3 : 0) + (flags & 2 ? 4 : 0);
    MapPlayPropSequence(prop, kSequenceKeys[sequence], mode);
}

void GdCliOnPropColor(uint32_t prop, uint32_t color) {
    // Zero stands for no colour, so no record is looked up and the prop's textures are prepared
    // instead.
    if (color) {
        const ConstColorTransform record = ConstGetTeamColorRecord(color);
        MapSetPropColorAdjust(prop, &record);
        return;
    }
    MapPreparePropTexture(prop, 1);
    MapPreparePropTexture(prop, 2);
}

void GdCliOnPropTexture(uint32_t prop, uint32_t file) {
    // File 0 is passed on with a null painter, so the team callback is attached only along with a
    // file.
    MapSetPropTexturePainter(prop, file, file ? GdCliTeamTextureCallback : nullptr);
}

void GdCliOnPropPaths(uint32_t prop, uint32_t stateBits, uint32_t mask) {
    for (uint32_t i = 0; i < 32; ++i) {
        const uint32_t bit = 1u << i;
        if (!(mask & bit))
            continue;
        // A set state bit disables the path and gives the sight value 2, a clear one enables it
        // and gives 1. With mask 5 and state 4, path 0 is enabled and path 2 disabled, while path
        // 1 is left alone.
        MapSetPropPathEnabled(prop, i, stateBits & bit ? 0 : 1);
        MapSetSightInstanceValue(prop, stateBits & bit ? 2 : 1);
    }
}

void GdCliOnGadgetValue(uint32_t agent, uint32_t value) {
    const GdCliRecord * record = Gadget(agent);
    if (record && HasView(record))
        AvGadgetSetColor(agent, value);
}

void GdCliOnGadgetName(uint32_t agent, const wchar_t name[]) {
    GdCliRecord * record = Gadget(agent);
    // An empty name keeps the earlier one. The name stored here goes before the gadget's in
    // GdCliGetGadgetName.
    if (record && name[0])
        record->name = name;
}

void GdCliOnGadgetData(uint32_t agent, uint32_t teamKey) {
    const GdCliRecord * record = Gadget(agent);
    if (!record)
        return;
    if (!KnownTeamKey(teamKey)) {
        LogPrintA(LOG_LEVEL_ERROR, "Gadget agent %u: team key %u unknown, emblem left", agent, teamKey);
        return;
    }
    if (HasView(record))
        AvGadgetSetEmblem(agent, teamKey);
}

void GdCliOnGadgetFlags(uint32_t agent, uint32_t flags) {
    GdCliRecord * record = Gadget(agent);
    if (!record)
        return;
    // Saved before the overwrite, as the comparison at the end needs it. From 0x01 to 0x21 the
    // activate animation plays and the view's state is set to 1; a second 0x21 plays the animation
    // again but leaves the state alone.
    const uint32_t old = record->state;
    record->state = flags;
    if (!HasView(record))
        return;
    if (flags & GDCLI_STATE_ACTIVE)
        AvGadgetPlayActivate(agent, flags);
    else
        AvGadgetPlayIdle(agent, flags);
    if ((old ^ flags) & GDCLI_STATE_SECOND)
        AvGadgetSetState(agent, flags & GDCLI_STATE_SECOND ? 1 : 0);
}

void GdCliTeamTextureCallback(HandleRec * texture, uint32_t teamKey, uint32_t flag) {
    // Checked before the team lookups below, which rely on a key that is known.
    if (!KnownTeamKey(teamKey)) {
        LogPrintA(LOG_LEVEL_ERROR, "Prop texture: team key %u unknown, texture left as it is", teamKey);
        return;
    }
    const uint32_t team = MsCliFindTeamOfAgent(teamKey, 0);
    const uint32_t color = MsCliTeamGetColorIndex(team);
    const uint32_t * emblem = MsCliTeamGetEmblem(team);
    if (flag && emblem) {
        CpsTabardRecord record;
        // Copies the emblem's words into a proper record, so they must cover at least
        // sizeof(CpsTabardRecord) bytes.
        std::memcpy(&record, emblem, sizeof(record));
        CpsDrawTabard(texture, 0, &record, color);
        return;
    }
    // Checked only here, since the tabard above is drawn even with colour 0. This path also serves
    // a team without an emblem.
    if (!color) {
        LogPrintA(LOG_LEVEL_ERROR, "Prop texture: team key %u has no colour, texture left as it is", teamKey);
        return;
    }
    const ConstColorTransform c = ConstGetTeamColorRecord(color);
    GrTextureAdjustColor(texture, c.offset, c.scale, c.hue, c.saturation, c.lightness);
}
