// The back end on the system's Direct3D 9 (Wine's, under the virtual display) with the scripted
// core: a window of 320 x 240 on slot 0, frame commands and the read-back of its pixels.
#pragma once
#include "Engine/Dx9/Support/Dx9Fixture.h"
#include "Engine/Image/ImgFmt.h"

#include <algorithm>
#include <cstring>
#include <vector>

constexpr uint32_t DX9_FRAMES_WIDTH = 320;
constexpr uint32_t DX9_FRAMES_HEIGHT = 240;

class Dx9Frames : public CDx9FakeTest {
protected:
    void SetUp() override {
        CDx9FakeTest::SetUp();
        m_device = OpenOnSystem(DX9_FRAMES_WIDTH, DX9_FRAMES_HEIGHT);
        ASSERT_TRUE(m_device);
    }
    void TearDown() override {
        CloseOnSystem();
        CDx9FakeTest::TearDown();
    }

    DdiResult Clear(uint32_t argb, uint32_t flags = 1) {
        auto clear = Dx9Record<DdiCmdClear>(DDI_CMD_CLEAR);
        clear.flags = flags;
        clear.argb = argb;
        return CDx9Buffer().Add(clear).Run(0);
    }
    DdiResult Viewport(float left, float bottom, float right, float top) {
        auto viewport = Dx9Record<DdiCmdSetViewport>(DDI_CMD_SET_VIEWPORT);
        viewport.left = left;
        viewport.top = bottom;  // the core's rectangle passes through: minimum y first
        viewport.right = right;
        viewport.bottom = top;
        viewport.applyNow = 1;
        return CDx9Buffer().Add(viewport).Run(0);
    }
    DdiResult Target(uint32_t id, uint32_t withDepth = 1) {
        auto target = Dx9Record<DdiCmdSetRenderTarget>(DDI_CMD_SET_RENDER_TARGET);
        target.textureId = id;
        target.withDepth = withDepth;
        return CDx9Buffer().Add(target).Run(0);
    }
    // The current target read back in "ARGB 8888".
    std::vector<uint32_t> ReadBack(uint32_t width, uint32_t height, DdiResult * result = nullptr) {
        std::vector<uint32_t> pixels(size_t(width) * height, 0xDEADBEEF);
        auto read = Dx9Record<DdiCmdReadBackBuffer>(DDI_CMD_READ_BACK_BUFFER);
        read.convert = Convert;
        read.format = IMG_ARGB_8888;
        read.width = width;
        read.height = height;
        read.pixels = pixels.data();
        const DdiResult got = CDx9Buffer().Add(read).Run(0);
        if (result)
            *result = got;
        return pixels;
    }
    void AddTarget(uint32_t id, DdiSize size) {
        Dx9FakeCore::Texture texture;
        texture.size = size;
        texture.flags = IDx9::DX_TEX_RENDER_TARGET;
        texture.candidates = {IMG_ARGB_8888};
        m_core.textures[id] = texture;
    }

    // The core's conversion as the back end calls it: rows of 32-bit pixels copied, opaque
    // where the source has no alpha.
    static void Convert(void * dst, uint32_t dstFormat, uint32_t dstWidth, uint32_t dstHeight, const void * src,
                        uint32_t srcFormat, uint32_t srcWidth, uint32_t srcHeight, uint32_t srcPitch) {
        s_srcFormat = srcFormat;
        s_calls++;
        ASSERT_EQ(dstFormat, IMG_ARGB_8888);
        if (!src)
            return;
        for (uint32_t y = 0; y < std::min(dstHeight, srcHeight); ++y) {
            for (uint32_t x = 0; x < std::min(dstWidth, srcWidth); ++x) {
                uint32_t value = 0;
                std::memcpy(&value, static_cast<const uint8_t *>(src) + size_t(y) * srcPitch + 4 * x, 4);
                static_cast<uint32_t *>(dst)[size_t(y) * dstWidth + x] = value;
            }
        }
    }

    IDx9::DxDevice * m_device = nullptr;
    static inline uint32_t s_srcFormat;
    static inline uint32_t s_calls;
};
