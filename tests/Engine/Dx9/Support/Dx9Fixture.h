// The back end on the scripted Direct3D: one hardware adapter to start with, the video-memory
// queries answered by the test, and command buffers built record by record.
#pragma once
#include "Engine/Dx9/Dx9Int.h"
#include "Engine/Dx9/Support/FakeD3d9.h"
#include "Engine/Gr/GrMatrix.h"
#include "Engine/Gr/GrStage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <string>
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

// Command 33 with one mask word (ids 0-31).
struct Dx9TouchRecord1 {
    DdiCommand hdr;
    uint32_t words;
    uint32_t mask;
};
static_assert(sizeof(Dx9TouchRecord1) == DdiCmdTouchTextures::Bytes(1));
inline Dx9TouchRecord1 Dx9TouchRecord(uint32_t mask) {
    return {{DdiCmdTouchTextures::Bytes(1), DDI_CMD_TOUCH_TEXTURES}, 1, mask};
}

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
    // Textures by id: what the core reports and the candidates it offers in order.
    struct Texture {
        uint32_t kind = 0;
        DdiSize size{};
        uint32_t levels = 1;
        uint32_t flags = 0;
        std::vector<uint32_t> candidates;
        std::vector<uint32_t> texels;  // level 0 in ARGB words, row by row, in place of the pattern
        bool core = false;             // answered by the graphics core's own callbacks (a texture it loaded)
    };
    std::map<uint32_t, Texture> textures;
    std::vector<std::pair<uint32_t, uint32_t>> resident;  // (kind, id) as reported
    std::vector<uint32_t> unloaded;
    // Material objects by id: program flags and the records of each pass. A pass asked with
    // less room than it has records comes back cut to its first records and its final one.
    // With operations instead, the graphics core's own packer splits them into passes.
    struct Material {
        uint32_t flags = 0;
        std::vector<std::vector<GrStageRecord>> passes;
        std::vector<uint32_t> ops;
    };
    std::map<uint32_t, Material> materials;
    std::vector<uint32_t> passAsks;  // the room each request gave
    std::vector<uint32_t> earlierRooms;  // what each request said the passes before it took
    std::vector<std::string> constantNames;  // material constants by number
    // Compiled material objects: their "DX9S" chunk (empty for none), program flags and transforms.
    struct Stored {
        std::vector<uint8_t> chunk;
        uint32_t flags = 0;
        std::vector<uint32_t> transforms;
        const uint8_t * data = nullptr;  // in place of the chunk when set
    };
    std::map<uint32_t, Stored> stored;
    std::vector<float> shaderConstants;  // the device's keyed constants, four floats each
    struct Geoset {
        uint32_t format = 0;
        uint32_t count = 0;
        std::vector<uint8_t> vertices;
        std::vector<uint16_t> indices;
        uint32_t inUse = 0;
    };
    std::map<uint32_t, Geoset> geosets;
    uint32_t geosetDataAsks = 0;
    // What draw batches read: collages' texture ids, views (row-vector matrices and the camera)
    // and each model's palette (12 floats a matrix, every part the same).
    std::map<uint32_t, std::vector<uint32_t>> collages;
    struct View {
        float view[16];
        float projection[16];
        float camera[3];
    };
    std::map<uint32_t, View> views;
    std::map<uint32_t, std::vector<float>> palettes;
    // Each model's part matrices for skinning on the processor (none: null).
    std::map<uint32_t, std::vector<GrMatrix4x3>> partTransforms;
    // Dynamic geometry sources by id: the counts announced and whether the output is transformed.
    struct Dynamic {
        uint32_t format = 0x1;
        uint32_t vertexCount = 0;
        uint32_t indexCount = 0;
        uint32_t transformed = 0;
    };
    std::map<uint32_t, Dynamic> dynamics;
    uint32_t dynamicOutputs = 0;
    // Stage matrices of every model: 16 floats a stage (texture), 4 a stage (bump), and what
    // the last requests asked for.
    std::vector<float> textureMatrices;
    std::vector<float> bumpMatrices;
    std::vector<int32_t> textureCodes;
    std::vector<uint32_t> threeD;
    // Performance graphs by id, and the toggle masks reported back in order (id, mask).
    struct PerfGraph {
        const wchar_t * title = L"";
        std::vector<const wchar_t *> series;
        std::vector<uint32_t> colours;
        float range[2] = {0, 100};
        std::vector<const wchar_t *> toggles;
        uint32_t mask = 0;
    };
    std::map<uint32_t, PerfGraph> graphs;
    std::vector<std::pair<uint32_t, uint32_t>> graphStates;
    uint32_t viewAsks = 0;
    uint32_t levelsWritten = 0;
    std::map<uint32_t, std::vector<std::vector<uint8_t>>> written;  // by id, each level's rows as written
    std::vector<DdiRect> updates;  // rectangles of the texture updates asked for
    // The byte the core writes at a row and byte of a level (rows of blocks for block formats).
    static uint8_t Pattern(uint32_t id, uint32_t level, uint32_t row, uint32_t column) {
        return uint8_t(id * 31 + level * 7 + row * 3 + column);
    }
    // Rows and bytes per row of a level in a format.
    static std::pair<uint32_t, uint32_t> LevelShape(uint32_t format, DdiSize size, uint32_t level);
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
    // Slot 0 on the system's Direct3D in a window of this size; its device record, null on failure.
    IDx9::DxDevice * OpenOnSystem(uint32_t width, uint32_t height);
    void CloseOnSystem();
    DdiResult Apply(uint32_t slot, uint32_t mask);
    DdiResult Present(uint32_t slot, uint32_t bookkeepingOnly = 0);
    DdiResult Close(uint32_t slot);

    CFakeD3d9 m_fake;
    Dx9FakeCore m_core;
    // A device record on a fake device without a window, for the modules' own calls.
    std::unique_ptr<CFakeD3d9Device> m_d3d;
    IDx9::DxDevice m_record{};
    void OpenRecord();
    void CloseRecord();
    uint32_t  m_diagCalls = 0;
    uint32_t  m_ddrawCalls = 0;
    static uint64_t s_diagAnswer;
    static uint64_t s_ddrawAnswer;
};

// A device record on the fake device for the whole test.
class CDx9RecordTest : public CDx9FakeTest {
protected:
    void SetUp() override {
        CDx9FakeTest::SetUp();
        OpenRecord();
    }
    void TearDown() override {
        CloseRecord();
        CDx9FakeTest::TearDown();
    }
};
