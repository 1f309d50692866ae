#include "Engine/Gr/Support/GrTexFixture.h"
#include "Base/rtl/Str.h"
#include "Engine/Gr/grint.h"
#include "Engine/Image/ImgCalc.h"

GrTextureFixture::GrTextureFixture() {
    m_device = GrDeviceCreate(DDI_BACKEND_DX9, 0, nullptr);
    GrDeviceSetDisplayMode(m_device, GR_DISPLAY_WINDOWED);
    EXPECT_TRUE(GrDeviceValidate(m_device));
    std::vector<uint32_t> every;
    for (uint32_t format = 0; format < IMG_FORMAT_COUNT; ++format)
        every.push_back(format);
    m_recorder.ScriptTextures(every);
    m_recorder.Clear();
    m_log = LogCaptureOpen(false);
}

GrTextureFixture::~GrTextureFixture() {
    for (HGrTexture texture : m_textures)
        HandleClose(texture);
    HandleClose(m_device);
    LogCaptureClose(m_log);
    GrTextureSetImmediateWork(true);
    GrTextureResetBudget();
}

HGrTexture GrTextureFixture::Keep(HGrTexture texture) {
    m_textures.push_back(texture);
    return texture;
}

uint32_t GrTextureFixture::Id(HGrTexture texture) const {
    return GrTextureGetId(GrTextureRefFromHandle(texture));
}

void GrTextureFixture::Touch(HGrTexture texture) {
    GrDeviceTouchTextures(m_device, 1, &texture);
}

void GrTextureFixture::Flush() {
    IGrDev::Flush(IGrDev::Resolve(m_device));
}

std::vector<std::string> GrTextureFixture::Logged() {
    std::vector<std::string> lines;
    uint32_t level;
    while (const wchar_t * line = LogCaptureNext(m_log, &level)) {
        if (level != LOG_LEVEL_ERROR)
            continue;
        char text[512];
        StrWideToUtf8(text, line, sizeof(text));
        lines.push_back(text);
    }
    return lines;
}

ImgBuffer * GrTestPattern(ImgFormat format, ImgSize size, uint32_t seed) {
    ImgBuffer * image = ImgMemAlloc(format, size, 0, nullptr);
    uint32_t state = seed * 2654435761u + 1;
    for (uint32_t level = 0; level < ImgCalcMaxLevels(size); ++level) {
        for (uint64_t i = 0; i < ImgCalcLevelSize(format, size, level); ++i) {
            state = state * 1103515245u + 12345u;
            image[level][i] = uint8_t(state >> 16);
        }
    }
    return image;
}

std::vector<uint8_t> GrTestLevel(const ImgBuffer * image, ImgFormat format, ImgSize size, uint32_t level) {
    return std::vector<uint8_t>(image[level], image[level] + ImgCalcLevelSize(format, size, level));
}
