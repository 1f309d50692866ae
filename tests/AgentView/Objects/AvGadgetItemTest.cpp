// Gadget and item views through the agent-view API as the gadget, item and character clients call
// it: items waiting for their holder, gadgets letting their items drop, owners' tags, pick-ups,
// cinematics, the gadgets' sequences and triggers, and random calls the servers may cause.
#include "AvGadgetItemFixture.h"
#include "AgentView/Actions/AvCharAction.h"
#include "AgentView/Effects/AvProj.h"
#include "AgentView/AvTrigger.h"
#include "Const/ConstView.h"

#include "Support/TestLog.h"

#include <bit>
#include <functional>
#include <limits>

namespace {

// The item agents stay the highest numbers because the cinematic case counts up from them to 63
// and from item id 7 to 10. The sequence test reuses GADGET_AGENT + 1, the same number as PLAYER,
// for its second gadget, which works because it creates no player character.
constexpr AgentId GADGET_AGENT = 50, PLAYER = 51, OTHER = 52, ITEM_A = 60, ITEM_B = 61;
// Item ids and agent ids are separate numbers: views are looked up by agent, while pick-up
// triggers and broadcasts carry the item id.
constexpr uint32_t ITEM_ID_A = 7, ITEM_ID_B = 8;
constexpr uint32_t TYPE_AXE = 2, TYPE_OTHER = 3;  // sounds of type 2; type 3 takes the default row

} // namespace

// The case functions reach the helpers through a pointer to this class from inside a test derived
// from it, so the helpers they call must stay public in the fixture.
class AvGadgetItem : public CAvGadgetItemFixture {};

TEST_F(AvGadgetItem, EdgeCases) {
    struct Case {
        const char *                             name;
        // Returns void because the ASSERT macros need it. A failed ASSERT leaves only this
        // function, so the shut-down and the remaining cases still run.
        std::function<void(AvGadgetItem * test)> run;
    };
    const Case cases[] = {
        {"an expected release appears only with the holder's activation or release",
         [](AvGadgetItem * t) {
             t->Gadget(GADGET_AGENT);
             // The release is announced before the item has a view, so the view made on the next
             // line starts out hidden.
             AvItemExpectRelease(ITEM_A, GADGET_AGENT);
             CItemView * item = t->ItemView(ITEM_A, ITEM_ID_A, TYPE_AXE);
             ASSERT_NE(item, nullptr);
             // Thirty frames are 1.5 s, longer than the gadget's one-second sequences: waiting
             // alone must not bring the item out.
             t->Frames(30, 0.05f);
             EXPECT_FALSE(item->flags & AV_ITEM_SHOWN);
             EXPECT_FALSE(Drawn(ITEM_A));
             EXPECT_EQ(Heard(AvItemDropSound(TYPE_AXE)), 0u);
             AvGadgetPlayActivate(GADGET_AGENT, 0);
             t->Frames(7, 0.05f);  // before the key time
             EXPECT_FALSE(Drawn(ITEM_A));
             // Nine frames since the activation make 0.45 s, just past the 0.4 s key; the seven
             // before made 0.35 s.
             t->Frames(2, 0.05f);
             EXPECT_TRUE(Drawn(ITEM_A));
             EXPECT_NE(item->carrier, nullptr);
             // A character holder lets its item go when its view ends dead (the state flags' death
             // marks it so).
             CCharView * holder = t->Character(OTHER);
             AvItemExpectRelease(ITEM_B, OTHER);
             CItemView * carried = t->ItemView(ITEM_B, ITEM_ID_B, TYPE_AXE);
             t->Frames(10, 0.05f);
             EXPECT_FALSE(Drawn(ITEM_B));
             // The flag has to be set while the view still exists, since destroying the view is
             // what decides whether the item is let go.
             holder->viewFlags |= AV_CHAR_DEAD;
             AvDestroyCharView(OTHER);
             // Drawn reads the model count left by the last draw, so one frame must pass before
             // the release can be seen.
             t->Frames(1, 0.05f);
             EXPECT_TRUE(Drawn(ITEM_B));
             EXPECT_NE(carried->carrier, nullptr);
         }},
        {"a gadget activation releases every held item with the drop animation",
         [](AvGadgetItem * t) {
             t->Gadget(GADGET_AGENT);
             for (AgentId agent : {ITEM_A, ITEM_B})
                 AvItemExpectRelease(agent, GADGET_AGENT);
             // Both pairs are recorded although neither item has a view yet.
             EXPECT_EQ(AvGadgetHeldItems().Size(), 2u);
             CItemView * a = t->ItemView(ITEM_A, ITEM_ID_A, TYPE_AXE);
             CItemView * b = t->ItemView(ITEM_B, ITEM_ID_B, TYPE_OTHER);
             EXPECT_EQ(AvItemExpectedDrops().Size(), 0u);
             AvGadgetPlayActivate(GADGET_AGENT, 0);
             // At 0.5 s the key at 0.4 s has passed and the 0.5 s carrier sequence is still
             // running, so both items are caught in mid-drop.
             t->Frames(10, 0.05f);
             EXPECT_EQ(AvGadgetHeldItems().Size(), 0u);
             for (CItemView * view : {a, b}) {
                 EXPECT_NE(view->carrier, nullptr);
                 // The glow belongs to an item at rest and is made only once the carrier is gone.
                 EXPECT_EQ(view->glow, nullptr);
             }
             EXPECT_EQ(Heard(AvItemDropSound(TYPE_AXE)) + Heard(AvItemDropSound(TYPE_OTHER)), 0u);
             // This brings the time to 1.1 s, about 0.7 s after the release.
             t->Frames(12, 0.05f);  // the carrier's sequence has ended
             for (CItemView * view : {a, b}) {
                 EXPECT_EQ(view->carrier, nullptr);
                 EXPECT_NE(view->glow, nullptr);
             }
             EXPECT_EQ(Heard(AvItemDropSound(TYPE_AXE)), 1u);
             // One hit for each type also shows that the default row names a different file from
             // type 2; a shared file would be counted twice.
             EXPECT_EQ(Heard(AvItemDropSound(TYPE_OTHER)), 1u);
             // Another activation finds nothing left to let go.
             AvGadgetPlayIdle(GADGET_AGENT, 0);
             AvGadgetPlayActivate(GADGET_AGENT, 0);
             // One second covers the key at 0.4 s and a whole 0.5 s drop, so a second release
             // would have been heard by now.
             t->Frames(20, 0.05f);
             EXPECT_EQ(Heard(AvItemDropSound(TYPE_AXE)), 1u);
         }},
        {"an item kept for another present player: grey tag, no proximity tag, no selection",
         [](AvGadgetItem * t) {
             t->Character(PLAYER);
             t->Character(OTHER);
             AvSetPlayerAgent(PLAYER);
             CItemView * item = t->ItemView(ITEM_A, ITEM_ID_A, TYPE_AXE);
             AvItemSetOwner(ITEM_A, OTHER);
             AvNameTag tag;
             item->GetNameTag(&tag, nullptr);
             EXPECT_EQ(tag.color, 0xFF808080u);
             EXPECT_EQ(tag.nearColor, 0xFF808080u);
             EXPECT_TRUE(item->flags & AV_VIEW_NO_NEAR_TAG);
             // The plain item mask still accepts the item; only the request with bit 0x1000000
             // added is turned down because of the owner.
             EXPECT_TRUE(Selectable(ITEM_A, AV_KIND_ITEM));
             EXPECT_FALSE(Selectable(ITEM_A, AV_KIND_ITEM | 0x1000000));
             // Watching through the owner's eyes makes it his own; and back.
             AvSetPlayerAgent(OTHER);
             // No frame runs between the change of player and this check, so the flag must be
             // brought up to date by AvSetPlayerAgent itself.
             EXPECT_FALSE(item->flags & AV_VIEW_NO_NEAR_TAG);
             AvSetPlayerAgent(PLAYER);
             EXPECT_TRUE(item->flags & AV_VIEW_NO_NEAR_TAG);
             // Kept for the player: its own.
             AvItemSetOwner(ITEM_A, PLAYER);
             item->GetNameTag(&tag, nullptr);
             EXPECT_EQ(tag.color, 0u);
             EXPECT_FALSE(item->flags & AV_VIEW_NO_NEAR_TAG);
             EXPECT_TRUE(Selectable(ITEM_A, AV_KIND_ITEM | 0x1000000));
             // The other player leaves: the tag forgets him.
             AvItemSetOwner(ITEM_A, OTHER);
             AvDestroyCharView(OTHER);
             RemoveAgent(OTHER);
             // Selection already opens up before any tag is asked for; the owner field is checked
             // only after the GetNameTag call below.
             EXPECT_TRUE(Selectable(ITEM_A, AV_KIND_ITEM | 0x1000000));
             AvNameText text;
             item->GetNameTag(&tag, &text);
             EXPECT_EQ(tag.color, 0u);
             EXPECT_EQ(item->owner, 0u);
         }},
        {"a picked-up item leaves selection at once and lives, drawn, until the picker's event",
         [](AvGadgetItem * t) {
             CCharView * player = t->Character(PLAYER);
             CCharView * other = t->Character(OTHER);
             AvSetPlayerAgent(PLAYER);
             t->ItemView(ITEM_A, ITEM_ID_A, TYPE_AXE);
             t->ItemView(ITEM_B, ITEM_ID_B, TYPE_OTHER);
             // Draws both items once before they are picked up.
             t->Frames(1, 0.05f);
             AvItemPickedUp(ITEM_A, PLAYER);
             AvItemPickedUp(ITEM_B, OTHER);
             AvItemPickedUp(ITEM_B, OTHER);  // repeated: one pair
             EXPECT_EQ(AvItemPickedUpPairs().Size(), 2u);
             EXPECT_FALSE(Selectable(ITEM_A, AV_KIND_ITEM));
             // Only item A gets a removal call. Item B has none and must still disappear, so the
             // picker's event ends the view by itself.
             AvDestroyItemView(ITEM_A);  // the item client's removal waits for the event
             // The trigger names the item by its item id, not by its agent, and each picker
             // carries the trigger for its own item.
             player->AddTrigger(0.3f, 16, ITEM_ID_A, 0);
             other->AddTrigger(0.3f, 16, ITEM_ID_B, 0);
             // Four frames are 0.2 s, short of the triggers' 0.3 s; the next four reach 0.4 s.
             t->Frames(4, 0.05f);
             EXPECT_TRUE(Drawn(ITEM_A));
             EXPECT_TRUE(Drawn(ITEM_B));
             t->Frames(4, 0.05f);
             EXPECT_EQ(AvManagerFindView(ITEM_A), nullptr);
             EXPECT_EQ(AvManagerFindView(ITEM_B), nullptr);
             EXPECT_EQ(AvItemPickedUpPairs().Size(), 0u);
             EXPECT_EQ(Heard(AvItemPickUpSound(TYPE_AXE)), 1u);
             // Both views end, but only the pick-up by the agent set as the player is heard and
             // broadcast.
             EXPECT_EQ(Heard(AvItemPickUpSound(TYPE_OTHER)), 0u);
             ASSERT_EQ(s_broadcasts.size(), 1u);
             EXPECT_EQ(s_broadcasts[0].item, ITEM_ID_A);
             EXPECT_EQ(s_broadcasts[0].picker, PLAYER);
         }},
        {"in cinematic mode only items of types 6 and 21 are drawn",
         [](AvGadgetItem * t) {
             const uint32_t types[] = {6, 21, 2, 0};
             for (uint32_t i = 0; i < 4; ++i)
                 t->ItemView(ITEM_A + i, ITEM_ID_A + i, types[i]);
             t->Frames(1, 0.05f);
             for (uint32_t i = 0; i < 4; ++i)
                 EXPECT_TRUE(Drawn(ITEM_A + i)) << types[i];
             // The mode is read when drawing, so it shows only after the next frame; the views
             // themselves stay.
             AvManagerSetModeFlags(AV_MODE_CINEMATIC);
             t->Frames(1, 0.05f);
             for (uint32_t i = 0; i < 4; ++i)
                 EXPECT_EQ(Drawn(ITEM_A + i), i < 2) << types[i];
             AvManagerClearModeFlags(AV_MODE_CINEMATIC);
         }},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        // Both lists are static and the cases compare absolute counts, so leftovers from an
        // earlier case would break them.
        s_sounds.clear();
        s_broadcasts.clear();
        c.run(this);
        // Each case starts afresh.
        AvShutdown();
        // The sizes are unsigned, so a zero sum means that all three lists are empty.
        EXPECT_EQ(AvGadgetHeldItems().Size() + AvItemExpectedDrops().Size() + AvItemPickedUpPairs().Size(), 0u);
        // The next case, and the shut-down in TearDown after the last one, need the agent view
        // running.
        AvInitialize();
    }
}

TEST_F(AvGadgetItem, GadgetSequencesAndTriggersAtTheirKeyTimes) {
    constexpr uint32_t EFFECT = 1;
    // The effect's model has to be in the archive before a projectile with this effect is
    // launched.
    ASSERT_TRUE(Store(ConstGetEffect(EFFECT)->model, Model(Anim())));
    CGadgetView * gadget = Gadget(GADGET_AGENT);
    ASSERT_NE(gadget, nullptr);
    EXPECT_EQ(AvGadgetGetFlags(GADGET_AGENT), 0x4u);
    EXPECT_TRUE(Selectable(GADGET_AGENT, AV_KIND_GADGET));
    AvGadgetSetState(GADGET_AGENT, 1);
    EXPECT_FALSE(Selectable(GADGET_AGENT, AV_KIND_GADGET));
    // Back to state 0, so that the rest of the test runs on the gadget as it was created.
    AvGadgetSetState(GADGET_AGENT, 0);
    {
        // Outside a team battle there is no team to take the emblem from.
        CTestLogLines log;
        AvGadgetSetEmblem(GADGET_AGENT, 77);
        EXPECT_EQ(log.Lines(), std::vector<std::string>{"AvGadgetSetEmblem: agent 50 refused"});
    }
    Frames(2, 0.05f);
    EXPECT_TRUE(Drawn(GADGET_AGENT));

    AvGadgetPlayActivate(GADGET_AGENT, 0);
    EXPECT_TRUE(gadget->flags & AV_GADGET_ACTIVATED);
    AvGadgetPlayIdle(GADGET_AGENT, 0);
    EXPECT_FALSE(gadget->flags & AV_GADGET_ACTIVATED);

    // The launch fires its projectile at the execute key; the gadget action completes when it
    // arrives.
    const AgPosition target = {{400.0f, 100.0f, 0, 0}};
    const float flight = 0.5f;
    AvGadgetPlayLaunch(GADGET_AGENT);
    // The flight time travels as the bit pattern of a float in an integer argument, hence the
    // bit_cast.
    AvGadgetTriggerA(GADGET_AGENT, &target, 9, std::bit_cast<uint32_t>(flight), EFFECT, 0);
    // The launch key is at 0.25 s: four frames reach 0.2 s with nothing fired, two more reach 0.3
    // s and the projectile is out.
    Frames(4, 0.05f);
    EXPECT_EQ(AvProjActive(), 0u);
    Frames(2, 0.05f);
    EXPECT_EQ(AvProjActive(), 1u);
    // Passes the same 9 as the launch above; the action then waits in the dummy view's list while
    // that projectile flies.
    AvGadgetTriggerB(GADGET_AGENT, 9, 3);
    Frames(1, 0.05f);
    EXPECT_NE(ListNext(&AvCharGetDummyView()->inProgress, nullptr), nullptr);
    // The launch at about 0.3 s plus 0.5 s of flight ends near 0.8 s, and these frames run to 0.95
    // s.
    Frames(12, 0.05f);
    EXPECT_EQ(AvProjActive(), 0u);
    EXPECT_EQ(ListNext(&AvCharGetDummyView()->inProgress, nullptr), nullptr);
    EXPECT_EQ(AvTriggersLive(), 0u);

    // Without a launch sequence: the line, and the first sequence (the activation) plays and
    // launches at its key time.
    CGadgetView * plain = Gadget(GADGET_AGENT + 1, GADGET_NO_LAUNCH);
    ASSERT_NE(plain, nullptr);
    // The gadget was announced with size 150, a percentage, which becomes the factor 1.5.
    EXPECT_FLOAT_EQ(plain->scale, 1.5f);
    // This gadget was announced with flags 0, the other one with 0x4.
    EXPECT_FALSE(Selectable(GADGET_AGENT + 1, AV_KIND_GADGET));
    {
        CTestLogLines log;
        AvGadgetPlayLaunch(GADGET_AGENT + 1);
        EXPECT_EQ(log.Lines(), std::vector<std::string>{"Gadget lacks launch animation"});
    }
    AvGadgetTriggerA(GADGET_AGENT + 1, &target, 9, std::bit_cast<uint32_t>(flight), EFFECT, 0);
    // 0.35 s is past the launch key of 0.25 s but short of the activation key of 0.4 s, which
    // shows which sequence is playing; two more frames pass 0.4 s.
    Frames(7, 0.05f);
    EXPECT_EQ(AvProjActive(), 0u);
    Frames(2, 0.05f);
    EXPECT_EQ(AvProjActive(), 1u);

    // A projectile the servers cannot mean is refused.
    CTestLogLines log;
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), -1.0f, 1e30f};
    for (float seconds : bad)
        AvGadgetTriggerA(GADGET_AGENT, &target, 1, std::bit_cast<uint32_t>(seconds), 1, 0);
    AvGadgetTriggerA(GADGET_AGENT, nullptr, 1, 0, 1, 0);
    AvGadgetTriggerA(GADGET_AGENT, &target, 1, 0, 5000, 0);
    // One line for each refused call: three flight times, the null target and effect 5000.
    EXPECT_EQ(log.Lines().size(), 5u);
}

// Random gadget and item messages: absent holders and pickers, repeated pick-ups, huge ids,
// views replaced by items, frames between; nothing asserts and no pair outlives the shut-down.
TEST_F(AvGadgetItem, RandomMessagesNeverAssert) {
    CMutationPicks pick("gadget and item views", 0x19301, 20000);
    // Only agents 40 to 43 are characters; the other numbers drawn below start without an agent.
    for (AgentId agent = 40; agent < 44; ++agent)
        Character(agent);
    // Item 5 has the model id 0xFFFFFFFF and item 4 is composite; the others use the stored model
    // with flags 0 or 0x2008.
    for (uint32_t id = 1; id < 6; ++id)
        Item(id, id == 5 ? 0xFFFFFFFF : ITEM_MODEL, pick(40), id == 4 ? AV_ITEM_FLAG_COMPOSITE : pick(2) * 0x2008);
    auto agent = [&]() -> AgentId {
        switch (pick(8)) {
        case 0: return 0;
        // The first ids at and above the limit, where a wrong bound check would show.
        case 1: return AG_AGENT_ID_LIMIT + pick(2);
        case 2: return 0xFFFFFFFF;
        default: return 40 + pick(12);
        }
    };
    const AgPosition point = {{150.0f, 120.0f, 0, 0}};
    for (uint32_t step = 0; step < 20000; ++step) {
        const AgentId a = agent();
        switch (pick(18)) {
        // Ids 0 and 6 name no item defined above, so creation is also tried for unknown items.
        case 0: AvCreateItemView(a, pick(7)); break;
        case 1: AvCreateGadgetView(a, pick(3)); break;
        // The second agent is drawn independently, so an item may be told to wait for itself, for
        // agent 0 or for an id out of range.
        case 2: AvItemExpectRelease(a, agent()); break;
        case 3: AvItemPickedUp(a, agent()); break;
        case 4: AvDestroyItemView(a); break;
        case 5: AvDestroyGadgetView(a); break;
        case 6: AvGadgetPlayActivate(a, pick(16)); break;
        case 7: AvGadgetPlayIdle(a, pick(16)); break;
        case 8: AvGadgetPlayLaunch(a); break;
        // Flight times run from 0 in steps of 0.1 s, so a projectile may have to arrive at once.
        case 9: AvGadgetTriggerA(a, &point, pick(9), std::bit_cast<uint32_t>(0.1f * float(pick(4))), pick(3), 0); break;
        case 10: AvGadgetTriggerB(a, pick(9), pick(9)); break;
        case 11: AvItemSetOwner(a, agent()); break;
        case 12: AvItemRefresh(a); break;
        case 13:
            if (CCharView * view = AvCharFindView(a))
                view->AddTrigger(0.1f, 16, 0, 0);
            break;
        case 14: AvSetPlayerAgent(agent()); break;
        case 15:
            switch (pick(5)) {
            case 0: AvGadgetSetColor(a, pick(9)); break;
            case 1: AvGadgetSetEmblem(a, pick(3)); break;
            case 2: AvGadgetSetState(a, pick(2)); break;
            case 3: AvGadgetGetFlags(a); break;
            default: AvItemGetItemId(a); break;
            }
            break;
        // Time moves only here, so several messages can pile up between two frames.
        default: Frames(1, 0.05f); break;
        }
    }
    // Shuts down in whatever state the last message left, with pairs, drops and triggers possibly
    // still pending.
    AvShutdown();
    EXPECT_EQ(AvGadgetHeldItems().Size() + AvItemExpectedDrops().Size() + AvItemPickedUpPairs().Size(), 0u);
    AvInitialize();
}
