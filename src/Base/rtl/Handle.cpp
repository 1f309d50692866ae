#include "Base/rtl/Handle.h"
#include "Base/rtl/Mem.h"
#include "Os/OsCritSect.h"

#include <cstdio>

namespace IHandle {

constexpr uint32_t RECS_PER_BLOCK = 256;

// Records come in blocks that are kept for the life of the process, even when every
// handle is closed: a stale handle then still points at a readable record whose null
// object is caught. Nothing walks the blocks, so the table keeps only their count.
class CTable {
public:
    HandleRec * Take() {
        COsLock lock(m_lock);
        HandleRec * rec = PopFree();
        if (!rec)
            rec = AddBlock();
        ++m_openCount;
        ASSERT(m_openCount != 0);
        return rec;
    }

    void Give(HandleRec * rec) {
        COsLock lock(m_lock);
        ASSERT(m_openCount != 0);
        rec->nextFree = m_free[m_current];
        m_free[m_current] = rec;
        --m_openCount;
    }

    uint32_t BlockCount() {
        COsLock lock(m_lock);
        return m_blockCount;
    }

    uint32_t OpenCount() {
        COsLock lock(m_lock);
        return m_openCount;
    }

private:
    // Closed records go to the current list and new handles come from the other one,
    // so a closed record rests as long as possible before it is handed out again.
    HandleRec * PopFree() {
        unsigned other = m_current ^ 1;
        if (!m_free[other]) {
            m_current = other;
            other ^= 1;
        }
        HandleRec * rec = m_free[other];
        if (rec)
            m_free[other] = rec->nextFree;
        return rec;
    }

    HandleRec * AddBlock() {
        ASSERT(m_openCount == RECS_PER_BLOCK * m_blockCount);
        auto * block = static_cast<HandleRec *>(ALLOC(RECS_PER_BLOCK * sizeof(HandleRec), 0));
        ++m_blockCount;

        HandleRec *& freeList = m_free[m_current ^ 1];
        for (uint32_t i = RECS_PER_BLOCK - 1; i >= 1; --i) {
            HandleRec & rec = block[i];
            rec.object = nullptr;
            rec.accessKey = HANDLE_KEY_FREE;
            rec.closeProc = nullptr;
            rec.duplicateProc = nullptr;
            rec.nextFree = freeList;
            freeList = &rec;
        }
        return &block[0];
    }

    COsCritSect m_lock;
    HandleRec * m_free[2] = {};
    unsigned m_current = 0;
    uint32_t m_blockCount = 0;
    uint32_t m_openCount = 0;
};

// Built on first use and never destroyed, so handles closed by other modules'
// static destructors still find the table and its lock.
CTable & Table() {
    static CTable * s_table = new CTable;
    return *s_table;
}

void CheckOpen(const HandleRec * handle) {
    ASSERT(handle);
    ASSERT(handle->object);
}

} // namespace IHandle

HandleRec * HandleCreate(CRefCounted * object, const char typeName[], uint32_t accessKey,
                         HandleCloseProc closeProc, HandleDuplicateProc duplicateProc) {
    ASSERT(object);
    object->AddRef();
    HandleRec * rec = IHandle::Table().Take();
    rec->object = object;
    rec->typeName = typeName;
    rec->accessKey = accessKey;
    rec->closeProc = closeProc;
    rec->duplicateProc = duplicateProc;
    return rec;
}

CRefCounted * HandleGetObject(HandleRec * handle, uint32_t accessKey) {
    if (!handle)
        return nullptr;
    ASSERT(handle->object);
    if (handle->accessKey != HANDLE_KEY_ANY && handle->accessKey != accessKey) {
        // Room for the text with a full 64-bit object address.
        char text[96];
        std::snprintf(text, sizeof(text), "accessKey (0x%x) != rec->accessKey (0x%x),  recObject (0x%llx)",
                      accessKey, handle->accessKey,
                      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(handle->object)));
        FATAL(text);
    }
    return handle->object;
}

void HandleClose(HandleRec * handle) {
    IHandle::CheckOpen(handle);
    handle->object->Release();
    handle->object = nullptr;
    handle->accessKey = HANDLE_KEY_FREE;
    if (handle->closeProc)
        handle->closeProc(handle);
    IHandle::Table().Give(handle);
}

void HandleCloseSafe(HandleRec * handle) {
    if (handle)
        HandleClose(handle);
}

void HandleCloseClear(HandleRec ** slot) {
    HandleCloseSafe(*slot);
    *slot = nullptr;
}

HandleRec * HandleDuplicate(HandleRec * handle) {
    IHandle::CheckOpen(handle);
    HandleRec * copy = HandleCreate(handle->object, handle->typeName, handle->accessKey,
                                    handle->closeProc, handle->duplicateProc);
    if (copy->duplicateProc)
        copy->duplicateProc(handle, copy);
    return copy;
}

#ifdef OV_DEV
uint32_t HandleTestBlockCount() {
    return IHandle::Table().BlockCount();
}

uint32_t HandleTestOpenCount() {
    return IHandle::Table().OpenCount();
}
#endif
