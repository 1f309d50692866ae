// The travel request: opens the game connection with the 64-byte preamble and completes once
// the encrypted channel is ready, or with the reason it failed.
#include "Net/Game/Session/GcGame.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Path.h"
#include "Net/Game/Auth/GcAccount.h"
#include "Net/Game/Conn/GcConn.h"
#include "Net/Game/Conn/GcRequest.h"

#include <cstring>

namespace {

constexpr uint32_t TYPE_TRAVEL = 16;

#pragma pack(push, 1)
struct Preamble {
    uint8_t  zero = 0;
    uint8_t  kind = 5;
    uint16_t twelve = 12;
    uint32_t build;
    uint32_t one = 1;
    uint32_t value1;
    uint32_t value2;
    uint32_t value4;
    uint8_t  accountId[GC_RECORD_BYTES];
    uint8_t  character[GC_RECORD_BYTES];
    uint32_t value5;
    uint32_t value6;
};
#pragma pack(pop)
static_assert(sizeof(Preamble) == GC_GAME_PREAMBLE_BYTES);

struct CTravelRequest : CGcRequest {
    CTravelRequest() : CGcRequest(TYPE_TRAVEL, GC_SERVER_GAME, GC_REQ_TRAVEL) {}

    int Start() override {
        if (GcGameConnectPending())
            return 0;
        GcPingClear();
        Preamble p;
        p.build = AppGetBuild();
        p.value1 = values.value1;
        p.value2 = values.value2;
        p.value4 = values.value4;
        // What the login and the last character choice or redirect left in the account state.
        std::memcpy(p.accountId, GcGetAccountId(), sizeof p.accountId);
        std::memcpy(p.character, GcGetCharacterRecord(), sizeof p.character);
        p.value5 = values.value5;
        p.value6 = values.value6;
        GcGameConnect(sequence, &values.address, sizeof p, &p);
        return 1;
    }
    // The connection's readiness answers it.
    void Send() override {}
    void Complete() override {
        values.result = result;
        GcConnPost(0, GC_APP_TRAVEL, sizeof values, &values);
    }

    GcTravelPayload values{};
};

} // namespace

void GcRequestMapTravel(uint32_t value1, uint32_t value2, const NetAddress * address, uint32_t value4,
                        uint32_t value5, uint32_t value6) {
    ASSERT(address);
    // A new travel replaces any earlier one and leaves the current server.
    GcCancelRequests(GC_REQ_TRAVEL | GC_REQ_LEAVE_GAME);
    auto * r = new CTravelRequest;
    r->values = {0, value1, value2, *address, value4, value5, value6};
    GcRequestAdd(r);
}
