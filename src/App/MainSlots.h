// Start parameters in option slots that no named option sets: they read 0 or "" in an
// ordinary run; development builds can set them (MainDev.h).
#pragma once
#include <cstdint>

enum : uint32_t {
    MAIN_SLOT_LOCAL_SERVERS = 11,   // flag: servers on this machine
    MAIN_SLOT_START_FLAG_0 = 16,    // flag: start-record flag bit 0
    MAIN_SLOT_DOWNLOADS_OFF = 17,   // flag: no downloads
    MAIN_SLOT_START_FLAG_1 = 24,    // flag: start-record flag bit 1
    MAIN_SLOT_PLAYBACK_PATH = 46,   // string: event log to play back
    MAIN_SLOT_RECORD_PATH = 50,     // string: event log to record
};
