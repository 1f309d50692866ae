// The packing tree of texture sheets: requests carve a column and then a cell, or a row and
// then a cell, out of a free leaf; freed leaves merge with free siblings.
#include "Engine/Gr/GrTexSheetTree.h"
#include "Base/rtl/EdError.h"

#include <new>

namespace IGrTexSheet {

// Hands out exact-size rectangles from a binary tree of cuts. Alloc and HasRoom search through
// Find, which cuts a free leaf that is too large and goes on into the first part; Free marks a
// leaf unused and folds pairs of free leaves back into their parent. m_free holds the texels not
// handed out; cutting and merging leave it alone.
constexpr uint32_t NODE_CHECK = 0xC4EE1C4E;

// Children are set and cleared in pairs, so testing one is enough.
bool IsLeaf(const CIGrRectangleSheet::Node * node) {
    return !node->first;
}

uint32_t NodeWidth(const CIGrRectangleSheet::Node * node) {
    return node->right - node->left;
}

uint32_t NodeHeight(const CIGrRectangleSheet::Node * node) {
    return node->bottom - node->top;
}

uint32_t Count(const CIGrRectangleSheet::Node * node) {
    return IsLeaf(node) ? 1 : 1 + Count(node->first) + Count(node->second);
}

} // namespace IGrTexSheet

// m_pool is declared before m_root, so the pool exists when NewNode builds the root here.
CIGrRectangleSheet::CIGrRectangleSheet(uint32_t width, uint32_t height)
    : m_total(width * height), m_free(m_total), m_root(NewNode(nullptr, 0, 0, width, height)) {
    // Catches a 32-bit wrap of the area: 65536 x 65536 would give 0.
    ASSERT(width && height && uint64_t(width) * height == m_total);
}

CIGrRectangleSheet::~CIGrRectangleSheet() {
    MemPoolDestroy(&m_pool);
}

CIGrRectangleSheet::Node * CIGrRectangleSheet::NewNode(Node * parent, uint32_t left, uint32_t top, uint32_t right,
                                                       uint32_t bottom) {
    void * block = MemPoolAlloc(&m_pool, sizeof(Node), "CIGrRectangleSheet::Node");
    return new (block) Node{IGrTexSheet::NODE_CHECK, parent, nullptr, nullptr, 0, left, top, right, bottom};
}

void CIGrRectangleSheet::DeleteNode(Node * node) {
    // A stale pointer to a pooled node fails the check instead of freeing a stranger.
    node->check = 0;
    MemPoolFree(&m_pool, node);
}

CIGrRectangleSheet::Node * CIGrRectangleSheet::Find(Node * node, uint32_t w, uint32_t h, bool test) {
    using namespace IGrTexSheet;
    if (!IsLeaf(node)) {
        // A row already cut to this height is tried first.
        Node * before = NodeHeight(node->first) == h ? node->first : node->second;
        Node * after = before == node->first ? node->second : node->first;
        if (Node * found = Find(before, w, h, test))
            return found;
        return Find(after, w, h, test);
    }
    // Past this test the request fits and at most two cuts reach an exact leaf, so a failed search
    // leaves the tree uncut.
    if (node->used || NodeWidth(node) < w || NodeHeight(node) < h)
        return nullptr;
    if (NodeWidth(node) == w && NodeHeight(node) == h) {
        if (!test)
            node->used = 1;
        return node;
    }
    bool firstChild = node->parent && node->parent->first == node;
    // A 16 x 8 request in a free 64 x 64 root cuts a 64 x 8 row, then a 16 x 8 cell, leaving 48 x
    // 8 for later requests of that height. Neither part of a cut is empty, since an exact fit has
    // returned above.
    if (h == NodeHeight(node) || (firstChild && w != NodeWidth(node))) {
        node->first = NewNode(node, node->left, node->top, node->left + w, node->bottom);
        node->second = NewNode(node, node->left + w, node->top, node->right, node->bottom);
    } else {
        node->first = NewNode(node, node->left, node->top, node->right, node->top + h);
        node->second = NewNode(node, node->left, node->top + h, node->right, node->bottom);
    }
    return Find(node->first, w, h, test);
}

CIGrRectangleSheet::Node * CIGrRectangleSheet::Alloc(uint32_t w, uint32_t h) {
    // The product is 64-bit so that a huge request cannot wrap round to a small area.
    if (uint64_t(w) * h > m_free)
        return nullptr;
    Node * found = Find(m_root, w, h, false);
    if (found)
        m_free -= w * h;
    return found;
}

bool CIGrRectangleSheet::HasRoom(uint32_t w, uint32_t h) {
    uint64_t area = uint64_t(w) * h;
    if (area > m_free)
        return false;
    // Large requests are answered from the free area alone.
    if (area * 4 >= m_total)
        return true;
    Node * found = Find(m_root, w, h, true);
    if (!found)
        return false;
    // The test search left the leaf unused, so this only merges its cuts away and m_free stays as
    // it was.
    Free(found);
    return true;
}

void CIGrRectangleSheet::Free(Node * node) {
    using namespace IGrTexSheet;
    ASSERT(node->check == NODE_CHECK);
    ASSERT(IsLeaf(node));
    if (node->used) {
        uint32_t area = NodeWidth(node) * NodeHeight(node);
        ASSERT(area <= m_total - m_free);
        m_free += area;
    }
    node->used = 0;
    // Climbs until the root, or until the sibling is used or cut further. Both children are
    // deleted, the caller's node among them, so that pointer is dead after a merge. The parent was
    // unused when it was cut and so becomes a free leaf again.
    while (Node * parent = node->parent) {
        Node * sibling = parent->first == node ? parent->second : parent->first;
        if (!IsLeaf(sibling) || sibling->used)
            break;
        DeleteNode(parent->first);
        DeleteNode(parent->second);
        parent->first = parent->second = nullptr;
        node = parent;
    }
}

uint32_t CIGrRectangleSheet::NodeCount() const {
    return IGrTexSheet::Count(m_root);
}
