// The server's named configuration values, the languages step once an instance is up, and the
// load notice of each map file the server orders.
#include "App/PrApi.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Client/Mission/MsCliContext.h"
#include "Engine/Agent/Agent.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapNav.h"
#include "Net/Game/Protocol/MsMsgSend.h"
#include "Net/Msg/GcIdentity.h"
#include "Os/OsStr.h"

#include <cmath>

using MissionClient::CContext;
using namespace MissionClient;

namespace IMsCliConfig {

constexpr uint32_t NAME_CHARS = 128;
constexpr uint32_t LANGUAGE_LAST = 10;
constexpr float    ANGLE_UNIT = 6.2831853f / 255.0f;

struct MsgNumber {
    uint32_t code;
    wchar_t  name[NAME_CHARS];
    uint32_t value;
};
static_assert(sizeof(MsgNumber) == 264);

struct MsgText {
    uint32_t code;
    wchar_t  name[NAME_CHARS];
    wchar_t  text[256];
};
static_assert(sizeof(MsgText) == 772);

struct Msg410 {
    uint32_t code, file;
    float    x, y;
    uint32_t unused, angle, d;
    uint8_t  serverTime[8];
};
static_assert(sizeof(Msg410) == 36);

// The archive's records of the program itself, which a rejected map file never takes along:
// the manifest cache, the server data file, the resume record and the preferences.
constexpr uint32_t OWN_RECORDS[] = {3, 5, 10, 11};

std::string Narrow(const wchar_t (&name)[NAME_CHARS]) {
    wchar_t terminated[NAME_CHARS];
    MsCliSlotCopy(terminated, name);
    char out[NAME_CHARS] = {};
    OsToAnsi(out, terminated, int(NAME_CHARS));
    out[NAME_CHARS - 1] = 0;
    return out;
}

bool IsOwnRecord(uint32_t id) {
    for (uint32_t own : OWN_RECORDS)
        if (id == own)
            return true;
    return false;
}

uint32_t Pref(PrefValueId id) {
    return PrefIsLoaded() ? PrefGetValue(id) : 0;
}

// Deletes the archive ids that the file's entry spans, its lowest and highest.
void DeleteRejected(uint32_t file) {
    uint32_t lowest = 0, highest = 0;
    FileArchiveGetIdRange(nullptr, file, &lowest, &highest);
    for (uint32_t id : {lowest, highest}) {
        if (!id)
            continue;
        if (IsOwnRecord(id)) {
            LogPrintA(LOG_LEVEL_ERROR, "Load notice: archive file %u is not a map file, kept", id);
            continue;
        }
        FileArchiveDelete(nullptr, id);
        if (highest == lowest)
            break;
    }
}

// The agents of the map the session loads live within its rectangle; while no map is open (the
// world map is not built yet) within the widest the agent grid reaches.
void SetWorldBounds() {
    if (!MapIsOpen()) {
        AgSetLargestWorldBounds();
        return;
    }
    const MapRect rect = MapGetRect();
    AgSetWorldBounds(rect.minX, rect.minY, rect.maxX, rect.maxY);
}

} // namespace IMsCliConfig

using namespace IMsCliConfig;

uint32_t MsCliGetServerValue(const char * name, uint32_t fallback) {
    ASSERT(name);
    const auto & numbers = MsCliGetContext()->numbersA;
    const auto found = numbers.find(name);
    return found == numbers.end() ? fallback : found->second;
}

int MsCliOnMsg393(const void * record, void *) {
    const auto * msg = static_cast<const MsgNumber *>(record);
    MsCliGetContext()->numbersA[Narrow(msg->name)] = msg->value;
    return 1;
}

int MsCliOnMsg394(const void * record, void *) {
    const auto * msg = static_cast<const MsgText *>(record);
    MsCliGetContext()->texts[Narrow(msg->name)] = std::wstring(msg->text, MsCliSlotLength(msg->text));
    return 1;
}

int MsCliOnMsg395(const void * record, void *) {
    const auto * msg = static_cast<const MsgNumber *>(record);
    MsCliGetContext()->numbersB[Narrow(msg->name)] = msg->value;
    return 1;
}

void MsCliSendLanguages() {
    const CContext * c = MsCliGetContext();
    if ((c->gameFlags & (GAME_FLAG_ANSWERED | GAME_FLAG_INSTANCE)) != (GAME_FLAG_ANSWERED | GAME_FLAG_INSTANCE))
        return;
    if (c->gameFlags & GAME_FLAG_NO_RESUME) {
        MsCliSendConfig143();
        return;
    }
    MsCliSendLanguageChoice(Pref(PREF_VALUE_LANGUAGE), Pref(PREF_VALUE_LANGUAGE_AUDIO));
}

void MsCliSendLanguageChoice(uint32_t language, uint32_t audio) {
    if (language > LANGUAGE_LAST || language == 7)
        language = 0;
    if (audio > 5 && audio != 7)
        audio = 0;
    MsCliSendConfig152(language, audio);
}

void MsCliLoadNotice(uint32_t file, float x, float y, float angle, uint32_t d, uint32_t requestFlag) {
    // A start position that is no number places no camera: the notice cannot be used, though the
    // map file may well be sound.
    if (!std::isfinite(x) || !std::isfinite(y)) {
        LogPrintA(LOG_LEVEL_ERROR, "Load notice: map file %u comes without a usable start position", file);
        MsCliSendConfig146();
        return;
    }
    const CContext * c = MsCliGetContext();
    wchar_t name[FILE_NAME_CHARS] = {};
    if (file >= 1 && file <= FILE_MAX_ID)
        FileIdToName(file, name);
    uint32_t result = 1;
    const MsCliLoadNoticeRecord notice{name, c->mapId, c->instanceKind, x, y, angle, d, &result};
    FrBroadcastMessage(UI_MSG_MISSION_096, &notice, 0);
    if (result) {
        SetWorldBounds();
        if (requestFlag) {
            uint8_t id[GC_CLIENT_ID_BYTES];
            GcGetClientId(id);
            MsCliSendConfig151(id);
        }
        return;
    }
    if (file >= 1 && file <= FILE_MAX_ID)
        DeleteRejected(file);
    LogPrintA(LOG_LEVEL_ERROR, "Load notice: map file %u could not be used", file);
    MsCliSendConfig146();
}

int MsCliOnMsg410(const void * record, void *) {
    const auto * msg = static_cast<const Msg410 *>(record);
    MsCliSetTimeOffset(msg->serverTime);
    MsCliLoadNotice(msg->file, msg->x, msg->y, float(msg->angle) * ANGLE_UNIT, msg->d, 1);
    return 1;
}
