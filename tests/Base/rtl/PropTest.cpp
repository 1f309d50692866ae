/*
 * Exercises property contexts, tables of slots whose values come from registered create functions
 * and go to registered destroy functions. The PropTest fixture swaps the functions of all slots
 * for recording ones that write to the global g_log, and puts the former ones back afterwards.
 * Tests create, select and destroy contexts, then compare the recorded order, values and current
 * context with the expected ones. The default context outlives a test, so a test that writes to
 * its slots clears them again.
 */
#include "Base/rtl/Prop.h"
#include "Support/TestAssert.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

namespace {

// What the recording slot functions saw.
struct SlotLog {
    std::vector<unsigned> created;
    std::vector<unsigned> destroyed;
    std::vector<void *> destroyedValues;
    // Create and destroy functions both append here, so a test resets the log between the two
    // phases to tell them apart.
    std::vector<PropContext *> currentDuringCalls;
    bool lowerSlotsBuilt = true;
};
SlotLog g_log;
// At process exit the log may already be gone: destructors then only print.
bool g_printDestroy;
// The values CreateSlot hands out. A null entry makes the create function of that slot return
// null.
std::array<void *, PROP_SLOTS> g_values;

// Fake pointers, compared but not dereferenced. Each slot gets a different non-null one: slot 5
// gives 0x1050.
void * SlotValue(unsigned slot) {
    return reinterpret_cast<void *>(uintptr_t(0x1000 + 16 * slot));
}

// A create function takes no arguments, so its slot number is built in as a template parameter.
// While slot 2 is being made, slots 0 and 1 must already read back their values, and slot 2 and
// those above must still be null; otherwise lowerSlotsBuilt turns false until the log is reset.
template <unsigned SLOT>
void * CreateSlot() {
    g_log.created.push_back(SLOT);
    g_log.currentDuringCalls.push_back(PropGetContext());
    for (unsigned other = 0; other < PROP_SLOTS; ++other)
        if (PropGetSlot(other) != (other < SLOT ? g_values[other] : nullptr))
            g_log.lowerSlotsBuilt = false;
    return g_values[SLOT];
}

template <unsigned SLOT>
void DestroySlot(void * value) {
    if (g_printDestroy) {
        std::fprintf(stderr, "destroy%u ", SLOT);
        return;
    }
    g_log.destroyed.push_back(SLOT);
    g_log.destroyedValues.push_back(value);
    g_log.currentDuringCalls.push_back(PropGetContext());
}

// Expands to one function address per slot, in index order. A loop could not do this, as its
// variable is no constant and cannot be a template argument.
template <size_t... SLOTS>
std::array<PropSlotCreateProc, PROP_SLOTS> CreateProcs(std::index_sequence<SLOTS...>) {
    return {&CreateSlot<SLOTS>...};
}

template <size_t... SLOTS>
std::array<PropSlotDestroyProc, PROP_SLOTS> DestroyProcs(std::index_sequence<SLOTS...>) {
    return {&DestroySlot<SLOTS>...};
}

// Puts recording functions into every slot for one test, then restores the real ones.
class PropTest : public testing::Test {
protected:
    void SetUp() override {
        g_log = {};
        // Refilled for each test because NullSlotsGetNoDestructor sets some entries to null.
        for (unsigned slot = 0; slot < PROP_SLOTS; ++slot)
            g_values[slot] = SlotValue(slot);
        auto creates = CreateProcs(std::make_index_sequence<PROP_SLOTS>());
        auto destroys = DestroyProcs(std::make_index_sequence<PROP_SLOTS>());
        for (unsigned slot = 0; slot < PROP_SLOTS; ++slot) {
            // Registering returns the function it replaces, which TearDown needs to restore it.
            m_savedCreate[slot] = PropRegisterSlotCreate(slot, creates[slot]);
            m_savedDestroy[slot] = PropRegisterSlotDestroy(slot, destroys[slot]);
        }
        ASSERT_EQ(PropGetContext(), nullptr);
    }

    void TearDown() override {
        for (unsigned slot = 0; slot < PROP_SLOTS; ++slot) {
            PropRegisterSlotCreate(slot, m_savedCreate[slot]);
            PropRegisterSlotDestroy(slot, m_savedDestroy[slot]);
        }
        // A test may end with PropNoContext() selected, while the next SetUp requires null.
        PropSetContext(nullptr);
    }

    static std::vector<unsigned> Ascending() {
        std::vector<unsigned> order;
        for (unsigned slot = 0; slot < PROP_SLOTS; ++slot)
            order.push_back(slot);
        return order;
    }

private:
    std::array<PropSlotCreateProc, PROP_SLOTS> m_savedCreate{};
    std::array<PropSlotDestroyProc, PROP_SLOTS> m_savedDestroy{};
};

} // namespace

TEST_F(PropTest, ConstructorsRunUpwardsAndDestructorsDownwards) {
    PropContext * context = PropContextCreate(0);
    EXPECT_EQ(g_log.created, Ascending());
    EXPECT_TRUE(g_log.lowerSlotsBuilt);
    EXPECT_EQ(g_log.currentDuringCalls, std::vector<PropContext *>(PROP_SLOTS, context));
    // The new context is current just while its create functions run; afterwards the thread has
    // its former one again, here none.
    EXPECT_EQ(PropGetContext(), nullptr);

    PropSetContext(context);
    for (unsigned slot = 0; slot < PROP_SLOTS; ++slot)
        EXPECT_EQ(PropGetSlot(slot), SlotValue(slot));
    PropSetContext(nullptr);
    EXPECT_EQ(PropGetSlot(4), nullptr);

    g_log = {};
    PropContextDestroy(context);
    std::vector<unsigned> descending = Ascending();
    std::reverse(descending.begin(), descending.end());
    EXPECT_EQ(g_log.destroyed, descending);
    for (size_t i = 0; i < g_log.destroyed.size(); ++i)
        EXPECT_EQ(g_log.destroyedValues[i], SlotValue(g_log.destroyed[i]));
    EXPECT_EQ(g_log.currentDuringCalls, std::vector<PropContext *>(PROP_SLOTS, context));
    EXPECT_EQ(PropGetContext(), nullptr);
}

TEST_F(PropTest, NullSlotsGetNoDestructor) {
    for (unsigned slot : {0u, 7u, 23u})
        g_values[slot] = nullptr;
    PropContext * context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
    PropContextDestroy(context);
    // All create functions ran, but three returned null, and a null value gets no destroy call.
    EXPECT_EQ(g_log.destroyed.size(), PROP_SLOTS - 3);
    for (unsigned slot : g_log.destroyed)
        EXPECT_TRUE(slot != 0 && slot != 7 && slot != 23) << slot;

    // A slot cleared by its owner is skipped too.
    g_values[0] = SlotValue(0);
    // Slots 7 and 23 are still null from the first part. Slot 0 has a value again, so the downward
    // walk must skip slot 5 and still end at 0.
    context = PropContextCreate(0);
    PropSetContext(context);
    PropSetSlot(5, nullptr);
    g_log = {};
    PropContextDestroy(context);
    EXPECT_EQ(std::count(g_log.destroyed.begin(), g_log.destroyed.end(), 5u), 0);
    EXPECT_EQ(g_log.destroyed.back(), 0u);
}

TEST_F(PropTest, EmptyContextRunsNoFunctions) {
    for (uint32_t flags : {uint32_t(PROP_CONTEXT_EMPTY), uint32_t(PROP_CONTEXT_EMPTY | PROP_CONTEXT_INTERACTIVE)}) {
        PropContext * context = PropContextCreate(flags);
        EXPECT_TRUE(g_log.created.empty());
        PropSetContext(context);
        for (unsigned slot = 0; slot < PROP_SLOTS; ++slot)
            EXPECT_EQ(PropGetSlot(slot), nullptr);
        PropContextDestroy(context);
        EXPECT_TRUE(g_log.destroyed.empty());
    }
}

TEST_F(PropTest, InteractiveFlag) {
    struct Case {
        uint32_t flags;
        bool interactive;
    };
    // Bit 0 alone decides: 1 and 3 are interactive, 0 and 2 are not.
    const Case cases[] = {{0, false}, {1, true}, {2, false}, {3, true}};
    for (const Case & c : cases) {
        PropContext * context = PropContextCreate(c.flags);
        PropSetContext(context);
        EXPECT_EQ(PropIsInteractive(), c.interactive) << c.flags;
        PropContextDestroy(context);
    }
    // The default context serves the interactive main thread; "no context" draws nothing.
    EXPECT_TRUE(PropIsInteractive());
    PropSetContext(PropNoContext());
    EXPECT_FALSE(PropIsInteractive());
}

TEST_F(PropTest, DestroyRestoresPreviousContext) {
    PropContext * outer = PropContextCreate(PROP_CONTEXT_EMPTY);
    PropContext * inner = PropContextCreate(PROP_CONTEXT_EMPTY);
    PropSetContext(outer);
    PropContextDestroy(inner);
    EXPECT_EQ(PropGetContext(), outer);
    // Destroying the current context leaves the thread without one.
    PropContextDestroy(outer);
    EXPECT_EQ(PropGetContext(), nullptr);
}

TEST_F(PropTest, ThreadWithoutContextUsesDefault) {
    PropContext * own = PropContextCreate(PROP_CONTEXT_EMPTY);
    // The current context is kept per thread. The first write lands in the default context because
    // none is selected, the second in own. Joining at once makes both writes complete before the
    // main thread reads them.
    std::thread([own] {
        EXPECT_EQ(PropGetContext(), nullptr);
        PropSetSlot(9, SlotValue(9));
        PropSetContext(own);
        PropSetSlot(9, SlotValue(10));
    }).join();
    // The main thread has no context either, so it sees the default context's slot.
    EXPECT_EQ(PropGetSlot(9), SlotValue(9));
    PropSetContext(own);
    EXPECT_EQ(PropGetSlot(9), SlotValue(10));
    PropSetContext(nullptr);
    // With null selected this clears slot 9 of the default context. Left there, the fake pointer
    // would be passed at process exit to whatever destroy function is registered by then.
    PropSetSlot(9, nullptr);
    g_log = {};
    PropContextDestroy(own);
    // A context created empty still destroys a value that was set later.
    EXPECT_EQ(g_log.destroyed, std::vector<unsigned>{9});
}

TEST_F(PropTest, NoContextReadsNullAndRefusesWrites) {
    PropSetSlot(3, SlotValue(3));
    PropSetContext(PropNoContext());
    EXPECT_EQ(PropGetSlot(3), nullptr);
    EXPECT_EQ(TestCatchAssert([] { PropSetSlot(3, nullptr); }).file, "Prop.cpp");
    // Null and PropNoContext() differ: null selects the default context, whose value is intact, so
    // the refused write changed nothing.
    PropSetContext(nullptr);
    EXPECT_EQ(PropGetSlot(3), SlotValue(3));
    PropSetSlot(3, nullptr);
}

TEST_F(PropTest, Misuse) {
    // PROP_SLOTS is one past the last valid index.
    EXPECT_ASSERTS(PropGetSlot(PROP_SLOTS));
    EXPECT_ASSERTS(PropSetSlot(PROP_SLOTS, nullptr));
    EXPECT_ASSERTS(PropRegisterSlotCreate(PROP_SLOTS, nullptr));
    EXPECT_ASSERTS(PropRegisterSlotDestroy(PROP_SLOTS, nullptr));
    EXPECT_ASSERTS(PropContextDestroy(nullptr));
    EXPECT_ASSERTS(PropContextDestroy(PropNoContext()));
    EXPECT_TRUE(g_log.destroyed.empty());
}

TEST_F(PropTest, ExitDestroysDefaultSlotsDownwards) {
    // The block runs in a child process, so neither the exit nor its slot writes reach other
    // tests. Slots are filled as 2, 17, 9 but must be destroyed by falling index. DestroySlot
    // prints to stderr because the pattern is matched against that stream.
    EXPECT_EXIT(
        {
            g_printDestroy = true;
            PropSetSlot(2, SlotValue(2));
            PropSetSlot(17, SlotValue(17));
            PropSetSlot(9, SlotValue(9));
            std::exit(0);
        },
        testing::ExitedWithCode(0), "destroy17 destroy9 destroy2 ");
}
