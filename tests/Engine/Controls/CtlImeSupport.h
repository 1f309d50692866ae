// Input-method control tests: the calls the controls make to the input method logged in order,
// and candidate and reading blocks laid out as the IME layer posts them.
#pragma once
#include "Engine/Frame/Frame.h"
#include "Engine/Gr/Support/GrRecorder.h"
#include "Os/OsIme.h"

#include <string>
#include <vector>

// While alive: the device's input-method calls as "ime CODE INDEX" (seen on the recording back
// end) and the IME layer's calls as "NAME V0 V1 V2 V3" (its test hook; ImeSetText with its text up to the terminator),
// in the order they were made.
class CCtlImeCalls {
public:
    explicit CCtlImeCalls(CGrRecorder & recorder);
    ~CCtlImeCalls();
    CCtlImeCalls(const CCtlImeCalls &) = delete;
    CCtlImeCalls & operator=(const CCtlImeCalls &) = delete;

    // The calls since the last Take.
    std::vector<std::string> Take();
};

// A candidate page as the IME layer posts it: the header's words, then the strings.
struct CtlImeCandBlock {
    ImeCandidateHeader        header{};
    std::vector<std::wstring> strings;

    // Points into `units`, which must outlive it; header.strings and header.bytes are set from
    // the strings.
    FrImeCandidateRecord Record(std::vector<wchar_t> * units);
};

// A reading as the IME layer posts it: one entry per string.
struct CtlImeReadingBlock {
    ImeReadingHeader          header{};
    std::vector<std::wstring> entries;

    // As CtlImeCandBlock::Record; header.count is left as given.
    FrImeReadingRecord Record(std::vector<wchar_t> * units);
};
