// The stand-ins of the clients' server-message handlers record each call as one line of text,
// while a test has recording on.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct AgPosition;

// Builds "Name(arg, arg, ...)" and records it when it goes out of scope.
class CCliCall {
public:
    explicit CCliCall(const char name[]);
    ~CCliCall();
    CCliCall(const CCliCall &) = delete;
    CCliCall & operator=(const CCliCall &) = delete;

    CCliCall & U(uint32_t value);
    CCliCall & I(int32_t value);
    // "null" for a null pointer.
    CCliCall & Text(const wchar_t text[]);
    CCliCall & Words(const uint32_t words[], uint32_t count);
    CCliCall & Ints(const int32_t values[], uint32_t count);
    CCliCall & Floats(const float values[], uint32_t count);
    CCliCall & Bytes(const uint8_t bytes[], uint32_t count);
    CCliCall & Pos(const AgPosition * position);
    // A decoded record of `bytes` bytes after its code word, as words.
    CCliCall & Record(const void * record, uint32_t bytes);

private:
    void Next();
    // "[a b c]", or "null" for a null list.
    template <class T>
    CCliCall & List(const T values[], uint32_t count) {
        if (!m_on)
            return *this;
        Next();
        if (!values) {
            m_line += "null";
            return *this;
        }
        m_line += '[';
        for (uint32_t i = 0; i < count; ++i) {
            if (i)
                m_line += ' ';
            m_line += std::to_string(values[i]);
        }
        m_line += ']';
        return *this;
    }

    bool        m_on;
    bool        m_first = true;
    std::string m_line;
};

#ifdef OV_DEV
// Test seams: recording on or off (off drops what was recorded); the calls so far, taken.
void CliTestRecord(bool on);
std::vector<std::string> CliTestTakeCalls();
#endif
