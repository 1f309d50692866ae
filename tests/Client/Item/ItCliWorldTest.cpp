// Items lying in the world: the kind-4 views and the assignments on the authoritative clock.
#include "ItCliTestSupport.h"
#include "Engine/Agent/AgAgent.h"
#include "Support/TestLog.h"

namespace {

// VIEW is the id of the agent that lies in the world as item 5; OWNER is the agent the item is
// assigned to.
constexpr AgentId VIEW = 30;
constexpr AgentId OWNER = 9;

class ItCliWorld : public ItCliTest {
protected:
    ItCliWorld() {
        AgTimerRun(AG_CLOCK_AUTH, 0);
        m_item = Item(5);
    }
    // Runs before the base destructor, so the agents are gone by the time the base class checks
    // the item model.
    ~ItCliWorld() override { AgRemoveAllAgents(1); }

    // Creates the agent as kind 4 for item 5 on both clocks. Advancing by 0 lets the creation take
    // effect without using up any of an assignment's duration.
    void CreateView() {
        AgCreateInfo info = {VIEW, 5, 4, 0};
        info.position = AG_POSITION_UNSET;
        AgAgentInit(AG_CLOCK_AUTH, &info);
        AgAgentInit(AG_CLOCK_DISPLAY, &info);
        AgAdvanceTime(0);
    }
    void RemoveView() {
        AgAgentRemove(AG_CLOCK_AUTH, VIEW);
        AgAgentRemove(AG_CLOCK_DISPLAY, VIEW);
        AgAdvanceTime(0);
    }
    bool Assigned() const { return m_item->clientFlags & ITCLI_CLIENT_ASSIGNED; }

    ItCliItem * m_item;
};

TEST_F(ItCliWorld, AViewLearnsItsOwnerWhenCreated) {
    // The assignment is made before a view exists, so the owner can be announced only once the
    // view is created.
    ItCliAssign(5, OWNER, 1000);
    EXPECT_TRUE(Assigned());
    CreateView();
    EXPECT_EQ(Take(), (Lines{"AvCreateItemView(30, 5)", "AvItemSetOwner(30, 9)"}));
    EXPECT_EQ(m_item->worldAgent, VIEW);
    // 999 of the 1000 units leave the assignment standing; the single unit after it reaches the
    // limit, and the view is told owner 0.
    AgTimerRun(AG_CLOCK_AUTH, 999);
    EXPECT_TRUE(Assigned());
    AgTimerRun(AG_CLOCK_AUTH, 1);
    EXPECT_EQ(Take(), (Lines{"AvItemSetOwner(30, 0)"}));
    EXPECT_FALSE(Assigned());
    EXPECT_TRUE(ItCliGetContext()->assignments.empty());
    RemoveView();
    EXPECT_EQ(Take(), (Lines{"AvDestroyItemView(30)"}));
    EXPECT_EQ(m_item->worldAgent, 0u);
}

TEST_F(ItCliWorld, NoDurationEndsAtOnce) {
    ItCliAssign(5, OWNER, 0);
    EXPECT_FALSE(Assigned());
    EXPECT_TRUE(ItCliGetContext()->assignments.empty());
}

// Assigning while the view already exists sends no notification; the view hears of it when the 500
// units are over and the owner returns to 0.
TEST_F(ItCliWorld, AnExistingViewIsToldOnlyTheEnd) {
    CreateView();
    Take();
    ItCliAssign(5, OWNER, 500);
    EXPECT_EQ(Take(), Lines{});
    AgTimerRun(AG_CLOCK_AUTH, 500);
    EXPECT_EQ(Take(), (Lines{"AvItemSetOwner(30, 0)"}));
    RemoveView();
}

TEST_F(ItCliWorld, ASecondAssignmentReplacesTheFirst) {
    ItCliAssign(5, OWNER, 1000);
    AgTimerRun(AG_CLOCK_AUTH, 500);
    ItCliAssign(5, OWNER + 1, 1000);
    // The clock now stands at 1100. The first assignment would have ended at 1000, but the second
    // was made at 500 and lasts until 1500, which the next 400 units reach.
    AgTimerRun(AG_CLOCK_AUTH, 600);
    EXPECT_TRUE(Assigned());
    EXPECT_NE(ItCliDevDump().find("assigned 5 to 10"), std::string::npos);
    AgTimerRun(AG_CLOCK_AUTH, 400);
    EXPECT_FALSE(Assigned());
    // Expects -1 now that neither assignment has a timer left on this clock.
    EXPECT_EQ(AgTimerRun(AG_CLOCK_AUTH, 0), -1);
}

TEST_F(ItCliWorld, PickingUpEndsTheAssignment) {
    // Sets the pickup flag beside an unrelated bit, to show that picking up clears the first and
    // keeps the second.
    m_item->info.itemFlags = ITCLI_FLAG_PICKUP | 0x1;
    ItCliAssign(5, OWNER, 1000);
    CreateView();
    Take();
    // The view must lose its owner before it is told who picked the item up, so the order of the
    // two lines matters.
    ItCliPickUp(5, OWNER);
    EXPECT_EQ(Take(), (Lines{"AvItemSetOwner(30, 0)", "AvItemPickedUp(30, 9)"}));
    EXPECT_FALSE(Assigned());
    EXPECT_EQ(m_item->info.itemFlags, 0x1u);
    EXPECT_TRUE(ItCliGetContext()->assignments.empty());
    // Re-sending and freeing an assigned item end its assignment too.
    ItCliAssign(5, OWNER, 1000);
    Item(6);
    ItCliAssign(6, OWNER, 1000);
    // Item 5 is already known, so this counts as re-sending it. Its view still exists and is told
    // owner 0, while the assignment of item 6 stays until that item is destroyed.
    ItCliUpdate update = {5, 105, 0, 0, 0, 0, 0, 0, 0};
    bool existed = false;
    ItCliItemUpdate(&update, &existed);
    EXPECT_EQ(Take(), (Lines{"AvItemSetOwner(30, 0)"}));
    EXPECT_FALSE(Assigned());
    ItCliItemDestroy(6);
    EXPECT_TRUE(ItCliGetContext()->assignments.empty());
    RemoveView();
}

// Server data: an agent lying as an item the client does not know gets no view, is logged and
// goes quietly; an item freed before its agent (a session's end) lets the agent go too.
TEST_F(ItCliWorld, AgentsOfUnknownOrFreedItemsComeAndGoQuietly) {
    AgSetWorldBounds(0, 0, 1000, 1000);
    CTestLogLines log;
    // Agent 31 names item 77, which was never made, so it accounts for the one log line; agent 30
    // names item 5 and gets a view. Both positions lie inside the bounds set above.
    ASSERT_TRUE(Feed({GmdAgentCreate(31, 77, 4, 100, 100), GmdAgentCreate(VIEW, 5, 4, 200, 200)}));
    EXPECT_EQ(Take(), (Lines{"AvCreateItemView(30, 5)"}));
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(AgIsAgentPresent(31));
    // Freeing the item first leaves agent 30 without one, yet its removal must still take down the
    // view.
    ItCliItemDestroy(5);
    ASSERT_TRUE(Feed({GmdCat({GmdU16(34), GmdU32(31)}), GmdCat({GmdU16(34), GmdU32(VIEW)})}));
    EXPECT_EQ(Take(), (Lines{"AvDestroyItemView(30)"}));
    EXPECT_FALSE(AgIsAgentPresent(31));
    EXPECT_FALSE(AgIsAgentPresent(VIEW));
}

} // namespace
