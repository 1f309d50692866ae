// A device on the recorder with seven bare textures for collages, and the materials a test
// keeps until it ends.
#pragma once
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/Support/GrRecorder.h"
#include "Engine/Gr/GrDevInt.h"

#include <gtest/gtest.h>

#include <vector>

class GrMatFixture : public testing::Test {
protected:
    GrMatFixture() {
        m_device = GrDeviceCreate(DDI_BACKEND_DX9, 0, nullptr);
        GrDeviceSetDisplayMode(m_device, GR_DISPLAY_WINDOWED);
        EXPECT_TRUE(GrDeviceValidate(m_device));
        for (HandleRec *& texture : m_textures)
            texture = GrTestCreateTexture();
        m_recorder.Clear();
    }
    ~GrMatFixture() override {
        for (HandleRec * handle : m_handles)
            HandleClose(handle);
        for (HandleRec * texture : m_textures)
            HandleClose(texture);
        HandleClose(m_device);
    }

    HGrMaterial Keep(HGrMaterial material) {
        m_handles.push_back(material);
        return material;
    }
    GrMaterialInfo Info(HGrMaterial material) { return GrMaterialGetInfo(GrMaterialFromHandle(material)); }
    // The ids of the textures the material marks as used at the level, as the back end receives them.
    std::vector<uint32_t> Touched(HGrMaterial material, uint32_t level) {
        std::vector<uint32_t> touched;
        m_recorder.OnRecord(DDI_CMD_TOUCH_TEXTURES, [&](uint32_t, const DdiCommand & command) {
            const auto & touch = reinterpret_cast<const DdiCmdTouchTextures &>(command);
            for (uint32_t id = 0; id < touch.words * 32; ++id)
                if (touch.Bits()[id / 32] >> (id % 32) & 1)
                    touched.push_back(id);
        });
        GrMaterialTouchTextures(GrMaterialFromHandle(material), GrTestDeviceId(m_device), level, 1.0f);
        IGrDev::Flush(IGrDev::Resolve(m_device));
        m_recorder.OnRecord(DDI_CMD_TOUCH_TEXTURES, nullptr);
        return touched;
    }

    CGrRecorder              m_recorder{DDI_BACKEND_DX9};
    HGrDevice                m_device = nullptr;
    HandleRec *              m_textures[7] = {};
    std::vector<HandleRec *> m_handles;
};

// The nine words of a stage record, for comparisons that print.
inline std::vector<int32_t> GrTestWords(const GrStageRecord & r) {
    return {r.argSources, r.colourOp, r.alphaOp, r.stageFlags, r.texture, r.coordSet, r.transform, r.pixelProgram,
            r.vertexProgram};
}
