/*
 * Pins down the behaviour of a growable array: the rule for enlarging its buffer, its operations,
 * copying and moving, its assertions and the free functions that serve it. Fixed cases spell out
 * the exact capacities and contents, and a long random run then applies the same operations to the
 * array and to a std::vector and compares the two after each step. Several cases feed an array
 * from its own buffer, which growth may move, so callers may depend on that working.
 */
#include "Base/rtl/Array.h"
#include "Support/TestAssert.h"

#include <cstdio>
#include <random>
#include <vector>

namespace {
// Copies the items out so that whole contents can be compared and printed in one check.
std::vector<int> Values(const TArray<int> & array) {
    return std::vector<int>(array.begin(), array.end());
}
} // namespace

TEST(Array, GrowthRule) {
    struct Case {
        // The first three fields go into ArrayGrowCapacity; result is the capacity it must return,
        // and stepAfter the value it must leave in step.
        size_t   needed, capacity;
        uint32_t step;
        size_t   result;
        uint32_t stepAfter;
    };
    // Worked through: for 15 at 10 with step 4, 10 + 4 is too small, so 15 is rounded up to 16.
    // For 101 at 100 the need passes 16 x 4 = 64, the step becomes 8 and 100 + 8 = 108 is enough.
    // The last two rows sit on either side of 16 x 64 = 1024: a need of 1000 keeps the step, a
    // need of 1024 doubles it to 128.
    const Case cases[] = {
        {1, 0, 4, 1, 4},          // no buffer yet: exactly the need
        {5, 4, 4, 8, 4},          // capacity + step
        {9, 4, 4, 9, 4},          // at least twice the capacity: exactly the need
        {15, 10, 4, 16, 4},       // rounded up to the step
        {101, 100, 4, 108, 8},    // a need of 16 steps or more doubles the step
        {5, 3, 16, 6, 16},        // below the step: twice the capacity
        {7, 3, 16, 7, 16},        //   or the need when that is larger
        {40, 30, 16, 46, 16},
        {1000, 999, 64, 1063, 64},
        {1024, 1000, 64, 1128, 128},
    };
    for (const Case & c : cases) {
        // A copy, because the function updates the step through the pointer and the table is
        // const.
        uint32_t step = c.step;
        EXPECT_EQ(ArrayGrowCapacity(c.needed, c.capacity, &step), c.result) << c.needed << " at " << c.capacity;
        EXPECT_EQ(step, c.stepAfter) << c.needed << " at " << c.capacity;
    }
}

TEST(Array, PushFollowsRuleAndStoresDoubledStep) {
    TArray<int> array(4);
    std::vector<size_t> capacities;
    for (int i = 0; i < 200; ++i) {
        array.Push(i);
        // Notes a capacity only when it changes, so the list is the sequence of buffer sizes.
        if (capacities.empty() || capacities.back() != array.Capacity())
            capacities.push_back(array.Capacity());
    }
    // 1, 2, 4, then steps of 4 up to 64 = 16 x 4, where the step doubles: steps of 8 up to
    // 128, then of 16.
    std::vector<size_t> expected = {1, 2, 4};
    // The first three come from special cases: 1 is the exact need, 2 is twice the capacity of 1,
    // and a need of 3 is below the step, so 2 doubles to 4.
    for (size_t c = 8; c <= 64; c += 4)
        expected.push_back(c);
    for (size_t c = 72; c <= 128; c += 8)
        expected.push_back(c);
    for (size_t c = 144; c <= 208; c += 16)
        expected.push_back(c);
    EXPECT_EQ(capacities, expected);
    // The step doubled at needs of 65 and 129, from 4 to 8 to 16, and the array must keep the new
    // value for later growth.
    EXPECT_EQ(array.Growth(), 16u);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(array[i], i);
}

TEST(Array, Operations) {
    TArray<int> array;
    // Reserve sets the count as well as the capacity, which is why the three items can be indexed
    // at once; Reserve(0) further down empties the array.
    array.Reserve(3);
    array[0] = 1, array[1] = 2, array[2] = 3;
    // Returns a pointer to the two new items for the caller to fill. It points into the buffer, so
    // it must be used before anything makes the array grow.
    int * tail = array.Append(2);
    tail[0] = 4, tail[1] = 5;
    EXPECT_EQ(Values(array), (std::vector<int>{1, 2, 3, 4, 5}));
    array.RemoveAt(1);
    EXPECT_EQ(Values(array), (std::vector<int>{1, 3, 4, 5}));
    EXPECT_EQ(array.Pop(), 5);
    // The arguments are destination, source and count. The ranges overlap: items 0 and 1 of {1, 3,
    // 4} go to places 1 and 2, giving {1, 1, 3}.
    array.Move(1, 0, 2);
    EXPECT_EQ(Values(array), (std::vector<int>{1, 1, 3}));
    array.Truncate(1);
    array.Reserve(0);
    EXPECT_TRUE(array.Empty());

    // Appending and pushing from the array's own buffer survives a moved buffer.
    for (int i = 0; i < 16; ++i)
        array.Push(i);
    array.Append(array.Data(), array.Count());
    array.Push(array[3]);
    // 16 pushed items, the same 16 appended again and one more push; item 21 is therefore the copy
    // of item 5.
    EXPECT_EQ(array.Count(), 33u);
    EXPECT_EQ(array[16 + 5], 5);
    EXPECT_EQ(array[32], 3);

    // Capacity comes first, then count, so this keeps two items in a buffer for 40.
    array.Resize(40, 2);
    EXPECT_EQ(array.Capacity(), 40u);
    EXPECT_EQ(Values(array), (std::vector<int>{0, 1}));
    array.Resize(1, 1);
    EXPECT_EQ(Values(array), (std::vector<int>{0}));
    array.Free();
    EXPECT_EQ(array.Capacity(), 0u);
    EXPECT_EQ(array.Data(), nullptr);
}

TEST(Array, CountConstructionAndCopies) {
    // The two arguments are count and growth step; a single number, as in assigned(64) below, is
    // the step of an empty array. A count of zero allocates no buffer.
    TArray<uint32_t> none(size_t(0), 7);
    EXPECT_EQ(none.Data(), nullptr);
    EXPECT_EQ(none.Growth(), 7u);

    TArray<uint32_t> sized(size_t(5), 10);
    EXPECT_EQ(sized.Count(), 5u);
    EXPECT_EQ(sized.Capacity(), 5u);
    for (uint32_t i = 0; i < 5; ++i)
        sized[i] = i * 3;

    TArray<uint32_t> copy(sized);
    EXPECT_EQ(copy.Count(), 5u);
    EXPECT_EQ(copy.Growth(), 10u);
    EXPECT_EQ(copy[4], 12u);
    EXPECT_NE(copy.Data(), sized.Data());

    TArray<uint32_t> assigned(64);
    assigned.Push(99);
    // Assignment copies the items but keeps the target's own step of 64, whereas the copy
    // constructor above took over the source's step of 10.
    assigned = sized;
    EXPECT_EQ(assigned.Count(), 5u);
    EXPECT_EQ(assigned.Growth(), 64u);
    EXPECT_EQ(assigned[2], 6u);
    // Assigning an array to itself must not release or clear the items before they are copied.
    assigned = static_cast<TArray<uint32_t> &>(assigned);
    EXPECT_EQ(assigned[2], 6u);

    TArray<uint32_t> moved(std::move(copy));
    EXPECT_EQ(moved[4], 12u);
    // Reading the moved-from array is deliberate: a move must leave it empty.
    EXPECT_EQ(copy.Count(), 0u);
}

TEST(Array, Assertions) {
    TArray<int> array;
    // The const reference selects the const operator[], which needs its own bounds check.
    const TArray<int> & readOnly = array;
    array.Push(1);
    // The array holds one item, so index 1 is the first one out of range. The file name shows that
    // the check sits in the array's header.
    EXPECT_EQ(TestCatchAssert([&] { array[1] = 2; }).file, "Array.h");
    EXPECT_ASSERTS((void)readOnly[1]);
    EXPECT_ASSERTS(array.RemoveAt(1));
    // A count of 3 does not fit a capacity of 2.
    EXPECT_ASSERTS(array.Resize(2, 3));
    EXPECT_ASSERTS(array.Truncate(2));
    // Source item 1 is already past the single item held.
    EXPECT_ASSERTS(array.Move(0, 1, 1));
    EXPECT_ASSERTS(array.Reserve(MEM_MAX_REQUEST));
    array.Pop();
    EXPECT_ASSERTS(array.Pop());

    char bytes[16] = {};
    // Bytes 4 to 11 and 0 to 7 share four bytes; the next call overlaps in byte 7 alone and must
    // fail as well.
    EXPECT_EQ(TestCatchAssert([&] { ArrayCopyChecked(bytes + 4, bytes, 8); }).file, "Array.cpp");
    EXPECT_ASSERTS(ArrayCopyChecked(bytes, bytes + 7, 8));
    ArrayCopyChecked(bytes, bytes + 8, 8);  // touching ranges are fine
    int words[4] = {1, 2, 3, 4};
    // The length counts items, not bytes: two ints are copied, so words[1] becomes 4.
    ArrayCopyChecked(words, words + 2, 2);
    EXPECT_EQ(words[1], 4);
}

// The array must be sorted by address. The result is the index of the first entry not below the
// one sought, which is also where a missing pointer would be inserted: storage[1] is absent and
// gives 1, and a pointer above all entries gives the count, 3.
TEST(Array, PtrFind) {
    int storage[5];
    TArray<int *> sorted;
    for (int i = 0; i < 5; i += 2)
        sorted.Push(&storage[i]);
    EXPECT_EQ(ArrayPtrFind(&sorted, &storage[0]), 0u);
    EXPECT_EQ(ArrayPtrFind(&sorted, &storage[1]), 1u);
    EXPECT_EQ(ArrayPtrFind(&sorted, &storage[2]), 1u);
    EXPECT_EQ(ArrayPtrFind(&sorted, &storage[4]), 2u);
    EXPECT_EQ(ArrayPtrFind(&sorted, &storage[4] + 1), 3u);
    TArray<int *> empty;
    EXPECT_EQ(ArrayPtrFind(&empty, &storage[0]), 0u);
}

TEST(Array, ReallocBuffer) {
    EXPECT_EQ(ArrayReallocBuffer(nullptr, 0), nullptr);
    void * block = ArrayReallocBuffer(nullptr, 64);
    ASSERT_NE(block, nullptr);
    void * same = ArrayReallocBuffer(block, 32);  // shrinking always succeeds in place
    EXPECT_EQ(same, block);
    // same and block are one allocation, so it is freed once.
    FREE(block);
}

// Random operations against std::vector.
TEST(Array, RandomAgainstStdVector) {
    const unsigned seed = 0xA77A0001;
    std::printf("Array random seed %#x\n", seed);
    std::mt19937 random(seed);
    TArray<int> array(6);
    std::vector<int> model;
    // Raised with each push or filled append, so items that end up in the wrong place show in the
    // comparison.
    int next = 0;
    for (int step = 0; step < 50000; ++step) {
        switch (random() % 8) {
        case 0:
        case 1:
            array.Push(next);
            model.push_back(next++);
            break;
        case 2:
            // Pop asserts on an empty array, so the step does nothing then.
            if (!model.empty()) {
                ASSERT_EQ(array.Pop(), model.back());
                model.pop_back();
            }
            break;
        case 3:
            if (!model.empty()) {
                size_t i = random() % model.size();
                array.RemoveAt(i);
                model.erase(model.begin() + i);
            }
            break;
        case 4: {
            size_t n = random() % 20;
            // The size test must hold before the next line, where size - n + 1 is the divisor and
            // has to be at least 1.
            if (n <= model.size() && random() % 2) {
                size_t from = random() % (model.size() - n + 1);
                // The source lies in the array's own buffer, so Append must still find the items
                // if it moves that buffer to grow.
                array.Append(array.Data() + from, n);
                model.insert(model.end(), model.begin() + from, model.begin() + from + n);
            } else {
                std::vector<int> items(n, next++);
                array.Append(items.data(), n);
                model.insert(model.end(), items.begin(), items.end());
            }
            break;
        }
        case 5: {
            // Ranges from 0 to nine above the current size, so Reserve both shrinks and grows the
            // array.
            size_t n = random() % (model.size() + 10);
            array.Reserve(n);
            // Items added by Reserve have no set value, so they are written here, and identically
            // in the model, before anything compares them.
            for (size_t i = model.size(); i < n; ++i)
                array[i] = -int(i);
            size_t old = model.size();
            model.resize(n);
            for (size_t i = old; i < n; ++i)
                model[i] = -int(i);
            break;
        }
        case 6:
            if (!model.empty()) {
                size_t n = random() % model.size();
                size_t src = random() % (model.size() - n + 1);
                // Both positions leave room for n items, so neither range passes the end, though
                // the two may overlap.
                size_t dst = random() % (model.size() - n + 1);
                array.Move(dst, src, n);
                // The model goes through a separate copy because std::copy must not be given a
                // destination that starts inside its source range.
                std::vector<int> part(model.begin() + src, model.begin() + src + n);
                std::copy(part.begin(), part.end(), model.begin() + dst);
            }
            break;
        case 7:
            if (random() % 20 == 0) {
                size_t count = random() % (model.size() + 1);
                // The capacity is the count plus 0 to 4, which keeps the rule that the count may
                // not exceed it; the items past count are dropped.
                array.Resize(count + random() % 5, count);
                model.resize(count);
            }
            break;
        }
        // Checked after each step, so a failure names the operation that caused it and not a later
        // one.
        ASSERT_GE(array.Capacity(), array.Count());
        ASSERT_EQ(Values(array), model) << "step " << step;
    }
}
