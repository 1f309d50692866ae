#include "Base/rtl/Fifo.h"
#include "Support/TestAssert.h"

#include <cstdio>
#include <deque>
#include <random>
#include <vector>

namespace {
std::vector<int> Contents(const TFifo<int> & fifo) {
    std::vector<int> values;
    for (size_t i = 0; i < fifo.Count(); ++i)
        values.push_back(fifo.Peek(i));
    return values;
}
} // namespace

TEST(Fifo, GrowthRule) {
    struct Case {
        uint32_t step;
        size_t   capacity, asked, result;
        uint32_t stepAfter;
    };
    const Case cases[] = {
        {0, 0, 5, 5, 0},        // no buffer yet: exactly the request
        {0, 5, 6, 10, 0},       // without a step: doubling
        {0, 5, 12, 12, 0},      // at least twice the capacity: exactly the request
        {0, 40, 64, 104, 64},   // a request of 64 or more sets the step to 64
        {10, 10, 11, 20, 10},   // capacity + step
        {4, 10, 15, 16, 4},     // capacity + step falls short: rounded up to the step
        {100, 10, 50, 110, 100},
    };
    for (const Case & c : cases) {
        TFifo<int> fifo(c.step);
        fifo.Reserve(c.capacity);
        fifo.Reserve(c.asked);
        EXPECT_EQ(fifo.Capacity(), c.result) << c.asked << " at " << c.capacity;
        EXPECT_EQ(fifo.Growth(), c.stepAfter) << c.asked << " at " << c.capacity;
    }
}

TEST(Fifo, ReserveKeepsWrappedOrder) {
    // Wrapped entries must stay in order whether the buffer grows in place or moves: a small
    // growth of a fresh block stays in place, a large one behind neighbouring blocks moves.
    bool inPlace = false, moved = false;
    for (size_t request : {size_t(9), size_t(1) << 20}) {
        TFifo<int> fifo;
        fifo.Reserve(8);
        std::vector<void *> neighbours;
        for (int i = 0; request > 9 && i < 64; ++i)
            neighbours.push_back(ALLOC(32, 0));
        for (int i = 0; i < 8; ++i)
            fifo.Push(i);
        for (int i = 0; i < 5; ++i)
            fifo.Pop();
        for (int i = 8; i < 13; ++i)
            fifo.Push(i);  // full, wrapped: 5 6 7 | 8 9 10 11 12
        const int * newest = &fifo.Peek(7);
        fifo.Reserve(request);
        (&fifo.Peek(7) == newest ? inPlace : moved) = true;
        EXPECT_EQ(fifo.Capacity(), std::max<size_t>(request, 16));
        EXPECT_EQ(Contents(fifo), (std::vector<int>{5, 6, 7, 8, 9, 10, 11, 12}));
        for (int i = 13; i < 21; ++i)
            fifo.Push(i);
        for (int i = 5; i < 21; ++i)
            ASSERT_EQ(fifo.Pop(), i);
        for (void * block : neighbours)
            FREE(block);
    }
    EXPECT_TRUE(inPlace);
    EXPECT_TRUE(moved);
}

TEST(Fifo, ReserveBelowCountDropsOldest) {
    TFifo<int> fifo;
    for (int i = 0; i < 6; ++i)
        fifo.Push(i);
    fifo.Reserve(2);
    EXPECT_EQ(Contents(fifo), (std::vector<int>{4, 5}));
    fifo.Push(6);
    EXPECT_EQ(fifo.Pop(), 4);
    EXPECT_EQ(fifo.Pop(), 5);
    EXPECT_EQ(fifo.Pop(), 6);
    EXPECT_EQ(TestCatchAssert([&] { fifo.Pop(); }).file, "Fifo.h");
    EXPECT_ASSERTS(fifo.Peek(0));
}

// Random pushes, pops and reserves against std::deque.
TEST(Fifo, RandomAgainstDeque) {
    const unsigned seed = 0xF1F00001;
    std::printf("Fifo random seed %#x\n", seed);
    std::mt19937 random(seed);
    TFifo<int> fifo;
    std::deque<int> model;
    int next = 0;
    for (int step = 0; step < 60000; ++step) {
        switch (random() % 8) {
        case 0:
        case 1:
        case 2:
            fifo.Push(next);
            model.push_back(next++);
            break;
        case 3:
        case 4:
        case 5:
            if (!model.empty()) {
                ASSERT_EQ(fifo.Pop(), model.front()) << "step " << step;
                model.pop_front();
            }
            break;
        case 6: {
            size_t n = fifo.Capacity() + random() % 80;
            fifo.Reserve(n);
            ASSERT_GE(fifo.Capacity(), n);
            break;
        }
        case 7:
            if (random() % 40 == 0 && !model.empty()) {
                size_t n = random() % model.size();
                fifo.Reserve(n);
                while (model.size() > n)
                    model.pop_front();
            }
            break;
        }
        ASSERT_EQ(fifo.Count(), model.size());
        if (step % 64 == 0) {
            ASSERT_EQ(Contents(fifo), std::vector<int>(model.begin(), model.end())) << "step " << step;
        }
    }
}
