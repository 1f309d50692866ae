// Composite texture tests that look at textures as the recording device holds them: level 0 in
// the first of the scripted storage formats the texture's own format allows.
#pragma once
#include "CpsTexPieces.h"
#include "Engine/Gr/GrDevInt.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/Support/GrRecorder.h"

#include <gtest/gtest.h>

#include <vector>

class CCpsTexDeviceFixture : public CCompositeFixture {
protected:
    explicit CCpsTexDeviceFixture(std::vector<uint32_t> formats) : m_formats(std::move(formats)) {}
    void SetUp() override {
        CCompositeFixture::SetUp();
        m_device = GrDeviceCreate(DDI_BACKEND_DX9, 0, nullptr);
        GrDeviceSetDisplayMode(m_device, GR_DISPLAY_WINDOWED);
        ASSERT_TRUE(GrDeviceValidate(m_device));
        m_recorder.ScriptTextures(m_formats);
        GrTextureSetImmediateWork(false);
    }
    void TearDown() override {
        GrTextureSetImmediateWork(true);
        HandleClose(m_device);
        CCompositeFixture::TearDown();
    }

    // The device's copy of the texture, made now; an empty one when the device has none.
    const CGrRecorder::DeviceTexture & OnDevice(HGrTexture texture) {
        static const CGrRecorder::DeviceTexture none{};
        GrTextureComplete(GrTextureRefFromHandle(texture));
        GrDeviceTouchTextures(m_device, 1, &texture);
        IGrDev::Flush(IGrDev::Resolve(m_device));
        const CGrRecorder::DeviceTexture * stored = m_recorder.Texture(GrTextureGetId(GrTextureRefFromHandle(texture)));
        EXPECT_TRUE(stored);
        return stored ? *stored : none;
    }

    CGrRecorder           m_recorder{DDI_BACKEND_DX9};
    HGrDevice             m_device = nullptr;
    std::vector<uint32_t> m_formats;
};
