// The back end on the scripted Direct3D: one hardware adapter to start with, the video-memory
// queries answered by the test, and command buffers built record by record.
#pragma once
#include "Engine/Dx9/Dx9Int.h"
#include "Engine/Dx9/Support/FakeD3d9.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// A command record of the stream, zeroed, with its header filled.
template <class Record>
Record Dx9Record(uint32_t type) {
    Record record{};
    record.hdr = {uint32_t(sizeof(Record)), type};
    return record;
}

// A record of its header only (device destruction, unknown types).
struct Dx9BareRecord {
    DdiCommand hdr;
};

// Records placed back to back.
class CDx9Buffer {
public:
    template <class Record>
    CDx9Buffer & Add(const Record & record) {
        const size_t at = m_bytes.size();
        m_bytes.resize(at + sizeof(Record));
        std::memcpy(m_bytes.data() + at, &record, sizeof(Record));
        return *this;
    }
    uint32_t     Size() const { return uint32_t(m_bytes.size()); }
    const void * Data() const { return m_bytes.data(); }
    DdiResult    Run(uint32_t slot) const { return Dx9DdiExecute(slot, Size(), Data()); }

private:
    std::vector<uint8_t> m_bytes;
};

// The graphics core as the back end sees it through its callbacks: options by display mode,
// which of them were marked changed, the title and the resets notified.
struct Dx9FakeCore {
    static constexpr uint32_t MODES = 3;
    static constexpr uint32_t OPTIONS = 26;
    uint32_t options[MODES][OPTIONS] = {};
    uint32_t set[MODES] = {};      // bit n: option n has a value
    uint32_t changed[MODES] = {};  // bit n: option n was written marked changed
    uint32_t mode = 3;             // none chosen yet
    uint32_t resets = 0;
    uint32_t counters[32] = {};
    void Set(uint32_t inMode, uint32_t option, uint32_t value) {
        options[inMode][option] = value;
        set[inMode] |= 1u << option;
    }
    // The callbacks answering from the core installed by the running test.
    static const DdiCallbacks * Callbacks();
};

class CDx9FakeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Command 26 for one adapter index: its result, caps and video memory.
    DdiResult EnumAdapter(uint32_t index, uint32_t * caps = nullptr, uint32_t * videoMemory = nullptr,
                          wchar_t * text = nullptr, uint32_t textChars = 0);
    // The adapter record the enumeration built for an index (binding the fake first).
    IDx9::DxAdapter Adapter(uint32_t index);
    // Command 12 on a slot: the record stays until command 5, whatever the opening answered.
    DdiResult Open(uint32_t slot, uint32_t adapter = 0);
    // Command 12 with the fake core's callbacks (the game window opens), then command 17
    // with every change in the core's display mode.
    DdiResult OpenWindow(uint32_t slot, uint32_t mode = 2);
    DdiResult Apply(uint32_t slot, uint32_t mask);
    DdiResult Present(uint32_t slot, uint32_t bookkeepingOnly = 0);
    DdiResult Close(uint32_t slot);

    CFakeD3d9 m_fake;
    Dx9FakeCore m_core;
    uint32_t  m_diagCalls = 0;
    uint32_t  m_ddrawCalls = 0;
    static uint64_t s_diagAnswer;
    static uint64_t s_ddrawAnswer;
};
