// Free space of the archive: best fit, neighbour merging and end-mark lowering.
#include "Exe/ExeArchiveInternal.h"

#include "Base/rtl/EdError.h"

#include <algorithm>

namespace IArchive {
namespace {

// Keeps the free extents in two trees with the same contents, one searched for size and one for
// neighbours, and an end mark where the used part of the file ends. Allocate takes from the trees
// or moves the end mark up. Free only queues an extent; StartCommit and FinishCommit then pass it
// on to Release, which merges it or lowers the end mark. The comparison callbacks below steer the
// tree searches and hand their result back through the context pointer.
int Order(uint64_t a, uint64_t b) {
    return a < b ? -1 : a > b ? 1 : 0;
}

// The offset breaks ties, so extents of equal size stay distinct and SmallestFit prefers the
// lowest one.
int BySize(const void * key, const void * element, void *) {
    auto k = static_cast<const Extent *>(key);
    auto e = static_cast<const Extent *>(element);
    int r = Order(k->size, e->size);
    return r ? r : Order(k->offset, e->offset);
}

int ByOffset(const void * key, const void * element, void *) {
    auto k = static_cast<const Extent *>(key);
    auto e = static_cast<const Extent *>(element);
    int r = Order(k->offset, e->offset);
    return r ? r : Order(k->size, e->size);
}

// Never 0, so the descent visits one path; the smallest extent large enough is on it.
int SmallestFit(const void * key, const void * element, void * best) {
    auto k = static_cast<const Extent *>(key);
    auto e = static_cast<const Extent *>(element);
    if (e->size < k->size)
        return 1;
    auto found = static_cast<const Extent **>(best);
    if (!*found || BySize(e, *found, nullptr) < 0)
        *found = e;
    return -1;
}

// The extent with the highest offset below the key's.
int Below(const void * key, const void * element, void * best) {
    auto k = static_cast<const Extent *>(key);
    auto e = static_cast<const Extent *>(element);
    if (e->offset >= k->offset)
        return -1;
    auto found = static_cast<const Extent **>(best);
    if (!*found || e->offset > (*found)->offset)
        *found = e;
    return 1;
}

// Ignores the size, so Release can look up a neighbour of unknown length.
int AtOffset(const void * key, const void * element, void *) {
    return Order(static_cast<const Extent *>(key)->offset, static_cast<const Extent *>(element)->offset);
}

}  // namespace

CSpace::CSpace() {
    BTreeInit(&m_bySize, BySize, sizeof(Extent));
    BTreeInit(&m_byOffset, ByOffset, sizeof(Extent));
}

CSpace::~CSpace() {
    BTreeDestroy(&m_bySize);
    BTreeDestroy(&m_byOffset);
}

void CSpace::Reset(uint32_t blockSize) {
    // Round masks off low bits, which needs a power of two: with 512, a size of 1000 becomes 1511
    // & ~511 = 1024.
    ASSERT(blockSize && !(blockSize & (blockSize - 1)));
    m_blockSize = blockSize;
    m_endMark = 0;
    BTreeClear(&m_bySize);
    BTreeClear(&m_byOffset);
    m_pending.clear();
    m_committing.clear();
}

void CSpace::Insert(const Extent & extent) {
    BTreeInsert(&m_bySize, &extent);
    BTreeInsert(&m_byOffset, &extent);
}

void CSpace::Remove(const Extent & extent) {
    Extent copy = extent;  // the argument may be the tree's own element
    bool a = BTreeRemove(&m_bySize, &copy);
    bool b = BTreeRemove(&m_byOffset, &copy);
    ASSERT(a && b);
}

uint64_t CSpace::Allocate(uint32_t size) {
    ASSERT(size);
    Extent key{0, Round(size)};
    const Extent * found = nullptr;
    BTreeFind(&m_bySize, &key, SmallestFit, &found);
    if (!found) {
        uint64_t offset = m_endMark;
        m_endMark += key.size;
        return offset;
    }
    // Copied because Remove takes the element out of the tree. Asking for 1000 bytes from 4096
    // free at 8192 returns 8192 and puts back 3072 at 9216.
    Extent fit = *found;
    Remove(fit);
    if (fit.size > key.size)
        Insert({fit.offset + key.size, fit.size - key.size});
    return fit.offset;
}

// Allocate cannot hand this space out until a commit has finished. The size is rounded as in
// Allocate, since the table keeps the exact length.
void CSpace::Free(uint64_t offset, uint32_t size) {
    ASSERT(size);
    m_pending.push_back({offset, Round(size)});
}

void CSpace::Release(uint64_t offset, uint64_t size) {
    Extent merged{offset, size};
    // Below the end mark the extent joins the free neighbours it touches. With 1024 to 2048 and
    // 2560 to 3584 free, releasing 512 bytes at 2048 leaves one extent of 2560 bytes at 1024.
    if (offset + size < m_endMark) {
        const Extent * before = nullptr;
        BTreeFind(&m_byOffset, &merged, Below, &before);
        if (before && before->offset + before->size == offset) {
            Extent b = *before;
            Remove(b);
            merged = {b.offset, b.size + merged.size};
        }
        Extent key{offset + size, 0};
        if (auto after = static_cast<const Extent *>(BTreeFind(&m_byOffset, &key, AtOffset, nullptr))) {
            Extent a = *after;
            Remove(a);
            merged.size += a.size;
        }
        Insert(merged);
        return;
    }
    // The last extent of the file is not stored as free; the end mark drops to its start instead.
    m_endMark = offset;
    BTreeIter iter;
    BTreeIterInit(&iter);
    // This tree is iterated from the highest offset down, so the first element is the topmost free
    // extent.
    auto last = static_cast<const Extent *>(BTreeIterFirst(&iter, &m_byOffset));
    Extent top = last ? *last : Extent{};
    BTreeIterEnd(&iter);
    // One step is enough because free extents that touch have already been merged. With 1024 to
    // 3072 free, releasing 3072 to 4096 lowers the end mark to 3072 and then to 1024.
    if (last && top.offset + top.size == m_endMark) {
        Remove(top);
        m_endMark = top.offset;
    }
}

// Extents freed after this call stay pending and wait for the next commit.
void CSpace::StartCommit() {
    m_committing.insert(m_committing.end(), m_pending.begin(), m_pending.end());
    m_pending.clear();
}

void CSpace::FinishCommit() {
    for (const Extent & extent : m_committing)
        Release(extent.offset, extent.size);
    m_committing.clear();
}

// The extents go back in front of the newer ones and are taken up by the next StartCommit.
void CSpace::AbortCommit() {
    m_pending.insert(m_pending.begin(), m_committing.begin(), m_committing.end());
    m_committing.clear();
}

std::vector<Extent> CSpace::FreeExtents() {
    std::vector<Extent> extents;
    BTreeIter iter;
    BTreeIterInit(&iter);
    for (auto e = static_cast<const Extent *>(BTreeIterFirst(&iter, &m_byOffset)); e;
         e = static_cast<const Extent *>(BTreeIterNext(&iter)))
        extents.push_back(*e);
    std::reverse(extents.begin(), extents.end());
    return extents;
}

}  // namespace IArchive
