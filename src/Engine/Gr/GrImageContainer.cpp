// Texture containers as they arrive from the archive: only level 0 is stored, so the missing
// levels are made here, a step per call when the caller keeps a step context.
#include "Engine/Gr/GrImage.h"
#include "Engine/Image/ImgQtex.h"

#include <cstring>

bool GrImageDecodeTextureContainer(uint32_t size, const void * data, TArray<uint8_t> * output, void ** step) {
    if (!data || size < 4 || memcmp(data, "QTEX", 4) != 0) {
        if (step)
            *step = nullptr;
        return false;
    }
    const auto * bytes = static_cast<const uint8_t *>(data);
    if (!step)
        return ImgQtexBloat(bytes, size, output, nullptr) != 0;
    auto * state = static_cast<ImgQtexBloatState *>(*step);
    uint32_t result = ImgQtexBloat(bytes, size, output, &state);
    *step = state;
    return result != 0;
}
