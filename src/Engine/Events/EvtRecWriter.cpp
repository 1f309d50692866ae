/*
 * Packs events into memory blocks in the event-log format and passes them to a file or a sink.
 * Write checks the byte limit, takes space through Reserve and stores the type byte, the length
 * where needed and the payload. Save leaves the held blocks in place, while Stream empties them,
 * so a later Save has only the records written since. One range, shared by all writers and set by
 * EvtRecSetStartSecret, is zeroed in the recorded copy of a start event.
 */
#include "Engine/Events/EvtRec.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Path.h"
#include "Os/OsFileSave.h"

#include <algorithm>
#include <cstring>

namespace IEvtRecWriter {

constexpr uint32_t BLOCK_STEP = 1024;

// A byte range counted from the end of EvtStartHeader; size 0 means none.
struct Secret {
    uint32_t offset = 0;
    uint32_t size = 0;
};
Secret s_startSecret;

EvtLogHeader Header() {
    return EvtLogHeader{EVT_LOG_MAGIC, AppGetBuild()};
}

} // namespace IEvtRecWriter

// Has to be called before the start event is written, since Write applies the range only then.
void EvtRecSetStartSecret(uint32_t offset, uint32_t size) {
    IEvtRecWriter::s_startSecret = {offset, size};
}

CEvtRecWriter::~CEvtRecWriter() {
    for (Block & block : m_blocks)
        FREE(block.data);
}

// Room for one record: records never span blocks.
uint8_t * CEvtRecWriter::Reserve(uint32_t length) {
    if (m_blocks.empty() || m_blocks.back().capacity - m_blocks.back().used < length) {
        const uint32_t capacity = length > EVT_REC_BLOCK_BYTES
                                      ? (length + IEvtRecWriter::BLOCK_STEP - 1) / IEvtRecWriter::BLOCK_STEP *
                                            IEvtRecWriter::BLOCK_STEP
                                      : EVT_REC_BLOCK_BYTES;
        m_blocks.push_back({0, capacity, static_cast<uint8_t *>(ALLOC(capacity, 0))});
    }
    Block & block = m_blocks.back();
    uint8_t * out = block.data + block.used;
    block.used += length;
    m_held += length;
    return out;
}

bool CEvtRecWriter::Write(uint32_t type, uint32_t size, const void * payload, bool live) {
    ASSERT(type < EVT_TYPE_COUNT);
    ASSERT(!size || payload);
    const int32_t fixed = EvtTypeSize(type);
    const bool variable = fixed == EVT_SIZE_VARIABLE;
    ASSERT(variable ? size <= 0xFFFF : size == uint32_t(fixed));
    // One type byte and, for variable types, two length bytes: a 10-byte variable payload takes
    // 13.
    const uint32_t length = size + 1 + (variable ? 2 : 0);
    // m_held never exceeds m_limit, so this subtraction cannot wrap, whereas m_held + length
    // could.
    if (length > m_limit - m_held)
        return false;
    uint8_t * out = Reserve(length);
    *out++ = uint8_t(type | (live ? EVT_REC_LIVE : 0));
    if (variable) {
        const uint16_t size16 = uint16_t(size);
        std::memcpy(out, &size16, sizeof(size16));
        out += sizeof(size16);
    }
    if (size)
        std::memcpy(out, payload, size);
    const IEvtRecWriter::Secret & secret = IEvtRecWriter::s_startSecret;
    if (type == EVT_START && secret.size) {
        // Computed in 64 bits, so a large offset cannot wrap. The range is cut to the payload:
        // from 40, a secret size of 32 and a payload size of 60 clear 20 bytes.
        const uint64_t from = sizeof(EvtStartHeader) + uint64_t(secret.offset);
        if (from < size)
            MemZero(out + from, size_t(std::min<uint64_t>(secret.size, size - from)));
    }
    return true;
}

bool CEvtRecWriter::Save(const wchar_t path[]) const {
    ASSERT(path);
    const EvtLogHeader header = IEvtRecWriter::Header();
    std::vector<OsFilePiece> pieces{{&header, sizeof(header)}};
    for (const Block & block : m_blocks)
        pieces.push_back({block.data, block.used});
    return OsSaveFile(path, pieces.data(), pieces.size());
}

void CEvtRecWriter::Stream(CEvtRecSink * sink) {
    ASSERT(sink);
    if (!m_headerSent) {
        const EvtLogHeader header = IEvtRecWriter::Header();
        sink->Write(sizeof(header), &header);
        m_headerSent = true;
    }
    for (const Block & block : m_blocks)
        if (block.used)
            sink->Write(block.used, block.data);
    // The first block of the standard size stays for the next records.
    while (!m_blocks.empty() && (m_blocks.size() > 1 || m_blocks.back().capacity != EVT_REC_BLOCK_BYTES)) {
        // If the first block was oversized it is freed too and the list ends empty, hence the test
        // below.
        FREE(m_blocks.back().data);
        m_blocks.pop_back();
    }
    if (!m_blocks.empty())
        m_blocks.back().used = 0;
    // The limit applies to the bytes held, so streaming makes the full room available again.
    m_held = 0;
}
