// The mission client's context record; its members belong to the mission client's files only.
#pragma once
#include "Client/Mission/MsCli.h"
#include "Client/Mission/MsCliFeat.h"
#include "Client/Mission/MsCliObserve.h"
#include "Client/Mission/MsCliTournModel.h"
#include "Client/Mission/MsnScore.h"
#include "Client/Mission/MsnTeam.h"
#include "Base/rtl/IdCache.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace MissionClient {

struct Clock {
    uint32_t     limit;   // 0 counts up, else down from the limit (ms)
    uint32_t     time;    // running: the ms clock when it stood at zero; stopped: the elapsed ms
    uint32_t     flags;   // bit 0 flag A, bit 1 flag B, bit 2 running
    std::wstring caption;
};

constexpr uint32_t CLOCK_RUNNING = 0x4;

struct ProgressBar {
    int32_t                     value;
    uint32_t                    pair[2];
    std::optional<std::wstring> caption;
    std::optional<std::wstring> text;
    uint32_t                    index;
    float                       rate;
    float                       fraction;
};

constexpr uint32_t MAN_MASK_BYTES = 112;
constexpr uint32_t MAN_CLASS_NONE = 4;
constexpr uint32_t MAN_PHASE_NONE = 2;

// The per-map versions whose files are here, and which of them are known to be current.
struct CManifest {
    std::vector<uint32_t> versions = std::vector<uint32_t>(MSCLI_MAP_NONE);
    uint32_t              flags = 0;   // MAN_CHANGED, MAN_LOADED
    uint64_t              stamp = 0;   // file time of the last clearing of the mask
    uint8_t               mask[MAN_MASK_BYTES] = {};
};

constexpr uint32_t MAN_CHANGED = 0x2;
constexpr uint32_t MAN_LOADED = 0x4;

// A manifest on its way: the id lists of the two phases, the application waiting for its
// downloads, the maps still to ask for and the skill files of a team battle.
struct ManifestWork {
    std::vector<uint8_t>  phases[2];
    uint32_t              phase = MAN_PHASE_NONE;
    uint32_t              pendingClass = MAN_CLASS_NONE;
    uint32_t              pendingMap = MSCLI_MAP_NONE;
    uint32_t              pendingVersion = 0;
    std::deque<uint16_t>  queue;
    std::vector<uint32_t> skillFiles;
    IdCache               skillSet;
};

struct Travel {
    uint32_t value = 0, map = 0, resumable = 0;
    uint8_t  descriptor[24] = {};
    uint32_t valueE = 0, guild = 0, valueF = 0;
};

struct Redirect {
    uint32_t kind = 0, slot = 0, map = 0;
    uint8_t  district[16] = {};
    int32_t  territory = 0;
    uint32_t target = 0, value = 0, defaultFlag = 0;
};

struct CContext {
    uint8_t                      instanceKey[16] = {};
    wchar_t                      instanceName[MSCLI_INSTANCE_NAME_UNITS] = {};
    std::unique_ptr<Clock>       clock;
    uint32_t                     announcement = 0;
    uint32_t                     gameFlags = 0;
    int32_t                      district = -1;
    uint32_t                     districtRegion = MSCLI_REGION_UNKNOWN;
    uint32_t                     mapId = MSCLI_MAP_NONE;
    bool                         observing = false;  // from the observe start until the next map
    uint32_t                     lastOutpostMapId = MSCLI_MAP_NONE;
    uint32_t                     instanceKind = MSCLI_INSTANCE_NONE;
    uint32_t                     lastOutpostKind = MSCLI_INSTANCE_NONE;
    std::vector<wchar_t>         text;   // fragments of 436 until 383 or 384
    uint32_t                     mapFlags = 0;
    uint32_t                     playerNumber = 0;
    std::unique_ptr<ProgressBar> bars[MSCLI_PROGRESS_BARS];
    std::vector<uint32_t>        barOrder;   // bar indexes in creation order
    MsnScoreTable                scores;
    int64_t                      timeOffset = 0;
    uint32_t                     value432 = 0;
    MsnTeamTable                 teams;
    wchar_t                      pregame[MSCLI_PREGAME_UNITS] = {};
    CManifest                    manifest;
    ManifestWork                 manWork;
    Travel                       travel;
    Travel                       deferred;
    Redirect                     redirect;
    // Configuration values by name; the reset leaves them.
    std::unordered_map<std::string, uint32_t>     numbersA;
    std::unordered_map<std::string, uint32_t>     numbersB;
    std::unordered_map<std::string, std::wstring> texts;
    TournamentState              tourn;
    FeatLists                    feats;
    ObserveState                 observe;
};

// Game flags.
constexpr uint32_t GAME_FLAG_NO_RESUME        = 0x001;
constexpr uint32_t GAME_FLAG_TRAVEL_CANCELLED = 0x002;
constexpr uint32_t GAME_FLAG_REDIR_CANCELLED  = 0x004;
constexpr uint32_t GAME_FLAG_RESUME_TIMER     = 0x008;
constexpr uint32_t GAME_FLAG_DEFERRED         = 0x010;
constexpr uint32_t GAME_FLAG_TRAVEL           = 0x020;
constexpr uint32_t GAME_FLAG_ANSWERED         = 0x040;
constexpr uint32_t GAME_FLAG_INSTANCE         = 0x080;
constexpr uint32_t GAME_FLAG_REDIRECT         = 0x200;

} // namespace MissionClient

MissionClient::CContext * MsCliGetContext();
void MsCliContextReset(MissionClient::CContext * context);
void MsCliClockReset(MissionClient::CContext * context);
void MsCliProgressReset(MissionClient::CContext * context);

// The session's steps shared between the mission client's files.
void MsCliManWorkReset(MissionClient::CContext * context);
// Cancels a pending application, saves, and empties the cache so that its next use loads it.
void MsCliManSessionEnd();
// The skill files a team battle's manifest collects; filled once.
void MsCliManFillSkillSet();
// Only once the instance is known and the connection answered.
void MsCliSendLanguages();
// Request 152 with the text and audio languages, those the server does not take as 0.
void MsCliSendLanguageChoice(uint32_t language, uint32_t audio);
// file: the server's id of the map file; angle in radians.
void MsCliLoadNotice(uint32_t file, float x, float y, float angle, uint32_t d, uint32_t requestFlag);
void MsCliStartResumeTimer();
// The instance time's offset from the server's file time.
void MsCliSetTimeOffset(const uint8_t serverTime[8]);
// Application message 31 with the connection's reason.
void MsCliOnGameClosed(uint32_t reason);
void MsCliEndSession();

// The connection layer's travel calls (recorded instead of made while a test asks so).
void MsCliConnTravel(const MissionClient::Travel & travel);
void MsCliConnRedirect(int32_t slot, uint32_t map, uint32_t target, int32_t territory, const uint8_t record[16],
                       uint32_t value);
void MsCliConnRedirectDefault();
void MsCliConnCancel(uint32_t kind);
void MsCliConnLeave();

// Length of a decoded string slot, cut at its last unit should the terminator be missing.
template <size_t N>
size_t MsCliSlotLength(const wchar_t (&slot)[N]) {
    size_t n = 0;
    while (n < N - 1 && slot[n])
        ++n;
    return n;
}

// Copies a decoded string slot into a buffer of the same size, always terminated.
template <size_t N>
void MsCliSlotCopy(wchar_t (&dst)[N], const wchar_t (&slot)[N]) {
    const size_t length = MsCliSlotLength(slot);
    for (size_t i = 0; i < length; ++i)
        dst[i] = slot[i];
    dst[length] = 0;
}
