/*
 * Logs input-method calls from two sources, the IME layer's test hook and the recorded device
 * commands, into one shared list, so their relative order is kept. It also packs strings into the
 * unit buffers that candidate and reading records point to. A test makes a CCtlImeCalls first,
 * acts, then calls Take.
 */
#include "CtlImeSupport.h"
#include "Engine/Gr/GrDdi.h"
#include "Os/OsInput.h"

#include <cstdio>
#include <cstring>

namespace {

std::vector<std::string> g_calls;

void CallHook(const char name[], const wchar_t text[], const int32_t values[4]) {
    char words[160];
    std::snprintf(words, sizeof(words), "%s %d %d %d %d", name, int(values[0]), int(values[1]), int(values[2]),
                  int(values[3]));
    std::string line = words;
    if (text) {
        line += " \"";
        // For calls with a text the first value is its length; a zero before that ends it sooner,
        // and units from 128 up are logged as "?".
        for (int32_t i = 0; i < values[0] && text[i]; ++i)
            line.push_back(text[i] < 128 ? char(text[i]) : '?');
        line += "\"";
    }
    g_calls.push_back(line);
}

template <class Header>
void Lay(const std::vector<std::wstring> & strings, std::vector<wchar_t> * units, Header * header) {
    units->clear();
    for (const std::wstring & text : strings) {
        units->insert(units->end(), text.begin(), text.end());
        units->push_back(0);
    }
    // Terminators count too: "ab" and "c" make 5 units, 10 bytes.
    header->bytes = uint32_t(units->size() * sizeof(wchar_t));
}

} // namespace

CCtlImeCalls::CCtlImeCalls(CGrRecorder & recorder) {
    g_calls.clear();
    ImeTestSetCallHook(CallHook);
    recorder.OnRecord(DDI_CMD_IME_CONTROL, [](uint32_t, const DdiCommand & command) {
        DdiCmdImeControl control;
        std::memcpy(&control, &command, sizeof(control));
        char line[40];
        std::snprintf(line, sizeof(line), "ime %u %u", unsigned(control.operation), unsigned(control.index));
        g_calls.push_back(line);
    });
}

CCtlImeCalls::~CCtlImeCalls() {
    ImeTestSetCallHook(nullptr);
}

std::vector<std::string> CCtlImeCalls::Take() {
    std::vector<std::string> calls;
    // The swap also empties the log for the next Take.
    calls.swap(g_calls);
    return calls;
}

FrImeCandidateRecord CtlImeCandBlock::Record(std::vector<wchar_t> * units) {
    Lay(strings, units, &header);
    header.strings = uint32_t(strings.size());
    FrImeCandidateRecord record{{}, units->data()};
    // Copied last, after the string count and byte size are filled in.
    std::memcpy(record.header, &header, sizeof(header));
    return record;
}

FrImeReadingRecord CtlImeReadingBlock::Record(std::vector<wchar_t> * units) {
    Lay(entries, units, &header);
    FrImeReadingRecord record{{}, units->data()};
    std::memcpy(record.header, &header, sizeof(header));
    return record;
}
