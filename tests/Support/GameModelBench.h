// The game-model test bench: a fresh property context with every game-model client's slot, and
// one ordered list of text lines for what the model does outside itself: the notifications it
// broadcasts (formatted by the family's formatter), its file requests and completion callbacks,
// and its calls into the agent view. Tests drive the model and compare the lines with fixtures.
#pragma once
#include "Base/rtl/Prop.h"
#include "Support/TestContext.h"

#include <cstdint>
#include <string>
#include <vector>

class CGameModelBench {
public:
    // A family's notification text, or empty to leave the notification out.
    using Formatter = std::string (*)(uint32_t message, const void * record);

    explicit CGameModelBench(Formatter formatter);
    ~CGameModelBench();
    CGameModelBench(const CGameModelBench &) = delete;
    CGameModelBench & operator=(const CGameModelBench &) = delete;

    // The lines so far, taken.
    std::vector<std::string> Take();
    // The downloader's end of all pending downloads: runs each registered callback once and drops it.
    void CompleteDownloads();
    // Completion callbacks registered now.
    size_t Callbacks() const;

private:
    // Installs the hooks first and removes them last, after the context's own end.
    struct CHooks {
        explicit CHooks(Formatter formatter);
        ~CHooks();
    };
    CHooks           m_hooks;
    // The game models run on the thread that makes textures (team emblems).
    CTestPropContext m_context{PROP_CONTEXT_INTERACTIVE};
};

// "[1 2 3]".
std::string GmbWords(const uint32_t words[], uint32_t count);
