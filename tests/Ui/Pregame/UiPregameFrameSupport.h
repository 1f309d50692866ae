// The pre-game screen frame in a host frame that stands for the game-screen frame: the host
// records what it hears, a frame records the rating timer broadcasts, composite data and a test
// archive stand ready.
#pragma once
#include "Ui/Shell/Errors/UiErrorSupport.h"

#include "AgentView/Composite/CpsData.h"
#include "Client/CliRecord.h"
#include "Net/Game/Auth/GcAccount.h"
#include "Support/TestDefaultArchive.h"
#include "Ui/Pregame/Characters/UiChModel.h"
#include "Ui/Pregame/UiPregameFrame.h"
#include "Ui/Pregame/UiPregameScene.h"
#include "Ui/Pregame/UiPregameSlots.h"
#include "Ui/Shell/Root/UiRoot.h"

#include <string>
#include <utility>
#include <vector>

constexpr uint32_t SCREEN_CHILD = 5;

// Composite data: items 1 and 2 dress the character and need archive files 900001 and 900002;
// item 3 has a record without flags; records 4-7 are the pieces of every character (whose files
// are absent: models that never load); ids past 7 have none.
constexpr uint32_t FILE_1 = 900001, FILE_2 = 900002;
bool UiPregameTestLoadCompositeData();
// A resume record (archive file 11, default archive) of the instance `key`, written now.
void UiPregameTestWriteResumeRecord(const uint8_t key[16]);

class UiPregameFrameTest : public CUiErrorTest {
protected:
    void SetUp() override {
        CUiErrorTest::SetUp();
        m_host = Make({'H', 0, 0, 0, 800, 600});
        On(m_host, FR_MSG_CHILD_NOTIFY, [this](const FrameMsg *, uintptr_t data) {
            const auto & n = *reinterpret_cast<const FrNotify *>(data);
            if (n.code > FR_NOTIFY_MOUSE)
                m_heard.push_back(n);
        });
        m_rating = Make({'R', 0, 0, 0, 10, 10});
        for (uint32_t message : {UI_MSG_RATING_TIMER_START, UI_MSG_RATING_TIMER_STOP}) {
            FrSubscribeMessage(m_rating, message);
            On(m_rating, message, [this, message](const FrameMsg *, uintptr_t) {
                m_ratings.push_back(message == UI_MSG_RATING_TIMER_START ? "start" : "stop");
            });
        }
        ASSERT_TRUE(UiPregameTestLoadCompositeData());
        // An account with a character: the selection does not start a new one at once.
        GcTestClearCharacters();
        GcTestStoreCharacter(L"Zed", 0, nullptr);
    }
    void TearDown() override {
        if (FrIsValid(m_screen))
            FrDestroy(m_screen);
        EXPECT_EQ(UiPregameGetScene(), nullptr);
        for (UiChModel * m : m_models)
            m->Release();
        CpsDataParse(nullptr, 0);
        GcTestClearCharacters();
        CUiErrorTest::TearDown();
    }

    // The screen, with the pre-game block as its parameter or without one.
    void Open(bool withBlock) {
        m_screen = FrCreate(m_host, 0x80, SCREEN_CHILD, UiPregameProc, withBlock ? uintptr_t(m_block.c_str()) : 0, nullptr);
    }
    const UiPregameScene & Scene() const { return *UiPregameGetScene(); }
    FrameId Child(uint32_t id) const { return FrGetChild(m_screen, id); }
    uint32_t State() const {
        uint32_t state = 0;
        FrSendMessage(m_screen, UI_PREGAME_GET_STATE, 0, reinterpret_cast<uintptr_t>(&state));
        return state;
    }
    void Notify(uint32_t child, uint32_t code, uint32_t value = 0, const void * data = nullptr) {
        ASSERT_NE(Child(child), 0u) << child;
        FrNotifyParent(Child(child), code, value, reinterpret_cast<uintptr_t>(data));
    }
    // Logged in: the selection over the login frame; the tests lay out the slots themselves.
    void LogIn() {
        Open(true);
        FrSendMessage(m_screen, UI_PREGAME_LOGGED_IN, 0, 0);
        if (Child(UI_PREGAME_CHILD_SELECT))
            Notify(UI_PREGAME_CHILD_SELECT, 9);
    }
    // The selection adds a slot for the entry with a model of its own.
    UiChModel * AddCharacter(const GcCharacterEntry & entry) {
        UiChModel * m = UiChModelInit();
        m_models.push_back(m);
        const UiPregameSlotData data{&entry, m};
        Notify(UI_PREGAME_CHILD_SELECT, 7, 0, &data);
        return m;
    }
    void AddEmptySlot() {
        const UiPregameSlotData data{nullptr, nullptr};
        Notify(UI_PREGAME_CHILD_SELECT, 7, 0, &data);
    }
    // The stand-ins' lives and the character model's calls, in order.
    static std::vector<std::string> Calls(const char filter[]) {
        std::vector<std::string> calls;
        for (const std::string & call : CliTestTakeCalls())
            if (call.find(filter) != std::string::npos)
                calls.push_back(call);
        return calls;
    }
    std::vector<FrNotify> TakeHeard() { return std::exchange(m_heard, {}); }

    CTestDefaultArchive      m_archive{"pregame"};
    std::wstring             m_block = L"abc";
    FrameId                  m_host = 0, m_rating = 0, m_screen = 0;
    std::vector<FrNotify>    m_heard;
    std::vector<std::string> m_ratings;
    std::vector<UiChModel *> m_models;
};
