// The "<img>" step of the layout pass: which material, where, and how the text area narrows.
#include "Engine/Controls/Text/CtlTextMl.h"
#include "Engine/Controls/Text/CtlTextMlParse.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexture.h"

namespace ICtlTextMl {

// Turns an image tag into a placed material and a narrower text area. MarkupTagImage first checks
// that the tag names a usable image and a positive size, then works out the position, gets a
// material handle, passes it to the image procedure and closes it. Every refusal comes before the
// area and the run rectangle are written, so a false return leaves both unchanged. TextureMaterial
// builds the materials and is shared with the code that loads bullets and listed images.
HandleRec * TextureMaterial(const wchar_t name[], uint32_t textureFlags) {
    constexpr uint32_t TEXTURE_LOAD_FLAGS = 0x30;
    constexpr uint32_t TEXTURE_OP = 7;
    constexpr uint32_t MATERIAL_FLAGS = 0x3E0;
    HandleRec * texture = GrTextureLoad(name, TEXTURE_LOAD_FLAGS);
    HandleRec * material = GrMaterialCreate(1, &texture, &TEXTURE_OP, &textureFlags, nullptr, nullptr, MATERIAL_FLAGS, 0);
    // Only the material is handed back, so the local texture handle is closed here; the caller
    // must close the material.
    HandleClose(texture);
    ASSERT(material);
    return material;
}

namespace {

bool Positive(const float pair[2]) {
    return pair[0] > 0 && pair[1] > 0;
}

void Copy(float to[2], const float from[2]) {
    to[0] = from[0];
    to[1] = from[1];
}

// The material of an archive file's texture.
HandleRec * FileMaterial(uint32_t fileId) {
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(fileId, name);
    return TextureMaterial(name, IMAGE_TEXTURE_FLAGS);
}

} // namespace
} // namespace ICtlTextMl

bool CtlTextMl::MarkupTagImage(const TagParam & param, const TextState & state, FrRect * area, Vec2 pen,
                               FrRect * runRect, HandleRec * const images[], uint32_t imageCount,
                               const wchar_t tagText[], ImageProc imageProc, void * user) {
    using namespace ICtlTextMl;
    const auto given = [&](uint32_t bit) { return (param.given >> bit) & 1; };
    if (given(PARAM_VIEW_SIZE) && !given(PARAM_ART_SIZE))
        Log(L"CtlTextMl::MarkupTagImage() WARNING: It does not make sense to specify a view size without also "
            L"specifying the artwork size. Context: \"%ls\".",
            tagText);
    if (given(PARAM_VALUE) && given(PARAM_FILE_ID))
        Log(L"CtlTextMl::MarkupTagImage() WARNING: It does not make sense to specify both an image index and a file "
            L"ID. Only one will be used. Context: \"%ls\".",
            tagText);

    // The index is tested first, so it wins when a file ID is given too.
    if (given(PARAM_VALUE)) {
        // Valid indexes run from 0 to imageCount - 1: with 2 images, index 2 is refused, and with
        // none every index is.
        if (param.value >= imageCount) {
            Log(L"CtlTextMl::MarkupTagImage() ERROR: The image index of an image tag is %u, but only %u image "
                L"filenames have been specified (max image index = %u). Context: \"%ls\".",
                tagText, param.value, imageCount, imageCount ? imageCount - 1 : 0);
            return false;
        }
    } else if (given(PARAM_FILE_ID)) {
        // The range is tested before the archive is asked, so 0 and too large ids never reach the
        // lookup.
        if (!param.fileId || param.fileId > FILE_MAX_ID || !FileArchiveExists(nullptr, param.fileId, 0)) {
            Log(L"CtlTextMl::MarkupTagImage() ERROR: The image file specified using file ID %u does not exist in "
                L"this client's archive. Context: \"%ls\".",
                tagText, param.fileId);
            return false;
        }
    } else {
        Log(L"CtlTextMl::MarkupTagImage() ERROR: Either the image index or file ID of an image tag must be "
            L"specified. Examples: \"img=3\" or \"img fileId=1337\". Context: \"%ls\".",
            tagText);
        return false;
    }
    if (!given(PARAM_SIZE)) {
        Log(L"CtlTextMl::MarkupTagImage() ERROR: The placement size of an image tag must be specified. Example: "
            L"\"size=(32,32)\" Context: \"%ls\".",
            tagText);
        return false;
    }

    const uint32_t halign = given(PARAM_HALIGN) ? param.halign : HALIGN_LEFT;
    float artSize[2], viewPos[2] = {0, 0}, viewSize[2];
    // Artwork and view sizes fall back to the placed size: a tag with only size=(32,32) shows a 32
    // by 32 part at (0,0) of artwork taken as 32 by 32.
    Copy(artSize, given(PARAM_ART_SIZE) ? param.artSize : param.size);
    Copy(viewSize, given(PARAM_VIEW_SIZE) ? param.viewSize : param.size);
    if (given(PARAM_VIEW_POS))
        Copy(viewPos, param.viewPos);
    const uint32_t consumeV = given(PARAM_CONSUME_V) ? param.consumeV : 0;
    // Tested after the defaults are filled in, so the values actually used are checked.
    if (!Positive(param.size) || !Positive(artSize) || !Positive(viewSize)) {
        Log(L"CtlTextMl::MarkupTagImage() ERROR: All size parameters must have dimensions greater than zero. "
            L"Context: \"%ls\".",
            tagText);
        return false;
    }

    const float w = param.size[0];
    const float h = param.size[1];
    // The pen's y is zero or negative and y is the image's lower edge: with the top at 100, the
    // pen at -20 and a height of 32, y is 48.
    const float y = area->y1 + pen.y - h;
    // For an area from 0 to 200 and a width of 32, x is 0 at the left, 84 in the centre and 168 at
    // the right.
    float x = area->x0;
    if (halign == HALIGN_CENTER)
        x = (area->x0 + area->x1) / 2 - w / 2;
    else if (halign == HALIGN_RIGHT)
        x = area->x1 - w;

    // Both branches yield a handle of this function's own, so the single close below is right for
    // either and the caller's image list keeps its handle.
    HandleRec * material = given(PARAM_VALUE) ? HandleDuplicate(images[param.value])
                                              : FileMaterial(param.fileId);
    // The handle is closed right after this call, so a procedure that keeps the material needs a
    // handle of its own.
    imageProc(state, material, {x, y}, {w, h}, {artSize[0], artSize[1]}, {viewPos[0], viewPos[1]},
              {viewSize[0], viewSize[1]}, user);
    HandleClose(material);
    *runRect = {x, y, x + w, y + h};

    if (halign == HALIGN_CENTER) {
        // A centred image lowers the top by its height and leaves an area of no width; consumeV
        // plays no part here.
        area->y1 -= h;
        area->x0 = area->x1 = 0;
        return true;
    }
    if (halign == HALIGN_RIGHT)
        area->x1 -= w;
    else
        area->x0 += w;
    // The area beside the image gets the image's height: a top of 100 and a height of 32 put the
    // bottom at 68. With consumeV the top drops to 68 as well, leaving no height.
    area->y0 = area->y1 - h;
    if (consumeV)
        area->y1 = area->y0;
    return true;
}
