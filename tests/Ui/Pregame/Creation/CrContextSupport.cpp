/*
 * Gives each test a creation context it can drive without a server, and turns what the context
 * does into text that can be compared. A send hook and a listening frame append to two file-level
 * logs, which the Take functions hand over and empty, so a test sees just what happened since it
 * last asked. The clock moves when a test advances it, which makes the logged times exact. SetUp
 * has to run before Create, and TearDown takes the context down before the services it uses.
 */
#include "CrContextSupport.h"
#include "AgentView/Composite/CpsData.h"
#include "App/PrApi.h"
#include "Base/rtl/Rand.h"
#include "Base/rtl/Time.h"
#include "Client/Item/ItCliApi.h"
#include "Engine/Sound/Snd.h"
#include "Net/Game/Session/GcGame.h"
#include "Support/TestFolder.h"
#include "Ui/Pregame/UiPregame.h"

namespace {

std::vector<CrSent>      g_sent;
std::vector<std::string> g_heard;

// The time is read as the record leaves, so a test can compare it with START_MS plus its own
// advances.
void OnSend(const std::vector<uint32_t> & words) {
    std::string text;
    for (uint32_t word : words) {
        if (!text.empty())
            text.push_back(' ');
        text.append(std::to_string(word));
    }
    g_sent.push_back({TimeGetMs(), text});
}

void ListenerProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    // Broadcast ids share the upper 24 bits, and their data points to one parameter word:
    // 0x20000003 with parameter 0 is logged as "3 0". Other messages take the default handling.
    if ((msg->message & 0xFFFFFF00) == 0x20000000) {
        const uint32_t parameter = *reinterpret_cast<const uint32_t *>(data);
        std::string line = std::to_string(msg->message & 0xFF);
        line.push_back(' ');
        line.append(std::to_string(parameter));
        g_heard.push_back(line);
        return;
    }
    FrDefaultProc(msg, data, result);
}

std::string NoFormat(uint32_t, const void *) {
    return {};
}

} // namespace

void CrContextTest::SetUp() {
    CFrameTest::SetUp();
    m_bench.emplace(NoFormat);
    TimeSetThreadClock(START_MS, TIME_EPOCH_FILETIME);
    TimeUseThreadClocks();
    PrefLoad();
    const std::string bytes = TestReadFile(std::string("Z:") + OV_CONTENT_ROOT + "/composites/13290.bin");
    ASSERT_TRUE(CpsDataParse(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size()));
    SndDevSetKindDevice(SND_DEVICE_DSOUND, &m_sound);
    SndSetDeviceKind(SND_DEVICE_DSOUND);
    SndInitialize(1);
    // The logs outlive the fixture, so leftovers of an earlier test are dropped before the hook
    // and the listener start.
    g_sent.clear();
    g_heard.clear();
    GcGameTestSetSendHook(OnSend);
    m_listener = FrCreate(0, 0, 40, ListenerProc, 0, nullptr);
    for (uint32_t message : {CR_MSG_APPEARANCE_CHANGED, CR_MSG_SEX_CHANGED, CR_MSG_CHAPTER_CHANGED,
                             CR_MSG_READY_CHANGED, CR_MSG_SLOT_ITEM_CHANGED, CR_MSG_OPTIONS_CHANGED,
                             CR_MSG_PROFESSION_CHANGED, CR_MSG_STEP_CHANGED})
        FrSubscribeMessage(m_listener, message);
}

void CrContextTest::TearDown() {
    // A test that destroys its context itself must set the pointer to null, or it would be
    // destroyed again here.
    if (m_context)
        CrContextDestroy(m_context);
    GcGameTestSetSendHook(nullptr);
    SndShutdown();
    SndSetDeviceKind(SND_DEVICE_DEFAULT);
    // The device is a member of this fixture, so the engine must let go of it before the fixture
    // ends.
    SndDevSetKindDevice(SND_DEVICE_DSOUND, nullptr);
    CpsDataParse(nullptr, 0);
    PrefTestReset();
    TimeUseRealClock();
    m_bench.reset();
    CFrameTest::TearDown();
}

CCrContext * CrContextTest::Create(uint32_t seedA, uint32_t seedB) {
    // Seeding comes first because creation draws the random look; a test can replay the same draws
    // from its own generator with the same seeds.
    RandSeed(seedA, seedB);
    m_context = CrContextCreate(1234);
    return m_context;
}

void CrContextTest::Advance(uint32_t ms) {
    TimeAdvanceThreadClock(ms);
}

std::vector<CrSent> CrContextTest::TakeSent() {
    return std::exchange(g_sent, {});
}

std::vector<std::string> CrContextTest::TakeSentWords() {
    std::vector<std::string> words;
    for (const CrSent & sent : TakeSent())
        words.push_back(sent.words);
    return words;
}

std::vector<std::string> CrContextTest::TakeHeard() {
    return std::exchange(g_heard, {});
}

uint32_t CrContextTest::Wear(uint32_t id, uint32_t equipSlot) {
    ItCliUpdate update = {id, 100 + id, 0, 0, 0, 0, 0, 0, 0};
    bool existed = false;
    ItCliItem * item = ItCliItemUpdate(&update, &existed);
    if (equipSlot == CR_EQUIP_SLOT_NONE)
        return id;
    // The first worn item makes the inventory and its equipment bag, and later ones reuse them.
    // The bag pointer is set only here, so the owner's inventory must not be made elsewhere first.
    ItCliInventory * inventory = ItCliInvGet(OWNER);
    if (!inventory) {
        inventory = ItCliInvCreate(OWNER, false);
        m_equipment = ItCliBagAlloc();
        ItCliBagSetup(m_equipment, ITCLI_BAG_EQUIPMENT, ITCLI_BAG_NONE, 100, 9, nullptr);
        ItCliInvAddBag(inventory, m_equipment);
    }
    ItCliInvPlaceItem(inventory, item, m_equipment, equipSlot);
    return id;
}
