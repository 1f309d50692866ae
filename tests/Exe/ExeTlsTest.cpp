/*
 * Checks that a property context set on one thread is neither inherited nor overwritten by
 * another, using made-up pointers that are only compared.
 */
#include "Exe/ExeTls.h"

#include <gtest/gtest.h>
#include <thread>

namespace {
PropContext * FakeContext(uintptr_t value) {
    return reinterpret_cast<PropContext *>(value);
}
} // namespace

TEST(ExeTls, ContextPointerIsPerThread) {
    PropSetContext(FakeContext(0x1000));
    // Starts non-null, so the null expected below can only come from the new thread's own read.
    PropContext * seenAtStart = FakeContext(1);
    PropContext * seenAfterSet = nullptr;
    std::thread([&] {
        seenAtStart = PropGetContext();
        PropSetContext(FakeContext(0x2000));
        seenAfterSet = PropGetContext();
    }).join();
    EXPECT_EQ(seenAtStart, nullptr);
    EXPECT_EQ(seenAfterSet, FakeContext(0x2000));
    EXPECT_EQ(PropGetContext(), FakeContext(0x1000));
    PropSetContext(nullptr);
    EXPECT_EQ(PropGetContext(), nullptr);
}
