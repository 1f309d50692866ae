/*
 * Checks the order in which CEvtHandlerLists calls its handlers, and what happens when a handler
 * changes the lists or dispatches again. Each handler adds one character to g_trace, so the string
 * left by a dispatch is the exact call order. Dispatch1 empties the trace and sets g_lists before
 * it dispatches; handlers that change the lists rely on that pointer.
 */
#include "Engine/Events/EvtHandlers.h"
#include "Support/TestAssert.h"

#include <string>

namespace {

// Handlers are plain functions: they note their letter in a shared trace.
std::string g_trace;
CEvtHandlerLists * g_lists;

void A(const EvtDispatch *, const void *) { g_trace += 'A'; }
void B(const EvtDispatch *, const void *) { g_trace += 'B'; }
void C(const EvtDispatch *, const void *) { g_trace += 'C'; }
void D(const EvtDispatch *, const void *) { g_trace += 'D'; }
void Stop(const EvtDispatch * event, const void *) {
    g_trace += 'S';
    *event->handled = 1;
}
// Removes the very entry being called, so the dispatch has to find its way on without it.
void RemoveSelf(const EvtDispatch *, const void *) {
    g_trace += 'R';
    g_lists->Unregister(1, RemoveSelf);
}
void RemoveB(const EvtDispatch *, const void *) {
    g_trace += 'r';
    g_lists->Unregister(1, B);
}
void AddCD(const EvtDispatch *, const void *) {
    g_trace += '+';
    g_lists->Register(1, C, 10);   // ahead of the cursor: not called this time
    g_lists->Register(1, D, -10);  // behind it: called in this dispatch
}
// The length check ends the recursion: the outer call sees "AN" and dispatches again, the inner
// one sees "ANAN" and does not.
void Nested(const EvtDispatch *, const void *) {
    g_trace += 'N';
    if (g_trace.size() < 3)
        g_lists->Dispatch(0, 1, 0, nullptr, nullptr);
}

std::string Dispatch1(CEvtHandlerLists & lists, uint32_t type = 1) {
    g_trace.clear();
    g_lists = &lists;
    lists.Dispatch(0, type, 0, nullptr, nullptr);
    return g_trace;
}

} // namespace

TEST(EvtHandlers, DescendingPriorityThenRegistrationOrder) {
    CEvtHandlerLists lists;
    lists.Register(1, A, 0);
    lists.Register(1, B, 5);
    lists.Register(1, C, 0);
    lists.Register(1, D, -3);
    lists.Register(2, D, 100);
    // B has priority 5; A and C share 0 and keep their registration order; D comes last with -3.
    EXPECT_EQ(Dispatch1(lists), "BACD");
    EXPECT_EQ(Dispatch1(lists, 2), "D");
    EXPECT_EQ(Dispatch1(lists, 3), "");
    lists.Unregister(1, C);
    lists.Unregister(1, C);  // not there any more: nothing happens
    EXPECT_EQ(Dispatch1(lists), "BAD");
}

TEST(EvtHandlers, HandledStopsLowerPriorities) {
    CEvtHandlerLists lists;
    lists.Register(1, A, 1);
    lists.Register(1, Stop, 0);
    lists.Register(1, B, -1);
    EXPECT_EQ(Dispatch1(lists), "AS");
}

TEST(EvtHandlers, ChangesDuringDispatch) {
    CEvtHandlerLists lists;
    lists.Register(1, RemoveSelf, 3);
    lists.Register(1, RemoveB, 2);
    lists.Register(1, AddCD, 1);
    lists.Register(1, B, 0);
    EXPECT_EQ(Dispatch1(lists), "Rr+D");
    // C from the first round now runs first, at priority 10. RemoveSelf and B are gone, and AddCD
    // has added a second D, so D is called twice.
    EXPECT_EQ(Dispatch1(lists), "Cr+DD");
}

TEST(EvtHandlers, NestedDispatchStopsAtTheOuterCursor) {
    CEvtHandlerLists lists;
    lists.Register(1, A, 2);
    lists.Register(1, Nested, 1);
    lists.Register(1, B, 0);
    // Outer: A, N -> inner: A, N (stops at the outer cursor), then outer goes on with B.
    EXPECT_EQ(Dispatch1(lists), "ANANB");
}

TEST(EvtHandlers, TypeRangeIsChecked) {
    CEvtHandlerLists lists;
    // EVT_HANDLER_TYPES is the first type out of range.
    EXPECT_ASSERTS(lists.Register(EVT_HANDLER_TYPES, A, 0));
    EXPECT_ASSERTS(lists.Dispatch(0, EVT_HANDLER_TYPES, 0, nullptr, nullptr));
}
