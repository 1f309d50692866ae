#include "Engine/Events/EvtContext.h"
#include "Engine/Events/EvtInputState.h"
#include "EvtTestLog.h"
#include "EvtTestSupport.h"
#include "Os/OsInput.h"
#include "Support/TestAssert.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t SEED = 20240611;
constexpr int CASES = 2000;
constexpr int TICK_LIMIT = 40;

uint32_t g_sum;

// Handlers read every byte they are given and ask the input state about it.
void ReadAll(const EvtDispatch * event, const void * data) {
    const auto * bytes = static_cast<const uint8_t *>(data);
    for (uint32_t i = 0; i < event->size; ++i)
        g_sum += bytes[i];
    if (event->type == EVT_KEY_DOWN || event->type == EVT_KEY_UP) {
        EvtKeyPayload key;
        std::memcpy(&key, data, sizeof(key));
        g_sum += EvtIsKeyDown(key.code);
    }
    if (event->type == EVT_MOUSE_DOWN || event->type == EVT_MOUSE_UP)
        g_sum += EvtIsMouseButtonDown(0);
}

void HookAll(const EvtDispatch * event, const void * data) {
    ReadAll(event, data);
    for (uint32_t type = 0; type <= EVT_REGISTER_MAX_TYPE; ++type)
        if (type != EVT_START)
            EvtRegisterHandler(type, ReadAll, 0);
}

void Words(std::vector<uint8_t> & log, uint8_t type, std::vector<uint32_t> words, const std::string & tail = "") {
    std::vector<uint8_t> payload(words.size() * 4 + tail.size());
    std::memcpy(payload.data(), words.data(), words.size() * 4);
    std::memcpy(payload.data() + words.size() * 4, tail.data(), tail.size());
    TestLogAppendBytes(log, type, payload.data(), payload.size());
}

// A log with a record of every kind the program writes.
std::vector<uint8_t> SeedLog() {
    std::vector<uint8_t> log = TestLogHeader();
    std::vector<uint8_t> start(sizeof(EvtStartHeader) + 12, 0x33);
    const EvtStartHeader header{0x01D0000000000000ull, 1000, 12};
    std::memcpy(start.data(), &header, sizeof(header));
    TestLogAppendBytes(log, EVT_START | 0x80, start.data(), start.size());
    for (uint32_t tick = 0; tick < 6; ++tick) {
        Words(log, EVT_CLOCK_STEP | 0x80, {16});
        switch (tick) {
        case 1:
            Words(log, EVT_WINDOW_SIZE | 0x80, {800, 600});
            Words(log, EVT_KEY_DOWN | 0x80, {OS_KEY_SHIFT, 0, 4});
            Words(log, EVT_KEY_DOWN | 0x80, {0x41, 0x4000, 4});
            Words(log, EVT_CHAR | 0x80, {'A', 0, 4});
            Words(log, EVT_KEY_UP | 0x80, {0x41, 0, 0});
            break;
        case 2:
            Words(log, EVT_MOUSE_MOVE | 0x80, {5, 0, 0x3F000000, 0x3F000000, 0, 0});
            Words(log, EVT_MOUSE_DOWN | 0x80, {0, 1, 0x3F000000, 0x3F000000, 1, 0});
            Words(log, EVT_MOUSE_UP | 0x80, {0, 0, 0x3F000000, 0x3F000000, 0, 0});
            Words(log, EVT_MOUSE_WHEEL | 0x80, {uint32_t(-120), 0, 0, 0, 0, 0});
            Words(log, EVT_CAPTURE_CHANGED | 0x80, {1});
            break;
        case 3:
            Words(log, EVT_IME_CAND_OPENED | 0x80, {1, 2, 0, 0, 0, 9, 2, 4}, std::string("a\0b\0", 4));
            Words(log, EVT_IME_READING | 0x80, {1, 1, 0xFFFFFFFF, 4}, std::string("x\0\0\0", 4));
            Words(log, EVT_IME_COMPOSITION | 0x80, {0, 0, 1, 1, 1, 0, 1, 4, 0}, std::string("k\0\0\0", 4));
            Words(log, EVT_IME_STATUS | 0x80, {0, 1, 3});
            Words(log, EVT_IME_CAND_CLOSED | 0x80, {});
            break;
        case 4:
            Words(log, EVT_APP_MESSAGE | 0x80, {7, 0, 5}, "hello");
            Words(log, EVT_SIGNAL | 0x80, {3});
            Words(log, EVT_ACTIVATE | 0x80, {0});
            Words(log, EVT_FOCUS_LOST | 0x80, {});
            break;
        default:
            break;
        }
        Words(log, EVT_FRAME | 0x80, {16});
        Words(log, EVT_FRAME_RESULT | 0x80, {tick, 0});
    }
    Words(log, EVT_QUIT | 0x80, {});
    return log;
}

// Damage after the header: bit flips, random bytes, cuts, insertions and repeated slices.
std::vector<uint8_t> Damage(std::vector<uint8_t> log, std::mt19937 & random) {
    auto pick = [&](size_t from, size_t to) { return std::uniform_int_distribution<size_t>(from, to)(random); };
    const size_t first = sizeof(EvtLogHeader);
    const int edits = int(pick(1, 4));
    for (int e = 0; e < edits && log.size() > first + 1; ++e) {
        const size_t at = pick(first, log.size() - 1);
        switch (pick(0, 5)) {
        case 0:
        case 1:
            log[at] ^= uint8_t(1u << pick(0, 7));
            break;
        case 2:
            log[at] = uint8_t(random());
            break;
        case 3:
            log.resize(at);
            break;
        case 4: {
            std::vector<uint8_t> bytes(pick(1, 8));
            for (uint8_t & b : bytes)
                b = uint8_t(random());
            log.insert(log.begin() + ptrdiff_t(at), bytes.begin(), bytes.end());
            break;
        }
        default: {
            const size_t length = pick(1, std::min<size_t>(40, log.size() - at));
            std::vector<uint8_t> slice(log.begin() + ptrdiff_t(at), log.begin() + ptrdiff_t(at + length));
            log.insert(log.begin() + ptrdiff_t(pick(first, log.size())), slice.begin(), slice.end());
            break;
        }
        }
    }
    return log;
}

class EvtRecFuzzTest : public CEvtTest {};

} // namespace

TEST_F(EvtRecFuzzTest, DamagedLogsPlayWithoutAFault) {
    std::printf("event-log mutation seed %u, %d cases\n", SEED, CASES);
    EvtDevSetTraceHook(nullptr);
    const std::vector<uint8_t> seed = SeedLog();
    CTestLogFile file(L"fuzz.log");
    std::mt19937 random(SEED);
    CTestAssertCatcher catcher;
    for (int i = 0; i < CASES; ++i) {
        file.Write(i ? Damage(seed, random) : seed);
        EvtTestResetQuit();
        IEvtInput::DevResetState();
        try {
            EvtContext * context = EvtContextCreate(EVT_CTX_PLAYBACK_KIND, nullptr, 0, 0, HookAll, 0, nullptr,
                                                    EvtFileCreate(file.Path()), nullptr, nullptr);
            EvtSignalId(3, context);  // the seed's signal
            uint32_t now = context->lastTickMs;
            int ticks = 0;
            while (TestTick(context, ++now)) {
                // A damaged signal record can wait for an id nobody signals: end the run.
                if (++ticks == TICK_LIMIT)
                    EvtQuit();
            }
            if (i == 0) {
                ASSERT_EQ(ticks, 8) << "the undamaged log plays in full";
            }
        } catch (const TestAssertion & assertion) {
            FAIL() << "case " << i << ": assertion " << assertion.expression << " at " << assertion.file << "("
                   << assertion.line << ")";
        }
    }
}
