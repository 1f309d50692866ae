/*
 * Runs the preferences inside an application event context and records what they send out. SetUp
 * installs hooks that append broadcasts and uploads to file-wide lists, loads the preferences,
 * then empties the lists so a test starts from its own traffic. A test changes preferences, calls
 * Advance to let timers fire, and reads the lists through the accessors, which return references
 * so it can also clear them.
 */
#include "PrefsTestSupport.h"
#include "App/Param.h"
#include "App/PrData.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Client/Character/CharCli.h"
#include "Engine/Frame/Frame.h"
#include "Net/Game/Auth/GcPrefs.h"

#include <cstring>

namespace {

std::vector<PrefsBroadcast> g_broadcasts;
std::vector<std::vector<uint8_t>> g_account;
std::vector<std::vector<uint8_t>> g_character;

void OnBroadcast(uint32_t message, const void * record) {
    if (!record)
        return;  // the framework's own notices (a scale change at start-up) carry none
    // The record is taken as two pointer-sized words, the id first and then the value; the id is
    // narrowed to 32 bits.
    uintptr_t words[2];
    std::memcpy(words, record, sizeof(words));
    g_broadcasts.push_back({message, uint32_t(words[0]), words[1]});
}

void OnAccount(uint32_t size, const void * bytes) {
    const auto * p = static_cast<const uint8_t *>(bytes);
    g_account.emplace_back(p, p + size);
}

void OnCharacter(uint32_t size, const void * bytes) {
    const auto * p = static_cast<const uint8_t *>(bytes);
    g_character.emplace_back(p, p + size);
}

void Started(const EvtDispatch *, const void *) {}

} // namespace

std::vector<PrefsBroadcast> & PrefsBroadcasts() {
    return g_broadcasts;
}

std::vector<std::vector<uint8_t>> & PrefsAccountUploads() {
    return g_account;
}

std::vector<std::vector<uint8_t>> & PrefsCharacterUploads() {
    return g_character;
}

void CPrefsTest::SetUp() {
    CEvtTest::SetUp();
    TimeUseThreadClocks();
    ParamTestReset();
    PrefTestReset();
    GcTestSetAccountTerritory(0);
    FrTestSetBroadcastHook(OnBroadcast);
    GcTestSetUploadHook(OnAccount);
    CharCliTestSetPropRequestHook(OnCharacter);
    m_context = EvtContextCreate(EVT_CTX_APPLICATION, nullptr, 0, 0, Started, 0, nullptr, nullptr, nullptr, nullptr);
    // Starting from the context's own last tick keeps the test clock from handing it a time that
    // lies in its past.
    m_now = m_context->lastTickMs;
    Advance(1);
    PrefLoad();
    g_broadcasts.clear();
    g_account.clear();
    g_character.clear();
}

void CPrefsTest::TearDown() {
    PropSetContext(m_context->prop);
    EvtEndCurrentContext();
    PropSetContext(nullptr);
    // The hooks are still installed during this last tick, so anything sent while the context ends
    // reaches the recorders.
    EXPECT_EQ(TestTick(m_context, m_now + 1), 0);
    FrTestSetBroadcastHook(nullptr);
    GcTestSetUploadHook(nullptr);
    CharCliTestSetPropRequestHook(nullptr);
    PrefTestReset();
    ParamTestReset();
    CEvtTest::TearDown();
}

void CPrefsTest::Advance(uint32_t ms) {
    m_now += ms;
    TestTick(m_context, m_now);
    PropSetContext(m_context->prop);
}

std::vector<uint8_t> PrefsEncode(uint32_t group) {
    TArray<uint8_t> blob(256);
    PrefEncodeBlob(group, &blob);
    return std::vector<uint8_t>(blob.begin(), blob.end());
}

bool PrefsDecode(uint32_t group, const std::vector<uint8_t> & blob) {
    return PrefDecodeBlob(group, uint32_t(blob.size()), blob.data());
}

void PrefsPut16(std::vector<uint8_t> & out, uint32_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

// Writes tag, 16-bit payload length, payload: tag 'k' with payload {1, 5, 7} becomes 'k', 3, 0, 1,
// 5, 7.
void PrefsPutRecord(std::vector<uint8_t> & out, uint8_t tag, const std::vector<uint8_t> & payload) {
    out.push_back(tag);
    PrefsPut16(out, uint32_t(payload.size()));
    PrefsAppend(out, payload);
}

void PrefsAppend(std::vector<uint8_t> & out, const std::vector<uint8_t> & more) {
    for (uint8_t byte : more)
        out.push_back(byte);
}
