// Event queues: records appended from any thread, drained by the context's thread.
#pragma once
#include "Engine/Events/Evt.h"
#include "Os/OsCritSect.h"

#include <cstdint>
#include <deque>
#include <vector>

struct EvtQueueBlock;

enum : uint32_t {
    EVT_QUEUE_CLOSED = 1,       // a quit event was appended; later appends are refused
    EVT_QUEUE_MARK_LIVE = 2,    // plain appends carry the live mark
};

constexpr uint16_t EVT_RECORD_LIVE = 0x8000;
constexpr uint32_t EVT_QUEUE_BLOCK_BYTES = 8192;
constexpr uint32_t EVT_RECORD_MAX_PAYLOAD = 0xFFFF;

struct EvtQueue {
    EvtQueue();
    ~EvtQueue();
    EvtQueue(const EvtQueue &) = delete;
    EvtQueue & operator=(const EvtQueue &) = delete;

    uint32_t flags = 0;
    std::deque<EvtQueueBlock *> blocks;     // oldest first
    std::vector<EvtQueueBlock *> spares;
    COsCritSect lock;
};

// One record as a reader sees it.
struct EvtRecord {
    uint32_t type;
    bool live;
    uint32_t size;
    const void * payload;
};

// Appends data followed by extra; 0 when the queue is closed.
int  EvtQueuePush(EvtQueue * queue, uint32_t type, uint32_t size, const void * data, uint32_t extraSize,
                  const void * extra, bool live);
// The same with the queue's own live mark (set unless the context is a playback context).
int  EvtQueueAppend(EvtQueue * queue, uint32_t type, uint32_t size, const void * data, uint32_t extraSize = 0,
                    const void * extra = nullptr);
// Appends an application message (type 35) built from its pieces.
int  EvtQueuePostApp(EvtQueue * queue, uint32_t key, uint32_t messageId, uint32_t pieces,
                     const uint32_t sizes[], const void * const data[]);
// Parses recorded events from an event-log buffer; *length becomes the bytes consumed.
int  EvtQueueAppendRecorded(EvtQueue * queue, const void * buffer, uint32_t * length);
bool EvtQueueIsEmpty(EvtQueue * queue);
void EvtQueueSetFlag(EvtQueue * queue, uint32_t flag, bool on);

// Takes every current block out of the queue and reads it without the lock.
// Records appended meanwhile are left for the next reader.
class CEvtQueueReader {
public:
    explicit CEvtQueueReader(EvtQueue * queue);
    // Returns unread blocks to the front of the queue and recycles the read ones.
    ~CEvtQueueReader();
    CEvtQueueReader(const CEvtQueueReader &) = delete;
    CEvtQueueReader & operator=(const CEvtQueueReader &) = delete;

    bool Next(EvtRecord * record);
    // Unreads the record that Next returned last.
    void PushBack();

private:
    EvtQueue * m_queue;
    std::deque<EvtQueueBlock *> m_blocks;
    uint32_t m_lastLength = 0;
};
