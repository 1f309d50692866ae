/*
 * Gives texture tests a validated windowed device on the recorder, a log capture and, on request,
 * a default archive to load from. Tests hand their textures to Keep, which leaves closing them to
 * the destructor, and read the outcome from the recorder's text and the captured errors.
 */
#include "Engine/Gr/Support/GrTexFixture.h"
#include "Base/rtl/Str.h"
#include "Engine/Gr/GrDevInt.h"
#include "Engine/Image/ImgCalc.h"
#include "Os/OsThread.h"

GrTextureFixture::GrTextureFixture() {
    m_device = GrDeviceCreate(DDI_BACKEND_DX9, 0, nullptr);
    GrDeviceSetDisplayMode(m_device, GR_DISPLAY_WINDOWED);
    EXPECT_TRUE(GrDeviceValidate(m_device));
    // Listing every format makes the recorder accept a texture's first candidate. The clear
    // afterwards removes the traffic of device creation, so a test starts with empty text.
    std::vector<uint32_t> every;
    for (uint32_t format = 0; format < IMG_FORMAT_COUNT; ++format)
        every.push_back(format);
    m_recorder.ScriptTextures(every);
    m_recorder.Clear();
    m_log = LogCaptureOpen(false);
}

GrTextureFixture::~GrTextureFixture() {
    // Textures are closed while their device still exists, and the archive stops being the default
    // before its handle goes.
    for (HGrTexture texture : m_textures)
        HandleClose(texture);
    HandleClose(m_device);
    if (m_archive) {
        FileSetDefaultArchive(nullptr);
        HandleClose(m_archive);
    }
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

// Reading consumes the capture, so a second call returns only newer errors; lines of other levels
// are dropped.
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

void GrTextureFixture::UseArchive(const std::wstring & path) {
    uint32_t error = 0;
    m_archive = FileOpenArchive(path.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    ASSERT_TRUE(m_archive) << error;
    FileSetDefaultArchive(m_archive);
}

void GrTextureFixture::PutArchiveFile(const wchar_t name[], const std::string & bytes) {
    uint32_t error = 0;
    HFile file = FileOpen(name, FILE_OPEN_WRITE, &error);
    ASSERT_TRUE(file) << error;
    EXPECT_TRUE(FileWrite(file, bytes.data(), uint32_t(bytes.size())));
    HandleClose(file);
}

// Looks before each frame and once after the last, so 0 frames is a plain check. The sleep gives
// work outside this thread time to finish: 50 frames wait at least about a second.
bool GrTextureFixture::PresentUntil(const std::string & line, int frames) {
    for (int frame = 0; frame < frames; ++frame) {
        if (m_recorder.Text().find(line) != std::string::npos)
            return true;
        OsSleep(20);
        GrDevicePresent(m_device);
        Flush();
    }
    return m_recorder.Text().find(line) != std::string::npos;
}

// The same seed, format and size give the same bytes, so expected images can be rebuilt. Bytes
// come from the middle bits because the low bits of such a generator repeat quickly.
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
