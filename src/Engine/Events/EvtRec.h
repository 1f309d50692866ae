// Event logs: the record format, the writer of a recording context and the playback source.
#pragma once
#include "Engine/Events/EvtQueue.h"

#include <cstdint>

constexpr uint32_t EVT_LOG_MAGIC = 0x65767472;
constexpr uint32_t EVT_REC_LIMIT = 0x500000;

struct EvtLogHeader {
    uint32_t magic;
    uint32_t build;
};
static_assert(sizeof(EvtLogHeader) == 8);

// Reads the record at *cursor; false when the data up to end holds no complete one.
bool EvtRecRead(const uint8_t ** cursor, const uint8_t * end, EvtRecord * record);

// Collects the records of a recording context until it ends.
class CEvtRecWriter {
public:
    explicit CEvtRecWriter(uint32_t limit) : m_limit(limit) {}
    // False when the record would pass the limit: recording then ends.
    bool Write(uint32_t type, uint32_t size, const void * payload, bool live);
    bool Save(const wchar_t path[]) const;

private:
    uint32_t m_limit;
};

// Feeds a recorded event log into a playback context.
class CEvtPlayback {
public:
    virtual ~CEvtPlayback() = default;
    virtual void Attach(EvtContext * context) = 0;
    // True while it appended something; false when the log is exhausted.
    virtual bool Feed() = 0;
};

CEvtPlayback * EvtFileCreate(const wchar_t path[]);
