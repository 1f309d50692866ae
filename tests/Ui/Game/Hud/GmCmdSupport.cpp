/*
 * Backs the commander tests by recording what the game code does as short text lines that a test
 * can compare. Hooks on the send, broadcast and art drawing paths append to file-wide lists, and
 * the fixture hands each list out and empties it. Input goes in the other way: party changes as
 * encoded messages through the driver, heroes through direct character client calls, and clicks
 * and hovers at frame centres. Set-up must come first, because it creates the party context, the
 * chat log and the driver that the other methods rely on.
 */
#include "GmCmdSupport.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Game/Hud/GmAgentCmd.h"
#include "Ui/Game/Hud/GmHeroCmd.h"
#include "Base/rtl/Prop.h"
#include "Client/Character/CharCli.h"
#include "Client/Chat/Ct.h"
#include "Client/Mission/MsCli.h"
#include "Client/Mission/MsCliContext.h"
#include "Client/Party/PyCli.h"
#include "Engine/Controls/Text/CtlTextMlCtl.h"
#include "Net/Game/Session/GcGame.h"

#include <utility>

namespace {

// A window of kind k is child 18 + k of the view, so kind 30 is child 48.
constexpr uint32_t FIRST_WINDOW_CHILD = 18;
constexpr uint32_t TIP_WINDOW = 0xFFFFFFFFu;

// Shared with the hooks, which are plain functions and have no fixture to write to.
CmdLines g_sent, g_broadcasts, g_drawn;

// The words {23, 40, 2} become "23 40 2".
void OnSend(const std::vector<uint32_t> & words) {
    std::string line;
    for (uint32_t word : words) {
        if (!line.empty())
            line += ' ';
        line += std::to_string(word);
    }
    g_sent.push_back(line);
}

// The record is read only inside the listed cases, so messages with another record layout, or
// none, are not touched.
void OnBroadcast(uint32_t message, const void * record) {
    const auto word = [&](size_t i) { return std::to_string(static_cast<const uint32_t *>(record)[i]); };
    const auto keep = [](const char * what, const std::string & value) {
        std::string line = what;
        line += ' ';
        line += value;
        g_broadcasts.push_back(line);
    };
    switch (message) {
    case UI_MSG_OPEN_HERO_COMMANDER: keep("open", word(0)); break;
    case UI_MSG_CLOSE_HERO_COMMANDER: keep("close", word(0)); break;
    case UI_MSG_TOGGLE_HERO_COMMANDER: keep("toggle", word(0)); break;
    case UI_MSG_HERO_ORDER_CHANGED: keep("order", word(0)); break;
    case UI_MSG_AGENT_COMMANDER_SET: keep("set", word(0)); break;
    case UI_MSG_AGENT_COMMANDER_CLOSING: keep("closing", word(0)); break;
    case UI_MSG_TOGGLE_PET_COMMANDER: keep("toggle pet", word(0)); break;
    case UI_MSG_PET_COMMANDER_OPENED: keep("pet opened", word(0)); break;
    case UI_MSG_PET_COMMANDER_CLOSING: keep("pet closing", word(0)); break;
    default: break;
    }
}

// Keeps only 'c' draws from the four commander art files, so other art drawn in the same frame
// does not disturb the comparison.
void OnDrawn(const UiArtDrawn & drawn) {
    if (drawn.kind == 'c' && (drawn.file == GM_CMD_ART_MODES || drawn.file == GM_CMD_ART_TARGET ||
                              drawn.file == GM_CMD_ART_PET_MODES || drawn.file == GM_CMD_ART_HOVER))
        g_drawn.push_back(CmdCell(drawn.file, drawn.cell));
}

MissionClient::CContext & Mission() {
    return *static_cast<MissionClient::CContext *>(PropGetSlot(MSCLI_PROP_SLOT));
}

std::vector<uint8_t> Msg(uint32_t code, std::initializer_list<std::vector<uint8_t>> fields) {
    std::vector<uint8_t> out = GmdU16(code);
    for (const auto & field : fields)
        out.insert(out.end(), field.begin(), field.end());
    return out;
}

} // namespace

std::string CmdCell(uint32_t file, uint32_t cell) {
    std::string text = std::to_string(file);
    text += ':';
    text += std::to_string(cell);
    return text;
}

void CGmCmdTest::SetUp() {
    CAtLabelTest::SetUp();
    PropSetSlot(PYCLI_PROP_SLOT, PyCliContextCreate());
    // The view's hero notes go to the chat log.
    CtChatLogCreate();
    m_driver = std::make_unique<CGameMsgDriver>();
    // The lists outlive each fixture, so lines left by an earlier test go before the hooks start
    // adding new ones.
    g_sent.clear();
    g_broadcasts.clear();
    g_drawn.clear();
    GcGameTestSetSendHook(OnSend);
    FrTestSetBroadcastHook(OnBroadcast);
    UiArtTestSetDrawHook(OnDrawn);
    Mission().playerNumber = CMD_PLAYER;
    SetInstanceKind(1);
}

void CGmCmdTest::TearDown() {
    UiArtTestSetDrawHook(nullptr);
    GcGameTestSetSendHook(nullptr);
    // The view goes while the party context and chat log still exist. A test may have destroyed it
    // already, hence the check.
    if (FrIsValid(m_view))
        FrDestroy(m_view);
    m_driver.reset();
    CtChatLogDestroy();
    PyCliContextDestroy(PropGetSlot(PYCLI_PROP_SLOT));
    PropSetSlot(PYCLI_PROP_SLOT, nullptr);
    CAtLabelTest::TearDown();
}

void CGmCmdTest::SetInstanceKind(uint32_t kind) {
    Mission().instanceKind = kind;
}

// Messages 471 and 472 bracket the player and hero entries, and 439 follows them. Agents are
// packed with GmdU16 and heroes with GmdU8, so ids must fit. A failed assertion leaves only this
// method, and the calling test runs on.
void CGmCmdTest::SetParty(const std::vector<std::pair<uint32_t, uint32_t>> & heroes) {
    ASSERT_EQ(m_driver->Feed(Msg(471, {GmdU16(CMD_PARTY)})), 1);
    ASSERT_EQ(m_driver->Feed(Msg(464, {GmdU16(CMD_PARTY), GmdU16(CMD_PLAYER), GmdU8(0)})), 1);
    for (const auto & [agent, hero] : heroes)
        ASSERT_EQ(m_driver->Feed(Msg(455, {GmdU16(CMD_PARTY), GmdU16(CMD_PLAYER), GmdU16(agent), GmdU8(hero), GmdU8(0)})),
                  1);
    ASSERT_EQ(m_driver->Feed(Msg(472, {GmdU16(CMD_PARTY)})), 1);
    ASSERT_EQ(m_driver->Feed(Msg(439, {GmdU16(CMD_PARTY), GmdU8(1)})), 1);
}

// The same message 455 as in a full update, but without 471 and 472 around it.
void CGmCmdTest::AddPartyHero(uint32_t agent, uint32_t hero) {
    ASSERT_EQ(m_driver->Feed(Msg(455, {GmdU16(CMD_PARTY), GmdU16(CMD_PLAYER), GmdU16(agent), GmdU8(hero), GmdU8(0)})),
              1);
}

void CGmCmdTest::RemovePartyHero(uint32_t agent) {
    ASSERT_EQ(m_driver->Feed(Msg(456, {GmdU16(CMD_PARTY), GmdU16(CMD_PLAYER), GmdU16(agent)})), 1);
}

// Does not put the hero in the party; that takes SetParty or AddPartyHero.
void CGmCmdTest::MakeHero(uint32_t hero, uint32_t agent, uint32_t mode, const wchar_t * name) {
    const uint32_t parts[5] = {}, colours[5] = {};
    CharCliOnHeroDataAdd(hero, 10, 1, 2, 0, 0, 0, 0, 0, parts, colours, name);
    AddAgent(agent, {float(agent), 0, 0});
    CharCliOnHeroActivate(hero, agent, 0, mode);
}

// Also serves to discard earlier lines just before the step under test.
CmdLines CGmCmdTest::Sent() {
    return std::exchange(g_sent, {});
}

CmdLines CGmCmdTest::Broadcasts() {
    return std::exchange(g_broadcasts, {});
}

CmdLines CGmCmdTest::DrawnCells(FrameId window) {
    g_drawn.clear();
    // Unchanged buttons would not draw again by themselves, so each direct child is invalidated
    // before the single frame.
    for (FrameId child = FrGetRelative(window, 1, 0); child; child = FrGetRelative(window, 5, child))
        FrInvalidate(child);
    Frame();
    return std::exchange(g_drawn, {});
}

// The click goes by position, so it cannot reach a hidden frame; tests send such a button its
// press directly.
void CGmCmdTest::Click(FrameId frame) {
    Vec2 size{};
    FrGetRect(frame, nullptr, &size, nullptr, nullptr);
    const Vec2 centre = FrMapPoint(frame, {size.x / 2, size.y / 2}, 0);
    Down(0, centre.x, centre.y);
    Up(0, centre.x, centre.y);
}

// Text is decoded over several frames, so this runs frames until the caption is no longer empty.
// Characters are narrowed one by one, which suits plain ASCII only.
std::string CGmCmdTest::Caption(FrameId frame) {
    CCtlTextStrings::TickUntil([&] {
        Frame();
        return *FrGetCaption(frame) != 0;
    });
    const std::wstring caption = FrGetCaption(frame);
    return std::string(caption.begin(), caption.end());
}

std::string CGmCmdTest::Tip(FrameId frame) {
    Vec2 size{};
    FrGetRect(frame, nullptr, &size, nullptr, nullptr);
    const Vec2 centre = FrMapPoint(frame, {size.x / 2, size.y / 2}, 0);
    Move(centre.x, centre.y);
    if (!FrGetChild(0, TIP_WINDOW))
        return "(no tip)";
    std::wstring decoded;
    CCtlTextStrings::TickUntil([&] {
        Frame();
        decoded.clear();
        // Looked up again on each pass, since running a frame may replace or close the tip.
        if (const FrameId window = FrGetChild(0, TIP_WINDOW))
            FrSendMessage(FrGetChild(window, 0), CTL_TEXT_ML_GET_DECODED, 0, reinterpret_cast<uintptr_t>(&decoded));
        return !decoded.empty();
    });
    Move(1, 1);
    return std::string(decoded.begin(), decoded.end());
}

// Returns 0 for a closed window. Every kind gets the same rectangle, so two open windows overlap.
FrameId CGmCmdTest::Window(uint32_t kind) {
    const FrameId window = FrGetChild(m_view, kind + FIRST_WINDOW_CHILD);
    if (window) {
        FrSetPosition(window, {300, 300}, {360, 96});
        Frame();
    }
    return window;
}
