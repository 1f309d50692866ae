// The wizard page flow: the way forward and back, jumps that drop a page from the way back, and
// the links a window may not make.
#include "Ui/Shell/Services/UiInterfaceState.h"

#include "Support/TestAssert.h"

#include <gtest/gtest.h>

namespace {

// Walks a small set of numbered pages linked by a next and a back index, with -1 for no link.
// Going forward follows the next link and records the way back; going back follows that record and
// leaves the forward links alone. Jumping rewires the links around the page that was showing.
// Calls that break the rules assert and must leave the current page as it was.
TEST(UiInterfaceState, AStateWithAFirstPageHasNoLinks) {
    const CUiInterfaceState state(6, 2);
    EXPECT_EQ(state.GetCurrent(), 2);
    EXPECT_EQ(state.GetNext(), -1);
    EXPECT_EQ(state.GetBack(), -1);
    // No link is below -1, so the sum is -2 only when both are missing.
    for (int32_t page = 0; page < 6; ++page)
        EXPECT_EQ(state.GetNextOf(page) + state.GetBackOf(page), -2) << page;
    const std::pair<int32_t, bool> valid[] = {{-1, false}, {0, true}, {5, true}, {6, false}, {INT32_MIN, false}};
    for (const auto & [index, want] : valid)
        EXPECT_EQ(state.IsValid(index), want) << index;
    const CUiInterfaceState none(0);
    EXPECT_EQ(none.GetCurrent(), -1);
    EXPECT_FALSE(none.IsValid(0));
}

TEST(UiInterfaceState, NextTwiceAndBackTwiceReturnsToTheFirstPage) {
    CUiInterfaceState state(5, 0);
    state.SetNext(3);
    // Only forward links are set here; the back links checked below come from GoNext.
    state.SetNextOf(3, 1);
    EXPECT_EQ(state.GoNext(), 3);
    EXPECT_EQ(state.GetBack(), 0);
    EXPECT_EQ(state.GoNext(), 1);
    EXPECT_EQ(state.GetBack(), 3);
    EXPECT_EQ(state.GoBack(), 3);
    EXPECT_EQ(state.GoBack(), 0);
    EXPECT_EQ(state.GetCurrent(), 0);
    EXPECT_EQ(state.GetNext(), 3) << "the way forward stays";
}

TEST(UiInterfaceState, GoToReplacesTheShowingPageOnTheWayBack) {
    CUiInterfaceState state(8, 1);
    state.SetNext(2);
    state.GoNext();
    EXPECT_FALSE(state.GoTo(2)) << "the showing page";
    EXPECT_EQ(state.GetNextOf(1), 2);
    // The way was 1 to 2. The jump gives page 5 the back link 1 and points page 1's next link at
    // 5, so page 2 drops out in both directions.
    EXPECT_TRUE(state.GoTo(5));
    EXPECT_EQ(state.GetCurrent(), 5);
    EXPECT_EQ(state.GetBack(), 1);
    EXPECT_EQ(state.GetNextOf(1), 5);
    EXPECT_EQ(state.GoBack(), 1);
    EXPECT_EQ(state.GoNext(), 5);

    // From a page without a way back only the new page changes.
    CUiInterfaceState first(4, 0);
    // This old back link must be overwritten with -1 by the jump; were it followed, page 2 would
    // wrongly gain a next link.
    first.SetBackOf(3, 2);
    EXPECT_TRUE(first.GoTo(3));
    EXPECT_EQ(first.GetBack(), -1);
    EXPECT_EQ(first.GetNextOf(2), -1);
}

TEST(UiInterfaceState, LinksToItselfAndMissingLinksAssert) {
    CUiInterfaceState state(6, 0);
    state.SetNextOf(3, 4);
    state.SetNextOf(3, -1);
    EXPECT_EQ(state.GetNextOf(3), -1) << "-1 clears the link";
    EXPECT_ASSERTS(state.SetNextOf(3, 3));
    EXPECT_ASSERTS(state.SetBackOf(4, 4));
    EXPECT_ASSERTS(state.SetNextOf(6, 1));
    EXPECT_ASSERTS(state.SetBackOf(-1, 1));
    EXPECT_ASSERTS(state.SetCurrent(6));
    EXPECT_ASSERTS(state.GetNextOf(-1));
    EXPECT_ASSERTS(state.GoNext());  // no next link
    EXPECT_ASSERTS(state.GoBack());  // no back link
    EXPECT_EQ(state.GetCurrent(), 0);
    // Without a first page there is no current page, so the calls that work on it assert.
    CUiInterfaceState none(3);
    EXPECT_ASSERTS(none.GetNext());
    EXPECT_ASSERTS(none.SetNext(1));
    EXPECT_ASSERTS(CUiInterfaceState(3, 3));
}

} // namespace
