// Id tables: small integer ids for objects, reusing released ids most recent first.
#pragma once
#include "Base/rtl/Array.h"
#include "Base/rtl/EdError.h"
#include "Os/OsCritSect.h"

#include <cstdint>
#include <memory>

// The table does not own its objects. With a lock, every operation runs inside it.
template <class T>
struct TIdMgr {
    TArray<T *>                  objects;  // indexed by id
    TArray<uint32_t>             freeIds;  // a stack
    std::unique_ptr<COsCritSect> lock;

    explicit TIdMgr(bool locked = false) : lock(locked ? std::make_unique<COsCritSect>() : nullptr) {}
    TIdMgr(const TIdMgr &) = delete;
    TIdMgr & operator=(const TIdMgr &) = delete;
};

namespace IIdMgr {

// Holds an optional critical section for a scope.
class CScopeLock {
public:
    explicit CScopeLock(COsCritSect * section) : m_section(section) {
        if (m_section)
            m_section->Enter();
    }
    ~CScopeLock() {
        if (m_section)
            m_section->Leave();
    }
    CScopeLock(const CScopeLock &) = delete;
    CScopeLock & operator=(const CScopeLock &) = delete;

private:
    COsCritSect * m_section;
};

} // namespace IIdMgr

template <class T>
uint32_t IdMgrAdd(TIdMgr<T> * ids, T * object) {
    ASSERT(object);
    IIdMgr::CScopeLock scope(ids->lock.get());
    if (!ids->freeIds.Empty()) {
        uint32_t id = ids->freeIds.Pop();
        ids->objects[id] = object;
        return id;
    }
    ASSERT(ids->objects.Count() < UINT32_MAX);
    ids->objects.Push(object);
    return uint32_t(ids->objects.Count() - 1);
}

// Id 0 may be empty; any other id must hold an object.
template <class T>
T * IdMgrGet(TIdMgr<T> * ids, uint32_t id) {
    IIdMgr::CScopeLock scope(ids->lock.get());
    ASSERT(id < ids->objects.Count());
    T * object = ids->objects[id];
    ASSERT(!id || object);
    return object;
}

template <class T>
void IdMgrRelease(TIdMgr<T> * ids, uint32_t id) {
    IIdMgr::CScopeLock scope(ids->lock.get());
    ASSERT(id < ids->objects.Count());
    ASSERT(ids->objects[id]);
    ids->objects[id] = nullptr;
    ids->freeIds.Push(id);
}
