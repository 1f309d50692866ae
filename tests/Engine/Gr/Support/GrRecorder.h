// A back end for tests: copies every buffer it is sent, decodes each record into a text line
// from its own field tables, checks sizes and buffer roles, answers as scripted and calls back
// through the table it received as a back end does.
#pragma once
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrStage.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class CGrRecorder {
public:
    // Serves the back-end kind until destroyed.
    explicit CGrRecorder(int32_t backEnd);
    ~CGrRecorder();
    CGrRecorder(const CGrRecorder &) = delete;
    CGrRecorder & operator=(const CGrRecorder &) = delete;

    struct Call {
        uint32_t             slot;
        uint32_t             buffer;  // DDI_BUFFER_NONE for a command sent directly
        std::vector<uint8_t> bytes;
        DdiResult            result;
    };

    // What a back end writes into every display mode when it creates its device.
    struct Adapter {
        uint32_t deviceId;
        uint32_t vendorId;
        uint32_t caps;  // also the answer to adapter enumeration
        uint32_t level1;
        uint32_t level2;
        uint32_t desktopRefresh;
        uint32_t videoMemory;
    };

    // The answer to every record of a type (0 unless set).
    void Answer(uint32_t type, DdiResult result);
    // A render target selected with this id answers `result` instead, as a back end does for a
    // target whose surface it could not make; DDI_OK takes the script back.
    void FailTarget(uint32_t textureId, DdiResult result);
    // Runs while a record of the type is interpreted (after the built-in behaviour).
    void OnRecord(uint32_t type, std::function<void(uint32_t slot, const DdiCommand &)> action);
    // At create-device: options 17, 18, 20, 21 and 25 in every mode, 19 and 22 in the current one.
    void ScriptAdapter(const Adapter & adapter);
    // At apply-changes: options 0, 10 and 11 of the current mode, as a back end stores back.
    void ScriptBackBuffer(uint32_t depth, uint32_t width, uint32_t height);
    // The adapter's display modes in the order enumeration gives them; past the last it fails.
    struct DisplayMode {
        uint32_t width, height, bitsPerPixel, refresh;
    };
    void ScriptDisplayModes(std::vector<DisplayMode> modes);
    // At touch-textures: every touched id becomes resident.
    void ScriptResidentOnTouch();

    // A device texture: the storage format chosen and every level's bytes (a cube's six faces
    // one after another, each with every level).
    struct DeviceTexture {
        uint32_t                          format;
        uint32_t                          width;
        uint32_t                          height;
        uint32_t                          flags;
        std::vector<std::vector<uint8_t>> levels;
    };
    // At touch-textures and set-cursor, textures the device does not hold are created as a back
    // end does: the first candidate format found in `formats`, every level fetched, a
    // reloadable texture unloaded; then they become resident. Updates are fetched into them.
    void ScriptTextures(std::vector<uint32_t> formats);
    // The device texture of an id, or null; how many the device holds with all of `flags`.
    const DeviceTexture * Texture(uint32_t id) const;
    size_t                TextureCount(uint32_t flags) const;
    void SetWindow(OsWindow window) { m_window = window; }

    const std::vector<Call> &        Calls() const { return m_calls; }
    const std::vector<std::string> & Lines() const { return m_lines; }
    std::string                      Text() const;
    void                             Clear();
    // The table of the last create-device record.
    const DdiCallbacks &             Table() const;
    // Every pass of a material object asked in order through the table, as a back end builds
    // them, each offered `capacity` records; a refused pass ends the list with the default pass.
    std::vector<std::vector<GrStageRecord>> MaterialPasses(uint32_t objectId, uint32_t capacity) const;
    // A chunk of a compiled material object's image through the table, head included.
    std::vector<uint8_t>             MaterialChunk(uint32_t objectId, uint32_t chunkId) const;

private:
    static DdiResult Execute1(uint32_t slot, uint32_t bytes, const void * buffer);
    static DdiResult Execute2(uint32_t slot, uint32_t bytes, const void * buffer);
    DdiResult        Execute(uint32_t slot, uint32_t bytes, const void * buffer);
    DdiResult        Run(uint32_t slot, uint32_t buffer, const uint8_t * record);
    bool             Decode(uint32_t buffer, const uint8_t * record, uint32_t available, bool inBatch,
                            std::string * line);
    bool             RoleAllows(uint32_t buffer, uint32_t type) const;
    void             CreateTexture(uint32_t slot, uint32_t id);
    void             UpdateTexture(const DdiCmdUpdateTexture & update);

    int32_t                  m_backEnd;
    std::vector<Call>        m_calls;
    std::vector<std::string> m_lines;
    DdiResult                m_answers[DDI_CMD_TYPE_COUNT] = {};
    std::function<void(uint32_t, const DdiCommand &)> m_actions[DDI_CMD_TYPE_COUNT];
    bool                     m_hasTable = false;
    DdiCallbacks             m_table{};
    bool                     m_hasAdapter = false;
    Adapter                  m_adapter{};
    bool                     m_hasBackBuffer = false;
    uint32_t                 m_backBuffer[3] = {};
    bool                     m_residentOnTouch = false;
    bool                     m_hasDisplayModes = false;
    std::vector<DisplayMode> m_displayModes;
    bool                     m_createTextures = false;
    std::vector<uint32_t>    m_textureFormats;
    std::map<uint32_t, DeviceTexture> m_textures;
    std::map<uint32_t, DdiResult>     m_failedTargets;
    OsWindow                 m_window = nullptr;
    // Buffers whose records an action appended while that buffer was being sent, by the
    // buffer they were moved to.
    uint32_t                 m_movedFrom[DDI_BUFFER_COUNT] = {};
};

// The id of the object behind a device handle.
uint32_t GrTestDeviceId(HGrDevice device);
// A texture handle over a bare texture object, for collages and targets.
HandleRec * GrTestCreateTexture();
uint32_t    GrTestTextureId(HandleRec * texture);
