// The downloader's built-in pictures: 4 x 4 texel blocks of two 5-6-5 colours and sixteen 2-bit
// indices, compressed with the program's own coder.
#pragma once
#include "App/AlertDlg.h"

#include <cstdint>
#include <vector>

enum DnPicture : uint32_t {
    DN_PICTURE_LOGO,
    DN_PICTURE_LOGO_CHINESE,  // for the simplified-Chinese language and territory
    DN_PICTURE_FOLDER,
    DN_PICTURE_BANNER,
    DN_PICTURE_CORNER,
    DN_PICTURE_COUNT,
};

struct DnPictureData {
    uint32_t width;
    uint32_t height;
    uint32_t storedSize;
    const char * data;
};
extern const DnPictureData DN_PICTURE_DATA[DN_PICTURE_COUNT];

// Expanded texels, rows first; alpha 0 where the picture is transparent.
struct DnPixels {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<AlertColour> texels;
};

// False (logged, `out` left empty) when the stored data do not expand to the picture's blocks.
bool DnPictureExpand(DnPicture picture, DnPixels * out);
// One 8-byte block into its 16 texels, rows first. When the first colour is not above the
// second, index 2 is their mean and index 3 transparent.
void DnDecodeBlock(const uint8_t block[8], AlertColour out[16]);
// The logo of the current language and territory.
DnPicture DnLogoPicture();
