// The mission client's context record; its members belong to the mission client's files only.
#pragma once
#include "Client/MsCli.h"
#include "Client/MsCliFeat.h"
#include "Client/MsCliObserve.h"
#include "Client/MsCliTournModel.h"
#include "Client/MsnScore.h"
#include "Client/MsnTeam.h"

#include <memory>
#include <optional>
#include <string>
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

struct CContext {
    uint8_t                      instanceKey[16] = {};
    wchar_t                      instanceName[MSCLI_INSTANCE_NAME_UNITS] = {};
    std::unique_ptr<Clock>       clock;
    uint32_t                     announcement = 0;
    uint32_t                     gameFlags = 0;
    int32_t                      district = -1;
    uint32_t                     districtRegion = MSCLI_REGION_UNKNOWN;
    uint32_t                     mapId = MSCLI_MAP_NONE;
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
    TournamentState              tourn;
    FeatLists                    feats;
    ObserveState                 observe;
};

} // namespace MissionClient

MissionClient::CContext * MsCliGetContext();
void MsCliContextReset(MissionClient::CContext * context);
void MsCliClockReset(MissionClient::CContext * context);
void MsCliProgressReset(MissionClient::CContext * context);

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
