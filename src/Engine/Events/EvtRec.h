// Event logs: the record format, the writer of a recording context, the stream recorder and
// the playback source.
#pragma once
#include "Engine/Events/EvtQueue.h"

#include <cstdint>
#include <vector>

constexpr uint32_t EVT_LOG_MAGIC = 0x65767472;
constexpr uint32_t EVT_REC_LIMIT = 0x500000;
constexpr uint8_t  EVT_REC_LIVE = 0x80;             // bit 7 of a record's type byte
constexpr uint32_t EVT_REC_BLOCK_BYTES = 8192;
constexpr uint32_t EVT_PLAYBACK_MAX_BYTES = 64u << 20;

struct EvtLogHeader {
    uint32_t magic;
    uint32_t build;
};
static_assert(sizeof(EvtLogHeader) == 8);

enum class EvtRecResult {
    RECORD,       // a complete, consistent record
    INCOMPLETE,   // the data ends inside the record
    INVALID,      // an unknown type or a record inconsistent with its type ("Event log file invalid")
};

// Reads the record at *cursor and moves past it. A record is checked against its type before
// anything is read from it: fixed sizes, the inner headers of variable types and the fields
// that the input state relies on.
EvtRecResult EvtRecRead(const uint8_t ** cursor, const uint8_t * end, EvtRecord * record);
// True when the data begins with the magic and this program's build number. *cursor moves past
// the header and *build receives the file's build number whenever the magic matches.
bool EvtRecCheckHeader(const uint8_t ** cursor, const uint8_t * end, uint32_t * build);

// Where a stream recorder sends the log as it grows.
class CEvtRecSink {
public:
    virtual ~CEvtRecSink() = default;
    virtual void Attach(EvtContext * context) = 0;
    virtual void Write(uint32_t size, const void * data) = 0;
};

// Collects the records of a recording context in blocks.
class CEvtRecWriter {
public:
    explicit CEvtRecWriter(uint32_t limit) : m_limit(limit) {}
    ~CEvtRecWriter();
    CEvtRecWriter(const CEvtRecWriter &) = delete;
    CEvtRecWriter & operator=(const CEvtRecWriter &) = delete;

    // False when the record would pass the limit; the writer is then unchanged.
    bool Write(uint32_t type, uint32_t size, const void * payload, bool live);
    // Writes the header and every record to a new file; on failure no file is left.
    bool Save(const wchar_t path[]) const;
    // Sends the header once, then every block held, which is recycled.
    void Stream(CEvtRecSink * sink);
    uint32_t BytesHeld() const { return m_held; }

private:
    struct Block {
        uint32_t used;
        uint32_t capacity;
        uint8_t * data;
    };
    uint8_t * Reserve(uint32_t length);

    uint32_t m_limit;
    uint32_t m_held = 0;
    bool m_headerSent = false;
    std::vector<Block> m_blocks;
};

// Feeds a recorded event log into a playback context.
class CEvtPlayback {
public:
    virtual ~CEvtPlayback() = default;
    virtual void Attach(EvtContext * context) = 0;
    // True while it appended something; false when the log is exhausted.
    virtual bool Feed() = 0;
};

// A playback source on an event-log file, read whole here; null (logged) when the file cannot be
// read, is no event log or was written by another build.
CEvtPlayback * EvtFileCreate(const wchar_t path[]);
