/*
 * Gives shell tests a small running shell to drive and listen to. SetUp makes a listener frame,
 * which answers the screen state and stores broadcasts, and then the root frame that carries the
 * screen procedure. Press and Click feed input and run a frame, after which a test reads the
 * outcome through Heard and Child. The listener and the static methods share file-level state, so
 * SetUp resets it before any frame exists.
 */
#include "UiShellSupport.h"
#include "App/Param.h"
#include "App/PrApi.h"
#include "Client/Communication/CommCli.h"
#include "Const/Const.h"
#include "Engine/Frame/FrCycle.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrRect.h"
#include "Ui/Controls/UiCtlPlace.h"
#include "Ui/Shell/Root/UiRoot.h"
#include "Ui/Shell/Root/UiScreen.h"
#include "Ui/Shell/Services/UiServices.h"

namespace {

// ListenerProc is a plain function with no fixture to reach, so what it answers and records is
// kept at file level.
uint32_t    g_state = UI_SCREEN_LOGIN;
CShellHeard g_heard;

// Stands for the game-screen frame and listens to what the shell broadcasts.
void ListenerProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case UI_MSG_GET_SCREEN_STATE: *reinterpret_cast<uint32_t *>(result) = g_state; return;
    case UI_MSG_OPTIONS_CUSTOMIZE_ACTIVE: g_heard.customise.push_back(*reinterpret_cast<const uint32_t *>(data)); return;
    case UI_MSG_CHAT_PLAYER: {
        const auto & notice = *reinterpret_cast<const CommCliChatNotice *>(data);
        // Building the wstring copies the text up to its terminator, so the record does not depend
        // on the notice afterwards.
        g_heard.chat.emplace_back(notice.channel, reinterpret_cast<const wchar_t *>(notice.text));
        return;
    }
    case UI_MSG_LEAVE_GAME: {
        const auto & words = *reinterpret_cast<const UiRootWords *>(data);
        g_heard.leaves.emplace_back(words.first, words.second);
        return;
    }
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

} // namespace

void CUiShellTest::SetUp() {
    CCtlKeyTest::SetUp();
    IFrame::DisplayTestWindowSize(1024, 768);
    // An adapter without display modes until a test gives it some.
    m_device.Recorder().ScriptDisplayModes({});
    m_strings.emplace();
    // The options window asks for every language's own name.
    for (uint32_t language = 1; language <= 10; ++language)
        m_strings->AddLanguage(language);
    ParamTestReset();
    PrefTestReset();
    PrefLoad();
    g_state = UI_SCREEN_LOGIN;
    g_heard = {};
    FrSetKeyBindings(FR_KEY_COUNT, ConstGetDefaultKeyMap());
    const FrameId listener = FrCreate(0, 0, 0, ListenerProc, 0, nullptr);
    // A message newly handled in ListenerProc needs its subscription here too.
    for (const uint32_t message : {uint32_t(UI_MSG_GET_SCREEN_STATE), uint32_t(UI_MSG_OPTIONS_CUSTOMIZE_ACTIVE), UI_MSG_CHAT_PLAYER,
                                   uint32_t(UI_MSG_LEAVE_GAME)})
        FrSubscribeMessage(listener, message);
    m_root = FrCreate(0, FR_STYLE_FILL, 0, FrDefaultProc, 0, L"Root");
    FrAttachProc(m_root, UiScreenProc, 0);
    // The options window's place as the program's form file gives it.
    const uint32_t screen[2] = {1024, 768};
    // Centred on the screen: (1024 - 560) / 2 = 232 and (768 - 520) / 2 = 124. A different screen
    // size needs new numbers.
    const FrFormRecord options[] = {{UI_ROOT_OPTIONS, 232, 124, 560, 520, 0, 0, 0}};
    FrRegisterForm(m_root, L"UiOptions", screen, 1, options);
    CCtlTextStrings::TickWithFrames(m_root);
    Frames(1);
}

void CUiShellTest::TearDown() {
    // The root goes first and a frame runs while the string cache still exists; only then is the
    // cache dropped.
    FrDestroy(m_root);
    Frames(1);
    m_strings.reset();
    CCtlKeyTest::TearDown();
    PrefTestReset();
    ParamTestReset();
}

void CUiShellTest::SetScreenState(uint32_t state) {
    g_state = state;
}

CShellHeard & CUiShellTest::Heard() {
    return g_heard;
}

void CUiShellTest::Press(uint32_t key, uint32_t modifiers) {
    // Key 27 without modifiers becomes "kd 27 0" and then "ku 27 0".
    Run("kd " + std::to_string(key) + " " + std::to_string(modifiers));
    Run("ku " + std::to_string(key) + " " + std::to_string(modifiers));
    Frames(1);
}

void CUiShellTest::Frames(int count) {
    for (int i = 0; i < count; ++i) {
        IFrame::CycleTick(16);
        IFrame::CycleFrame(EVT_DISPATCH_LIVE);
        IFrame::LayoutPass();
    }
}

FrameId CUiShellTest::Child(uint32_t childId) const {
    const FrameId child = FrGetChild(m_root, childId);
    // A frame on its way out can still be found by its id, so it is reported as 0 like an absent
    // one.
    return child && !FrIsDestroying(child) ? child : 0;
}

FrRect CUiShellTest::ScreenRect(FrameId frame) {
    return FrMsgGetFrame(frame)->rect.rect;
}

void CUiShellTest::Click(FrameId frame) {
    const FrRect r = ScreenRect(frame);
    // For the options form's place, x is (232 + 792) / 2 = 512.
    const float x = (r.x0 + r.x1) / 2, y = (r.y0 + r.y1) / 2;
    Move(x, y);
    Down(0, x, y);
    Up(0, x, y);
    Frames(1);
}
