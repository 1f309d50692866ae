// The packing tree of a texture sheet: leaves are free or handed-out rectangles, and an inner
// node's two children cover its rectangle exactly.
#pragma once
#include "Base/rtl/MemPool.h"

#include <cstdint>

class CIGrRectangleSheet {
public:
    struct Node {
        uint32_t check;  // NODE_CHECK while the node is live
        Node *   parent;
        Node *   first;
        Node *   second;
        uint32_t used;
        uint32_t left, top, right, bottom;  // right and bottom exclusive
    };

    CIGrRectangleSheet(uint32_t width, uint32_t height);
    ~CIGrRectangleSheet();
    CIGrRectangleSheet(const CIGrRectangleSheet &) = delete;
    CIGrRectangleSheet & operator=(const CIGrRectangleSheet &) = delete;

    // A leaf of exactly w x h now used, or null.
    Node *   Alloc(uint32_t w, uint32_t h);
    bool     HasRoom(uint32_t w, uint32_t h);
    // Gives a leaf back and merges free siblings upwards.
    void     Free(Node * node);
    uint32_t FreeArea() const { return m_free; }
    uint32_t NodeCount() const;
    uint32_t Width() const { return m_root->right; }
    uint32_t Height() const { return m_root->bottom; }

private:
    Node * Find(Node * node, uint32_t w, uint32_t h, bool test);
    Node * NewNode(Node * parent, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom);
    void   DeleteNode(Node * node);

    uint32_t m_total;
    uint32_t m_free;
    MemPool  m_pool;
    Node *   m_root;
};
