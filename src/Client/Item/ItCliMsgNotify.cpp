// The item messages the client only passes on: to the panels as notifications, to the market
// lists and to the agent view.
#include "Client/Item/ItCliMsgInternal.h"
#include "AgentView/Objects/AvItem.h"
#include "Client/Item/ItCliApi.h"
#include "Client/Item/ItCli.h"

namespace IItCliMsgNotify {

// Handlers here read a record and pass its words on, as a panel broadcast or as a call into the
// market or agent view code, and keep no state of their own. The Post helpers cover the common
// shapes: one word, two words, a value list or no payload at all. The message code at the head of
// a record is left out of the payload. ItCliOnMsg319 and ItCliOnMsg351 post only when the record's
// words meet a condition.
struct One {
    uint32_t code, a;
};
struct Two {
    uint32_t code, a, b;
};
struct Three {
    uint32_t code, a, b, c;
};
struct Four {
    uint32_t code, a, b, c, d;
};
struct WithValues {
    uint32_t code, a, b, count, values[3];
};
static_assert(sizeof(WithValues) == 28);

// The payload structs fix what listeners read, so a change in field order or size must be made on
// their side too.
struct PairPayload {
    uint32_t a, b;
};
struct TriplePayload {
    uint32_t a, b, c;
};
struct ValuesPayload {
    uint32_t a, b, values[3];
};

int PostOne(uint32_t message, const void * record) {
    ItCliPost(message, ItCliRecord<One>(record).a);
    return 1;
}

int PostTwo(uint32_t message, const void * record) {
    const auto & r = ItCliRecord<Two>(record);
    ItCliPost(message, PairPayload{r.a, r.b});
    return 1;
}

// The payload carries every slot of the record's array, whatever its count.
int PostValues(uint32_t message, const void * record) {
    // A record with a = 4, b = 9, count = 1 and values 7, 0, 0 posts 4, 9, 7, 0, 0. The count is
    // dropped, so listeners cannot learn from the payload how many values were meant.
    const auto & r = ItCliRecord<WithValues>(record);
    ItCliPost(message, ValuesPayload{r.a, r.b, {r.values[0], r.values[1], r.values[2]}});
    return 1;
}

// Handlers that use this never look at their record.
int PostBare(uint32_t message) {
    FrBroadcastMessage(message, nullptr, 0);
    return 1;
}

} // namespace IItCliMsgNotify

using namespace IItCliMsgNotify;

int ItCliOnMsg313(const void * record, void *) {
    return PostOne(UI_MSG_ITEM_S313, record);
}

int ItCliOnMsg314(const void * record, void *) {
    return PostTwo(UI_MSG_ITEM_S314, record);
}

int ItCliOnMsg319(const void * record, void *) {
    const auto & r = ItCliRecord<Two>(record);
    // Only records whose first word is 3 are passed on, and the payload then holds 0 in its place:
    // 3, 12 posts 0, 12, while 2, 12 posts nothing.
    if (r.a == 3)
        ItCliPost(UI_MSG_ITEM_S319, PairPayload{0, r.b});
    return 1;
}

int ItCliOnMsg344(const void * record, void *) {
    const auto & r = ItCliRecord<Three>(record);
    ItCliPost(UI_MSG_ITEM_S344, TriplePayload{r.a, r.b, r.c});
    return 1;
}

int ItCliOnMsg347(const void * record, void *) {
    const auto & r = ItCliRecord<Four>(record);
    // The entry lives in the market code; nothing is posted to the panels from here.
    ItCliMarketAddPending(r.a, r.b, r.c, r.d);
    return 1;
}

int ItCliOnMsg348(const void * record, void *) {
    const auto & r = ItCliRecord<Two>(record);
    ItCliMarketCommit(r.a, r.b);
    return 1;
}

int ItCliOnMsg351(const void * record, void *) {
    const auto & r = ItCliRecord<Two>(record);
    // Posts only when both words name the same nonzero id: 5, 5 posts 5, while 5, 6 and 0, 0 post
    // nothing.
    if (r.a && r.a == r.b)
        ItCliPost(UI_MSG_ITEM_S351, r.a);
    return 1;
}

int ItCliOnMsg359(const void * record, void *) {
    return PostValues(UI_MSG_ITEM_S359, record);
}

int ItCliOnMsg360(const void *, void *) {
    return PostBare(UI_MSG_ITEM_S360);
}

int ItCliOnMsg361(const void *, void *) {
    return PostBare(UI_MSG_ITEM_S361);
}

int ItCliOnMsg362(const void *, void *) {
    return PostBare(UI_MSG_ITEM_S362);
}

int ItCliOnMsg363(const void * record, void *) {
    return PostOne(UI_MSG_ITEM_S363, record);
}

int ItCliOnMsg364(const void * record, void *) {
    const auto & r = ItCliRecord<Two>(record);
    AvItemExpectRelease(r.a, r.b);
    return 1;
}

int ItCliOnMsg365(const void * record, void *) {
    return PostTwo(UI_MSG_ITEM_S365, record);
}

int ItCliOnMsg366(const void * record, void *) {
    return PostValues(UI_MSG_ITEM_S366, record);
}

int ItCliOnMsg367(const void *, void *) {
    return PostBare(UI_MSG_ITEM_S367);
}

int ItCliOnMsg368(const void *, void *) {
    return PostBare(UI_MSG_ITEM_S368);
}

int ItCliOnMsg369(const void * record, void *) {
    return PostOne(UI_MSG_ITEM_S369, record);
}
