/*
 * Stores event records in a chain of heap blocks and hands them to a reader in the order of their
 * appending. Append writes a 4-byte header and the payload into the last block under the queue
 * lock. A CEvtQueueReader swaps the whole chain out and walks it without the lock, while appenders
 * start a new chain; on destruction it puts unread blocks back in front of that one. Emptied
 * blocks become spares, which BlockFor tries before it allocates.
 */
#include "Engine/Events/EvtQueue.h"
#include "Engine/Events/EvtRec.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"

#include <cstring>

// The head of one allocation, with the data bytes directly behind it. Both positions are offsets
// into those bytes, and readPos <= writePos <= capacity holds.
struct EvtQueueBlock {
    uint32_t readPos;
    uint32_t writePos;
    uint32_t capacity;
    uint8_t * Data() { return reinterpret_cast<uint8_t *>(this + 1); }
};

namespace IEvtQueue {

constexpr uint32_t RECORD_HEADER = 4;

uint32_t AlignUp(uint32_t value, uint32_t step) {
    return (value + step - 1) / step * step;
}

EvtQueueBlock * NewBlock(uint32_t capacity) {
    auto * block = static_cast<EvtQueueBlock *>(ALLOC(sizeof(EvtQueueBlock) + capacity, 0));
    block->readPos = 0;
    block->writePos = 0;
    block->capacity = capacity;
    return block;
}

// A block with room for one record of the given length: the last block, a spare, or a new one.
EvtQueueBlock * BlockFor(EvtQueue * queue, uint32_t length) {
    if (!queue->blocks.empty()) {
        EvtQueueBlock * last = queue->blocks.back();
        if (last->capacity - last->writePos >= length)
            return last;
    }
    for (size_t i = 0; i < queue->spares.size(); ++i) {
        EvtQueueBlock * spare = queue->spares[i];
        if (spare->capacity >= length) {
            queue->spares.erase(queue->spares.begin() + ptrdiff_t(i));
            spare->readPos = spare->writePos = 0;
            queue->blocks.push_back(spare);
            return spare;
        }
    }
    // A record too long for a standard block gets a rounded one: length 9000 gives 9216 bytes.
    // Both kinds of capacity are multiples of 4, so the aligned write position cannot pass the
    // end.
    uint32_t capacity = length > EVT_QUEUE_BLOCK_BYTES ? AlignUp(length, 1024) : EVT_QUEUE_BLOCK_BYTES;
    EvtQueueBlock * block = NewBlock(capacity);
    queue->blocks.push_back(block);
    return block;
}

// Writes one record made of a few pieces, under the queue lock.
struct Piece {
    uint32_t size;
    const void * data;
};

int Append(EvtQueue * queue, uint32_t type, bool live, const Piece pieces[], uint32_t count) {
    // Bit 15 of the stored type is the live mark, so types must stay below it.
    ASSERT(type < 0x8000);
    uint32_t size = 0;
    for (uint32_t i = 0; i < count; ++i) {
        ASSERT(!pieces[i].size || pieces[i].data);
        size += pieces[i].size;
    }
    ASSERT(size <= EVT_RECORD_MAX_PAYLOAD);
    COsLock hold(queue->lock);
    if (queue->flags & EVT_QUEUE_CLOSED)
        return 0;
    EvtQueueBlock * block = BlockFor(queue, RECORD_HEADER + size);
    uint8_t * out = block->Data() + block->writePos;
    uint16_t header[2] = {uint16_t(type | (live ? EVT_RECORD_LIVE : 0)), uint16_t(size)};
    std::memcpy(out, header, sizeof(header));
    out += sizeof(header);
    for (uint32_t i = 0; i < count; ++i) {
        if (pieces[i].size)
            std::memcpy(out, pieces[i].data, pieces[i].size);
        out += pieces[i].size;
    }
    // Records start on multiples of 4: a 5-byte payload at offset 0 moves the position to 12, not
    // 9. Next steps by the same rounding.
    block->writePos = AlignUp(block->writePos + RECORD_HEADER + size, 4);
    // The closing record itself is stored; appends after it return 0 while the flag stands.
    if (type == 6)
        queue->flags |= EVT_QUEUE_CLOSED;
    return 1;
}

bool MarksLive(EvtQueue * queue) {
    COsLock hold(queue->lock);
    return (queue->flags & EVT_QUEUE_MARK_LIVE) != 0;
}

} // namespace IEvtQueue

EvtQueue::EvtQueue() = default;

EvtQueue::~EvtQueue() {
    for (EvtQueueBlock * block : blocks)
        FREE(block);
    for (EvtQueueBlock * block : spares)
        FREE(block);
}

int EvtQueuePush(EvtQueue * queue, uint32_t type, uint32_t size, const void * data, uint32_t extraSize,
                 const void * extra, bool live) {
    ASSERT(queue);
    const IEvtQueue::Piece pieces[] = {{size, data}, {extraSize, extra}};
    return IEvtQueue::Append(queue, type, live, pieces, 2);
}

int EvtQueueAppend(EvtQueue * queue, uint32_t type, uint32_t size, const void * data, uint32_t extraSize,
                   const void * extra) {
    ASSERT(queue);
    return EvtQueuePush(queue, type, size, data, extraSize, extra, IEvtQueue::MarksLive(queue));
}

int EvtQueuePostApp(EvtQueue * queue, uint32_t key, uint32_t messageId, uint32_t pieces, const uint32_t sizes[],
                    const void * const data[]) {
    ASSERT(queue);
    ASSERT(!pieces || (sizes && data));
    constexpr uint32_t MAX_PIECES = 16;
    // Slot 0 is the message header, which leaves 15 slots for the caller's pieces.
    ASSERT(pieces < MAX_PIECES);
    IEvtQueue::Piece parts[MAX_PIECES];
    EvtAppMessage header{messageId, key, 0};
    for (uint32_t i = 0; i < pieces; ++i) {
        ASSERT(sizes[i] <= EVT_RECORD_MAX_PAYLOAD);
        header.bytes += sizes[i];
        parts[i + 1] = {sizes[i], data[i]};
    }
    // Append copies from header, so its byte count must be complete by now; EvtRecRead compares
    // the same count with the payload size.
    parts[0] = {sizeof(header), &header};
    return IEvtQueue::Append(queue, EVT_APP_MESSAGE, IEvtQueue::MarksLive(queue), parts, pieces + 1);
}

int EvtQueueAppendRecorded(EvtQueue * queue, const void * buffer, uint32_t * length) {
    ASSERT(queue && buffer && length);
    const uint8_t * cursor = static_cast<const uint8_t *>(buffer);
    const uint8_t * end = cursor + *length;
    const uint8_t * consumed = cursor;
    int result = 1;
    EvtRecord record;
    while (EvtRecRead(&cursor, end, &record) == EvtRecResult::RECORD) {
        const IEvtQueue::Piece piece{record.size, record.payload};
        if (!IEvtQueue::Append(queue, record.type, record.live, &piece, 1)) {
            result = 0;
            break;
        }
        // Moves only after a successful append, so *length stops before a record that was refused,
        // incomplete or invalid. The last two still return 1.
        consumed = cursor;
    }
    *length = uint32_t(consumed - static_cast<const uint8_t *>(buffer));
    return result;
}

// Blocks taken by a live reader do not count, so the queue can look empty during a drain.
bool EvtQueueIsEmpty(EvtQueue * queue) {
    ASSERT(queue);
    COsLock hold(queue->lock);
    return queue->blocks.empty();
}

void EvtQueueSetFlag(EvtQueue * queue, uint32_t flag, bool on) {
    ASSERT(queue);
    COsLock hold(queue->lock);
    queue->flags = on ? (queue->flags | flag) : (queue->flags & ~flag);
}

CEvtQueueReader::CEvtQueueReader(EvtQueue * queue) : m_queue(queue) {
    ASSERT(queue);
    COsLock hold(queue->lock);
    m_blocks.swap(queue->blocks);
}

CEvtQueueReader::~CEvtQueueReader() {
    COsLock hold(m_queue->lock);
    // Going from the newest block to the oldest, push_front restores the original order ahead of
    // anything appended meanwhile.
    while (!m_blocks.empty()) {
        EvtQueueBlock * block = m_blocks.back();
        m_blocks.pop_back();
        if (block->readPos < block->writePos)
            m_queue->blocks.push_front(block);
        else
            m_queue->spares.push_back(block);
    }
}

bool CEvtQueueReader::Next(EvtRecord * record) {
    ASSERT(record);
    while (!m_blocks.empty()) {
        EvtQueueBlock * block = m_blocks.front();
        if (block->readPos < block->writePos) {
            const uint8_t * at = block->Data() + block->readPos;
            uint16_t header[2];
            std::memcpy(header, at, sizeof(header));
            record->type = header[0] & ~EVT_RECORD_LIVE;
            record->live = (header[0] & EVT_RECORD_LIVE) != 0;
            record->size = header[1];
            // Points into the block: valid until the next call to Next, which may recycle the
            // block, or until the reader ends.
            record->payload = at + IEvtQueue::RECORD_HEADER;
            m_lastLength = IEvtQueue::AlignUp(IEvtQueue::RECORD_HEADER + record->size, 4);
            block->readPos += m_lastLength;
            return true;
        }
        // A fully read block is recycled.
        m_blocks.pop_front();
        COsLock hold(m_queue->lock);
        m_queue->spares.push_back(block);
    }
    return false;
}

// Works once for each Next, because the stored length is cleared. Next leaves a fully read block
// at the front until its following call, so the block to rewind is still there.
void CEvtQueueReader::PushBack() {
    ASSERT(m_lastLength && !m_blocks.empty());
    EvtQueueBlock * block = m_blocks.front();
    ASSERT(block->readPos >= m_lastLength);
    block->readPos -= m_lastLength;
    m_lastLength = 0;
}
