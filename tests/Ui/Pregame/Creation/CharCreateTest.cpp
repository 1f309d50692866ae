// Tests of the Creation folder: the character creation wizard and its steps.
// The creation wizard on the recording devices, the server's mission messages fed through the
// game connection's tables and the selection result raised as the connection layer raises it:
// the controls of each step, the ends of the steps, cancel and the queries, the create button
// following the ready state, the SlotOrder insertion, a refused creation resubmitted or
// abandoned, the acceptance with and without "remember", the selection results and a seeded
// run of damaged answers.
#include "CrStepsSupport.h"

#include "App/PrApi.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliModel.h"
#include "Client/Character/CharCliNotice.h"
#include "Client/Item/ItCliApi.h"
#include "Client/Mission/MsCli.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Edit/CtlEdit.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Net/Game/Auth/GcAccount.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Auth/GcAuthPayloads.h"
#include "Net/Game/Session/GcGame.h"
#include "Support/GameMsgDriver.h"
#include "Text/Text.h"
#include "Ui/Pregame/Creation/CharCreate.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Pregame/UiPregameFrame.h"
#include "Ui/Shell/Names/UiNameCreator.h"
#include "Ui/Shell/Root/UiRoot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t WIZARD_CHILD = 3, HOST_CHILD = 50, CREATION_AGENT = 7;
constexpr PrefNumberId PREF_REMEMBER = 45;
const std::string FORMS = std::string("Z:") + OV_CONTENT_ROOT + "/forms/";

// Which rows each step enables, in row order.
constexpr uint32_t STEP_ROWS[CR_STEPS] = {
    1u << 3 | 1u << 9 | 1u << 10 | 1u << 12 | 1u << 14,
    1u << 7 | 1u << 9 | 1u << 12 | 1u << 13 | 1u << 14,
    1u << 8 | 1u << 9 | 1u << 12 | 1u << 13 | 1u << 14,
    1u << 0 | 1u << 4 | 1u << 9 | 1u << 12 | 1u << 13 | 1u << 14,
    1u << 1 | 1u << 4 | 1u << 5 | 1u << 9 | 1u << 12 | 1u << 13 | 1u << 14,
    1u << 2 | 1u << 4 | 1u << 6 | 1u << 9 | 1u << 11 | 1u << 13 | 1u << 14,
};
constexpr TextId TITLES[CR_STEPS] = {362, 364, 366, 360, 361, 365};
// The one panel of each step.
constexpr uint32_t STEP_PANEL[CR_STEPS] = {CHAR_CREATE_CHILD_CHAPTER,    CHAR_CREATE_CHILD_PROFESSION,
                                           CHAR_CREATE_CHILD_SEX,        CHAR_CREATE_CHILD_APPEARANCE,
                                           CHAR_CREATE_CHILD_BODY_SCALE, CHAR_CREATE_CHILD_NAME};

struct CTold {
    uint32_t         code;
    GcCharacterEntry entry;
    uint32_t         map;
};

std::vector<CTold>                 g_told;
std::vector<UiRootWords>           g_sessions;
std::vector<std::vector<uint32_t>> g_created;  // the 145 records sent
std::vector<uint32_t>              g_outfits;  // the professions of the 102 records not answered yet
int32_t                            g_slot = 4;

void OnSend(const std::vector<uint32_t> & words) {
    if (!words.empty() && words[0] == 145)
        g_created.push_back(words);
    if (words.size() == 3 && words[0] == 102)
        g_outfits.push_back(words[2]);
}

void HostProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_CHILD_NOTIFY) {
        const auto & n = *reinterpret_cast<const FrNotify *>(data);
        if (n.childId == WIZARD_CHILD && n.code >= CHAR_CREATE_NOTIFY_LEAVE) {
            CTold told{n.code, {}, 0};
            if (n.code == CHAR_CREATE_NOTIFY_PLAY && n.data) {
                const auto & record = *reinterpret_cast<const CharCreatePlayRecord *>(n.data);
                told.entry = *record.character;
                told.map = record.map;
            }
            g_told.push_back(told);
        }
    } else if (msg->message == UI_MSG_GAME_SESSION) {
        g_sessions.push_back(*reinterpret_cast<const UiRootWords *>(data));
    }
    FrDefaultProc(msg, data, result);
}

// The pre-game frame as creation asks it: the creation slot and the figure's extent.
void PregameProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case UI_PREGAME_GET_CREATION_SLOT: *reinterpret_cast<int32_t *>(result) = g_slot; return;
    case UI_PREGAME_GET_CREATION_SPAN: {
        auto * span = reinterpret_cast<float *>(result);
        span[0] = -0.5f;
        span[1] = 0.25f;
        return;
    }
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

Bytes Text(const std::wstring & text) {
    Bytes out = GmdU16(uint32_t(text.size()));
    for (wchar_t unit : text) {
        const Bytes u = GmdU16(uint32_t(unit));
        out.insert(out.end(), u.begin(), u.end());
    }
    return out;
}

// Mission message 397 on the wire: the four values, the name, a 16-bit value, the data.
Bytes Msg397(const uint32_t values[4], const std::wstring & name, uint32_t value, const Bytes & data) {
    Bytes out = GmdU16(397);
    for (uint32_t i = 0; i < 4; ++i) {
        const Bytes v = GmdU32(values[i]);
        out.insert(out.end(), v.begin(), v.end());
    }
    const Bytes parts[] = {Text(name), GmdU16(value), GmdU16(uint32_t(data.size()))};
    for (const Bytes & part : parts)
        out.insert(out.end(), part.begin(), part.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes Msg400(uint32_t code) {
    return GmdCat({GmdU16(400), GmdU32(code)});
}

std::string Units(const std::vector<uint32_t> & words, uint32_t first, uint32_t units) {
    std::string text;
    for (uint32_t i = 0; i < units; ++i) {
        const uint32_t unit = (words[first + i / 2] >> (16 * (i % 2))) & 0xFFFF;
        if (!unit)
            break;
        text.push_back(char(unit));
    }
    return text;
}

class CharCreateTest : public CCrStepsTest {
protected:
    void SetUp() override {
        CCrStepsTest::SetUp();
        for (const auto & entry : std::filesystem::directory_iterator(FORMS))
            FrLoadFormFile(entry.path().wstring().c_str());
        g_told.clear();
        g_sessions.clear();
        g_created.clear();
        g_outfits.clear();
        g_slot = 4;
        GcTestClearCharacters();
        GcGameTestSetSendHook(OnSend);
        m_driver.emplace();
        m_host = FrCreate(m_parent, 0, HOST_CHILD, HostProc, 0, nullptr);
        FrSetPosition(m_host, {0, 0}, {1024, 768});
        FrSubscribeMessage(m_host, UI_MSG_GAME_SESSION);
        m_creationPregame = FrCreate(m_parent, FR_STYLE_HIDDEN, HOST_CHILD + 1, PregameProc, 0, nullptr);
        PrefSetString(PREF_STRING_SLOT_ORDER, L"");
        PrefSetString(PREF_STRING_SECURITY_CHARACTER_NAME, L"");
        PrefSetNumber(PREF_REMEMBER, 0);
        // The server's creation character, whose profession answers each outfit request.
        CharCliOnAgentValueUpdate(64, CREATION_AGENT, 0, 0);
    }
    void TearDown() override {
        for (FrameId frame : {m_host, m_creationPregame})
            if (frame && FrIsValid(frame))
                FrDestroy(frame);
        m_driver.reset();
        GcTestClearCharacters();
        CCrStepsTest::TearDown();
    }

    FrameId Open(bool noCampaign = false) {
        const CharCreateParam param{noCampaign ? 1u : 0u, m_creationPregame};
        m_wizard = FrCreate(m_host, FR_STYLE_FILL, WIZARD_CHILD, CharCreateProc, reinterpret_cast<uintptr_t>(&param),
                            L"CharCreate");
        Serve();
        TakeSounds();
        return m_wizard;
    }
    // The game server's answer to the outfit requests sent: the profession of each.
    static void Serve() {
        Frames(0.2f);
        for (uint32_t profession : std::exchange(g_outfits, {}))
            CharCliProfessionSet(CREATION_AGENT, profession, 0, 0);
    }
    FrameId C(uint32_t id) const { return FrGetChild(m_wizard, id); }
    bool    Shown(uint32_t id) const { return C(id) && FrIsVisible(C(id)); }
    // The rows that exist and are enabled, as a mask.
    uint32_t Enabled() const {
        uint32_t mask = 0;
        for (uint32_t row = 0; row < CHAR_CREATE_ROWS; ++row)
            if (C(row) && FrIsEnabled(C(row)))
                mask |= 1u << row;
        return mask;
    }
    // The step whose panel is enabled; CR_STEPS when none or more than one is.
    uint32_t Step() const {
        uint32_t found = CR_STEPS;
        for (uint32_t s = 0; s < CR_STEPS; ++s)
            if (C(STEP_PANEL[s]) && FrIsEnabled(C(STEP_PANEL[s])))
                found = found == CR_STEPS ? s : CR_STEPS + 1;
        return found;
    }
    void Notify(uint32_t child, uint32_t code) {
        ASSERT_NE(C(child), 0u) << child;
        FrNotifyParent(C(child), code, 0, 0);
        Serve();
    }
    void Click(uint32_t child) {
        ASSERT_NE(C(child), 0u) << child;
        FrSendMessage(C(child), CTL_BTN_CLICK, 0, 0);
        Serve();
    }
    void GoTo(uint32_t step) {
        while (Step() < step) {
            const uint32_t before = Step();
            Click(CHAR_CREATE_CHILD_NEXT);
            ASSERT_EQ(Step(), before + 1);
        }
    }
    FrameId NameEdit() const { return FrGetChild(FrGetChild(C(CHAR_CREATE_CHILD_NAME), CR_NAME_CHILD_ENTRY), UI_NAME_CHILD_EDIT); }
    // A name of one letter is refused.
    void    Name(const std::wstring & name) {
        CtlEditSetText(NameEdit(), L"");
        if (!name.empty())
            TypeInto(NameEdit(), name);
        Serve();
    }
    // The hidden edit takes no keys: its text set, and its change told as the edit tells it.
    void SetName(const std::wstring & name) {
        CtlEditSetText(NameEdit(), name.c_str());
        FrNotifyParent(NameEdit(), CTL_EDIT_NOTIFY_CHANGED, 0, 0);
        Serve();
    }
    // At the name step with the name typed and the create button clicked.
    void Submit(const std::wstring & name) {
        GoTo(CR_STEP_NAME);
        Name(name);
        ASSERT_TRUE(Shown(CHAR_CREATE_CHILD_CREATE)) << "the name makes the character ready";
        Click(CHAR_CREATE_CHILD_CREATE);
    }
    bool Feed(const Bytes & message) { return m_driver->Feed(message) != 0; }
    void Accept(const std::wstring & name, const Bytes & data = {1, 2, 3}, uint32_t value = 877) {
        const uint32_t values[4] = {0x11111111, 0x22222222, 0x33333333, 0x44444444};
        ASSERT_TRUE(Feed(Msg397(values, name, value, data)));
    }
    void Reply35(uint32_t result, const wchar_t * name) {
        GcSelectPayload reply{};
        reply.result = result;
        std::wcsncpy(reply.name, name, GC_NAME_UNITS);
        Bytes data(sizeof reply);
        std::memcpy(data.data(), &reply, sizeof reply);
        RaiseAppMessage(GC_APP_SELECTED, 0, data);
    }
    static uint32_t Query(uint32_t message) {
        uint32_t word = 0xFF;
        FrBroadcastMessage(message, nullptr, reinterpret_cast<uintptr_t>(&word));
        return word;
    }
    static std::wstring SlotOrder() { return PrefGetString(PREF_STRING_SLOT_ORDER); }
    std::vector<uint32_t> Told() const {
        std::vector<uint32_t> codes;
        for (const CTold & t : g_told)
            codes.push_back(t.code);
        return codes;
    }

    std::optional<CGameMsgDriver> m_driver;
    FrameId                       m_host = 0, m_creationPregame = 0, m_wizard = 0;
};

// Each step enables and shows its rows only; a control is made on its step's first visit and is
// the same frame on every later one; the title follows the step.
TEST_F(CharCreateTest, EachStepEnablesItsRowsAndKeepsTheirFrames) {
    Open();
    EXPECT_NE(C(CHAR_CREATE_CHILD_DOLL), 0u) << "the doll comes at once";
    EXPECT_FALSE(FrIsEnabled(C(CHAR_CREATE_CHILD_DOLL)));
    std::vector<FrameId> frames(CHAR_CREATE_ROWS);
    const auto check = [&](uint32_t step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(Step(), step);
        EXPECT_EQ(Enabled(), STEP_ROWS[step]);
        for (uint32_t row = 0; row < CHAR_CREATE_ROWS; ++row) {
            if (!C(row))
                continue;
            if (frames[row]) {
                EXPECT_EQ(C(row), frames[row]) << "row " << row << " made again";
            }
            // Another step's controls are hidden as well: no name yet, no create button.
            EXPECT_EQ(Shown(row), (STEP_ROWS[step] >> row & 1) && row != CHAR_CREATE_CHILD_CREATE) << "row " << row;
            frames[row] = C(row);
        }
        std::wstring title;
        CtlTextGet(C(CHAR_CREATE_CHILD_TITLE), &title);
        EXPECT_EQ(title, reinterpret_cast<const wchar_t *>(TextEncodeId(TITLES[step])));
    };
    check(0);
    for (uint32_t step = 1; step < CR_STEPS; ++step) {
        Click(CHAR_CREATE_CHILD_NEXT);
        check(step);
        EXPECT_EQ(TakeSounds().at(0), SOUND_BUTTON);
    }
    for (uint32_t step = CR_STEPS - 1; step-- > 0;) {
        Click(CHAR_CREATE_CHILD_PREV);
        check(step);
    }
    for (uint32_t row = 0; row < CHAR_CREATE_ROWS; ++row)
        EXPECT_NE(frames[row], 0u) << "row " << row << " never made";
    // The panels' own choices move on too.
    for (uint32_t child : {CHAR_CREATE_CHILD_CHAPTER, CHAR_CREATE_CHILD_PROFESSION, CHAR_CREATE_CHILD_SEX}) {
        const uint32_t before = Step();
        Notify(child, CR_NOTIFY_NEXT);
        EXPECT_EQ(Step(), before + 1);
    }
}

// Next at the name step and previous at the campaign step change nothing.
TEST_F(CharCreateTest, TheStepsEndAtBothEnds) {
    Open();
    GoTo(CR_STEP_PROFESSION);
    Click(CHAR_CREATE_CHILD_PREV);
    ASSERT_EQ(Step(), 0u);
    Notify(CHAR_CREATE_CHILD_PREV, CTL_BTN_CLICKED);
    EXPECT_EQ(Step(), 0u);
    EXPECT_EQ(Enabled(), STEP_ROWS[0]);
    GoTo(CR_STEP_NAME);
    for (uint32_t child : {CHAR_CREATE_CHILD_NEXT, CHAR_CREATE_CHILD_CHAPTER, CHAR_CREATE_CHILD_SEX}) {
        Notify(child, CR_NOTIFY_NEXT);
        EXPECT_EQ(Step(), uint32_t(CR_STEP_NAME)) << child;
    }
    EXPECT_EQ(Enabled(), STEP_ROWS[CR_STEP_NAME]);
    // Other codes and children are ignored.
    Notify(CHAR_CREATE_CHILD_PREV, 7);
    Notify(CHAR_CREATE_CHILD_DOLL, CR_NOTIFY_NEXT);
    EXPECT_EQ(Step(), uint32_t(CR_STEP_NAME));
    EXPECT_TRUE(g_told.empty());
}

// Both queries answer 0 until a cancel or an acceptance; cancel tells 7 and answers 1 to the
// leaving query; with no wizard the broadcaster's word stays as it was.
TEST_F(CharCreateTest, CancelAndTheQueries) {
    EXPECT_EQ(Query(UI_MSG_CHAR_CREATE_QUERY_LEAVING), 0xFFu);
    Open();
    EXPECT_EQ(Query(UI_MSG_CHAR_CREATE_QUERY_LEAVING), 0u);
    EXPECT_EQ(Query(UI_MSG_CHAR_CREATE_QUERY_WAITING), 0u);
    Click(CHAR_CREATE_CHILD_CANCEL);
    EXPECT_EQ(Told(), std::vector<uint32_t>{CHAR_CREATE_NOTIFY_CANCELLED});
    EXPECT_EQ(TakeSounds().at(0), SOUND_BUTTON);
    EXPECT_EQ(Query(UI_MSG_CHAR_CREATE_QUERY_LEAVING), 1u);
    EXPECT_EQ(Query(UI_MSG_CHAR_CREATE_QUERY_WAITING), 0u);
    FrDestroy(m_wizard);
    EXPECT_EQ(Query(UI_MSG_CHAR_CREATE_QUERY_LEAVING), 0xFFu);
    EXPECT_EQ(Query(UI_MSG_CHAR_CREATE_QUERY_WAITING), 0xFFu);
}

// The create button shows exactly while the character is ready, also while every other control
// is hidden for the request; showing the controls again shows it only when ready.
TEST_F(CharCreateTest, TheCreateButtonFollowsTheReadyState) {
    Open();
    GoTo(CR_STEP_NAME);
    ASSERT_NE(C(CHAR_CREATE_CHILD_CREATE), 0u);
    EXPECT_FALSE(Shown(CHAR_CREATE_CHILD_CREATE)) << "made hidden: no name yet";
    Name(L"Tessa Vane");
    EXPECT_TRUE(Shown(CHAR_CREATE_CHILD_CREATE));
    EXPECT_TRUE(FrIsEnabled(C(CHAR_CREATE_CHILD_CREATE)));
    Name(L"T");
    EXPECT_FALSE(Shown(CHAR_CREATE_CHILD_CREATE));
    Name(L"Tessa Vane");
    Click(CHAR_CREATE_CHILD_CREATE);
    ASSERT_EQ(g_created.size(), 1u);
    for (uint32_t row = 0; row < CHAR_CREATE_ROWS; ++row)
        EXPECT_FALSE(Shown(row)) << row;
    // Hidden with the others, yet it follows the ready state.
    SetName(L"T");
    EXPECT_FALSE(Shown(CHAR_CREATE_CHILD_CREATE));
    SetName(L"Tessa Vane");
    EXPECT_TRUE(Shown(CHAR_CREATE_CHILD_CREATE));
    EXPECT_FALSE(Shown(CHAR_CREATE_CHILD_NAME));
    SetName(L"T");
    // The refusal shows the controls again, but not the create button.
    ASSERT_TRUE(Feed(Msg400(31)));
    EXPECT_TRUE(Shown(CHAR_CREATE_CHILD_NAME));
    EXPECT_TRUE(Shown(CHAR_CREATE_CHILD_PREV));
    EXPECT_FALSE(Shown(CHAR_CREATE_CHILD_CREATE));
}

// SlotOrder lists slot + 1 for the account's characters by name; the new character's byte goes
// before the first name after its own. Characters being deleted are not listed; a slot outside
// 0-254 leaves the string alone. The request carries the name and the appearance word.
TEST_F(CharCreateTest, SubmittingInsertsTheSlotByName) {
    struct Case {
        const wchar_t * name;
        int32_t         slot;
        std::wstring    order;
    };
    const Case cases[] = {
        {L"Cid Rowe", 4, {3, 5, 1}},
        {L"Zed Rowe", 4, {3, 1, 5}},
        {L"Abe Rowe", 4, {5, 3, 1}},
        {L"Cid Rowe", 0, {3, 1, 1}},
        {L"Cid Rowe", 254, {3, 255, 1}},
        {L"Cid Rowe", -1, {3, 1}},
        {L"Cid Rowe", 255, {3, 1}},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << (&c - cases));
        GcTestClearCharacters();
        GcTestStoreCharacter(L"Bea Rowe", 0, nullptr);
        GcTestStoreCharacter(L"Eve Rowe", 0, nullptr);
        GcTestStoreCharacter(L"Dan Rowe", 0, nullptr);
        ASSERT_TRUE(GcTestSetListingMarker(L"Eve Rowe", 3600));
        PrefSetString(PREF_STRING_SLOT_ORDER, std::wstring{3, 1}.c_str());
        g_slot = c.slot;
        g_created.clear();
        Open();
        Submit(c.name);
        EXPECT_EQ(SlotOrder(), c.order);
        ASSERT_EQ(g_created.size(), 1u);
        const std::vector<uint32_t> & words = g_created[0];
        ASSERT_EQ(words.size(), 13u);
        EXPECT_EQ(Units(words, 1, 20), std::string(c.name, c.name + std::wcslen(c.name)));
        EXPECT_NE(words[11], 0u) << "the appearance word";
        EXPECT_EQ(words[12], 0u);
        FrDestroy(m_wizard);
    }
}

// A refused creation shows the error with the server's code and the name over the controls; its
// code 7 submits again (SlotOrder taking the byte once), code 6 leaves the player at the steps.
TEST_F(CharCreateTest, ARefusalResubmitsOrReturnsToTheSteps) {
    GcTestStoreCharacter(L"Bea Rowe", 0, nullptr);
    GcTestStoreCharacter(L"Dan Rowe", 0, nullptr);
    PrefSetString(PREF_STRING_SLOT_ORDER, std::wstring{3, 1}.c_str());
    Open();
    Submit(L"Cid Rowe");
    EXPECT_EQ(SlotOrder(), (std::wstring{3, 5, 1}));
    ASSERT_TRUE(Feed(Msg400(25)));
    const FrameId refused = C(CHAR_CREATE_CHILD_REFUSED);
    ASSERT_NE(refused, 0u);
    const std::string text = BoxText(refused);
    EXPECT_NE(text.find("Cid Rowe"), std::string::npos) << text;
    EXPECT_EQ(SlotOrder(), (std::wstring{3, 1})) << "back until the server takes it";
    EXPECT_TRUE(Shown(CHAR_CREATE_CHILD_NAME));
    FrNotifyParent(refused, 7, 0, 0);
    ASSERT_EQ(g_created.size(), 2u);
    EXPECT_EQ(g_created[0], g_created[1]);
    EXPECT_EQ(SlotOrder(), (std::wstring{3, 5, 1}));
    EXPECT_FALSE(Shown(CHAR_CREATE_CHILD_NAME));
    ASSERT_TRUE(Feed(Msg400(29)));
    FrSetFocus(m_wizard);
    FrNotifyParent(C(CHAR_CREATE_CHILD_REFUSED), 6, 0, 0);
    EXPECT_EQ(g_created.size(), 2u);
    EXPECT_TRUE(Shown(CHAR_CREATE_CHILD_NAME));
    EXPECT_TRUE(FrIsAncestor(C(CHAR_CREATE_CHILD_NAME), FrGetFocus())) << "the name takes the keys again";
    EXPECT_TRUE(Shown(CHAR_CREATE_CHILD_CREATE));
    EXPECT_EQ(Step(), uint32_t(CR_STEP_NAME));
    EXPECT_TRUE(g_told.empty());
}

// The acceptance hides the controls behind the wait dialog, ends the chat session, selects the
// new character and remembers its name only while "remember" is on; selection result 0 plays the
// record 397 gave, 1 leaves creation, any other shows the error whose closing leaves.
TEST_F(CharCreateTest, AcceptanceAndTheSelectionResults) {
    struct Case {
        bool                  remember;
        uint32_t              result;
        std::vector<uint32_t> told;
    };
    const Case cases[] = {
        {true, 0, {CHAR_CREATE_NOTIFY_PLAY}},
        {false, 0, {CHAR_CREATE_NOTIFY_PLAY}},
        {false, 1, {CHAR_CREATE_NOTIFY_LEAVE}},
        {true, 77, {}},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << (&c - cases));
        g_told.clear();
        g_sessions.clear();
        PrefSetNumber(PREF_REMEMBER, c.remember ? 1 : 0);
        PrefSetString(PREF_STRING_SECURITY_CHARACTER_NAME, L"Old Name");
        Open();
        Submit(L"Tessa Vane");
        Accept(L"Tessa Vane", {9, 8, 7, 6}, 877);
        EXPECT_EQ(std::wstring(PrefGetString(PREF_STRING_SECURITY_CHARACTER_NAME)),
                  c.remember ? L"Tessa Vane" : L"Old Name");
        EXPECT_NE(C(CHAR_CREATE_CHILD_WAIT), 0u);
        for (uint32_t row = 0; row < CHAR_CREATE_ROWS; ++row)
            EXPECT_FALSE(Shown(row)) << row;
        ASSERT_EQ(g_sessions.size(), 1u);
        EXPECT_EQ(g_sessions[0].first, 0u);
        EXPECT_EQ(g_sessions[0].second, 0u);
        EXPECT_EQ(Query(UI_MSG_CHAR_CREATE_QUERY_WAITING), 1u);
        EXPECT_EQ(Query(UI_MSG_CHAR_CREATE_QUERY_LEAVING), 0u);
        Reply35(c.result, L"Tessa Vane");
        EXPECT_EQ(C(CHAR_CREATE_CHILD_WAIT), 0u);
        EXPECT_EQ(Query(UI_MSG_CHAR_CREATE_QUERY_WAITING), 0u);
        EXPECT_EQ(Told(), c.told);
        if (c.result == 0) {
            const CTold & t = g_told[0];
            EXPECT_EQ(std::wstring(t.entry.name, wcsnlen(t.entry.name, GC_NAME_UNITS)), L"Tessa Vane");
            EXPECT_EQ(t.map, 877u);
            EXPECT_EQ(t.entry.length, 4u);
            EXPECT_EQ(Bytes(t.entry.data, t.entry.data + 4), (Bytes{9, 8, 7, 6}));
            uint32_t values[4];
            std::memcpy(values, t.entry.record, sizeof values);
            EXPECT_EQ(values[0], 0x11111111u);
            EXPECT_EQ(values[3], 0x44444444u);
        }
        if (c.result == 77) {
            const FrameId failed = C(CHAR_CREATE_CHILD_SELECT_FAILED);
            ASSERT_NE(failed, 0u);
            FrNotifyParent(failed, 6, 0, 0);
            EXPECT_EQ(Told(), std::vector<uint32_t>{CHAR_CREATE_NOTIFY_LEAVE});
        }
        // A second result is not waited for.
        Reply35(0, L"Tessa Vane");
        EXPECT_EQ(g_told.size(), c.result == 77 ? 1u : c.told.size());
        FrDestroy(m_wizard);
    }
}

// A record's data above 64 bytes is cut to 64; a second acceptance or a refusal while the first is
// selected changes nothing; a selection result before any acceptance is not heard; a short one
// shows the error.
TEST_F(CharCreateTest, LongRecordsAndAnswersOutOfTurn) {
    Open();
    Reply35(0, L"Tessa Vane");
    EXPECT_TRUE(g_told.empty());
    Submit(L"Tessa Vane");
    Bytes data(200);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i);
    Accept(L"Tessa Vane", data);
    const FrameId wait = C(CHAR_CREATE_CHILD_WAIT);
    Accept(L"Tessa Other", {1});
    EXPECT_EQ(C(CHAR_CREATE_CHILD_WAIT), wait);
    EXPECT_EQ(g_sessions.size(), 1u);
    // The server refusing what it took already changes nothing either.
    ASSERT_TRUE(Feed(Msg400(31)));
    EXPECT_EQ(C(CHAR_CREATE_CHILD_REFUSED), 0u);
    EXPECT_FALSE(Shown(CHAR_CREATE_CHILD_NAME));
    EXPECT_EQ(C(CHAR_CREATE_CHILD_WAIT), wait);
    Reply35(0, L"Tessa Vane");
    ASSERT_EQ(Told(), std::vector<uint32_t>{CHAR_CREATE_NOTIFY_PLAY});
    EXPECT_EQ(g_told[0].entry.length, 64u);
    EXPECT_EQ(Bytes(g_told[0].entry.data, g_told[0].entry.data + 64), Bytes(data.begin(), data.begin() + 64));
    FrDestroy(m_wizard);
    Open();
    Submit(L"Tessa Vane");
    Accept(L"Tessa Vane");
    RaiseAppMessage(GC_APP_SELECTED, 0, GmdU32(77));
    EXPECT_NE(C(CHAR_CREATE_CHILD_SELECT_FAILED), 0u);
    EXPECT_EQ(C(CHAR_CREATE_CHILD_WAIT), 0u);
}

// A name the connection layer cannot select (one without room for its end) shows the selection
// error at once rather than waiting for a result that never comes.
TEST_F(CharCreateTest, ASelectionThatCannotBeSentShowsTheError) {
    Open();
    const std::wstring name(GC_NAME_UNITS, L'a');
    const MsCliS397Notice notice{{1, 2, 3, 4}, name.c_str(), 877, 0, nullptr};
    FrBroadcastMessage(UI_MSG_MISSION_S397, &notice, 0);
    EXPECT_EQ(C(CHAR_CREATE_CHILD_WAIT), 0u);
    EXPECT_NE(C(CHAR_CREATE_CHILD_SELECT_FAILED), 0u);
    EXPECT_EQ(Query(UI_MSG_CHAR_CREATE_QUERY_WAITING), 0u);
    FrNotifyParent(C(CHAR_CREATE_CHILD_SELECT_FAILED), 7, 0, 0);
    EXPECT_EQ(Told(), std::vector<uint32_t>{CHAR_CREATE_NOTIFY_LEAVE});
}

// Seeded runs of the server's answers in any order and shape: acceptances with data of 0-255
// bytes, refusals with any code, selection results before and after, items and professions of
// unknown agents, dialogs closed either way: nothing asserts.
TEST_F(CharCreateTest, SeededAnswersInAnyOrder) {
    const uint32_t seed = 0xc7ea7e;
    std::printf("seed 0x%x\n", seed);
    std::mt19937 rng(seed);
    for (uint32_t run = 0; run < 12; ++run) {
        SCOPED_TRACE(run);
        g_told.clear();
        Open(rng() & 1);
        GoTo(CR_STEP_NAME);
        Name(L"Tessa Vane");
        for (uint32_t i = 0; i < 40 && FrIsValid(m_wizard); ++i) {
            switch (rng() % 7) {
            case 0: {
                Bytes data(rng() % 256);
                for (uint8_t & b : data)
                    b = uint8_t(rng());
                const uint32_t values[4] = {uint32_t(rng()), uint32_t(rng()), uint32_t(rng()), uint32_t(rng())};
                ASSERT_TRUE(Feed(Msg397(values, L"Tessa Vane", rng() & 0xFFFF, data)));
                break;
            }
            case 1: ASSERT_TRUE(Feed(Msg400(uint32_t(rng())))); break;
            case 2: Reply35(rng() % 3 == 0 ? uint32_t(rng()) : rng() % 2, L"Tessa Vane"); break;
            case 3: {
                const uint32_t item = rng() % 50;
                const uint32_t message = std::vector<uint32_t>{UI_MSG_ITEM_S351, UI_MSG_ITEM_S353, UI_MSG_ITEM_S353_0F7,
                                                               UI_MSG_ITEM_S353_0F9}[rng() % 4];
                FrBroadcastMessage(message, &item, 0);
                break;
            }
            case 4: {
                const uint32_t notice[3] = {rng() % 4, rng() % 20, rng() % 20};
                FrBroadcastMessage(UI_MSG_PROFESSION_CHANGED, notice, 0);
                break;
            }
            case 5:
                for (uint32_t id : {CHAR_CREATE_CHILD_REFUSED, CHAR_CREATE_CHILD_SELECT_FAILED, CHAR_CREATE_CHILD_CREATE})
                    if (C(id))
                        FrNotifyParent(C(id), 6 + rng() % 2, 0, 0);
                break;
            default: Frames(0.05f, 50); break;
            }
        }
        if (FrIsValid(m_wizard))
            FrDestroy(m_wizard);
    }
}

} // namespace
