// Screenshot files: the next free name in the documents folder's "Screens" and the back buffer
// written into it.
#include "Ui/Shell/Screenshots/UiScreenshot.h"
#include "App/Inst.h"
#include "App/Param.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Path.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrImage.h"
#include "Os/OsPath.h"

#include <cwchar>
#include <cwctype>
#include <vector>

namespace IUiScreenshotFile {
namespace {

// Finds a file name for a screenshot and writes the back buffer to it. UiScreenshotMakePath
// creates the folder and leaves the choice of number to UiScreenshotNextName, which looks at the
// files already there. UiScreenshotSaveImage then reads the pixels and saves them under that path,
// changing the extension if it falls back to BMP. Each step reports failure by returning false.
constexpr wchar_t  FOLDER[] = L"Screens";
constexpr wchar_t  PATTERN[] = L"ov???.???";
constexpr wchar_t  NAME_FORMAT[] = L"ov%03u.jpg";
constexpr wchar_t  BMP[] = L".bmp";
// One past the highest number, so names run from 001 to 999 and always fit the three digits.
constexpr uint32_t LIMIT = 1000;
constexpr size_t   DIGITS = 3;

// The three characters before the extension as a number; false unless they are digits.
bool NumberOf(const wchar_t path[], uint32_t * number) {
    const wchar_t * name = PathFindFileName(path);
    const wchar_t * extension = PathFindExtension(name);
    // The length check keeps the loop below from reading before the start of the name.
    if (!*extension || size_t(extension - name) < DIGITS)
        return false;
    uint32_t value = 0;
    // "ov012.jpg" gives 0, 1, then 12. "ov1a.jpg" fails at the "v", and the caller's number stays
    // untouched.
    for (const wchar_t * c = extension - DIGITS; c < extension; ++c) {
        if (*c < L'0' || *c > L'9')
            return false;
        value = value * 10 + uint32_t(*c - L'0');
    }
    *number = value;
    return true;
}

bool SaveAs(const wchar_t path[], const ImgBuffer * image, ImgFormat format, ImgSize size) {
    return GrImageSaveFile(path, image, nullptr, format, size, 1);
}

} // namespace
} // namespace IUiScreenshotFile

bool UiScreenshotNextName(const wchar_t folder[], size_t size, wchar_t path[]) {
    using namespace IUiScreenshotFile;
    wchar_t pattern[OS_PATH_CHARS];
    PathCombine(pattern, folder, PATTERN, OS_PATH_CHARS);
    TArray<PathFindEntry> found;
    // Hidden and system files are listed too, since their names are just as taken.
    PathFindFiles(found, pattern, PATH_FILE | PATH_HIDDEN | PATH_SYSTEM);
    std::vector<bool> used(LIMIT, false);
    uint32_t highest = 0;
    for (const PathFindEntry & entry : found) {
        uint32_t number = 0;
        if (!NumberOf(entry.path, &number))
            continue;
        highest = std::max(highest, number);
        if (number < LIMIT)
            used[number] = true;
    }
    // An empty folder gives 1, and files 1, 2 and 7 give 8, so gaps are left alone for now. Once
    // 999 exists, the lowest gap is used: 1, 2 and 999 give 3.
    uint32_t next = highest + 1;
    if (next >= LIMIT) {
        next = 1;
        while (next < LIMIT && used[next])
            ++next;
        if (next == LIMIT)
            return false;
    }
    wchar_t name[16];
    std::swprintf(name, std::size(name), NAME_FORMAT, next);
    PathCombine(path, folder, name, size);
    return true;
}

bool UiScreenshotMakePath(size_t size, wchar_t path[]) {
    using namespace IUiScreenshotFile;
    ASSERT(path && size);
    wchar_t documents[OS_PATH_CHARS];
    InGetDocumentsPath(documents, OS_PATH_CHARS);
    // An empty path means that no documents folder was found.
    if (!documents[0])
        return false;
    wchar_t folder[OS_PATH_CHARS];
    PathCombine(folder, documents, FOLDER, OS_PATH_CHARS);
    if (PathCreateDirectory(folder, PATH_CREATE_PARENTS) != PATH_CREATE_OK)
        return false;
    return UiScreenshotNextName(folder, size, path);
}

bool UiScreenshotSaveImage(size_t size, wchar_t path[]) {
    using namespace IUiScreenshotFile;
    const uint32_t width = GrDeviceGetOption(nullptr, GR_OPT_WIDTH);
    const uint32_t height = GrDeviceGetOption(nullptr, GR_OPT_HEIGHT);
    if (!width || !height)
        return false;
    const ImgSize extent{width, height};
    // One 32-bit value per pixel. The product is taken as size_t so that it is not cut to 32 bits
    // on a 64-bit build.
    std::vector<uint32_t> pixels(size_t(width) * height);
    GrDeviceReadBackBuffer(nullptr, IMG_ARGB_8888, extent, pixels.data());
    const ImgBuffer image[2] = {reinterpret_cast<uint8_t *>(pixels.data()), nullptr};
    // The pixels were read as ARGB but are saved as XRGB, so their alpha does not count.
    if (!ParamGetFlag(PARAM_BMP) && SaveAs(path, image, IMG_XRGB_8888, extent))
        return true;
    // Points into the caller's own buffer, so the new extension reaches the caller as well.
    wchar_t * extension = const_cast<wchar_t *>(PathFindExtension(path));
    const size_t stem = size_t(extension - path);
    // The size of BMP includes its terminator, so five characters must fit after the stem.
    // Replacing ".jpg" needs no extra room.
    if (stem + std::size(BMP) > size)
        return false;
    std::wmemcpy(extension, BMP, std::size(BMP));
    // Three bytes per pixel, so 800 by 600 takes 1,440,000 bytes; the blit below converts the
    // pixels already read.
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    ImgBuffer target[2] = {rgb.data(), nullptr};
    GrImageBlt(target, nullptr, IMG_RGB_888, image, nullptr, IMG_ARGB_8888, extent, 1, 0);
    return SaveAs(path, target, IMG_RGB_888, extent);
}
