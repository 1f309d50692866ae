// The decoded records of the party messages: the code, one word per integer field and the
// units of each text field in place (terminated by the decoder).
#pragma once
#include <cstddef>
#include <cstdint>

namespace PartyClient {

struct RecWord {        // 445, 449-451, 454, 457-463, 471, 472, 475, 483, 484, 488, 490, 491
    uint32_t code, value;
};
struct RecPair {        // 439, 453, 465-469, 479-481
    uint32_t code, first, second;
};
struct RecTriple {      // 456, 464, 470, 485, 487
    uint32_t code, first, second, third;
};
struct RecBattle {      // 440, 442
    uint32_t code, id, kind;
    uint16_t name[32];
    uint32_t value1, value2, tournament;
};
struct RecText {        // 473, 489 (and the mission group's 417)
    uint32_t code;
    uint16_t text[122];
};
struct RecFlagText {    // 448 {value, flag, text}, 478 {entry, flag, text}
    uint32_t code, first, flag;
    uint16_t text[122];
};
struct RecHenchman {    // 452
    uint32_t code, party, agent;
    uint16_t name[20];
    uint32_t valueA, valueB;
};
struct RecHero {        // 455
    uint32_t code, party, owner, agent, heroId, value;
};
struct RecPending {     // 476
    uint32_t code, valueCount;
    uint16_t values[16];
    uint32_t tripleCount;
    uint32_t triples[16][3];
};
struct RecSearch {      // 482
    uint32_t code, id, valueA, valueB, valueC, valueD, valueE, valueF;
    uint16_t text[32];
    uint16_t name[20];
    uint32_t valueG, valueH, valueI, valueJ;
};

static_assert(sizeof(RecBattle) == 88 && offsetof(RecBattle, value1) == 76);
static_assert(sizeof(RecText) == 248);
static_assert(sizeof(RecFlagText) == 256);
static_assert(sizeof(RecHenchman) == 60 && offsetof(RecHenchman, valueA) == 52);
static_assert(sizeof(RecHero) == 24);
static_assert(sizeof(RecPending) == 236 && offsetof(RecPending, triples) == 44);
static_assert(sizeof(RecSearch) == 152 && offsetof(RecSearch, valueG) == 136);

} // namespace PartyClient
