// Builds a request record of the game connection's client groups field by field and sends it.
#pragma once
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Agent/Agent.h"
#include "Net/Game/Session/GcGame.h"

#include <cstdint>
#include <cstring>

// A request record: the code word, then the fields in record layout.
class CGcRecordBuilder {
public:
    explicit CGcRecordBuilder(uint32_t code) : m_code(code) { Word(code); }

    CGcRecordBuilder & Word(uint32_t value) { return Put(&value, sizeof value); }
    CGcRecordBuilder & Point(const AgPosition * position) {
        ASSERT(position);
        Put(&position->x, sizeof position->x);
        return Put(&position->y, sizeof position->y);
    }
    // The point and the u32 after it.
    CGcRecordBuilder & Position(const AgPosition * position) { return Point(position).Word(position->plane); }
    // A str(units) field: at most units - 1 characters, the rest cut.
    CGcRecordBuilder & Text(const wchar_t * text, uint32_t units) {
        ASSERT(text && m_size + units * 2 <= sizeof m_bytes);
        StrCopyW(reinterpret_cast<wchar_t *>(m_bytes + m_size), text, units);
        m_size += units * 2;
        return *this;
    }
    // A count word and room for max elements of elementBytes; `values` holds words.
    CGcRecordBuilder & List(uint32_t count, const uint32_t * values, uint32_t max) {
        count = Cut(count, max);
        Word(count);
        ASSERT(values || !count);
        const uint32_t at = Skip(max * 4);
        if (count)
            std::memcpy(m_bytes + at, values, count * 4);
        return *this;
    }
    CGcRecordBuilder & Bytes(uint32_t count, const uint8_t * bytes, uint32_t max) {
        count = Cut(count, max);
        Word(count);
        ASSERT(bytes || !count);
        const uint32_t at = Skip(max);
        if (count)
            std::memcpy(m_bytes + at, bytes, count);
        return *this;
    }
    // A blob(bytes) field.
    CGcRecordBuilder & Blob(const uint8_t * data, uint32_t bytes) {
        ASSERT(data);
        return Put(data, bytes);
    }
    // A count word and room for max 16-bit elements.
    CGcRecordBuilder & Halves(uint32_t count, const uint16_t * values, uint32_t max) {
        count = Cut(count, max);
        Word(count);
        ASSERT(values || !count);
        const uint32_t at = Skip(max * 2);
        if (count)
            std::memcpy(m_bytes + at, values, count * 2);
        return *this;
    }
    uint8_t * At(uint32_t offset) { return m_bytes + offset; }
    uint32_t Skip(uint32_t bytes) {
        ASSERT(m_size + bytes <= sizeof m_bytes);
        const uint32_t at = m_size;
        m_size += bytes;
        return at;
    }
    void Send() { GcGameSend(m_size, m_bytes); }

private:
    CGcRecordBuilder & Put(const void * data, uint32_t bytes) {
        std::memcpy(m_bytes + Skip(bytes), data, bytes);
        return *this;
    }
    uint32_t Cut(uint32_t count, uint32_t max) const {
        if (count <= max)
            return count;
        LogPrintA(LOG_LEVEL_ERROR, "Request %u: %u entries cut to %u", m_code, count, max);
        return max;
    }

    uint32_t m_code;
    uint32_t m_size = 0;
    // The largest request record of channel 0 is 520 bytes (guild 197).
    alignas(4) uint8_t m_bytes[520] = {};
};
