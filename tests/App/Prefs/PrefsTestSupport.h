// Preferences loaded from defaults inside an application context that the test ticks with
// its own clock; the broadcasts, uploads and requests they make are recorded.
#pragma once
#include "App/PrApi.h"
#include "Base/rtl/Array.h"
#include "Engine/Events/EvtTestSupport.h"

#include <cstdint>
#include <vector>

struct PrefsBroadcast {
    uint32_t message;
    uint32_t id;
    uintptr_t value;
};

class CPrefsTest : public CEvtTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Moves the clock on and ticks the context (timers fire); the context stays current.
    void Advance(uint32_t ms);
    uint32_t Now() const { return m_now; }

    EvtContext * m_context = nullptr;
    uint32_t m_now = 0;
};

std::vector<PrefsBroadcast> & PrefsBroadcasts();
std::vector<std::vector<uint8_t>> & PrefsAccountUploads();
std::vector<std::vector<uint8_t>> & PrefsCharacterUploads();

std::vector<uint8_t> PrefsEncode(uint32_t group);
bool PrefsDecode(uint32_t group, const std::vector<uint8_t> & blob);
// Little-endian byte builders for hand-made blobs.
void PrefsPut16(std::vector<uint8_t> & out, uint32_t value);
void PrefsPutRecord(std::vector<uint8_t> & out, uint8_t tag, const std::vector<uint8_t> & payload);
void PrefsAppend(std::vector<uint8_t> & out, const std::vector<uint8_t> & more);
