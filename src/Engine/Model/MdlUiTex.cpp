/*
 * Loads a model's interface pictures as textures. ModelLoadUiTexture sorts names into archive ids
 * and loose files: ids are served from two streams, unpacked first if needed, while a loose file
 * is opened and its picture chunk decoded. A chunk whose head is good but whose image does not
 * decode gives the white placeholder; other failures leave the output null.
 */
#include "Engine/Model/MdlUiTex.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Riff.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Model/MdlBloat.h"
#include "Engine/Model/MdlFormat.h"
#include "Engine/Model/MdlImage.h"

#include <cstring>

namespace IMdlUiTex {

constexpr uint32_t PLACEHOLDER_FLAGS = 0x40;
constexpr uint32_t CREATED_FLAGS = 0x1;
// Enough for 4 x 4, 2 x 2 and 1 x 1.
constexpr uint32_t PLACEHOLDER_LEVELS = 3;
// Both colour endpoints white, every index 2.
constexpr uint8_t  WHITE_BLOCK[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xAA, 0xAA, 0xAA, 0xAA};

// A stream that does not exist leaves the output at the null its caller has set.
void LoadStream(uint32_t id, uint8_t stream, HGrTexture * out, uint32_t flags) {
    if (!out)
        return;
    wchar_t name[FILE_NAME_CHARS];
    FileMakeStreamName(id, stream, name);
    if (FileArchiveExistsName(nullptr, name))
        *out = GrTextureLoad(name, flags);
}

// The picture of a well-formed chunk (the placeholder when it does not decode); none otherwise.
HGrTexture ChunkTexture(const uint8_t * chunk, size_t size, uint32_t flags) {
    const uint8_t * bytes = nullptr;
    size_t count = 0;
    // A bad head gives no texture at all; the placeholder is kept for images that fail to decode.
    if (!ModelUiImageBytes(chunk, size, &bytes, &count))
        return nullptr;
    ImgBuffer * image = nullptr;
    ImgFormat format = 0;
    ImgSize extent{};
    uint32_t levels = 0;
    if (GrImageDecode(uint32_t(count), bytes, &image, nullptr, &format, &extent, &levels))
        return GrTextureCreate(image, format, extent, levels, flags | CREATED_FLAGS);
    LogPrintA(LOG_LEVEL_INFO, "MdlImp: load image failed");
    // The placeholder is made with its own flags; the caller's `flags` are not used here.
    return ModelUiPlaceholderTexture(PLACEHOLDER_FLAGS);
}

// The file is opened only when an output is wanted.
void LoadLoose(const wchar_t * name, HGrTexture * out, uint32_t flags) {
    uint32_t error = 0;
    HFile file = out ? FileOpen(name, FILE_OPEN_READ, &error) : nullptr;
    if (!file)
        return;
    {
        // The inner scope ends the chunk and the image before the file handle they were made from
        // is closed.
        CMdlImage image(file);
        const uint8_t type = image.Type();
        HRiff riff = type == MDL_FILE_TYPE_MODEL || type == MDL_FILE_TYPE_UI_MODEL ? image.Riff(RIFF_OPEN_WRITE) : nullptr;
        if (riff) {
            const CMdlChunk chunk(riff, MDL_CHUNK_UI_IMAGE);
            if (chunk.data)
                *out = ChunkTexture(chunk.data, chunk.size, flags);
        }
    }
    HandleClose(file);
}

}  // namespace IMdlUiTex

// The image runs from the head's offset to the chunk's end: a chunk of 100 bytes with offset 16
// gives 84 bytes. An offset equal to the size passes and gives 0 bytes. The result points into the
// chunk and lives no longer than it.
bool ModelUiImageBytes(const uint8_t * chunk, size_t size, const uint8_t ** image, size_t * imageSize) {
    MdlUiImageHead head;
    if (!chunk || size < sizeof(head))
        return false;
    std::memcpy(&head, chunk, sizeof(head));
    if (head.version != 1 || head.count != 1 || head.offset < sizeof(head) || head.offset > size)
        return false;
    *image = chunk + head.offset;
    *imageSize = size - head.offset;
    return true;
}

uint32_t ModelLoadUiTexture(const wchar_t * name, HGrTexture * first, uint32_t flagsA, HGrTexture * second,
                            uint32_t flagsB) {
    using namespace IMdlUiTex;
    if (first)
        *first = nullptr;
    if (second)
        *second = nullptr;
    const uint32_t id = FileNameToId(name);
    if (!id) {
        LoadLoose(name, first, flagsA);
        // A loose name returns 1 even when no picture was found, so the caller must test the
        // texture itself.
        return 1;
    }
    // Only the first picture's stream is tested; when it exists nothing is unpacked again.
    if (!FileArchiveExists(nullptr, id, MDL_STREAM_UI_IMAGE) && !IMdlDecompUnpackUiImpostor(id))
        return 0;
    LoadStream(id, MDL_STREAM_UI_IMAGE, first, flagsA);
    LoadStream(id, MDL_STREAM_UI_IMAGE2, second, flagsB);
    return 1;
}

HGrTexture ModelUiPlaceholderTexture(uint32_t flags) {
    using namespace IMdlUiTex;
    const ImgSize size{4, 4};
    ImgBuffer * image = GrImageAlloc(IMG_DXT1, size, PLACEHOLDER_LEVELS, nullptr);
    // DXT1 stores blocks of 4 x 4 pixels, so each of the three levels takes one whole block of 8
    // bytes, even the 1 x 1 level.
    for (uint32_t level = 0; level < PLACEHOLDER_LEVELS; ++level)
        std::memcpy(image[level], WHITE_BLOCK, sizeof(WHITE_BLOCK));
    return GrTextureCreate(image, IMG_DXT1, size, PLACEHOLDER_LEVELS, flags);
}
