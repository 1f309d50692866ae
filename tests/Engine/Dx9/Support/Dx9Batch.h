// A draw batch written record by record; the header's total follows.
#pragma once
#include "Engine/Dx9/Support/Dx9Fixture.h"
#include "Engine/Gr/GrFvf.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

// The records lie back to back in m_bytes with the header first, and the order of the calls is the
// order of the records.
class CDx9Batch {
public:
    explicit CDx9Batch(uint32_t ambient = 0) {
        auto header = Dx9Record<DdiCmdDrawBatch>(DDI_CMD_DRAW_BATCH);
        header.ambient = ambient;
        Add(header);
    }
    CDx9Batch & Program(uint32_t id, uint32_t flags) {
        auto record = Dx9Record<DdiCmdBatchMaterial>(DDI_CMD_BATCH_MATERIAL);
        record.materialObjectId = id;
        record.flags = flags;
        return Add(record);
    }
    // The argument is a collage id; Dx9BatchScene sets up collage 1.
    CDx9Batch & Material(uint32_t collage) {
        auto record = Dx9Record<DdiCmdBatchTextures>(DDI_CMD_BATCH_TEXTURES);
        record.collageId = collage;
        return Add(record);
    }
    // The defaults fit Dx9BatchScene, which provides view 1 and model 1 and files each geoset
    // under its format. Another type can be given for commands that share the DdiCmdBatchPart
    // record.
    CDx9Batch & Item(uint32_t geoset, uint32_t layer = 0, uint32_t lights = 0, uint32_t flags = 0, uint32_t view = 1,
                     uint32_t model = 1, uint32_t type = DDI_CMD_BATCH_GEOSET_PART) {
        auto record = Dx9Record<DdiCmdBatchPart>(type);
        record.modelId = model;
        record.geometryId = geoset;
        record.viewId = view;
        record.group = layer;
        record.lightMask = lights;
        record.materialFlags = flags;
        record.argb = 0xFF808080;
        return Add(record);
    }
    // The total includes the header and is right only for the records added so far. The pointer
    // leads into m_bytes, which a later Add may move, so ask again after adding and keep the batch
    // alive while the command is in use.
    const DdiCmdDrawBatch * Command() {
        auto * header = reinterpret_cast<DdiCmdDrawBatch *>(m_bytes.data());
        header->total = uint32_t(m_bytes.size());
        return header;
    }

private:
    template <class Record>
    CDx9Batch & Add(const Record & record) {
        // Records are copied as raw bytes, so they must be trivially copyable. An offset is kept
        // because resize may move the storage.
        const size_t at = m_bytes.size();
        m_bytes.resize(at + sizeof(Record));
        std::memcpy(m_bytes.data() + at, &record, sizeof(Record));
        return *this;
    }
    std::vector<uint8_t> m_bytes;
};

// A geoset of one triangle in the format.
inline void Dx9BatchGeoset(Dx9FakeCore * core, uint32_t id, uint32_t format) {
    Dx9FakeCore::Geoset geoset;
    geoset.format = format;
    geoset.count = 3;
    geoset.vertices.assign(size_t(GrFvfGetVertexSize(format)) * 3, 0);
    geoset.indices = {0, 1, 2};
    geoset.inUse = 3;
    core->geosets[id] = geoset;
}

// What a batch reads besides its programs: view 1 and model 1's palette as identities, collage 1
// without textures, and one triangle geoset per format (its id the format).
inline void Dx9BatchScene(Dx9FakeCore * core, std::initializer_list<uint32_t> formats) {
    // The palette takes the first 12 floats, three rows of four, which BoneMatrices reports as one
    // bone.
    static const float IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    core->collages[1] = {DDI_NO_TEXTURE};
    Dx9FakeCore::View view{};
    std::copy(IDENTITY, IDENTITY + 16, view.view);
    std::copy(IDENTITY, IDENTITY + 16, view.projection);
    core->views[1] = view;
    core->palettes[1] = std::vector<float>(IDENTITY, IDENTITY + 12);
    for (uint32_t format : formats)
        Dx9BatchGeoset(core, format, format);
}
