/*
 * Checks a priority queue kept as a binary heap, whose nodes are embedded in the queued objects.
 * The smallest priority leaves first and the sequence number decides ties; by default both are
 * compared as 32-bit counters that may wrap. ExpectHeap compares heap entries with nodes after
 * changes, and Drain shows the order in which objects leave. The last test runs the queue beside a
 * sorted set and expects the same object from every pop.
 */
#include "Base/rtl/PriQ.h"
#include "Support/TestAssert.h"

#include <cstdio>
#include <memory>
#include <random>
#include <set>
#include <tuple>
#include <vector>

namespace {

struct Item {
    int       id = 0;
    CPriQNode node;
};

// Every queued object's node names its queue and its position and holds the order its heap entry
// holds; every parent comes first.
void ExpectHeap(const TPriQueue<Item> & queue) {
    for (size_t i = 0; i < queue.Count(); ++i) {
        const CPriQNode * node = PriQNodeAt(&queue, i);
        ASSERT_EQ(node->queue, &queue);
        ASSERT_EQ(node->position, i);
        ASSERT_EQ(queue.heap[i].priority, node->priority);
        ASSERT_EQ(queue.heap[i].sequence, node->sequence);
        // The root has no parent, and i - 1 would wrap around at 0. Entries 5 and 6 both have
        // parent 2; a child may tie with its parent but not come before it.
        if (i) {
            ASSERT_FALSE(IPriQ::Before(&queue, queue.heap[i], queue.heap[(i - 1) / 2])) << i;
        }
    }
}

// Empties the queue: Pop returns null once nothing is left.
std::vector<int> Drain(TPriQueue<Item> * queue) {
    std::vector<int> ids;
    while (Item * item = queue->Pop())
        ids.push_back(item->id);
    return ids;
}

} // namespace

TEST(PriQ, EqualPrioritiesLeaveInSequenceOrder) {
    TPriQueue<Item> queue(&Item::node);
    std::vector<Item> items(40);
    for (int i = 0; i < 40; ++i) {
        items[i].id = i;
        // Odd ids get priority 5 and even ids 9, so all the odd ones leave first, each group in
        // the order of its sequence numbers.
        PriQPush(&queue, &items[i], i % 2 ? 5 : 9, uint32_t(i));
    }
    ExpectHeap(queue);
    std::vector<int> expected;
    for (int i = 1; i < 40; i += 2)
        expected.push_back(i);
    for (int i = 0; i < 40; i += 2)
        expected.push_back(i);
    EXPECT_EQ(Drain(&queue), expected);
}

// Keys that lie more than half the range apart: compared as counters they would form a cycle.
TEST(PriQ, UnsignedTiesOrderFixedKeys) {
    // As counters, 0 comes before 0x60000000, that before 0xC0000000, and that before 0 again.
    // Compared as plain unsigned numbers, the keys have one order, from 0 at index 4 to 0xFFFFFFFF
    // at index 2.
    const uint32_t keys[] = {0xC0000000, 7, 0xFFFFFFFF, 0x60000000, 0, 0x80000000};
    TPriQueue<Item> queue(&Item::node, PRIQ_TIE_UNSIGNED);
    std::vector<Item> items(std::size(keys));
    for (size_t i = 0; i < items.size(); ++i) {
        items[i].id = int(i);
        PriQPush(&queue, &items[i], 5, keys[i]);
    }
    ExpectHeap(queue);
    EXPECT_EQ(Drain(&queue), (std::vector<int>{4, 1, 3, 5, 0, 2}));
}

TEST(PriQ, WrapAround) {
    TPriQueue<Item> queue(&Item::node);
    Item late, early, first, second;
    late.id = 1, early.id = 2, first.id = 3, second.id = 4;
    PriQPush(&queue, &late, 0x00000010, 0);
    PriQPush(&queue, &early, 0xFFFFFFF0, 0);  // 32 ms before the wrap-around of the clock
    EXPECT_EQ(queue.Head(), &early);
    // Equal priorities: the sequence numbers wrap the same way.
    PriQPush(&queue, &second, 0x00000010, 0x00000002);
    PriQPush(&queue, &first, 0x00000010, 0xFFFFFFFE);
    EXPECT_EQ(Drain(&queue), (std::vector<int>{2, 3, 1, 4}));
}

TEST(PriQ, RemoveUpdateAndLifetime) {
    TPriQueue<Item> queue(&Item::node);
    std::vector<std::unique_ptr<Item>> items;
    for (int i = 0; i < 10; ++i) {
        items.push_back(std::make_unique<Item>());
        items[i]->id = i;
        // Priorities fall from 100 for item 0 to 10 for item 9, so the item pushed last is the
        // head.
        PriQPush(&queue, items[i].get(), uint32_t(100 - i * 10), 0);
    }
    EXPECT_EQ(PriQAt(&queue, 0), items[9].get());
    EXPECT_EQ(PriQNodeFromObject(&queue, items[3].get()), &items[3]->node);

    Item * removed = static_cast<Item *>(PriQRemoveAt(&queue, items[5]->node.position));
    EXPECT_EQ(removed, items[5].get());
    EXPECT_EQ(removed->node.queue, nullptr);
    EXPECT_EQ(removed->node.position, 0u);
    ExpectHeap(queue);

    // Priority 0 beats the 10 of item 9; the 1000 set next puts item 0 behind all the others
    // again.
    PriQUpdateNode(&queue, items[0].get(), 0, 0);  // last to first
    EXPECT_EQ(queue.Head(), items[0].get());
    PriQUpdateNode(&queue, items[0].get(), 1000, 0);
    ExpectHeap(queue);
    PriQRemove(&queue, items[8].get());
    items[7].reset();  // a destroyed object leaves its queue
    ExpectHeap(queue);
    // Ten items less 5, 8 and 7.
    EXPECT_EQ(queue.Count(), 7u);
    EXPECT_EQ(Drain(&queue), (std::vector<int>{9, 6, 4, 3, 2, 1, 0}));

    // Objects outliving their queue are left unqueued.
    Item survivor;
    {
        TPriQueue<Item> inner(&Item::node);
        PriQPush(&inner, &survivor, 1, 1);
    }
    // The queue's end must clear the node, or the survivor would point to a queue that is gone.
    EXPECT_EQ(survivor.node.queue, nullptr);
}

TEST(PriQ, Assertions) {
    TPriQueue<Item> queue(&Item::node);
    Item item;
    PriQPush(&queue, &item, 1, 1);
    EXPECT_EQ(TestCatchAssert([&] { PriQPush(&queue, &item, 1, 1); }).file, "PriQ.h");
    EXPECT_ASSERTS(PriQSetLinkOffset(&queue, 0));
    // One object is queued, so position 1 is already past the end.
    EXPECT_ASSERTS(PriQRemoveAt(&queue, 1));
    TPriQueue<Item> other(&Item::node);
    EXPECT_ASSERTS(PriQRemove(&other, &item));
    EXPECT_EQ(other.Pop(), nullptr);
    EXPECT_EQ(other.Head(), nullptr);

    CPriQueue unset;
    Item loose;
    // Without a link offset the queue cannot find the node inside an object, so it must be set
    // before the first push.
    EXPECT_ASSERTS(PriQPush(&unset, &loose, 1, 1));
    PriQSetLinkOffset(&unset, offsetof(Item, node));
    PriQPush(&unset, &loose, 1, 1);
    EXPECT_EQ(PriQHead(&unset), &loose);
}

// Random pushes, pops, removals and updates against std::multiset ordered by (priority, sequence).
// Priorities lie in a window that crosses the 32-bit wrap-around; so do the sequence numbers.
TEST(PriQ, RandomAgainstMultiset) {
    const unsigned seed = 0x9121E001;
    std::printf("PriQ random seed %#x\n", seed);
    std::mt19937 random(seed);
    constexpr int kItems = 500;
    std::vector<Item> items(kItems);
    using Key = std::tuple<int64_t, int64_t, int>;  // unwrapped priority, unwrapped sequence, id
    // Keys are kept in 64 bits and do not wrap, so the set's plain comparison gives the order the
    // queue has to reach with 32-bit values.
    std::set<Key> model;
    std::vector<Key> keyOf(kItems);
    std::vector<bool> queued(kItems);
    TPriQueue<Item> queue(&Item::node);
    // The priorities span less than 0x2000, far below half the 32-bit range, so wrapped comparison
    // stays unambiguous. Offsets from 0x1000 on lie past 2^32 and become small numbers when cut to
    // 32 bits.
    const int64_t base = 0xFFFFF000;  // priorities base .. base + 0x2000 cross 2^32
    int64_t sequence = 0xFFFFFF00;

    auto enter = [&](int id) {
        int64_t priority = base + random() % 0x40 * 0x80;  // few distinct values: many ties
        // Each entry takes a new sequence number, so no two keys tie and the id never decides. The
        // 256th entry reaches 2^32, which the queue sees as 0.
        keyOf[id] = Key(priority, ++sequence, id);
        model.insert(keyOf[id]);
        queued[id] = true;
        return std::pair(uint32_t(priority), uint32_t(sequence));
    };

    for (int i = 0; i < kItems; ++i)
        items[i].id = i;
    for (int step = 0; step < 60000; ++step) {
        int id = random() % kItems;
        switch (random() % 4) {
        case 0:
        case 1:
            // Pushing an object that is already queued asserts, so such a step does nothing.
            if (!queued[id]) {
                auto [priority, seq] = enter(id);
                PriQPush(&queue, &items[id], priority, seq);
            }
            break;
        case 2: {
            Item * popped = queue.Pop();
            if (model.empty()) {
                ASSERT_EQ(popped, nullptr);
                break;
            }
            ASSERT_NE(popped, nullptr);
            ASSERT_EQ(popped->id, std::get<2>(*model.begin())) << "step " << step;
            model.erase(model.begin());
            queued[popped->id] = false;
            break;
        }
        case 3:
            if (queued[id]) {
                // The old key must go before enter overwrites keyOf[id], or it would stay in the
                // model with no way to find it.
                model.erase(keyOf[id]);
                if (random() % 2) {
                    auto [priority, seq] = enter(id);
                    PriQUpdateNode(&queue, &items[id], priority, seq);
                } else {
                    PriQRemove(&queue, &items[id]);
                    queued[id] = false;
                }
            }
            break;
        }
        // The count is compared at every step, while the walk over the whole heap runs only at
        // every 500th.
        ASSERT_EQ(queue.Count(), model.size());
        if (step % 500 == 0)
            ExpectHeap(queue);
    }
}
