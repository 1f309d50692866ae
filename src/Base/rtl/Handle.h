// Handles: checked references to reference-counted objects shared between modules.
#pragma once
#include "Base/rtl/EdError.h"

#include <atomic>
#include <cstdint>

// Base of every object behind a handle. The last release deletes the object.
class CRefCounted {
public:
    CRefCounted() = default;
    CRefCounted(const CRefCounted &) = delete;
    CRefCounted & operator=(const CRefCounted &) = delete;

    virtual ~CRefCounted() {
        ASSERT(m_refCount.load() == 0);
    }

    void AddRef() {
        m_refCount.fetch_add(1);
    }

    void Release() {
        // Checked before the decrement, so an underflow leaves the count intact.
        uint32_t count = m_refCount.load();
        do {
            ASSERT(count != 0);
        } while (!m_refCount.compare_exchange_weak(count, count - 1));
        if (count == 1)
            delete this;
    }

    uint32_t RefCount() const {
        return m_refCount.load();
    }

private:
    std::atomic<uint32_t> m_refCount{0};
};

struct HandleRec;
using HandleCloseProc = void (*)(HandleRec * rec);
using HandleDuplicateProc = void (*)(HandleRec * oldRec, HandleRec * newHandle);

// Access key meaning "any type": such handles are not checked.
constexpr uint32_t HANDLE_KEY_ANY = 0;
// Key of a free record.
constexpr uint32_t HANDLE_KEY_FREE = 0xffffffff;

// A handle is the address of its record.
struct HandleRec {
    CRefCounted * object;  // null while the record is free
    union {
        const char * typeName;  // static text naming the handle type
        HandleRec * nextFree;   // free-list link while the record is free
    };
    uint32_t accessKey;
    HandleCloseProc closeProc;
    HandleDuplicateProc duplicateProc;
};

// Four-character access key, first character in the highest byte: HandleKey("file").
constexpr uint32_t HandleKey(const char text[]) {
    uint32_t key = 0;
    for (int i = 0; i < 4 && text[i]; ++i)
        key = (key << 8) | uint8_t(text[i]);
    return key;
}

HandleRec *   HandleCreate(CRefCounted * object, const char typeName[], uint32_t accessKey,
                           HandleCloseProc closeProc, HandleDuplicateProc duplicateProc);
// The object behind a handle of the given type; null for a null handle.
CRefCounted * HandleGetObject(HandleRec * handle, uint32_t accessKey);
void          HandleClose(HandleRec * handle);
void          HandleCloseSafe(HandleRec * handle);
// Closes the handle a slot holds, if any, and empties the slot.
void          HandleCloseClear(HandleRec ** slot);
HandleRec *   HandleDuplicate(HandleRec * handle);

#ifdef OV_DEV
// Test seams: blocks of records allocated so far and handles open now.
uint32_t HandleTestBlockCount();
uint32_t HandleTestOpenCount();
#endif
