// The gadget client on the game-model bench: gadget messages as wire bytes through the game
// protocol's tables, agents created and removed by the agent group's messages.
#include "AgentView/Objects/AvItem.h"
#include "AgentView/Composite/Cps.h"
#include "Client/Gadget/GdCli.h"
#include "Client/Mission/MsCli.h"
#include "Const/ConstColor.h"
#include "Engine/Agent/Agent.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Map/MapProp.h"
#include "Client/MsCliTestSupport.h"
#include "Support/GameMsgDriver.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>

namespace {

// Feeds gadget messages as wire bytes through the protocol driver and checks the calls they cause.
// Agent view calls, the map and texture calls passed on by the hooks, and the UI messages turned
// into text by Format share one log, which Take returns in order and empties. Announcements
// (message 266) fill a table by gadget number; an agent created with kind 2 names its gadget by
// that number, and later messages address the agent. Tests therefore announce first, then create,
// then feed changes and compare the log.
std::string Narrow(const wchar_t * text) {
    if (!text)
        return "null";
    std::string out = "\"";
    for (; *text; ++text)
        out += char(*text);
    return out + '"';
}

// The record is read only in the two cases that carry a GdCliNotice; other messages give an empty
// string. A missing text prints as a bare null, which keeps it apart from an empty one in quotes.
std::string Format(uint32_t message, const void * record) {
    const auto * n = static_cast<const GdCliNotice *>(record);
    switch (message) {
    case UI_MSG_GADGET_NOTIFY: return "GADGET_NOTIFY " + std::to_string(n->zero) + " " + std::to_string(n->agent) +
                                      " " + Narrow(n->text);
    case UI_MSG_DIALOG_SHOW: return "DIALOG_SHOW " + std::to_string(n->zero) + " " + std::to_string(n->agent) + " " +
                                    Narrow(n->text);
    default: return {};
    }
}

// Map calls join the agent view's log, so their order can be checked in the same list.
void ToAgentView(const std::string & line) {
    AvDevCall(line);
}

// Expected and recorded colours both go through this function, so they are compared at four
// decimals and not bit by bit.
std::string Values(const float values[5]) {
    char text[128];
    std::snprintf(text, sizeof text, "%.4f %.4f %.4f %.4f %.4f", values[0], values[1], values[2], values[3],
                  values[4]);
    return text;
}

std::string Colour(uint32_t team) {
    const ConstColorTransform c = ConstGetTeamColorRecord(team);
    const float values[5] = {c.offset, c.scale, c.hue, c.saturation, c.lightness};
    return Values(values);
}

void OnAdjust(HGrTexture texture, const float colour[5]) {
    AvDevCall(std::string("GrTextureAdjustColor(") + (texture ? "texture" : "null") + ", " + Values(colour) + ")");
}

using Bytes = std::vector<uint8_t>;

Bytes Point(float x, float y) {
    return GmdCat({GmdF32(x), GmdF32(y)});
}

// Message 33: a standing agent at (100, 100).
Bytes Create(uint32_t agent, uint32_t identity, uint32_t kind) {
    const float inf = std::numeric_limits<float>::infinity();
    // The order and width of the fields must match the protocol's table for message 33. For kind 2
    // the identity is the gadget number.
    return GmdMsg(33, {GmdU32(agent), GmdU32(identity), GmdU8(kind), GmdU8(0), Point(100, 100), GmdU16(0),
                       Point(1, 0), GmdU8(1), GmdF32(100), GmdF32(1), GmdF32(20), GmdU32(0), GmdF32(20), GmdU32(0),
                       GmdU32(0), GmdU32(0), GmdU32(0), Point(0, 0), Point(inf, inf), GmdU16(0), GmdU32(0),
                       Point(inf, inf), GmdU16(0)});
}

// The number is signed so that a test can pass -1, which goes out as 0xffffffff.
Bytes Gadget(int32_t number, uint32_t model, uint32_t flags, uint32_t small, const std::wstring & name) {
    return GmdMsg(266, {GmdU32(uint32_t(number)), GmdU32(model), GmdU32(flags), GmdU8(small), GmdStr(name)});
}

// An empty rest makes a message that carries the agent alone.
Bytes AgentMsg(uint32_t code, uint32_t agent, const Bytes & rest) {
    return GmdMsg(code, {GmdU32(agent), rest});
}

class GdCliTest : public testing::Test {
protected:
    GdCliTest() : m_bench(Format) {
        MapDevSetPropHook(ToAgentView);
        GrTextureTestSetAdjustHook(OnAdjust);
        AgSetWorldBounds(0, 0, 1000, 1000);
    }
    // The hooks are global and would stay in place for later tests. The texture is closed before
    // the composite code shuts down, and all of this runs while the bench member still exists.
    ~GdCliTest() override {
        AgRemoveAllAgents(1);
        MapDevSetPropHook(nullptr);
        GrTextureTestSetAdjustHook(nullptr);
        HandleClose(m_texture);
        CpsShutdown();
    }
    void Feed(const Bytes & bytes) {
        // A failed assertion leaves only this helper, so the calling test goes on with its next
        // step.
        ASSERT_EQ(m_driver.Feed(bytes), 1);
        AgAdvanceTime(0);
    }
    Lines Take() { return m_bench.Take(); }
    // A tabard texture as a prop's team texture.
    HandleRec * Texture() const { return m_texture; }

    // A team battle with team key 77: index 0 in colour 4 with an emblem, index 1 in colour 5.
    void TeamBattle(bool emblem) {
        Feed(GmdMsg(414, {GmdU32(1), GmdU16(10), GmdU8(1), GmdU32(0), GmdU8(0), GmdU8(0)}));
        // Both teams have key 77, so the colour in the log shows which one was picked: 4 for index
        // 0, 5 for index 1.
        Feed(GmdMsg(434, {GmdU16(0), GmdU32(77), GmdU8(emblem ? 7 : 1), GmdU8(4), GmdU8(0), GmdStr(L"Ash")}));
        Feed(GmdMsg(434, {GmdU16(1), GmdU32(77), GmdU8(1), GmdU8(5), GmdU8(0), GmdStr(L"Elm")}));
        if (emblem)
            Feed(GmdMsg(435, {GmdU16(0), GmdU8(9), GmdU8(1), GmdU8(2), GmdU8(3), GmdU8(4), GmdU16(5), GmdU8(6),
                              GmdU32(0), GmdU32(0), GmdStr(L"Wardens"), GmdStr(L"WD")}));
        // The team tests would pass or fail for the wrong reason if the battle had not been set
        // up, so this is checked first.
        ASSERT_TRUE(MsCliHasTeamKey(77));
        Take();  // the instance's own calls
    }

    CGameModelBench m_bench;
    CGameMsgDriver  m_driver;
    // Members are initialised in the order of declaration, so the texture is created once the
    // bench exists.
    HandleRec *     m_texture = CpsCreateTabardTexture(0);
};

TEST_F(GdCliTest, AGadgetAgentGetsItsViewAndFollowsTheMessages) {
    Feed(Gadget(40, 9001, 0, 3, L"Lever"));
    const GdCliGadget * gadget = GdCliGetGadget(40);
    EXPECT_EQ(gadget->modelFile, 9001u);
    EXPECT_EQ(gadget->smallValue, 3u);
    // The count is the highest announced number plus one: 40 gives 41. The entries below exist but
    // have no name.
    EXPECT_EQ(GdCliGetGadgetCount(), 41u);
    EXPECT_FALSE(GdCliGetGadget(39)->name.has_value());
    Feed(Create(12, 40, 2));
    EXPECT_EQ(Take(), Lines({"AvCreateGadgetView(12, 40)"}));
    EXPECT_EQ(std::wstring(GdCliGetGadgetName(12)), L"Lever");
    Feed(AgentMsg(278, 12, GmdStr(L"Old lever")));
    // An empty name does not replace the one set just before.
    Feed(AgentMsg(278, 12, GmdStr(L"")));
    EXPECT_EQ(std::wstring(GdCliGetGadgetName(12)), L"Old lever");

    // Values with bit 0 set play the activation and 0 plays the idle. The view gets the whole
    // value, so 0x21 arrives as 33.
    Feed(AgentMsg(280, 12, GmdU32(0x21)));
    Feed(AgentMsg(280, 12, GmdU32(0x01)));
    Feed(AgentMsg(280, 12, GmdU32(0x00)));
    Feed(AgentMsg(272, 12, {}));
    Feed(AgentMsg(277, 12, GmdU8(6)));
    EXPECT_EQ(Take(), Lines({"AvGadgetPlayActivate(12, 33)", "AvGadgetSetState(12, 1)", "AvGadgetPlayActivate(12, 1)",
                             "AvGadgetSetState(12, 0)", "AvGadgetPlayIdle(12, 0)", "AvGadgetPlayLaunch(12)",
                             "AvGadgetSetColor(12, 6)"}));
    // Agents of another kind and absent agents are left alone.
    Feed(Create(13, 40, 3));
    // Agent 13 names the announced gadget 40 but has kind 3, and agent 99 does not exist; both
    // must be passed over without a call.
    for (uint32_t agent : {13u, 99u}) {
        Feed(AgentMsg(280, agent, GmdU32(1)));
        Feed(AgentMsg(272, agent, {}));
        Feed(AgentMsg(277, agent, GmdU8(1)));
        Feed(AgentMsg(278, agent, GmdStr(L"x")));
        Feed(AgentMsg(279, agent, GmdU32(77)));
    }
    EXPECT_EQ(Take(), Lines{});
    // Messages for an agent of another kind are ignored, but asking for its gadget name is a
    // programming error.
    EXPECT_ASSERTS(GdCliGetGadgetName(13));
    Feed(GmdMsg(34, {GmdU32(12)}));
    Feed(GmdMsg(34, {GmdU32(13)}));
    // Only agent 12 had a view, so removing 13 adds no line.
    EXPECT_EQ(Take(), Lines({"AvDestroyGadgetView(12)"}));
}

TEST_F(GdCliTest, GadgetsWithoutAViewChangeOnlyTheirRecord) {
    // Flag 1 keeps an agent from getting a view. Gadget 5 is announced with it, while 6 gets it
    // afterwards from message 267, which leaves the model file alone.
    Feed(Gadget(5, 1, 1, 0, L""));
    Feed(Gadget(6, 1, 0, 0, L"Chest"));
    Feed(GmdMsg(267, {GmdU32(6)}));
    EXPECT_EQ(GdCliGetGadget(6)->flags, 1u);
    EXPECT_EQ(GdCliGetGadget(6)->modelFile, 1u);
    // 7 was never announced: logged, no view.
    for (uint32_t gadget : {5u, 6u, 7u, 70000u}) {
        // Agent 20 is created anew for each gadget, so it has to be removed at the end of the
        // round.
        Feed(Create(20, gadget, 2));
        Feed(AgentMsg(280, 20, GmdU32(0x21)));
        Feed(AgentMsg(272, 20, {}));
        Feed(AgentMsg(277, 20, GmdU8(2)));
        AgentKind kind = 0;
        void * record = nullptr;
        ASSERT_TRUE(AgQueryAgentKind(20, &kind, &record));
        // The state is kept even without a view, less bit 0: 0x21 is stored as 0x20.
        EXPECT_EQ(static_cast<GdCliRecord *>(record)->state, 0x20u);
        const wchar_t * name = GdCliGetGadgetName(20);
        // The name does not depend on the view: 6 still has one. Gadget 5 was announced with an
        // empty name and gives null, as do the unannounced 7 and the out-of-range 70000.
        EXPECT_EQ(name ? std::wstring(name) : L"none", gadget == 6 ? L"Chest" : L"none");
        Feed(GmdMsg(34, {GmdU32(20)}));
        EXPECT_EQ(Take(), Lines{}) << gadget;
    }
}

TEST_F(GdCliTest, NumbersOutsideTheGadgetRangeAreRefused) {
    // 65535 is the last number accepted, which makes the count 65536; the refused numbers after it
    // must not raise it.
    Feed(Gadget(65535, 2, 0, 0, L"Last"));
    EXPECT_EQ(GdCliGetGadgetCount(), 65536u);
    Feed(Gadget(65536, 2, 0, 0, L"Beyond"));
    Feed(Gadget(-1, 2, 0, 0, L"Negative"));
    // Message 267 has the same limit. 0x80000000 would be negative if read as signed.
    Feed(GmdMsg(267, {GmdU32(0x80000000u)}));
    Feed(GmdMsg(267, {GmdU32(70000)}));
    EXPECT_EQ(GdCliGetGadgetCount(), 65536u);
    EXPECT_ASSERTS(GdCliGetGadget(65536));
}

TEST_F(GdCliTest, NoticesAndDialogsReachTheUi) {
    Feed(AgentMsg(268, 8, GmdStr(L"The door is locked")));
    // No text has been collected yet, so the dialog is shown with null.
    Feed(AgentMsg(271, 8, {}));
    // The pieces name no agent. They are joined until message 271 shows them for its own agent and
    // uses them up, so the second 271 for agent 9 has null again.
    Feed(GmdMsg(270, {GmdStr(L"Mind the ")}));
    Feed(GmdMsg(270, {GmdStr(L"third step")}));
    Feed(AgentMsg(271, 9, {}));
    Feed(AgentMsg(271, 9, {}));
    EXPECT_EQ(Take(), Lines({"GADGET_NOTIFY 0 8 \"The door is locked\"", "DIALOG_SHOW 0 8 null",
                             "DIALOG_SHOW 0 9 \"Mind the third step\"", "DIALOG_SHOW 0 9 null"}));
}

TEST_F(GdCliTest, PropMessagesDriveTheMap) {
    // Sequence numbers go up to 25, so 26 and 255 give no call. In the flags bit 0 becomes 3 and
    // bit 1 becomes 4: 1 gives 3, 2 gives 4 and 3 gives 7.
    Feed(GmdMsg(273, {GmdU16(4), GmdU8(1), GmdU32(3)}));
    Feed(GmdMsg(273, {GmdU16(4), GmdU8(25), GmdU32(1)}));
    Feed(GmdMsg(273, {GmdU16(4), GmdU8(0), GmdU32(2)}));
    Feed(GmdMsg(273, {GmdU16(4), GmdU8(26), GmdU32(0)}));
    Feed(GmdMsg(273, {GmdU16(4), GmdU8(255), GmdU32(0)}));
    // Colour 0 only prepares the textures in slots 1 and 2; a colour such as 3, fed further down,
    // gives an adjustment instead.
    Feed(GmdMsg(274, {GmdU16(5), GmdU8(0)}));
    // The first value reaches the map as a bit index: 0x4 gives 2, and with all bits set only
    // index 0 is used.
    Feed(GmdMsg(276, {GmdU16(6), GmdU32(0xffffffff), GmdU32(0)}));
    Feed(GmdMsg(276, {GmdU16(6), GmdU32(0x4), GmdU32(0x5)}));
    // User 0 takes the painter away by passing null; 812 installs the callback.
    Feed(GmdMsg(275, {GmdU16(7), GmdU32(0)}));
    Feed(GmdMsg(275, {GmdU16(7), GmdU32(812)}));
    EXPECT_EQ(Take(), Lines({"MapPlayPropSequence(4, 904310313, 7)", "MapPlayPropSequence(4, 1125315335, 3)",
                             "MapPlayPropSequence(4, 0, 4)", "MapPreparePropTexture(5, 1)",
                             "MapPreparePropTexture(5, 2)", "MapSetPropPathEnabled(6, 0, 1)",
                             "MapSetSightInstanceValue(6, 1)", "MapSetPropPathEnabled(6, 2, 0)",
                             "MapSetSightInstanceValue(6, 2)", "MapSetPropTexturePainter(7, 0, null)",
                             "MapSetPropTexturePainter(7, 812, callback)"}));
    EXPECT_EQ(MapDevPropTextureCallback(7), GdCliTeamTextureCallback);
    Feed(GmdMsg(274, {GmdU16(5), GmdU8(3)}));
    const Lines model = Take();
    ASSERT_EQ(model.size(), 1u);
    EXPECT_EQ(model[0].rfind("MapSetPropColorAdjust(5, [", 0), 0u) << model[0];
}

TEST_F(GdCliTest, TeamDataNeedsAKnownKeyInATeamBattle) {
    Feed(Gadget(1, 2, 0, 0, L"Banner"));
    Feed(Create(30, 1, 2));
    Take();
    // Outside a team battle nothing happens, and the texture stays as it is.
    Feed(AgentMsg(279, 30, GmdU32(77)));
    GdCliTeamTextureCallback(Texture(), 77, 1);
    TeamBattle(true);
    // The battle now runs, but no team has key 78, so neither the message nor the callback does
    // anything.
    Feed(AgentMsg(279, 30, GmdU32(78)));
    GdCliTeamTextureCallback(Texture(), 78, 0);
    EXPECT_EQ(Take(), Lines{});
    Feed(AgentMsg(279, 30, GmdU32(77)));
    // The tabard of the first team with the key (background 9, colours 1 and 2, pattern 3, shape 4,
    // emblem 5, finish 6) in its colour 4: the pattern and the shape in the team colour (the shape
    // 0.25 darker), the finish preset and the emblem colour; without the flag the colour alone.
    GdCliTeamTextureCallback(Texture(), 77, 1);
    GdCliTeamTextureCallback(Texture(), 77, 0);
    // Colour 2 is the second of the two colours in message 435. The first does not show up in the
    // expected lines, because the pattern takes the team colour.
    ConstColorTransform shape = ConstGetTeamColorRecord(4), emblem = ConstGetTabardColorPacked(2);
    shape.offset -= 0.25f;
    const float shapeValues[5] = {shape.offset, shape.scale, shape.hue, shape.saturation, shape.lightness};
    const float emblemValues[5] = {emblem.offset, emblem.scale, emblem.hue, emblem.saturation, emblem.lightness};
    // The call with flag 1 gives the first four adjustments, in the order pattern, shape, finish,
    // emblem; the call with flag 0 gives the fifth.
    EXPECT_EQ(Take(), Lines({"AvGadgetSetEmblem(30, 77)", "GrTextureAdjustColor(texture, " + Colour(4) + ")",
                             "GrTextureAdjustColor(texture, " + Values(shapeValues) + ")",
                             "GrTextureAdjustColor(texture, 0.1500 0.8000 2.2000 0.6000 0.7000)",
                             "GrTextureAdjustColor(texture, " + Values(emblemValues) + ")",
                             "GrTextureAdjustColor(texture, " + Colour(4) + ")"}));
}

TEST_F(GdCliTest, WithoutAnEmblemTheColourIsAdjusted) {
    TeamBattle(false);
    // The flag asks for an emblem, but the team has none, so the result is the same single
    // adjustment as with flag 0.
    GdCliTeamTextureCallback(Texture(), 77, 1);
    EXPECT_EQ(Take(), Lines({"GrTextureAdjustColor(texture, " + Colour(4) + ")"}));
}

} // namespace
