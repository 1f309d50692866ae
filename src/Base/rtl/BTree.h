// Ordered container of fixed-size elements (copied in) under a caller's comparison.
// Equal elements are kept; a new one goes after those equal to it.
#pragma once
#include <cstddef>
#include <cstdint>

// Negative: key before element; 0: equal; positive: key after element.
using BTreeCompare = int (*)(const void * key, const void * element, void * userData);

constexpr unsigned BTREE_MAX_KEYS = 16;
constexpr unsigned BTREE_MIN_KEYS = 8;  // every node but the root

struct BTreeNode {
    uint32_t count;                            // 1-16 elements
    BTreeNode * child[BTREE_MAX_KEYS + 1];     // all null in a leaf
    void * element[BTREE_MAX_KEYS];            // ascending; child c lies between elements c-1 and c
};

// Recycles element copies so that frequent inserts and removals stay off the heap.
struct BTreeElementPool {
    void * chunks;    // list of allocated chunks
    void * free;      // list of free element slots
    size_t slotSize;
};

struct BTree {
    BTreeNode * root;  // null when empty
    BTreeCompare compare;
    size_t elementSize;
    BTreeElementPool pool;
    uint32_t openIterations;
};

// Non-root nodes have at least nine children, so sixteen levels hold more elements than memory can.
constexpr unsigned BTREE_MAX_DEPTH = 16;

struct BTreeIter {
    struct Frame {
        BTreeNode * node;
        uint32_t position;  // elements of the node not yet returned
    };
    BTree * tree;  // null when no walk is open
    uint32_t depth;
    Frame frame[BTREE_MAX_DEPTH];
};

void BTreeInit(BTree * tree, BTreeCompare compare, size_t elementSize);
// Clears the tree and frees the pool's memory.
void BTreeDestroy(BTree * tree);
// Frees every node and returns every element to the pool; no walk may be open.
void BTreeClear(BTree * tree);
// Copies the element into the tree; no walk may be open.
void BTreeInsert(BTree * tree, const void * element);
// Removes one element equal to the key by the tree's comparison; false when there is none.
// No walk may be open.
bool BTreeRemove(BTree * tree, const void * key);
// Descends with the given comparison: the element found, or null at a missing child.
// A comparison that never returns 0 walks one path to a leaf and returns null.
void * BTreeFind(const BTree * tree, const void * key, BTreeCompare compare, void * userData);

// Walks from the greatest element down; the walk counts as open from First until Next runs
// past the end or End is called.
void   BTreeIterInit(BTreeIter * iter);
void * BTreeIterFirst(BTreeIter * iter, BTree * tree);
void * BTreeIterNext(BTreeIter * iter);
void   BTreeIterEnd(BTreeIter * iter);
