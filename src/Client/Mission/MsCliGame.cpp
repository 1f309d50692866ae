// The mission messages about the instance itself: map flags, instance fields, texts, the sky and
// the environment, and the glue of the team and score messages to their tables.
#include "Base/rtl/Log.h"
#include "Base/rtl/Time.h"
#include "Client/CliPending.h"
#include "Client/Item/ItCliModel.h"
#include "Client/Mission/MsCliContext.h"
#include "Engine/Agent/Agent.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Map/Map.h"
#include "Net/Game/Auth/GcAccount.h"
#include "Net/Game/Protocol/MsMsgSend.h"

#include <cstring>

using MissionClient::CContext;

namespace IMsCliGame {

// Handles the messages that describe the current instance. Each handler casts the decoded record
// to its layout, then updates the mission context, broadcasts a notice or calls the engine, and
// returns 1. Text fragments pile up in the context through message 436 until 383 or 384 closes
// them into one string and posts it. Messages 414 and 425 both go through SetInstance, so the
// instance fields change together. Score and team messages are only passed on to their tables in
// the context.
constexpr uint32_t TEXT_UNITS = 122;
// One announcement is at most this long; the rest of its fragments are dropped.
constexpr size_t TEXT_LIMIT = 65536;
constexpr uint32_t COLOUR_SUCCESS = 0xFF00FF00;
constexpr uint32_t COLOUR_FAILURE = 0xFFFF0000;
// The angle arrives as a whole number of which 255 make a full turn, so 51 is a fifth of a turn,
// about 1.257 radians.
constexpr float ANGLE_UNIT = 6.2831853f / 255.0f;

struct MsgValue {
    uint32_t code, value;
};

struct Msg386 {
    uint32_t code;
    wchar_t  name[MSCLI_INSTANCE_NAME_UNITS];
};

struct Msg397 {
    uint32_t code;
    uint32_t blob[4];
    wchar_t  name[20];
    uint32_t value;
    uint32_t count;
    uint8_t  data[1024];
};
// 4 + 16 + 40 + 4 + 4 + 1024 bytes: the sum holds only where wchar_t takes two bytes, as on
// Windows.
static_assert(sizeof(Msg397) == 1092);

struct Msg404 {
    uint32_t code, a, b, ms;
};

struct Instance {
    uint32_t player, map, kind, district, region, explorable;
};

struct Msg414 {
    uint32_t code;
    Instance instance;
};
static_assert(sizeof(Msg414) == 28);

struct Msg425 {
    uint32_t code;
    Instance instance;
    uint32_t file;
    float    x, y;
    uint32_t unused, angle, d;
    wchar_t  name[MSCLI_INSTANCE_NAME_UNITS];
    // Kept as bytes because the field starts at offset 92. A uint64_t would be aligned to eight
    // bytes, and the padding would break the size of 100.
    uint8_t  serverTime[8];
};
static_assert(sizeof(Msg425) == 100);

struct Msg436 {
    uint32_t code;
    wchar_t  fragment[TEXT_UNITS];
};
static_assert(sizeof(Msg436) == 248);

struct Msg438 {
    uint32_t code, a, b, c;
};

struct MsgIndexValue {
    uint32_t code, index, value;
};

void SetInstance(CContext * c, const Instance & in) {
    c->playerNumber = in.player;
    c->mapId = in.map;
    // A new instance ends the observing that MsCliOnObserveStart began.
    c->observing = false;
    c->instanceKind = in.kind;
    c->district = int32_t(in.district);
    c->districtRegion = in.region;
    if (in.explorable) {
        c->mapFlags |= MSCLI_MAP_FLAG_EXPLORABLE;
    } else {
        // Only an instance that is not explorable counts as an outpost. In an explorable one both
        // fields keep the values of the outpost before it.
        c->lastOutpostMapId = in.map;
        c->lastOutpostKind = in.kind;
    }
}

// Terminates the collected fragments, hands the text to `post` and empties the buffer.
template <class F>
void CloseText(CContext * c, F post) {
    // The terminator is added first, so a close without any fragment posts an empty string. The
    // pointer given to post is good only during that call, as the buffer is emptied right after
    // it.
    c->text.push_back(0);
    post(c->text.data());
    c->text = {};
}

// The sky's six encoded texts, each an id of two words.
constexpr uint16_t SKY_TEXTS[6][3] = {
    {0x6D89, 0x0102, 0}, {0x3F75, 0x0104, 0}, {0x82F0, 0x0100, 0},
    {0x3F75, 0x0104, 0}, {0x3F75, 0x0104, 0}, {0x6D95, 0x0102, 0},
};

} // namespace IMsCliGame

using namespace IMsCliGame;

void MsCliSetTimeOffset(const uint8_t serverTime[8]) {
    uint64_t server;
    // Copied bytewise because the source has no alignment guarantee.
    std::memcpy(&server, serverTime, sizeof server);
    // The unsigned difference wraps and the cast restores its sign: a server 5 seconds behind this
    // clock gives -50000000, in file time units of 100 ns.
    MsCliGetContext()->timeOffset = int64_t(server - TimeGetFileTime());
}

int MsCliOnMapFlags(const void * record, void *) {
    const auto * msg = static_cast<const MsgValue *>(record);
    CContext * c = MsCliGetContext();
    constexpr uint32_t server = MSCLI_MAP_FLAG_A | MSCLI_MAP_FLAG_B | MSCLI_MAP_FLAG_C;
    // Flags A, B and C are replaced as a group and the other bits stay. A value of 5 sets A and C
    // and clears B.
    c->mapFlags = (c->mapFlags & ~server) | (msg->value & 1 ? MSCLI_MAP_FLAG_A : 0) |
                  (msg->value & 2 ? MSCLI_MAP_FLAG_B : 0) | (msg->value & 4 ? MSCLI_MAP_FLAG_C : 0);
    // Without path data, local movement may disagree with the server's, so the error is logged
    // once per message and the agent code is told to suppress its position warnings.
    if (!MapHasPathData()) {
        LogPrintA(LOG_LEVEL_ERROR,
                  "Client pathing data out of sync with server.  You may observe your character 'warping' during movement.");
        AgSuppressPositionSyncWarnings();
    }
    FrBroadcastMessage(UI_MSG_MISSION_MAP_FLAGS, nullptr, 0);
    return 1;
}

int MsCliOnMsg383(const void * record, void *) {
    const auto * msg = static_cast<const MsgValue *>(record);
    CloseText(MsCliGetContext(), [&](const wchar_t * text) {
        // A nonzero value shows the collected text in the success colour, zero in the failure
        // colour.
        const MsCliTextNotice notice{text, nullptr, 0, -1.0f, msg->value ? COLOUR_SUCCESS : COLOUR_FAILURE};
        FrBroadcastMessage(UI_MSG_CHAR_TEXTS61, &notice, 0);
    });
    return 1;
}

int MsCliOnMsg384(const void *, void *) {
    CloseText(MsCliGetContext(), [](const wchar_t * text) {
        // The notice is an array of one pointer, so a receiver gets the address of the text
        // pointer and not the text itself.
        const wchar_t * notice[] = {text};
        FrBroadcastMessage(UI_MSG_MISSION_S384, notice, 0);
    });
    return 1;
}

int MsCliOnInstanceName(const void * record, void *) {
    const auto * msg = static_cast<const Msg386 *>(record);
    MsCliSlotCopy(MsCliGetContext()->instanceName, msg->name);
    return 1;
}

int MsCliOnMsg396(const void * record, void *) {
    MsCliGetContext()->announcement = static_cast<const MsgValue *>(record)->value;
    return 1;
}

int MsCliOnMsg397(const void * record, void *) {
    const auto * msg = static_cast<const Msg397 *>(record);
    wchar_t name[20];
    MsCliSlotCopy(name, msg->name);
    // The notice carries the count along with a pointer into the record, so a count above 1024
    // would send a reader past the data.
    const uint32_t count = msg->count < sizeof msg->data ? msg->count : uint32_t(sizeof msg->data);
    const MsCliS397Notice notice{{msg->blob[0], msg->blob[1], msg->blob[2], msg->blob[3]}, name, msg->value, count,
                                 msg->data};
    FrBroadcastMessage(UI_MSG_MISSION_S397, &notice, 0);
    return 1;
}

int MsCliOnMsg398(const void *, void *) {
    // Set before MsCliSendLanguages, which is to send only once the instance is known.
    MsCliGetContext()->gameFlags |= MissionClient::GAME_FLAG_INSTANCE | MissionClient::GAME_FLAG_NO_RESUME;
    MsCliSendLanguages();
    return 1;
}

int MsCliOnObserveStart(const void *, void *) {
    // Stays set until SetInstance clears it with the next instance.
    MsCliGetContext()->observing = true;
    MsCliSendObserve144();
    FrBroadcastMessage(UI_MSG_MISSION_S399, nullptr, 0);
    return 1;
}

int MsCliOnMsg400(const void * record, void *) {
    const uint32_t notice[] = {static_cast<const MsgValue *>(record)->value};
    FrBroadcastMessage(UI_MSG_MISSION_S400, notice, 0);
    return 1;
}

int MsCliOnMsg401(const void * record, void *) {
    const uint32_t notice[] = {static_cast<const MsgValue *>(record)->value};
    FrBroadcastMessage(UI_MSG_MISSION_S401, notice, 0);
    return 1;
}

int MsCliOnEnvFade(const void * record, void *) {
    const auto * msg = static_cast<const Msg404 *>(record);
    // The fade length comes in milliseconds and is passed on in seconds: 1500 becomes 1.5.
    MapEnvFade(msg->a, msg->b, float(msg->ms) * 0.001f);
    return 1;
}

int MsCliOnMsg409(const void * record, void *) {
    // The second word is 1 for the value 2 and 0 for any other.
    const uint32_t notice[] = {0, static_cast<const MsgValue *>(record)->value == 2 ? 1u : 0u};
    FrBroadcastMessage(UI_MSG_MISSION_S409, notice, 0);
    return 1;
}

int MsCliOnInstanceInfo(const void * record, void *) {
    const auto * msg = static_cast<const Msg414 *>(record);
    CContext * c = MsCliGetContext();
    SetInstance(c, msg->instance);
    // The instance flag goes in before the languages are sent, as in MsCliOnMsg398, but resuming
    // is not ruled out here.
    c->gameFlags |= MissionClient::GAME_FLAG_INSTANCE;
    MsCliSendLanguages();
    return 1;
}

int MsCliOnServerLoad(const void * record, void *) {
    GcSetServerLoad(static_cast<const MsgValue *>(record)->value);
    return 1;
}

int MsCliOnRegionMusic(const void * record, void *) {
    AvSetRegionMusic(static_cast<const MsgValue *>(record)->value);
    return 1;
}

int MsCliOnInstanceLoad(const void * record, void *) {
    const auto * msg = static_cast<const Msg425 *>(record);
    CContext * c = MsCliGetContext();
    SetInstance(c, msg->instance);
    // Fields, time offset and name are all in place before the load notice, so code reached from
    // it reads the new instance and not the last one.
    MsCliSetTimeOffset(msg->serverTime);
    MsCliSlotCopy(c->instanceName, msg->name);
    MsCliLoadNotice(msg->file, msg->x, msg->y, float(msg->angle) * ANGLE_UNIT, msg->d, 0);
    return 1;
}

int MsCliOnSky(const void * record, void *) {
    const uint32_t v = static_cast<const MsgValue *>(record)->value;
    // Values 0 and 1 choose a sky with the same six texts, 2 only refreshes the environment, and
    // other values do nothing.
    if (v == 0 || v == 1) {
        const uint16_t * const texts[6] = {SKY_TEXTS[0], SKY_TEXTS[1], SKY_TEXTS[2],
                                           SKY_TEXTS[3], SKY_TEXTS[4], SKY_TEXTS[5]};
        MapEnvSetSky(texts, v);
    } else if (v == 2) {
        MapEnvRefresh();
    }
    return 1;
}

int MsCliOnMsg432(const void * record, void *) {
    ItCliSetFilesReadyNotify();
    MsCliGetContext()->value432 = static_cast<const MsgValue *>(record)->value;
    return 1;
}

int MsCliOnMsg436(const void * record, void *) {
    const auto * msg = static_cast<const Msg436 *>(record);
    std::vector<wchar_t> & text = MsCliGetContext()->text;
    const size_t length = MsCliSlotLength(msg->fragment);
    // The insert below adds no more than this room, so the text stays within the limit and the
    // subtraction cannot wrap.
    const size_t room = TEXT_LIMIT - text.size();
    // With 65500 units collected, a fragment of 100 is logged and keeps its first 36. After that
    // the room is 0 and further fragments are dropped without a log line, so one long text does
    // not flood the log.
    if (length > room && room)
        LogPrintA(LOG_LEVEL_ERROR, "Mission: message 436 cut: the text is longer than %u units", unsigned(TEXT_LIMIT));
    text.insert(text.end(), msg->fragment, msg->fragment + (length < room ? length : room));
    return 1;
}

int MsCliOnDistrict(const void * record, void *) {
    const uint32_t district = static_cast<const MsgValue *>(record)->value;
    MsCliGetContext()->district = int32_t(district);
    // The district number travels in the pointer itself. A receiver must cast it back and not
    // dereference it.
    FrBroadcastMessage(UI_MSG_MISSION_DISTRICT_CHANGED, reinterpret_cast<const void *>(uintptr_t(district)), 0);
    return 1;
}

int MsCliOnMsg438(const void * record, void *) {
    const auto * msg = static_cast<const Msg438 *>(record);
    const uint32_t notice[] = {msg->a, msg->b, msg->c};
    FrBroadcastMessage(UI_MSG_MISSION_S438, notice, 0);
    return 1;
}

int MsCliOnMsg427(const void * record, void *) {
    MsnScoreOnMsg427(&MsCliGetContext()->scores, static_cast<const MsnScoreMsg427 *>(record));
    return 1;
}

int MsCliOnMsg428(const void * record, void *) {
    MsnScoreOnMsg428(&MsCliGetContext()->scores, static_cast<const MsgValue *>(record)->value);
    return 1;
}

int MsCliOnMsg429(const void * record, void *) {
    // Only the index word is used here; the layout is shared with message 430, which needs the
    // value too.
    MsnScoreOnMsg429(&MsCliGetContext()->scores, static_cast<const MsgIndexValue *>(record)->index);
    return 1;
}

int MsCliOnMsg430(const void * record, void *) {
    const auto * msg = static_cast<const MsgIndexValue *>(record);
    MsnScoreOnMsg430(&MsCliGetContext()->scores, msg->index, msg->value);
    return 1;
}

int MsCliOnMsg433(const void * record, void *) {
    // The whole record goes to the table, which reads the fields itself. The same holds for
    // messages 434 and 435.
    MsnTeamOnMsg433(&MsCliGetContext()->teams, static_cast<const MsnTeamMsg433 *>(record));
    return 1;
}

int MsCliOnMsg434(const void * record, void *) {
    MsnTeamOnMsg434(&MsCliGetContext()->teams, static_cast<const MsnTeamMsg434 *>(record));
    return 1;
}

int MsCliOnMsg435(const void * record, void *) {
    MsnTeamOnMsg435(&MsCliGetContext()->teams, static_cast<const MsnTeamMsg435 *>(record));
    return 1;
}
