// Capture of played-back sessions: each drawn frame, read back at 640 x 480, written as a
// numbered BMP into the folder "Capture" when that folder exists.
#include "Engine/Frame/FrCycle.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Path.h"
#include "Engine/Events/Evt.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrImage.h"
#include "Os/OsPath.h"

#include <cwchar>

namespace IFrame {
namespace {

// Reads back finished frames and saves them as numbered images between CaptureStart and
// CaptureStop. The ARGB buffer doubles as the switch: it is allocated only when the folder was
// found at the start, and CaptureFrame does nothing without it.
constexpr uint32_t CAPTURE_WIDTH = 640, CAPTURE_HEIGHT = 480;
constexpr wchar_t FOLDER[] = L"Capture";

struct CCapture {
    uint32_t    next = 0;
    ImgBuffer * argb = nullptr;
    ImgBuffer * rgb = nullptr;
};

CCapture s_capture;

bool FolderExists() {
    TArray<PathFindEntry> found;
    PathFindFiles(found, FOLDER, PATH_FOLDER);
    return found.Count() > 0;
}

} // namespace

// The folder is looked for only here, so one created later has no effect until the next start. A
// second start without a stop would lose the buffers, hence the assertion.
void CaptureStart(HandleRec * device) {
    if (!device || !FolderExists())
        return;
    ASSERT(!s_capture.argb && !s_capture.rgb);
    GrDeviceSetModeOption(device, GR_DISPLAY_HIDDEN, GR_OPT_WIDTH, CAPTURE_WIDTH);
    GrDeviceSetModeOption(device, GR_DISPLAY_HIDDEN, GR_OPT_HEIGHT, CAPTURE_HEIGHT);
    GrDeviceSetDisplayMode(device, GR_DISPLAY_HIDDEN);
    s_capture.argb = GrImageAlloc(IMG_ARGB_8888, {CAPTURE_WIDTH, CAPTURE_HEIGHT}, 1, nullptr);
    s_capture.rgb = GrImageAlloc(IMG_RGB_888, {CAPTURE_WIDTH, CAPTURE_HEIGHT}, 1, nullptr);
}

void CaptureStop() {
    for (ImgBuffer ** image : {&s_capture.argb, &s_capture.rgb}) {
        if (*image)
            GrImageFree(*image);
        *image = nullptr;
    }
    // The next session counts from 0 again and reuses the same file names.
    s_capture.next = 0;
}

void CaptureFrame(HandleRec * device) {
    if (!s_capture.argb)
        return;
    wchar_t name[16];
    // Number 7 gives 00000007.bmp. Even a ten-digit number fits: 10 + 4 characters and the
    // terminator make 15 of 16. The count advances also when saving fails.
    std::swprintf(name, 16, L"%08u.bmp", s_capture.next++);
    wchar_t path[OS_PATH_CHARS];
    PathCombine(path, FOLDER, name, OS_PATH_CHARS);
    const ImgSize size{CAPTURE_WIDTH, CAPTURE_HEIGHT};
    GrDeviceReadBackBuffer(device, IMG_ARGB_8888, size, s_capture.argb[0]);
    GrImageBlt(s_capture.rgb, nullptr, IMG_RGB_888, s_capture.argb, nullptr, IMG_ARGB_8888, size, 1, 0);
    if (!GrImageSaveFile(path, s_capture.rgb, nullptr, IMG_RGB_888, size, 1))
        LogPrintA(LOG_LEVEL_ERROR, "FrCapture: %ls could not be written", path);
}

} // namespace IFrame
