/*
 * Keeps byte copies of elements in a B-tree ordered by a caller's comparison. The nodes hold only
 * pointers; the copies live in slots of a per-tree pool, so splits, borrowing and merges never
 * move an element in memory. Insertion and removal recurse down to a leaf and mend the nodes on
 * the way back up, by splitting full ones or refilling short ones. Iteration runs from the largest
 * element to the smallest with a stack of frames, and while one is open the tree asserts against
 * insertion, removal and clearing.
 */
#include "Base/rtl/BTree.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"

#include <cstring>

namespace IBTree {

constexpr size_t CHUNK_SLOTS  = 64;
constexpr size_t CHUNK_HEADER = 16;  // next-chunk link, padded so that slots stay 16-byte aligned
constexpr char   POOL_TAG[]   = "BTreeSpare";

// ---- element pool ----

void * PoolTake(BTreeElementPool * pool) {
    // Free slots form a list threaded through their own first bytes, so the pool needs no
    // bookkeeping beside the chunks.
    if (!pool->free) {
        auto * chunk = static_cast<uint8_t *>(MemAlloc(CHUNK_HEADER + CHUNK_SLOTS * pool->slotSize, 0, POOL_TAG, 0));
        std::memcpy(chunk, &pool->chunks, sizeof(void *));
        pool->chunks = chunk;
        // Linking from the last slot down leaves slot 0 at the head, so a fresh chunk is handed
        // out in ascending address order.
        for (size_t i = CHUNK_SLOTS; i--;) {
            void * slot = chunk + CHUNK_HEADER + i * pool->slotSize;
            std::memcpy(slot, &pool->free, sizeof(void *));
            pool->free = slot;
        }
    }
    void * slot = pool->free;
    std::memcpy(&pool->free, slot, sizeof(void *));
    return slot;
}

// The list link overwrites the start of the element, so its contents must not be read after this
// call.
void PoolGive(BTreeElementPool * pool, void * slot) {
    std::memcpy(slot, &pool->free, sizeof(void *));
    pool->free = slot;
}

void PoolRelease(BTreeElementPool * pool) {
    while (pool->chunks) {
        void * chunk = pool->chunks;
        // The link to the next chunk lies inside this one and has to be read before the chunk is
        // freed.
        std::memcpy(&pool->chunks, chunk, sizeof(void *));
        FREE(chunk);
    }
    // The free list pointed into the chunks just released.
    pool->free = nullptr;
}

// ---- nodes ----

bool IsLeaf(const BTreeNode * node) {
    // An inner node has a first child at all times, so one null test is enough; a zeroed new node
    // counts as a leaf.
    return !node->child[0];
}

BTreeNode * NewNode() {
    return static_cast<BTreeNode *>(ALLOC(sizeof(BTreeNode), MEM_FLAG_ZERO));
}

// Elements of the node not after the key, and whether the last of them equals it.
// The comparison runs at most once per element, key first.
struct Search {
    uint32_t position;
    bool found;
};

// The node must hold at least one element. Among 10, 20, 30 the key 20 gives position 2 and found:
// the match is at position - 1, and child[position] is the subtree to descend into. Scanning from
// the end makes the position fall after the last of several equal elements.
Search SearchNode(const BTreeNode * node, const void * key, BTreeCompare compare, void * userData) {
    int first = compare(key, node->element[0], userData);
    if (first < 0)
        return {0, false};
    uint32_t i = node->count - 1;
    int result = first;
    for (; i > 0; --i) {
        result = compare(key, node->element[i], userData);
        if (result >= 0)
            break;
    }
    // The loop ran out without a stop, so result may still belong to element 1; the answer for
    // element 0 is the one from the start.
    if (i == 0)
        result = first;
    return {i + 1, result == 0};
}

// Needs a node with room. The child at `position` stays where it is and becomes the left neighbour
// of the new element.
void InsertAt(BTreeNode * node, uint32_t position, void * element, BTreeNode * rightChild) {
    std::memmove(&node->element[position + 1], &node->element[position], (node->count - position) * sizeof(void *));
    std::memmove(&node->child[position + 2], &node->child[position + 1], (node->count - position) * sizeof(BTreeNode *));
    node->element[position] = element;
    node->child[position + 1] = rightChild;
    ++node->count;
}

// Element at `position` with the child on its right.
void RemoveAt(BTreeNode * node, uint32_t position) {
    std::memmove(&node->element[position], &node->element[position + 1], (node->count - position - 1) * sizeof(void *));
    std::memmove(&node->child[position + 1], &node->child[position + 2], (node->count - position - 1) * sizeof(BTreeNode *));
    node->element[node->count - 1] = nullptr;
    node->child[node->count] = nullptr;
    --node->count;
}

// What a split hands to the parent: the middle element and the new right node.
struct Split {
    // The element means something only when `right` is set; a null `right` tells the caller that
    // nothing moves up.
    void * element;
    BTreeNode * right;
};

// Puts the element (with its right child) at `position`; a full node is split so that
// each half keeps BTREE_MIN_KEYS elements and the middle of all seventeen moves up.
Split InsertOrSplit(BTreeNode * node, uint32_t position, void * element, BTreeNode * rightChild) {
    if (node->count < BTREE_MAX_KEYS) {
        InsertAt(node, position, element, rightChild);
        return {nullptr, nullptr};
    }
    // The full node and the newcomer are laid out in order first, so one cut serves every
    // position. Inserting at position 16 puts the newcomer last: elements 0 to 7 stay, 8 moves up
    // and 9 to 16 go right.
    void * all[BTREE_MAX_KEYS + 1];
    BTreeNode * children[BTREE_MAX_KEYS + 2];
    std::memcpy(all, node->element, position * sizeof(void *));
    all[position] = element;
    std::memcpy(all + position + 1, node->element + position, (BTREE_MAX_KEYS - position) * sizeof(void *));
    std::memcpy(children, node->child, (position + 1) * sizeof(BTreeNode *));
    children[position + 1] = rightChild;
    std::memcpy(children + position + 2, node->child + position + 1, (BTREE_MAX_KEYS - position) * sizeof(BTreeNode *));

    BTreeNode * right = NewNode();
    // Clearing first leaves null in the slots above the new count.
    std::memset(node->element, 0, sizeof(node->element));
    std::memset(node->child, 0, sizeof(node->child));
    std::memcpy(node->element, all, BTREE_MIN_KEYS * sizeof(void *));
    std::memcpy(node->child, children, (BTREE_MIN_KEYS + 1) * sizeof(BTreeNode *));
    node->count = BTREE_MIN_KEYS;
    std::memcpy(right->element, all + BTREE_MIN_KEYS + 1, BTREE_MIN_KEYS * sizeof(void *));
    std::memcpy(right->child, children + BTREE_MIN_KEYS + 1, (BTREE_MIN_KEYS + 1) * sizeof(BTreeNode *));
    right->count = BTREE_MIN_KEYS;
    return {all[BTREE_MIN_KEYS], right};
}

Split InsertInto(BTree * tree, BTreeNode * node, void * element) {
    // The tree's own comparison gets null as user data here and in removal, so it must not depend
    // on it. Equal elements are kept, the new one after the older ones.
    uint32_t position = SearchNode(node, element, tree->compare, nullptr).position;
    if (IsLeaf(node))
        return InsertOrSplit(node, position, element, nullptr);
    // The child was split in two: its right half and the middle element enter this node at the
    // position just descended through, which may split this node too.
    Split below = InsertInto(tree, node->child[position], element);
    if (!below.right)
        return below;
    return InsertOrSplit(node, position, below.element, below.right);
}

// Restores the minimum of child c of the parent after a removal below it.
void Repair(BTreeNode * parent, uint32_t c) {
    BTreeNode * child = parent->child[c];
    // A removal takes one element at a time from a node, so a short child is exactly one below the
    // minimum.
    if (child->count >= BTREE_MIN_KEYS)
        return;
    BTreeNode * left = c > 0 ? parent->child[c - 1] : nullptr;
    BTreeNode * right = c < parent->count ? parent->child[c + 1] : nullptr;
    if (left && left->count > BTREE_MIN_KEYS) {
        // The separator comes down in front, the left neighbour's last element goes up.
        std::memmove(&child->element[1], &child->element[0], child->count * sizeof(void *));
        std::memmove(&child->child[1], &child->child[0], (child->count + 1) * sizeof(BTreeNode *));
        child->element[0] = parent->element[c - 1];
        child->child[0] = left->child[left->count];
        ++child->count;
        parent->element[c - 1] = left->element[left->count - 1];
        left->element[left->count - 1] = nullptr;
        left->child[left->count] = nullptr;
        --left->count;
    } else if (right && right->count > BTREE_MIN_KEYS) {
        // The mirror case: the separator goes to the end of the child, and the right neighbour's
        // first element replaces it with its first subtree moving across.
        child->element[child->count] = parent->element[c];
        child->child[child->count + 1] = right->child[0];
        ++child->count;
        parent->element[c] = right->element[0];
        std::memmove(&right->element[0], &right->element[1], (right->count - 1) * sizeof(void *));
        std::memmove(&right->child[0], &right->child[1], right->count * sizeof(BTreeNode *));
        right->element[right->count - 1] = nullptr;
        right->child[right->count] = nullptr;
        --right->count;
    } else {
        // Merge with the left neighbour, or the first child with its right one.
        uint32_t s = left ? c - 1 : c;
        BTreeNode * into = parent->child[s];
        BTreeNode * from = parent->child[s + 1];
        // The separator comes down between the two halves. One node is one short and the other at
        // the minimum, so 7 + 1 + 8 elements fill the merged node to exactly 16.
        into->element[into->count] = parent->element[s];
        std::memcpy(&into->element[into->count + 1], from->element, from->count * sizeof(void *));
        std::memcpy(&into->child[into->count + 1], from->child, (from->count + 1) * sizeof(BTreeNode *));
        into->count += from->count + 1;
        FREE(from);
        // Drops the separator and the pointer to the freed node together. The parent may now be
        // short itself, which its own caller repairs one level up.
        RemoveAt(parent, s);
    }
}

// Takes the smallest element out of the subtree.
void * RemoveFirst(BTreeNode * node) {
    if (IsLeaf(node)) {
        void * element = node->element[0];
        // The leaf may fall below the minimum here; the Repair calls on the way back up deal with
        // it.
        RemoveAt(node, 0);
        return element;
    }
    void * element = RemoveFirst(node->child[0]);
    Repair(node, 0);
    return element;
}

// Takes an element equal to the key out of the subtree; null when there is none.
void * RemoveFrom(BTree * tree, BTreeNode * node, const void * key) {
    Search s = SearchNode(node, key, tree->compare, nullptr);
    void * removed = nullptr;
    if (IsLeaf(node)) {
        if (!s.found)
            return nullptr;
        removed = node->element[s.position - 1];
        RemoveAt(node, s.position - 1);
        return removed;
    }
    if (s.found) {
        // Swapped with its successor, the first element of the subtree on its right.
        removed = node->element[s.position - 1];
        // The successor keeps the order intact in the vacated place. It was taken from
        // child[s.position], so the Repair below looks at the same child as in the other branch.
        node->element[s.position - 1] = RemoveFirst(node->child[s.position]);
    } else {
        removed = RemoveFrom(tree, node->child[s.position], key);
        // Nothing was removed below, so no node on the path needs repair.
        if (!removed)
            return nullptr;
    }
    Repair(node, s.position);
    return removed;
}

// Elements return to the pool while the chunks stay allocated. The null children of leaves end the
// recursion.
void FreeNodes(BTreeElementPool * pool, BTreeNode * node) {
    if (!node)
        return;
    for (uint32_t i = 0; i <= node->count; ++i)
        FreeNodes(pool, node->child[i]);
    for (uint32_t i = 0; i < node->count; ++i)
        PoolGive(pool, node->element[i]);
    FREE(node);
}

// A frame's position is the number of elements in its node still to be visited, so a new frame
// starts at the full count.
void PushRightmost(BTreeIter * iter, BTreeNode * node) {
    for (; node; node = node->child[node->count]) {
        ASSERT(iter->depth < BTREE_MAX_DEPTH);
        iter->frame[iter->depth++] = {node, node->count};
    }
}

} // namespace IBTree

void BTreeInit(BTree * tree, BTreeCompare compare, size_t elementSize) {
    ASSERT(tree && compare && elementSize);
    *tree = {};
    tree->compare = compare;
    tree->elementSize = elementSize;
    size_t slot = elementSize < sizeof(void *) ? sizeof(void *) : elementSize;
    // A free slot must be able to hold the list link, so small elements are widened to a pointer;
    // sizes are then rounded up to a multiple of 8, as 12 to 16.
    tree->pool.slotSize = (slot + 7) & ~size_t(7);
}

void BTreeDestroy(BTree * tree) {
    // Clearing writes list links into the slots, so it must come before the chunks are released.
    BTreeClear(tree);
    IBTree::PoolRelease(&tree->pool);
}

void BTreeClear(BTree * tree) {
    ASSERT(!tree->openIterations);
    IBTree::FreeNodes(&tree->pool, tree->root);
    tree->root = nullptr;
}

void BTreeInsert(BTree * tree, const void * element) {
    using namespace IBTree;
    ASSERT(!tree->openIterations);
    void * copy = PoolTake(&tree->pool);
    std::memcpy(copy, element, tree->elementSize);
    if (!tree->root) {
        tree->root = NewNode();
        InsertAt(tree->root, 0, copy, nullptr);
        return;
    }
    Split split = InsertInto(tree, tree->root, copy);
    if (split.right) {
        BTreeNode * root = NewNode();
        // The old root becomes child 0, which InsertAt leaves alone, and the new right half
        // becomes child 1. The tree gets one level taller.
        root->child[0] = tree->root;
        InsertAt(root, 0, split.element, split.right);
        tree->root = root;
    }
}

bool BTreeRemove(BTree * tree, const void * key) {
    using namespace IBTree;
    ASSERT(!tree->openIterations);
    if (!tree->root)
        return false;
    void * removed = RemoveFrom(tree, tree->root, key);
    if (!removed)
        return false;
    PoolGive(&tree->pool, removed);
    // A merge of the root's last two children leaves it empty with one child, which becomes the
    // root. An emptied leaf has a null child, so the tree becomes empty.
    if (!tree->root->count) {
        BTreeNode * only = tree->root->child[0];
        FREE(tree->root);
        tree->root = only;
    }
    return true;
}

// The given comparison must agree with the order the tree was built in, but may take another kind
// of key. The pointer returned leads to the tree's own copy, and changing what the order depends
// on would break later searches.
void * BTreeFind(const BTree * tree, const void * key, BTreeCompare compare, void * userData) {
    for (BTreeNode * node = tree->root; node;) {
        IBTree::Search s = IBTree::SearchNode(node, key, compare, userData);
        if (s.found)
            return node->element[s.position - 1];
        node = node->child[s.position];
    }
    return nullptr;
}

// Needed before the first BTreeIterFirst, which ends any iteration still recorded in the iterator
// and so reads its fields.
void BTreeIterInit(BTreeIter * iter) {
    iter->tree = nullptr;
    iter->depth = 0;
}

void * BTreeIterFirst(BTreeIter * iter, BTree * tree) {
    BTreeIterEnd(iter);
    iter->tree = tree;
    ++tree->openIterations;
    IBTree::PushRightmost(iter, tree->root);
    return BTreeIterNext(iter);
}

// For a root holding 10 and 20 the order is the subtree right of 20, then 20, the subtree between,
// 10, and the leftmost subtree. Before an element is returned, the path into the subtree on its
// left is pushed, so the next call continues there.
void * BTreeIterNext(BTreeIter * iter) {
    if (!iter->tree)
        return nullptr;
    while (iter->depth) {
        BTreeIter::Frame & top = iter->frame[iter->depth - 1];
        if (!top.position) {
            --iter->depth;
            continue;
        }
        BTreeNode * node = top.node;
        uint32_t at = --top.position;
        IBTree::PushRightmost(iter, node->child[at]);
        return node->element[at];
    }
    // Running to the end closes the iteration by itself; a loop left early must call BTreeIterEnd,
    // or the tree's changing functions keep asserting.
    BTreeIterEnd(iter);
    return nullptr;
}

void BTreeIterEnd(BTreeIter * iter) {
    if (iter->tree) {
        ASSERT(iter->tree->openIterations);
        --iter->tree->openIterations;
    }
    // With the tree forgotten, a repeated call does not lower the count twice.
    iter->tree = nullptr;
    iter->depth = 0;
}
