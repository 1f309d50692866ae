// Score entries: numbered lines of the mission status display, some of them running timers.
#pragma once
#include "Base/rtl/Array.h"

#include <cstdint>
#include <string>

constexpr uint32_t MSN_SCORE_TEXT_UNITS = 122;
constexpr uint32_t UI_MSG_MISSION_S427 = 0x100000af;
constexpr uint32_t UI_MSG_MISSION_S428 = 0x100000b0;

enum : uint32_t {
    MSN_SCORE_TIMER   = 0x2,
    MSN_SCORE_RUNNING = 0x8,   // set by the client
};

struct MsnScoreEntry {
    uint32_t     flags;
    uint32_t     limit;   // a timer counts up from 0 when 0, else down from the limit (ms)
    std::wstring text1;
    uint32_t     number;
    std::wstring text2;
    uint32_t     c, d, e;
    uint32_t     time;    // running: the ms clock when it stood at zero; stopped: the elapsed ms
};

void MsnScoreTableClear(struct MsnScoreTable * table);

struct MsnScoreTable {
    TArray<MsnScoreEntry *> entries{64};   // by index, gaps null

    MsnScoreTable() = default;
    ~MsnScoreTable() { MsnScoreTableClear(this); }
    MsnScoreTable(const MsnScoreTable &) = delete;
    MsnScoreTable & operator=(const MsnScoreTable &) = delete;
};

// Decoded mission messages: the code, then the fields widened to 32 bits, strings in place.
struct MsnScoreMsg427 {
    uint32_t code, index, flags, limit;
    wchar_t  text1[MSN_SCORE_TEXT_UNITS];
    uint32_t number;
    wchar_t  text2[MSN_SCORE_TEXT_UNITS];
    uint32_t c, d, e;
};
static_assert(sizeof(MsnScoreMsg427) == 520);

// What UI_MSG_MISSION_S427 carries: {index, pointer to this}.
struct MsnScoreInfo {
    uint32_t        flags, limit;
    const wchar_t * text1;
    uint32_t        number;
    const wchar_t * text2;
    uint32_t        c, d, e;
};

struct MsnScoreNotice {
    uint32_t             index;
    const MsnScoreInfo * info;
};

void MsnScoreOnMsg427(MsnScoreTable * table, const MsnScoreMsg427 * msg);
// 428: the entry at index goes; the notice is posted either way.
void MsnScoreOnMsg428(MsnScoreTable * table, uint32_t index);
// 429: a stopped timer runs on.
void MsnScoreOnMsg429(MsnScoreTable * table, uint32_t index);
// 430: a running timer stops at the elapsed time given.
void MsnScoreOnMsg430(MsnScoreTable * table, uint32_t index, uint32_t elapsed);

// The timer's reading in ms: elapsed when counting up, the time left when counting down; 0 when
// the entry is absent or no timer.
uint32_t MsnScoreLookup(const MsnScoreTable * table, uint32_t index);
