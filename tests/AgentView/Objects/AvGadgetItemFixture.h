// Tests of the Objects folder: gadget and item views.
// Gadget and item views over small models of the temporary archive, drawn through the recorder's
// device, with the recording sound device and the windows' broadcasts kept: gadgets with idle,
// activation and launch sequences (one without launch), an item model, the glow and the carrier.
#pragma once
#include "AgentView/AvTestSupport.h"
#include "AgentView/Composite/CpsPlayerFixture.h"
#include "AgentView/Av.h"
#include "AgentView/Character/AvChar.h"
#include "AgentView/Character/AvCharView.h"
#include "AgentView/Objects/AvGadget.h"
#include "AgentView/Objects/AvGadgetView.h"
#include "AgentView/Objects/AvItem.h"
#include "AgentView/Objects/AvItemView.h"
#include "AgentView/AvManager.h"
#include "Client/Gadget/GdCli.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrGeom.h"
#include "Engine/Gr/Support/GrRecorder.h"
#include "Engine/Map/Map.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/Support/SndRecDevice.h"
#include "Support/TestMap.h"

#include <string>
#include <vector>

// Ten-microsecond units of the sequence records.
constexpr uint32_t AV_TEST_SECOND = 100000;
constexpr uint32_t GADGET_MODEL = 0x6d01, GADGET_NO_LAUNCH_MODEL = 0x6d02, ITEM_MODEL = 0x6d03;
// Gadget numbers of the gadget client.
constexpr uint32_t GADGET = 0, GADGET_NO_LAUNCH = 1;
constexpr AgentKind PLAIN_KIND = 8;
// Seconds of the models' key times and lengths.
constexpr float ACTIVATE_KEY = 0.4f, LAUNCH_KEY = 0.25f, CARRIER_LENGTH = 0.5f;

struct AvTestBroadcast {
    uint32_t message;
    uint32_t item;
    uint32_t picker;
};

class CAvGadgetItemFixture : public CCpsPlayerFixture {
protected:
    void SetUp() override {
        CCpsPlayerFixture::SetUp();
        ASSERT_TRUE(Store(GADGET_MODEL, GadgetModel(true)));
        ASSERT_TRUE(Store(GADGET_NO_LAUNCH_MODEL, GadgetModel(false)));
        ASSERT_TRUE(Store(ITEM_MODEL, Model(Sequences({{AV_ITEM_REST_SEQUENCE, AV_TEST_SECOND, {}}}))));
        ASSERT_TRUE(Store(AV_ITEM_GLOW_MODEL, Model(Anim())));
        MdlTestAnim carrier = Sequences({{0, uint32_t(CARRIER_LENGTH * AV_TEST_SECOND), {}}});
        carrier.links = {AV_ITEM_CARRIER_LINK};
        ASSERT_TRUE(Store(AV_ITEM_CARRIER_MODEL, Model(carrier)));
        const GdCliGadgetInfo selectable = {GADGET_MODEL, 0x4, 100, {}}, plain = {GADGET_NO_LAUNCH_MODEL, 0, 150, {}};
        GdCliOnGadgetAdd(GADGET, &selectable, L"");
        GdCliOnGadgetAdd(GADGET_NO_LAUNCH, &plain, L"");
        m_device = GrDeviceCreate(DDI_BACKEND_DX9, 0, nullptr);
        GrDeviceSetDisplayMode(m_device, GR_DISPLAY_WINDOWED);
        SndDevSetKindDevice(SND_DEVICE_DSOUND, &m_sound);
        SndSetDeviceKind(SND_DEVICE_DSOUND);
        SndResetOptions();
        SndLoadCategories(L"");
        SndInitialize(1);
        SndDevSetStartHook(HearRequest);
        s_sounds.clear();
        s_broadcasts.clear();
        MapDevSetRect(0.0f, 0.0f, 10000.0f, 10000.0f);
        MapDevSetTerrain(TestLevelGround);
        AvSetCamera({100.0f, 100.0f, -300.0f}, {101.0f, 100.0f, 0.0f});
        AvInitialize();
        FrTestSetBroadcastHook(KeepBroadcast);
        const uint32_t info[8] = {BODY, 0, 0, 0, 0, PROFESSION, 0, 0};
        CharCliOnNpcDefine(1, info, nullptr);
        AgRegisterKind(PLAIN_KIND, AvTestNoRecordFactory);
    }
    void TearDown() override {
        FrTestSetBroadcastHook(nullptr);
        AvShutdown();
        SndDevSetStartHook(nullptr);
        SndShutdown();
        SndSetDeviceKind(SND_DEVICE_DEFAULT);
        SndResetOptions();
        SndDevSetKindDevice(SND_DEVICE_DSOUND, nullptr);
        MapDevReset();
        GrDevicePresent(m_device);
        GrModelReleaseQueue(GrTestDeviceId(m_device));
        HandleClose(m_device);
        CCpsPlayerFixture::TearDown();
    }

public:
    struct Seq {
        uint32_t id;
        uint32_t length;
        std::vector<std::pair<uint32_t, uint8_t>> events;  // (time, key)
    };
    // The records ascending by id, as files hold them, each with its own events.
    static MdlTestAnim Sequences(std::vector<Seq> sequences) {
        MdlTestAnim anim = Anim({{0, {10.0f, 30.0f, 0.0f}}});
        std::sort(sequences.begin(), sequences.end(), [](const Seq & a, const Seq & b) { return a.id < b.id; });
        anim.sequences.clear();
        for (const Seq & s : sequences) {
            const auto first = uint8_t(anim.events.size());
            anim.events.insert(anim.events.end(), s.events.begin(), s.events.end());
            anim.sequences.push_back({s.id, 0, s.length, first, uint8_t(anim.events.size()), 0xC, 0xD});
        }
        return anim;
    }
    static MdlBytes GadgetModel(bool launch) {
        std::vector<Seq> sequences = {
            {AV_GADGET_IDLE, AV_TEST_SECOND, {}},
            {AV_GADGET_ACTIVATE, AV_TEST_SECOND, {{uint32_t(ACTIVATE_KEY * AV_TEST_SECOND), 1}}}};
        if (launch)
            sequences.push_back({AV_GADGET_LAUNCH, AV_TEST_SECOND, {{uint32_t(LAUNCH_KEY * AV_TEST_SECOND), 1}}});
        return Model(Sequences(sequences));
    }

    // An agent of no client's kind at (x, y), in both tables.
    static void PlainAgent(AgentId agent, float x, float y) { PlaceAgent(agent, 0, PLAIN_KIND, x, y, 10.0f); }
    static void RemoveAgent(AgentId agent) {
        for (uint32_t table : {uint32_t(AG_CLOCK_AUTH), uint32_t(AG_CLOCK_DISPLAY)})
            AgAgentRemove(table, agent);
    }
    // A character with its view (the NPC class 1).
    static CCharView * Character(AgentId agent) {
        NpcAgent(agent, 1);
        AvCreateCharView(agent, CHARCLI_IDENTITY_NPC + 1);
        return AvCharFindView(agent);
    }
    // A view of the NPC class 1 made again for the agent; the agent is made once.
    static CCharView * Fresh(AgentId agent) {
        if (!AgIsAgentPresent(agent))
            NpcAgent(agent, 1);
        AvCreateCharView(agent, CHARCLI_IDENTITY_NPC + 1);
        return AvCharFindView(agent);
    }
    CGadgetView * Gadget(AgentId agent, uint32_t gadget = GADGET) {
        PlainAgent(agent, 140.0f, 100.0f);
        AvCreateGadgetView(agent, gadget);
        return static_cast<CGadgetView *>(AvManagerFindGadgetView(agent));
    }
    // An item of the type lying at the agent.
    CItemView * ItemView(AgentId agent, uint32_t item, uint32_t type, uint32_t flags = 0) {
        Item(item, ITEM_MODEL, type, flags);
        ItCliItemGet(item)->clientFlags |= ITCLI_CLIENT_DETAILS;
        PlainAgent(agent, 120.0f, 100.0f + float(agent));
        AvCreateItemView(agent, item);
        return static_cast<CItemView *>(AvManagerFindItemView(agent));
    }

    // Frames of `seconds` each: update, draw (the views' references let go, as the in-game view
    // does; the projectiles' entries are the models' own) and the sound update.
    void Frames(uint32_t count, float seconds) {
        for (uint32_t i = 0; i < count; ++i) {
            m_clock.Advance(uint32_t(seconds * 1000.0f));
            AvUpdate(seconds);
            ModelRenderList list;
            uint32_t before = 0, added = 0;
            AvDraw(&list, &before, seconds, &added);
            for (uint32_t n = before; n < before + added; ++n)
                HandleClose(list[n]);
            SndUpdate();
        }
    }
    // Drawn by the last frame.
    static bool Drawn(AgentId agent) {
        const CAgentView * view = AvManagerFindView(agent);
        return view && view->modelCount > 0;
    }
    static bool Selectable(AgentId agent, uint32_t mask) {
        CAgentView * view = AvManagerFindView(agent);
        float priority = 1.0f;
        return view && view->CanSelect(mask, &priority);
    }
    static std::wstring FileName(uint32_t file) {
        wchar_t name[FILE_NAME_CHARS];
        FileIdToName(file, name);
        return name;
    }
    static size_t Heard(uint32_t file) {
        return size_t(std::count(s_sounds.begin(), s_sounds.end(), FileName(file)));
    }

    static inline std::vector<std::wstring>     s_sounds;
    static inline std::vector<AvTestBroadcast> s_broadcasts;
    static void HearRequest(SndDevStart what, const wchar_t name[]) {
        if (what == SND_DEV_START_REQUEST)
            s_sounds.emplace_back(name);
    }
    static void KeepBroadcast(uint32_t message, const void * record) {
        if (message != UI_MSG_ITEM_PICKED_UP)
            return;
        const auto * r = static_cast<const AvItemPickedUpRecord *>(record);
        s_broadcasts.push_back({message, r->item, r->picker});
    }

    CGrRecorder   m_recorder{DDI_BACKEND_DX9};
    HGrDevice     m_device = nullptr;
    CSndTestClock m_clock;
    CSndRecDevice m_sound;
};
