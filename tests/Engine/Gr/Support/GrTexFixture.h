// A device on the recorder that creates device textures, the handles a test opens, and the
// level-2 log lines written meanwhile.
#pragma once
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/Support/GrRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class GrTextureFixture : public testing::Test {
protected:
    GrTextureFixture();
    ~GrTextureFixture() override;

    // Closed with the fixture.
    HGrTexture Keep(HGrTexture texture);
    uint32_t   Id(HGrTexture texture) const;
    // The device creates the texture when it does not hold it yet.
    void       Touch(HGrTexture texture);
    void       Flush();
    // Error lines logged since the last call.
    std::vector<std::string> Logged();
    // An archive at the path becomes the default one until the fixture ends.
    void       UseArchive(const std::wstring & path);
    // Writes a file of the default archive whole.
    void       PutArchiveFile(const wchar_t name[], const std::string & bytes);
    // Presents frames 20 ms apart, flushing each, until the recorder shows the line; whether it did.
    bool       PresentUntil(const std::string & line, int frames);

    CGrRecorder             m_recorder{DDI_BACKEND_DX9};
    HGrDevice               m_device = nullptr;
    std::vector<HGrTexture> m_textures;
    LogCapture *            m_log = nullptr;
    HArchive                m_archive = nullptr;
};

// A full chain of `format` whose bytes follow a pattern of the seed.
ImgBuffer * GrTestPattern(ImgFormat format, ImgSize size, uint32_t seed);
// A level's bytes.
std::vector<uint8_t> GrTestLevel(const ImgBuffer * image, ImgFormat format, ImgSize size, uint32_t level);
