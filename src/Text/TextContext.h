// The text system's per-thread state, kept in its slot of the property context.
#pragma once
#include "Text/Text.h"

constexpr unsigned TEXT_PROP_SLOT = 6;

// A temporary encode buffer of the per-thread pool.
struct TextBuffer {
    TextBuffer * next = nullptr;
    TextWords    words{128};
};

struct TextContext {
    // Temporary encode buffers: free ones, and those handed out since the last recycling.
    TextBuffer * freeBuffers = nullptr;
    TextBuffer * usedBuffers = nullptr;
    uint32_t     usedCount = 0;
    uint32_t     freeCount = 0;

    // The walk in progress, kept for the dump written before a parse failure.
    const uint16_t * parseStart = nullptr;
    const uint16_t * parseEnd = nullptr;
    TextId           substituteId = 0;
    const wchar_t *  substituteText = nullptr;

    // Ids that must never be encoded: bit i of word i / 32 flags id i.
    uint32_t         secureCount = 0;
    const uint32_t * secureWords = nullptr;
};

// Property-slot constructor and destructor.
void * TextContextCreate();
void   TextContextDestroy(void * context);

// The calling thread's text state; asserts when the thread has none.
TextContext * TextGetContext();

// An empty per-thread buffer, valid until the next TextRecycleBuffers.
TextWords * TextTakeBuffer();
