// The key-action tests' bench: the in-game view over the commanders' world with the player's own
// character, a key bound to each action in turn and pressed through the key table, and what the
// actions did recorded as lines: requests, broadcasts (their records whole), compass messages and
// the registry windows opened and closed.
#pragma once
#include "GmCmdSupport.h"
#include "Ui/Game/GmHud.h"
#include "Ui/Game/Hud/GmAgentCmd.h"
#include "Ui/Game/Labels/At.h"
#include "Ui/Game/View/GmViewKeyTable.h"
#include "Ui/Game/View/GmViewState.h"
#include "Ui/Game/View/GmWindow.h"
#include "Ui/Game/UiGame.h"
#include "AgentView/AvManager.h"
#include "Base/rtl/Prop.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliAgentRecords.h"
#include "Client/Character/CharCliCharacter.h"
#include "Client/Character/CharCliModel.h"
#include "Client/Character/CharCliNotice.h"
#include "Client/Mission/MsCli.h"
#include "Client/Mission/MsCliContext.h"
#include "Engine/Agent/AgAgent.h"
#include "Engine/Agent/AgContext.h"
#include "Engine/Agent/Agent.h"
#include "Engine/Events/Evt.h"

#include <set>
#include <string>
#include <vector>

constexpr uint32_t KEY = 100;  // the key bound to each action in turn
constexpr uint32_t OWN_AGENT = 30, HERO = 3, HERO_AGENT = 40;
constexpr uint32_t COMPASS_FLAG = 74, COMPASS_CLEAR = 75;

inline std::vector<std::string> g_effects;

inline std::string Words(const void * record, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += ' ' + std::to_string(static_cast<const uint32_t *>(record)[i]);
    return out;
}

// The broadcasts of the key actions, with their record sizes.
inline void OnBroadcast(uint32_t message, const void * record) {
    switch (message) {
    case UI_MSG_SELECT_AGENT: g_effects.push_back("agent" + Words(record, 2)); break;
    case UI_MSG_SELECT_PLAYER: g_effects.push_back("player" + Words(record, 2)); break;
    case UI_MSG_TEMPLATE_WINDOW_IS_OPEN: g_effects.push_back("template open?" + Words(record, 1)); break;
    case UI_MSG_TEMPLATE_WINDOW_CLOSE: g_effects.push_back("template close" + Words(record, 1)); break;
    case UI_MSG_TEMPLATE_LOAD_OPEN: g_effects.push_back("template load" + Words(record, 2)); break;
    case UI_MSG_TEMPLATE_SAVE_OPEN: g_effects.push_back("template save" + Words(record, 2)); break;
    case UI_MSG_TOGGLE_HERO_COMMANDER: g_effects.push_back("toggle hero" + Words(record, 1)); break;
    case UI_MSG_TEMPLATE_MANAGE_OPEN: g_effects.push_back("template manage" + Words(record, 1)); break;
    case UI_MSG_CHAR_TIMED122: g_effects.push_back("hint"); break;
    default: break;
    }
}

inline void CompassRecorder(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == COMPASS_FLAG || msg->message == COMPASS_CLEAR)
        g_effects.push_back("compass " + std::to_string(msg->message) + ' ' + std::to_string(data));
    FrDefaultProc(msg, data, result);
}

inline MissionClient::CContext & Mission() {
    return *static_cast<MissionClient::CContext *>(PropGetSlot(MSCLI_PROP_SLOT));
}

class GmViewKeysTest : public CGmCmdTest {
protected:
    void SetUp() override {
        CGmCmdTest::SetUp();
        FrTestSetBroadcastHook(OnBroadcast);
        g_effects.clear();
        if (const FrameId compass = FrGetChild(m_view, GM_CHILD_COMPASS))
            FrAttachProc(compass, CompassRecorder, 0);
        m_windows = Windows();
    }
    void TearDown() override {
        FrTestSetBroadcastHook(nullptr);
        uint32_t itself[FR_KEY_COUNT];
        for (uint32_t k = 0; k < FR_KEY_COUNT; ++k)
            itself[k] = k;
        FrSetKeyBindings(FR_KEY_COUNT, itself);
        CGmCmdTest::TearDown();
    }
    // The player's own character, alive; agents of kind 1 are characters of the character
    // client from here on.
    void MakeOwn() {
        AgRegisterKind(1, CharCliCharacterFactory);
        // The walk keys move it: the world around it.
        AgSetWorldBounds(-10000, -10000, 10000, 10000);
        const uint32_t info[8] = {1, 2, 100u << 24, 0, 0, 50, 60, 7};
        CharCliOnPlayerAdd(CMD_PLAYER, OWN_AGENT, info, L"Tamsin");
        AgCreateInfo create = {OWN_AGENT, CHARCLI_IDENTITY_PLAYER + CMD_PLAYER, 1, 0};
        for (const uint32_t table : {AG_CLOCK_AUTH, AG_CLOCK_DISPLAY})
            AgAgentInit(table, &create);
        AgNotifyQueue(AG_EVENT_SERVER_NOTICE, OWN_AGENT, OWN_AGENT, 3);
        AgAdvanceTime(0);
        auto * view = new CAtTestView(OWN_AGENT, {0, 0, 0}, 80.0f);
        ASSERT_TRUE(AvManagerRegisterView(view));
        m_views.push_back(view);
        ASSERT_EQ(CharCliGetPlayerAgentId(), OWN_AGENT);
        Sent();
    }
    // The key bound to the action, pressed with the data word as its modifiers.
    void Bind(uint32_t action) {
        uint32_t table[FR_KEY_COUNT];
        FrGetKeyBindings(FR_KEY_COUNT, table);
        table[KEY] = action;
        FrSetKeyBindings(FR_KEY_COUNT, table);
    }
    void Press(uint32_t action, uint32_t data = 0) {
        Bind(action);
        RaiseWords(EVT_KEY_DOWN, KEY, 0, data);
    }
    void Release(uint32_t data = 0) { RaiseWords(EVT_KEY_UP, KEY, 0, data); }
    // What happened since the last call: requests by number, broadcasts, compass messages and
    // the registry windows opened (+) and closed (-).
    std::vector<std::string> Effects() {
        for (const std::string & line : Sent())
            g_effects.push_back("send " + line.substr(0, line.find(' ')));
        const std::set<uint32_t> now = Windows();
        for (uint32_t kind : now)
            if (!m_windows.count(kind))
                g_effects.push_back(std::string("+") + Name(kind));
        for (uint32_t kind : m_windows)
            if (!now.count(kind))
                g_effects.push_back(std::string("-") + Name(kind));
        m_windows = now;
        return std::exchange(g_effects, {});
    }
    std::set<uint32_t> Windows() {
        std::set<uint32_t> open;
        for (uint32_t kind = 0; kind < GM_WINDOW_KINDS; ++kind)
            if (FrGetChild(m_view, GM_WINDOW_CHILD_FIRST + kind))
                open.insert(kind);
        return open;
    }
    static std::string Name(uint32_t kind) {
        const std::wstring name = GmWindowGetDef(kind).name;
        return std::string(name.begin(), name.end());
    }
    static std::string Held() {
        const GmViewFlags & flags = GmViewGetState().flags;
        return std::string("A") + char('0' + flags.labelsA) + " B" + char('0' + flags.labelsB) + " alt" +
               char('0' + flags.altHeld);
    }

    std::set<uint32_t> m_windows;
};

using Lines = std::vector<std::string>;
