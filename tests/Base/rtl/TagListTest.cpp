/*
 * Checks a linked list whose nodes point to values owned by the caller, first with fixed steps and
 * then with random ones against std::list. Find looks a value up by its address and returns the
 * node that Remove needs. Both tests read the list through one helper, so each comparison of
 * contents also checks the links and the count.
 */
#include "Base/rtl/TagList.h"
#include "Support/TestAssert.h"

#include <cstdio>
#include <list>
#include <random>
#include <vector>

namespace {
// Returns the values from head to tail after checking them against a walk from the tail and
// against Count. A wrong prev link or a stale count therefore fails the test even when the forward
// order is right.
std::vector<int> Values(const TTagList<int> & list) {
    std::vector<int> values;
    for (auto * node = list.Head(); node; node = node->next)
        values.push_back(*node->value);
    std::vector<int> backwards;
    for (auto * node = list.Tail(); node; node = node->prev)
        backwards.insert(backwards.begin(), *node->value);
    EXPECT_EQ(values, backwards);
    EXPECT_EQ(values.size(), list.Count());
    return values;
}
} // namespace

TEST(TagList, AddRemoveFind) {
    int values[4] = {0, 1, 2, 3};
    TTagList<int> list;
    list.AddTail(&values[1]);
    auto * head = list.AddHead(&values[0]);
    list.AddTail(&values[2]);
    EXPECT_EQ(Values(list), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(list.Find(&values[2]), list.Tail());
    EXPECT_EQ(list.Find(&values[3]), nullptr);

    list.Remove(list.Find(&values[1]));
    EXPECT_EQ(Values(list), (std::vector<int>{0, 2}));
    list.Remove(head);
    list.Remove(list.Tail());
    EXPECT_EQ(Values(list), std::vector<int>{});

    // A removed node goes back to the free list and is handed out again.
    auto * node = list.AddTail(&values[3]);
    list.Remove(node);
    EXPECT_EQ(list.AddHead(&values[3]), node);
    EXPECT_EQ(TestCatchAssert([&] { list.Remove(nullptr); }).file, "TagList.h");
    list.RemoveAll();
    EXPECT_EQ(list.Head(), nullptr);
}

// Random adds and removes against std::list.
TEST(TagList, RandomAgainstStdList) {
    const unsigned seed = 0x7A9E0001;
    std::printf("TagList random seed %#x\n", seed);
    std::mt19937 random(seed);
    // The list stores addresses of these elements, so the vector gets its full size at once and
    // must not grow while the list is in use.
    std::vector<int> values(1000);
    for (int i = 0; i < 1000; ++i)
        values[i] = i;
    TTagList<int> list;
    std::list<int> model;
    for (int step = 0; step < 30000; ++step) {
        int v = random() % 1000;
        switch (random() % 4) {
        case 0:
            list.AddHead(&values[v]);
            model.push_front(v);
            break;
        case 1:
            list.AddTail(&values[v]);
            model.push_back(v);
            break;
        // Half of the steps try to remove. A value can be in the list several times, and then both
        // sides must drop the occurrence nearest the head, or the orders drift apart.
        case 2:
        case 3:
            if (auto * node = list.Find(&values[v])) {
                list.Remove(node);
                model.erase(std::find(model.begin(), model.end(), v));
            } else {
                ASSERT_EQ(std::find(model.begin(), model.end(), v), model.end());
            }
            break;
        }
        // Walking the whole list is slow compared with a single step, so only every 50th state is
        // compared in full.
        if (step % 50 == 0) {
            ASSERT_EQ(Values(list), std::vector<int>(model.begin(), model.end())) << "step " << step;
        }
    }
}
