// Images outside the device: buffers, conversion, mip levels, scaling, and image files decoded
// by their content and encoded by the file name's extension. No state.
#pragma once
#include "Base/rtl/Array.h"
#include "Engine/Image/ImgBlt.h"
#include "Engine/Image/ImgMem.h"

#include <cstdint>

ImgBuffer * GrImageAlloc(ImgFormat format, ImgSize size, uint32_t levels, uint32_t ** palette);
void        GrImageFree(ImgBuffer * image);
uint32_t    GrImageGetMaxLevels(ImgSize size);
// Levels 0 .. n - 1 of the full chain, n lowered to `maxLevels` when that is not 0.
void        GrImageBlt(ImgBuffer * target, const uint32_t * targetPalette, ImgFormat targetFormat,
                       const ImgBuffer * source, const uint32_t * sourcePalette, ImgFormat sourceFormat, ImgSize size,
                       uint32_t maxLevels, ImgBltMode mode);
void        GrImageBltRect(ImgBuffer * target, const uint32_t * targetPalette, ImgFormat targetFormat, uint32_t x,
                           uint32_t y, ImgSize targetSize, const ImgBuffer * source, const uint32_t * sourcePalette,
                           ImgFormat sourceFormat, ImgRect rect, ImgSize sourceSize, uint32_t maxLevels,
                           ImgBltMode mode);
// Fills levels first .. count - 1 (count 0: the full chain) from the levels above them.
void        GrImageGenerateMips(ImgBuffer * image, const uint32_t * palette, ImgFormat format, ImgSize size,
                                uint32_t first, uint32_t count, float filter);
// Rescales level 0.
void        GrImageScale(ImgBuffer * target, const uint32_t * targetPalette, ImgFormat targetFormat,
                         ImgSize targetSize, const ImgBuffer * source, const uint32_t * sourcePalette,
                         ImgFormat sourceFormat, ImgSize sourceSize, float filter);
// True when a reader accepted the data; outputs given are cleared first. Without a palette
// asked for, a palettised image comes as "RGB 888", or "ARGB 8888" when its palette has alpha.
bool        GrImageDecode(uint32_t bytes, const void * data, ImgBuffer ** image, uint32_t ** palette,
                          ImgFormat * format, ImgSize * size, uint32_t * levels);
bool        GrImageLoadFile(const wchar_t name[], ImgBuffer ** image, uint32_t ** palette, ImgFormat * format,
                            ImgSize * size, uint32_t * levels);
// True for a DDS cube map; the six faces as one face table (ImgMemAllocLevelTable).
bool        GrImageDecodeCube(uint32_t bytes, const void * data, ImgBuffer *** faces, ImgFormat * format,
                              ImgSize * size, uint32_t * levels);
// True when a writer exists for the name's extension and succeeded.
bool        GrImageEncode(TArray<uint8_t> * out, const wchar_t name[], const ImgBuffer * image,
                          const uint32_t * palette, ImgFormat format, ImgSize size, uint32_t maxLevels);
bool        GrImageSaveFile(const wchar_t name[], const ImgBuffer * image, const uint32_t * palette,
                            ImgFormat format, ImgSize size, uint32_t maxLevels);

// Expands a texture container ("QTEX" first) into the client's texture form in `output`.
// With a step context it does one step per call, creating the context on the first call and
// clearing it when done. 0 for data that is not such a container or fails to decode.
bool GrImageDecodeTextureContainer(uint32_t size, const void * data, TArray<uint8_t> * output, void ** step);

namespace IGrImage {

// True when the registry has a way from source to target in one or two steps.
bool CanConvert(ImgFormat target, ImgFormat source, ImgBltMode mode, bool samePalette);
// Converts `count` levels, a few per converter call; false (nothing changed) when the registry
// has no way between the formats. `steps` receives 2 when any call needed two.
bool ConvertChain(ImgBuffer * dst, const uint32_t * dstPalette, ImgFormat dstFormat, const ImgBuffer * src,
                  const uint32_t * srcPalette, ImgFormat srcFormat, ImgSize size, uint32_t count, ImgBltMode mode,
                  uint32_t * steps);

} // namespace IGrImage
