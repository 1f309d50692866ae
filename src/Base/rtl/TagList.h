// Tag lists: doubly linked lists of small nodes that point at values the list does not own.
#pragma once
#include "Base/rtl/EdError.h"
#include "Base/rtl/MemPool.h"

#include <cstddef>

template <class T>
struct TTagNode {
    T *        value;
    TTagNode * next;
    TTagNode * prev;
};

// Nodes come from the list's own pool, refilled in blocks; removed nodes go back to it.
template <class T>
class TTagList {
public:
    using Node = TTagNode<T>;

    TTagList() = default;
    ~TTagList() { MemPoolDestroy(&m_pool); }
    TTagList(const TTagList &) = delete;
    TTagList & operator=(const TTagList &) = delete;

    Node * Head() const { return m_head; }
    Node * Tail() const { return m_tail; }
    size_t Count() const { return m_count; }

    Node * AddHead(T * value) { return Insert(value, nullptr, m_head); }
    Node * AddTail(T * value) { return Insert(value, m_tail, nullptr); }

    void Remove(Node * node) {
        ASSERT(node);
        (node->prev ? node->prev->next : m_head) = node->next;
        (node->next ? node->next->prev : m_tail) = node->prev;
        MemPoolFree(&m_pool, node);
        --m_count;
    }

    // The first node holding `value`, or null.
    Node * Find(const T * value) const {
        for (Node * node = m_head; node; node = node->next) {
            if (node->value == value)
                return node;
        }
        return nullptr;
    }

    void RemoveAll() {
        while (m_head)
            Remove(m_head);
    }

private:
    Node * Insert(T * value, Node * prev, Node * next) {
        auto * node = static_cast<Node *>(MemPoolAlloc(&m_pool, sizeof(Node), __FILE_NAME__));
        *node = {value, next, prev};
        (prev ? prev->next : m_head) = node;
        (next ? next->prev : m_tail) = node;
        ++m_count;
        return node;
    }

    MemPool m_pool;
    Node *  m_head = nullptr;
    Node *  m_tail = nullptr;
    size_t  m_count = 0;
};
