/*
 * Builds small trees and compares their shape, order and contents with written text or with a
 * std::multiset. Items carry a payload computed from their value, so a read through ValueOf also
 * checks the stored bytes. Dump turns a tree into text for the exact split and repair cases,
 * CheckNode walks the nodes for limits and depth, and Descending runs a whole iteration. The
 * random run joins these checks with searches through two comparison functions, one that can
 * report a match and one that cannot.
 */
#include "Base/rtl/BTree.h"
#include "Support/TestAssert.h"

#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Twelve bytes: the payload is derived from the value, so a damaged copy shows.
struct Item {
    int32_t value;
    uint64_t payload;
} __attribute__((packed));
// With natural 64-bit alignment the payload would start at offset 8 and the size would be 16.
// BTreeInit gets this size as the element size.
static_assert(sizeof(Item) == 12);

Item MakeItem(int32_t value) {
    // The cast to uint32_t keeps a negative value from being sign-extended, and the product wraps
    // modulo 2^64. The multiplier is odd, so two different values cannot share a payload.
    return {value, uint64_t(uint32_t(value)) * 0x9E3779B97F4A7C15ull};
}

// The key comes first and the element second, so a negative result means the key sorts before the
// element. Comparing instead of subtracting avoids overflow for values far apart. The payload
// takes no part in the order.
int CompareItems(const void * key, const void * element, void *) {
    int32_t a = static_cast<const Item *>(key)->value;
    int32_t b = static_cast<const Item *>(element)->value;
    return a < b ? -1 : a > b ? 1 : 0;
}

int32_t ValueOf(const void * element) {
    auto * item = static_cast<const Item *>(element);
    // A mismatch is recorded but does not stop the test, so the caller still gets the value and
    // can report the wider difference.
    EXPECT_EQ(item->payload, MakeItem(item->value).payload);
    return item->value;
}

// Ties BTreeInit and BTreeDestroy to a scope, so a test that returns early through an ASSERT still
// destroys its tree. The items passed in are locals that die when Insert returns, so later reads
// depend on the tree holding its own copy.
class CTree {
public:
    CTree() { BTreeInit(&tree, CompareItems, sizeof(Item)); }
    ~CTree() { BTreeDestroy(&tree); }
    void Insert(int32_t value) {
        Item item = MakeItem(value);
        BTreeInsert(&tree, &item);
    }
    bool Remove(int32_t value) {
        Item key = MakeItem(value);
        return BTreeRemove(&tree, &key);
    }
    BTree tree;
};

// "(1 2) 3 (4 5)": children in parentheses between the elements of their node.
std::string Dump(const BTreeNode * node) {
    std::string text;
    // A node with n elements has n + 1 children, hence the inclusive bound; the element is written
    // only while i is below count. For a root 9 with two leaves this gives "(1 ... 8) ", then "9
    // ", then "(10 ... 17) ".
    for (uint32_t i = 0; i <= node->count; ++i) {
        if (node->child[i]) {
            text += '(';
            text += Dump(node->child[i]);
            text += ") ";
        }
        if (i < node->count) {
            text += std::to_string(ValueOf(node->element[i]));
            text += ' ';
        }
    }
    // The last piece leaves a blank behind it, which must go before a caller adds the closing
    // parenthesis or compares the text.
    if (!text.empty())
        text.pop_back();
    return text;
}

// Text of a single leaf root, in the form Dump gives: Range(1, 3) is "1 2 3". It needs from <= to,
// because pop_back on an empty string is undefined.
std::string Range(int from, int to) {
    std::string text;
    for (int v = from; v <= to; ++v) {
        text += std::to_string(v);
        text += ' ';
    }
    text.pop_back();
    return text;
}

// Checks the node limits, the order and the equal depth of leaves; returns the depth.
int CheckNode(const BTreeNode * node, bool isRoot, const Item * low, const Item * high) {
    // The root may hold a single element, as it does right after the first split; other nodes must
    // keep the minimum.
    EXPECT_GE(node->count, isRoot ? 1u : BTREE_MIN_KEYS);
    EXPECT_LE(node->count, BTREE_MAX_KEYS);
    bool leaf = !node->child[0];
    int depth = -1;
    for (uint32_t i = 0; i <= node->count; ++i) {
        // The lower neighbour is the element before, or for i = 0 the bound handed down by the
        // parent. Equal neighbours are allowed, since the tree keeps duplicates.
        const Item * lo = i ? static_cast<const Item *>(node->element[i - 1]) : low;
        const Item * hi = i < node->count ? static_cast<const Item *>(node->element[i]) : high;
        if (i < node->count) {
            EXPECT_TRUE(!lo || lo->value <= hi->value);
            ValueOf(hi);
        }
        // A node has either all its children or none; a mix would mean that a split or merge lost
        // a pointer.
        EXPECT_EQ(leaf, !node->child[i]);
        if (!leaf) {
            int d = CheckNode(node->child[i], false, lo, hi);
            // The depth stays -1 until the first child has reported; after that each sibling must
            // report the same number. A leaf counts as 1, so a root over leaves gives 2.
            EXPECT_TRUE(depth < 0 || d == depth);
            depth = d;
        }
    }
    if (!leaf && node->count < BTREE_MAX_KEYS) {
        // The slot after the last child must have been cleared. A full node is skipped because its
        // last child already sits at index BTREE_MAX_KEYS.
        EXPECT_EQ(node->child[node->count + 1], nullptr);
    }
    return leaf ? 1 : depth + 1;
}

void CheckTree(const BTree & tree) {
    if (tree.root)
        CheckNode(tree.root, true, nullptr, nullptr);
}

std::vector<int32_t> Descending(BTree * tree) {
    std::vector<int32_t> values;
    BTreeIter iter;
    BTreeIterInit(&iter);
    for (void * e = BTreeIterFirst(&iter, tree); e; e = BTreeIterNext(&iter))
        values.push_back(ValueOf(e));
    // The loop never calls BTreeIterEnd, so a count of zero shows that running to the end closes
    // the iteration by itself.
    EXPECT_EQ(tree->openIterations, 0u);
    return values;
}

// Best fit: the smallest element not below the key, found by a comparison that never says equal.
struct BestFit {
    int32_t key;
    const Item * best = nullptr;
    // Holds addresses, not values, so two equal items count as two elements.
    std::set<const void *> seen;
    bool repeated = false;
};

int CompareBestFit(const void * key, const void * element, void * userData) {
    auto * fit = static_cast<BestFit *>(userData);
    // The key is passed through as a bare pointer. Here it points to an int32_t and not to an
    // Item, so it must not be read as one.
    EXPECT_EQ(key, &fit->key);
    // insert reports false for an address already in the set; the |= keeps that fact for the rest
    // of the search.
    fit->repeated |= !fit->seen.insert(element).second;
    auto * item = static_cast<const Item *>(element);
    // A positive result sends the search to larger elements. An equal or larger item is noted and
    // answered with -1, so the search goes on among smaller ones. With key 5, item 7 becomes best,
    // and item 3 then returns 1.
    if (fit->key > item->value)
        return 1;
    if (!fit->best || item->value < fit->best->value)
        fit->best = item;
    return -1;
}

} // namespace

TEST(BTree, SplitKeepsEightOnEachSide) {
    struct Case {
        std::vector<int> order;
        const char * expected;
    } cases[] = {
        // The seventeenth element lands above the middle, at the start, and in the middle.
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}, "(1 2 3 4 5 6 7 8) 9 (10 11 12 13 14 15 16 17)"},
        {{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 1}, "(1 2 3 4 5 6 7 8) 9 (10 11 12 13 14 15 16 17)"},
        {{1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 9}, "(1 2 3 4 5 6 7 8) 9 (10 11 12 13 14 15 16 17)"},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 8}, "(1 2 3 4 5 6 7 8) 8 (9 10 11 12 13 14 15 16)"},
    };
    // Seventeen elements are one too many for a node, so the ninth in sorted order moves up and
    // eight stay on each side. In the last case the sorted list holds 8 twice, in places eight and
    // nine, so an 8 becomes the root element.
    for (const Case & c : cases) {
        CTree t;
        for (int v : c.order)
            t.Insert(v);
        EXPECT_EQ(Dump(t.tree.root), c.expected);
    }
}

TEST(BTree, RemovalRepairs) {
    struct Case {
        const char * what;
        int first, last;
        std::vector<int> inserts, removes;
        std::string expected;
    } cases[] = {
        {"borrow from the right", 1, 17, {18}, {1}, "(2 3 4 5 6 7 8 9) 10 (11 12 13 14 15 16 17 18)"},
        {"borrow from the left", 1, 17, {0}, {17}, "(0 1 2 3 4 5 6 7) 8 (9 10 11 12 13 14 15 16)"},
        {"merge with the left", 1, 17, {}, {17}, Range(1, 16)},
        {"first child merges right", 1, 17, {}, {1}, Range(2, 17)},
        {"inner element, successor", 1, 17, {18}, {9}, "(1 2 3 4 5 6 7 8) 10 (11 12 13 14 15 16 17 18)"},
        {"inner element, then merge", 1, 17, {}, {9}, "1 2 3 4 5 6 7 8 10 11 12 13 14 15 16 17"},
        {"absent key", 1, 17, {}, {99}, "(1 2 3 4 5 6 7 8) 9 (10 11 12 13 14 15 16 17)"},
    };
    // The start is always (1 ... 8) 9 (10 ... 17), with both leaves at the minimum. An extra 18
    // gives the right leaf one to spare, so removing 1 moves 9 down and 10 up. With none to spare,
    // 7 + 1 + 8 = 16 elements fit one node and the root level disappears.
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        CTree t;
        for (int v = c.first; v <= c.last; ++v)
            t.Insert(v);
        for (int v : c.inserts)
            t.Insert(v);
        for (int v : c.removes)
            EXPECT_EQ(t.Remove(v), v != 99);
        EXPECT_EQ(Dump(t.tree.root), c.expected);
        CheckTree(t.tree);
    }
}

TEST(BTree, EmptiesToNullRoot) {
    CTree t;
    EXPECT_FALSE(t.Remove(1));
    // 7 and 3 share no factor with 500, so both loops visit each value from 0 to 499 once, in two
    // different orders.
    for (int v = 0; v < 500; ++v)
        t.Insert(v * 7 % 500);
    for (int v = 0; v < 500; ++v)
        ASSERT_TRUE(t.Remove(v * 3 % 500)) << v;
    EXPECT_EQ(t.tree.root, nullptr);
    EXPECT_FALSE(t.Remove(0));
    // The pool's copies are reused after a clear.
    for (int v = 0; v < 100; ++v)
        t.Insert(v);
    BTreeClear(&t.tree);
    EXPECT_EQ(t.tree.root, nullptr);
    t.Insert(5);
    EXPECT_EQ(Descending(&t.tree), std::vector<int32_t>{5});
}

TEST(BTree, IteratesDescending) {
    CTree t;
    BTreeIter iter;
    BTreeIterInit(&iter);
    EXPECT_EQ(BTreeIterFirst(&iter, &t.tree), nullptr);
    // Starting on an empty tree returns null and must not leave the tree marked as being iterated.
    EXPECT_EQ(t.tree.openIterations, 0u);
    for (int v = 1; v <= 100; ++v)
        t.Insert(v);
    std::vector<int32_t> values = Descending(&t.tree);
    ASSERT_EQ(values.size(), 100u);
    EXPECT_EQ(values.front(), 100);
    EXPECT_EQ(values.back(), 1);
}

TEST(BTree, ChangesDuringIterationAssert) {
    CTree t;
    for (int v = 1; v <= 40; ++v)
        t.Insert(v);
    BTreeIter iter;
    BTreeIterInit(&iter);
    ASSERT_NE(BTreeIterFirst(&iter, &t.tree), nullptr);
    Item item = MakeItem(3);
    // The open iteration must block each kind of change. The final count of 39 also shows that the
    // refused calls left the 40 elements as they were, apart from the later removal of 3.
    EXPECT_ASSERTS(BTreeInsert(&t.tree, &item));
    EXPECT_ASSERTS(BTreeRemove(&t.tree, &item));
    EXPECT_ASSERTS(BTreeClear(&t.tree));
    BTreeIterEnd(&iter);
    // Ending twice must count once; a second decrement would wrap the unsigned counter.
    BTreeIterEnd(&iter);
    EXPECT_EQ(t.tree.openIterations, 0u);
    EXPECT_EQ(BTreeIterNext(&iter), nullptr);
    EXPECT_TRUE(t.Remove(3));
    EXPECT_EQ(Descending(&t.tree).size(), 39u);
}

// Random inserts and removals with many equal values against std::multiset.
TEST(BTree, MatchesMultiset) {
    // A fixed seed makes a failing step repeatable.
    const uint32_t seed = 77031;
    std::printf("BTree.MatchesMultiset seed %u\n", seed);
    std::mt19937 rng(seed);
    CTree t;
    std::multiset<int32_t> reference;
    for (int step = 0; step < 30000; ++step) {
        // Grow for the first half, then shrink.
        bool insert = rng() % 100 < (step < 15000 ? 65u : 35u);
        int32_t value = int32_t(rng() % 1500);
        if (insert) {
            t.Insert(value);
            reference.insert(value);
        } else {
            // find and erase by iterator take out one of several equal values, as BTreeRemove
            // must.
            auto it = reference.find(value);
            ASSERT_EQ(t.Remove(value), it != reference.end()) << "step " << step;
            if (it != reference.end())
                reference.erase(it);
        }
        // The full walk is costly, so it runs on one step in fifty.
        if (step % 50)
            continue;
        CheckTree(t.tree);
        ASSERT_EQ(Descending(&t.tree), std::vector<int32_t>(reference.rbegin(), reference.rend())) << "step " << step;
        for (int probe = 0; probe < 20; ++probe) {
            BestFit fit;
            // Stored values stop at 1499, so keys from 1500 up cover the case with no element at
            // or above the key.
            fit.key = int32_t(rng() % 1600);
            EXPECT_EQ(BTreeFind(&t.tree, &fit.key, CompareBestFit, &fit), nullptr);
            EXPECT_FALSE(fit.repeated);
            auto lower = reference.lower_bound(fit.key);
            if (lower == reference.end())
                ASSERT_EQ(fit.best, nullptr);
            else
                ASSERT_TRUE(fit.best && fit.best->value == *lower) << "step " << step << " key " << fit.key;

            // CompareItems reads its key as an Item, so the bare integer used for the best-fit
            // search has to be wrapped first.
            Item key = MakeItem(fit.key);
            void * found = BTreeFind(&t.tree, &key, CompareItems, nullptr);
            ASSERT_EQ(found != nullptr, reference.count(fit.key) > 0);
            if (found) {
                EXPECT_EQ(ValueOf(found), fit.key);
            }
        }
    }
    EXPECT_EQ(Descending(&t.tree).size(), reference.size());
}
