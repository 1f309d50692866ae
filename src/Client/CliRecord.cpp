/*
 * Collects handler calls as text for tests. A CCliCall opens its line in the constructor, the
 * chained argument methods extend it, and the destructor closes it and appends it to one shared
 * list. CliTestRecord switches this on or off, and CliTestTakeCalls hands the list over.
 */
#include "Client/CliRecord.h"

#include "Engine/Agent/Agent.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace ICliRecord {

std::mutex s_mutex;
bool s_on;
std::vector<std::string> s_calls;

} // namespace ICliRecord

// The switch is read once, so a call keeps the same answer from its opening bracket to its closing
// one.
CCliCall::CCliCall(const char name[]) : m_on(ICliRecord::s_on) {
    if (m_on)
        m_line.append(name).append("(");
}

CCliCall::~CCliCall() {
    if (!m_on)
        return;
    // The line is private to this object until now; the lock is needed for the shared list.
    std::lock_guard<std::mutex> lock(ICliRecord::s_mutex);
    m_line += ')';
    ICliRecord::s_calls.push_back(std::move(m_line));
}

void CCliCall::Next() {
    if (!m_first)
        m_line += ", ";
    m_first = false;
}

CCliCall & CCliCall::U(uint32_t value) {
    if (m_on) {
        Next();
        m_line += std::to_string(value);
    }
    return *this;
}

CCliCall & CCliCall::I(int32_t value) {
    if (m_on) {
        Next();
        m_line += std::to_string(value);
    }
    return *this;
}

CCliCall & CCliCall::Text(const wchar_t text[]) {
    if (!m_on)
        return *this;
    Next();
    if (!text) {
        m_line += "null";
        return *this;
    }
    m_line += '"';
    // Units from 0x80 up become '?', keeping the line plain ASCII.
    for (; *text; ++text)
        m_line += *text < 0x80 ? char(*text) : '?';
    m_line += '"';
    return *this;
}

CCliCall & CCliCall::Words(const uint32_t words[], uint32_t count) {
    return List(words, count);
}

CCliCall & CCliCall::Ints(const int32_t values[], uint32_t count) {
    return List(values, count);
}

CCliCall & CCliCall::Bytes(const uint8_t bytes[], uint32_t count) {
    return List(bytes, count);
}

CCliCall & CCliCall::Floats(const float values[], uint32_t count) {
    if (!m_on)
        return *this;
    Next();
    m_line += '[';
    for (uint32_t i = 0; i < count; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "%s%g", i ? " " : "", double(values[i]));
        m_line += text;
    }
    m_line += ']';
    return *this;
}

// The position must not be null while recording. For x 1.5, y 2, plane 3 and reserved 0 it adds
// "[1.5 2]@3/0".
CCliCall & CCliCall::Pos(const AgPosition * position) {
    if (!m_on)
        return *this;
    const float xy[] = {position->x, position->y};
    Floats(xy, 2);
    char plane[32];
    std::snprintf(plane, sizeof plane, "@%u/%u", position->plane, position->reserved);
    m_line += plane;
    return *this;
}

CCliCall & CCliCall::Record(const void * record, uint32_t bytes) {
    if (!m_on)
        return *this;
    // Room for one word more keeps the list non-null when the message has no fields.
    std::vector<uint32_t> words(bytes / 4);
    // `bytes` includes the code word and must be at least 4. With 12, two words are copied and
    // listed.
    std::memcpy(words.data(), static_cast<const uint8_t *>(record) + 4, bytes - 4);
    return Words(words.data(), bytes / 4 - 1);
}

#ifdef OV_DEV
void CliTestRecord(bool on) {
    std::lock_guard<std::mutex> lock(ICliRecord::s_mutex);
    // Either setting starts from an empty list.
    ICliRecord::s_on = on;
    ICliRecord::s_calls.clear();
}

std::vector<std::string> CliTestTakeCalls() {
    std::lock_guard<std::mutex> lock(ICliRecord::s_mutex);
    std::vector<std::string> taken;
    // Swapping empties the shared list but leaves recording as it was.
    taken.swap(ICliRecord::s_calls);
    return taken;
}
#endif
