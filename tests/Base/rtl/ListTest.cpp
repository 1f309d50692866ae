/*
 * Exercises an intrusive list: the nodes carry their own links, and a list finds the link inside a
 * node through a byte offset. Most tests build short lists by hand and compare the order read
 * through Values and ValuesBackwards with one worked out in advance, so a bad pointer in either
 * direction shows up. Misuse has to raise an assertion, which the test support catches so that the
 * test goes on. The random test applies the same steps to two lists and two std::list models,
 * which must agree after each step.
 */
#include "Base/rtl/List.h"
#include "Support/TestAssert.h"

#include <cstdio>
#include <list>
#include <random>
#include <vector>

namespace {

struct Node {
    int       value = 0;
    CListLink link;
    CListLink other;
};

std::vector<int> Values(const TList<Node> & list) {
    std::vector<int> values;
    for (Node * n = list.Head(); n; n = list.Next(n))
        values.push_back(n->value);
    return values;
}

// Walks from the tail through Prev but inserts at the front, so the result is in forward order and
// equals Values only when the prev and next pointers agree.
std::vector<int> ValuesBackwards(const TList<Node> & list) {
    std::vector<int> values;
    for (Node * n = list.Tail(); n; n = list.Prev(n))
        values.insert(values.begin(), n->value);
    return values;
}

// An unlinked link has prev pointing back at itself, and its next is a tagged value with the low
// bit set.
bool Unlinked(const CListLink & link) {
    return link.prev == &link && (link.next & 1);
}

} // namespace

TEST(List, LinkWhereAndReference) {
    TList<Node> list(&Node::link);
    Node a, b, c, d;
    a.value = 1, b.value = 2, c.value = 3, d.value = 4;
    ListLink(&list, &a, LIST_LINK_BEFORE, nullptr);  // tail of an empty list
    ListLink(&list, &b, LIST_LINK_AFTER, nullptr);   // head
    ListLink(&list, &c, LIST_LINK_AFTER, &b);
    ListLink(&list, &d, LIST_LINK_BEFORE, &a);
    // The order grows as 1, then 2 1, then 2 3 1, and finally 2 3 4 1.
    EXPECT_EQ(Values(list), (std::vector<int>{2, 3, 4, 1}));
    EXPECT_EQ(ValuesBackwards(list), Values(list));
    EXPECT_EQ(list.Next(&a), nullptr);
    EXPECT_EQ(list.Prev(&b), nullptr);
    EXPECT_EQ(ListNextNode(&d, list.offset), &a);
    // The end of the list in three forms: the checked call gives null, the plain one the
    // terminator link, and the raw one the tagged address a node would have if the terminator were
    // its link.
    EXPECT_EQ(ListLinkNextChecked(&a.link, list.offset), nullptr);
    EXPECT_EQ(ListLinkNext(&a.link, list.offset), &list.terminator);
    EXPECT_EQ(ListLinkNextRaw(&a.link), ListPtrTag(reinterpret_cast<uint8_t *>(&list.terminator) - list.offset));
    EXPECT_EQ(ListLinkOffset(&c.link), offsetof(Node, link));
    EXPECT_EQ(ListLinkOffset(&list.terminator), offsetof(Node, link));

    // Relinking moves a node; removing it leaves an unlinked link that still knows its offset.
    ListLinkTail(&list, &b);
    EXPECT_EQ(Values(list), (std::vector<int>{3, 4, 1, 2}));
    ListRemove(&list, &a);
    EXPECT_TRUE(Unlinked(a.link));
    EXPECT_EQ(ListLinkOffset(&a.link), offsetof(Node, link));
    ListUnlink(&a.link);  // a second unlink changes nothing
    EXPECT_EQ(Values(list), (std::vector<int>{3, 4, 2}));
}

TEST(List, LinkingMovesBetweenLists) {
    TList<Node> first(&Node::link);
    TList<Node> second(&Node::link);
    Node a, b;
    a.value = 1, b.value = 2;
    ListLinkTail(&first, &a);
    ListLinkTail(&first, &b);
    // a is still linked in first here; linking has to take it out of there by itself before it
    // joins second.
    ListLinkTail(&second, &a);
    EXPECT_EQ(Values(first), (std::vector<int>{2}));
    EXPECT_EQ(Values(second), (std::vector<int>{1}));

    // A node may sit in two lists at once through two links.
    TList<Node> byOther(&Node::other);
    ListLinkTail(&byOther, &b);
    ListLinkTail(&byOther, &a);
    EXPECT_EQ(Values(byOther), (std::vector<int>{2, 1}));
    EXPECT_EQ(Values(first), (std::vector<int>{2}));
}

TEST(List, DestructionUnlinks) {
    TList<Node> list(&Node::link);
    Node a;
    {
        // b is destroyed while it is still the tail, so its link has to close the gap; a is then
        // both head and tail.
        Node b;
        ListLinkTail(&list, &a);
        ListLinkTail(&list, &b);
    }
    EXPECT_EQ(list.Head(), &a);
    EXPECT_EQ(list.Tail(), &a);

    // c outlives the list that holds it, so the list has to detach it on destruction, or its link
    // would point into dead stack storage.
    Node c;
    {
        TList<Node> inner(&Node::link);
        ListLinkTail(&inner, &c);
    }
    EXPECT_TRUE(Unlinked(c.link));
}

TEST(List, OffsetRules) {
    CListHead head;
    EXPECT_EQ(head.offset, LIST_OFFSET_UNSET);
    Node a, b;
    EXPECT_ASSERTS(ListLinkTail(&head, &a));  // no offset yet
    ListSetLinkOffset(&head, offsetof(Node, link));
    ListLinkTail(&head, &a);
    EXPECT_ASSERTS(ListSetLinkOffset(&head, offsetof(Node, other)));  // only on an empty list
    EXPECT_EQ(TestCatchAssert([&] { ListLink(&head, &a, LIST_LINK_AFTER, &a); }).file, "List.h");
    EXPECT_ASSERTS(ListLink(&head, &b, 3, nullptr));
    // An odd address would clash with the low bit that serves as a tag in next.
    EXPECT_ASSERTS(ListLink(&head, reinterpret_cast<uint8_t *>(&b) + 1, LIST_LINK_AFTER, nullptr));

    // A reference whose link belongs to nodes of another offset is refused.
    TList<Node> other(&Node::other);
    ListLinkTail(&other, &b);
    // Adding the head's offset to this pointer lands on b.other, a real link that is in use, so it
    // takes a comparison of offsets to expose the wrong reference.
    void * wrongReference = reinterpret_cast<uint8_t *>(&b) + offsetof(Node, other) - offsetof(Node, link);
    Node c;
    EXPECT_ASSERTS(ListLink(&head, &c, LIST_LINK_AFTER, wrongReference));
    EXPECT_EQ(ListNext(&head, nullptr), &a);
}

TEST(List, LinkRange) {
    Node nodes[6];
    TList<Node> source(&Node::link);
    TList<Node> target(&Node::link);
    for (int i = 0; i < 4; ++i) {
        nodes[i].value = i;
        ListLinkTail(&source, &nodes[i]);
    }
    nodes[4].value = 10, nodes[5].value = 11;
    ListLinkTail(&target, &nodes[4]);
    ListLinkTail(&target, &nodes[5]);

    // The range is half open: it starts at nodes[1] and stops before nodes[3], so the values 1 and
    // 2 move and 3 stays.
    ListLinkRange(&target, &source, &nodes[1], &nodes[3], LIST_LINK_AFTER, &nodes[4]);
    EXPECT_EQ(Values(source), (std::vector<int>{0, 3}));
    EXPECT_EQ(Values(target), (std::vector<int>{10, 1, 2, 11}));
    EXPECT_EQ(ValuesBackwards(target), Values(target));
    EXPECT_EQ(ValuesBackwards(source), Values(source));

    // To the end of the source, before a reference; then an empty range.
    ListLinkRange(&target, &source, &nodes[3], nullptr, LIST_LINK_BEFORE, &nodes[1]);
    EXPECT_EQ(Values(target), (std::vector<int>{10, 3, 1, 2, 11}));
    ListLinkRange(&target, &source, &nodes[0], &nodes[0], LIST_LINK_BEFORE, nullptr);
    EXPECT_EQ(Values(source), (std::vector<int>{0}));

    // Whole lists: at the tail, and in front of a node.
    ListMoveTail(&target, &source);
    EXPECT_TRUE(source.Empty());
    EXPECT_EQ(Values(target), (std::vector<int>{10, 3, 1, 2, 11, 0}));
    ListMoveTail(&source, &target);
    ListMoveBefore(&target, &source, nullptr);
    EXPECT_EQ(Values(target), (std::vector<int>{10, 3, 1, 2, 11, 0}));
    // Linking nodes[2] into source takes it out of target, which is 10 3 1 11 0 until the next
    // call puts the 2 back in front of the 10.
    ListLinkTail(&source, &nodes[2]);
    ListMoveBefore(&target, &source, &nodes[4]);
    EXPECT_EQ(Values(target), (std::vector<int>{2, 10, 3, 1, 11, 0}));
    EXPECT_EQ(ValuesBackwards(target), Values(target));

    TList<Node> byOther(&Node::other);
    EXPECT_ASSERTS(ListLinkRange(&byOther, &target, &nodes[0], nullptr, LIST_LINK_AFTER, nullptr));
    auto sameList = TestCatchAssert([&] { ListLinkRange(&target, &target, &nodes[0], nullptr, LIST_LINK_AFTER, nullptr); });
    EXPECT_EQ(sameList.file, "List.cpp");
    EXPECT_EQ(Values(target), (std::vector<int>{2, 10, 3, 1, 11, 0}));
}

TEST(List, UnlinkAllAndArrays) {
    Node nodes[3];
    TList<Node> heads[2] = {TList<Node>(&Node::link), TList<Node>(&Node::link)};
    ListLinkTail(&heads[0], &nodes[0]);
    ListLinkTail(&heads[0], &nodes[1]);
    ListLinkTail(&heads[1], &nodes[2]);
    ListArrayUnlink(heads, 2);
    for (const Node & n : nodes)
        EXPECT_TRUE(Unlinked(n.link));
    EXPECT_TRUE(heads[0].Empty() && heads[1].Empty());
    // An emptied head keeps its link offset, so it can take nodes again without being set up anew.
    ListLinkTail(&heads[1], &nodes[1]);
    EXPECT_EQ(heads[1].Head(), &nodes[1]);
}

namespace {
struct Counted {
    virtual ~Counted() { ++s_destroyed; }
    CListLink link;
    static int s_destroyed;
};
int Counted::s_destroyed = 0;
// Destroying one of these counts twice, once here and once in the base destructor.
struct CountedMore : Counted {
    ~CountedMore() override { ++s_destroyed; }
};
} // namespace

TEST(List, DeleteAllUsesVirtualDestructor) {
    TList<Counted> list(&Counted::link);
    ListLinkTail(&list, new Counted);
    ListLinkTail(&list, new CountedMore);
    Counted::s_destroyed = 0;
    ListDeleteAll(&list);
    // The Counted gives 1 and the CountedMore 2; skipping the derived destructor would leave the
    // count at 2.
    EXPECT_EQ(Counted::s_destroyed, 3);
    EXPECT_TRUE(list.Empty());
}

// Random links, unlinks, moves and range moves over two lists, checked against std::list.
TEST(List, RandomAgainstStdList) {
    const unsigned seed = 0x11570001;
    std::printf("List random seed %#x\n", seed);
    std::mt19937 random(seed);
    constexpr int kNodes = 200;
    std::vector<Node> nodes(kNodes);
    for (int i = 0; i < kNodes; ++i)
        nodes[i].value = i;
    TList<Node> lists[2] = {TList<Node>(&Node::link), TList<Node>(&Node::link)};
    std::list<int> models[2];
    // Index of the list that holds each node, or -1 for none. It must change together with the
    // models, because modelRemove and the removal step use it to find the right list.
    std::vector<int> owner(kNodes, -1);

    auto position = [&](int list, int value) {
        for (auto it = models[list].begin(); it != models[list].end(); ++it)
            if (*it == value)
                return it;
        return models[list].end();
    };
    auto modelRemove = [&](int value) {
        if (owner[value] >= 0)
            models[owner[value]].erase(position(owner[value], value));
        owner[value] = -1;
    };
    auto pickIn = [&](int list) -> int {
        if (models[list].empty())
            return -1;
        auto it = models[list].begin();
        std::advance(it, random() % models[list].size());
        return *it;
    };

    for (int step = 0; step < 40000; ++step) {
        int l = random() % 2;
        int v = random() % kNodes;
        switch (random() % 5) {
        case 0:
        case 1: {  // link relative to a reference (or none)
            int where = random() % 2 ? LIST_LINK_AFTER : LIST_LINK_BEFORE;
            int ref = random() % 4 ? pickIn(l) : -1;
            // Linking a node relative to itself asserts, as OffsetRules shows, so such a draw is
            // skipped.
            if (ref == v)
                break;
            // The value leaves the model before the insert position is worked out, since that
            // position could otherwise be the very element being erased.
            modelRemove(v);
            auto at = ref < 0 ? (where == LIST_LINK_AFTER ? models[l].begin() : models[l].end())
                              : std::next(position(l, ref), where == LIST_LINK_AFTER ? 1 : 0);
            models[l].insert(at, v);
            owner[v] = l;
            ListLink(&lists[l], &nodes[v], where, ref < 0 ? nullptr : &nodes[ref]);
            break;
        }
        case 2:
            if (owner[v] >= 0)
                ListRemove(&lists[owner[v]], &nodes[v]);
            modelRemove(v);
            break;
        case 3: {  // a range of the other list, up to a later node or its end
            int from = 1 - l;
            int first = pickIn(from);
            if (first < 0)
                break;
            auto begin = position(from, first);
            auto end = begin;
            // The added 1 lets the range reach the end of the list: with 3 values left from begin,
            // it holds 0 to 3 of them.
            std::advance(end, random() % (std::distance(begin, models[from].end()) + 1));
            int where = random() % 2 ? LIST_LINK_AFTER : LIST_LINK_BEFORE;
            int ref = random() % 4 ? pickIn(l) : -1;
            ListLinkRange(&lists[l], &lists[from], &nodes[first], end == models[from].end() ? nullptr : &nodes[*end],
                          where, ref < 0 ? nullptr : &nodes[ref]);
            // The values pass through a list of their own so that owner can be updated for just
            // those that moved. The reference comes from list l, so it cannot lie inside the
            // range.
            std::list<int> moved;
            moved.splice(moved.begin(), models[from], begin, end);
            for (int m : moved)
                owner[m] = l;
            auto at = ref < 0 ? (where == LIST_LINK_AFTER ? models[l].begin() : models[l].end())
                              : std::next(position(l, ref), where == LIST_LINK_AFTER ? 1 : 0);
            models[l].splice(at, moved);
            break;
        }
        case 4:
            // Runs in roughly one step out of 250; clearing more often would leave the lists too
            // short to test much.
            if (random() % 50 == 0) {
                ListUnlinkAll(&lists[l]);
                for (int m : models[l])
                    owner[m] = -1;
                models[l].clear();
            }
            break;
        }
        for (int i = 0; i < 2; ++i) {
            std::vector<int> expected(models[i].begin(), models[i].end());
            ASSERT_EQ(Values(lists[i]), expected) << "step " << step;
            ASSERT_EQ(ValuesBackwards(lists[i]), expected) << "step " << step;
        }
    }
}
