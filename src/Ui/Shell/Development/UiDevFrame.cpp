// Development builds: the frame the development views draw in, over a plain colour; without a
// model view, a textured quad and a line of the built-in font through the whole renderer, in
// window pixels. A limited run's last frame goes to the -devshot file.
#ifdef OV_DEV
#include "Ui/Shell/Development/UiDevFrame.h"
#include "App/MainDev.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrFont.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrTrans.h"
#include "Ui/Shell/ModelViews/UiModelView.h"
#include "Ui/Shell/Development/UiMapView.h"

#include <cwchar>
#include <string>
#include <vector>

namespace IUiDevFrame {

// The colour behind the views.
constexpr uint32_t CLEAR_COLOUR = 0xFF1E3A5F;
constexpr uint32_t TEXTURE_SIZE = 64;
// Quadrant colours: upper left, upper right, lower left, lower right.
constexpr uint32_t QUADRANTS[4] = {0xFFE02020, 0xFF20C040, 0xFF2040E0, 0xFFF0D020};
constexpr float QUAD_LEFT = 64;
constexpr float QUAD_TOP = 64;
constexpr float QUAD_SIZE = 128;
constexpr float TEXT_LEFT = 64;
constexpr float TEXT_TOP = 224;  // the line's top
constexpr wchar_t TEXT[] = L"Ov draws its first frame";
constexpr uint32_t WHITE = 0xFFFFFFFF;
constexpr float DEPTH = 1000;

struct Scene {
    HGrModel quad = nullptr;
    HGrModel text = nullptr;
    HGrFont  font = nullptr;
    uint32_t width = 0, height = 0;
};
Scene s_scene;

HGrModel BuildQuad(uint32_t height) {
    std::vector<uint32_t> texels(TEXTURE_SIZE * TEXTURE_SIZE);
    const uint32_t half = TEXTURE_SIZE / 2;
    for (uint32_t y = 0; y < TEXTURE_SIZE; ++y) {
        for (uint32_t x = 0; x < TEXTURE_SIZE; ++x)
            texels[y * TEXTURE_SIZE + x] = QUADRANTS[(y < half ? 0 : 2) + (x < half ? 0 : 1)];
    }
    ImgBuffer levels[2] = {reinterpret_cast<uint8_t *>(texels.data()), nullptr};
    HGrTexture texture = GrTextureCreate(levels, IMG_ARGB_8888, {TEXTURE_SIZE, TEXTURE_SIZE}, 1, 0);
    const uint32_t op = 0;
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, 0, 0);
    HandleClose(texture);
    const float bottom = float(height) - QUAD_TOP - QUAD_SIZE;
    const float rect[4] = {QUAD_LEFT, bottom, QUAD_LEFT + QUAD_SIZE, bottom + QUAD_SIZE};
    HGrModel model = GrBuildRectModel(rect, 1, 0, material);
    HandleClose(material);
    GrModelObjectResetTransform(model, 0);
    return model;
}

void Release() {
    for (HandleRec ** handle : {&s_scene.quad, &s_scene.text, &s_scene.font}) {
        if (*handle)
            HandleClose(*handle);
        *handle = nullptr;
    }
    s_scene.width = s_scene.height = 0;
}

// Built again when the window's size changes, since the models are laid out in its pixels
// (x to the right and y upwards from the lower left corner; a text line stands on its y). The
// layout's constants count from the upper left corner.
void Build(uint32_t width, uint32_t height) {
    Release();
    s_scene.width = width;
    s_scene.height = height;
    s_scene.quad = BuildQuad(height);
    s_scene.font = GrFontCreateDefault();
    const float line = float(GrFontGetMetrics(s_scene.font).lineHeight);
    const FntClip everywhere{-1e9f, -1e9f, 1e9f, 1e9f};
    s_scene.text = GrFontBuildModel(s_scene.font, TEXT, uint32_t(std::wcslen(TEXT)), line,
                                    {TEXT_LEFT, float(height) - TEXT_TOP - line, 0}, everywhere, &WHITE, 0);
}

void BindView(uint32_t width, uint32_t height) {
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformOrtho(GR_TRANSFORM_PROJECTION, {0, 0, float(width), float(height)}, DEPTH);
    GrTransformTranslate(GR_TRANSFORM_VIEW, {0, 0, DEPTH / 2});
    HGrModel models[] = {s_scene.quad, s_scene.text};
    GrModelsBindView(2, models);
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
}

void WriteShot(HGrDevice device, uint32_t width, uint32_t height, const wchar_t path[]) {
    std::vector<uint32_t> pixels(size_t(width) * height);
    GrDeviceReadBackBuffer(device, IMG_ARGB_8888, {width, height}, pixels.data());
    ImgBuffer levels[2] = {reinterpret_cast<uint8_t *>(pixels.data()), nullptr};
    if (!GrImageSaveFile(path, levels, nullptr, IMG_ARGB_8888, {width, height}, 1))
        LogPrintA(LOG_LEVEL_ERROR, "The frame could not be written to %ls", path);
}

void Draw() {
    HGrDevice device = nullptr;
    const uint32_t width = GrDeviceGetOption(device, GR_OPT_WIDTH);
    const uint32_t height = GrDeviceGetOption(device, GR_OPT_HEIGHT);
    GrDeviceClear(device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, CLEAR_COLOUR);
    if (!width || !height)
        return;
    if (UiModelViewActive()) {
        UiModelViewDraw(device, width, height);
        return;
    }
    if (UiMapViewActive()) {
        UiMapViewDraw(device, width, height);
        return;
    }
    if (width != s_scene.width || height != s_scene.height)
        Build(width, height);
    BindView(width, height);
    HGrModel models[] = {s_scene.quad, s_scene.text};
    GrDeviceRenderModels(device, 2, models, 0);
}

void Proc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_CACHE_DRAW)
        Draw();
    FrDefaultProc(msg, data, result);
}

} // namespace IUiDevFrame

bool UiDevFrameWanted() {
    return MainDevModel() || MainDevComposite().given || MainDevMap() || MainDevCtlGallery() || MainDevUiDemo() ||
           MainDevPerfOverlay();
}

FrameId UiDevFrameCreate(FrameId parent, uint32_t childId) {
    const FrameId frame = FrCreate(parent, FR_STYLE_CLIP | FR_STYLE_FILL, childId, IUiDevFrame::Proc, 0, L"DevViews");
    FrSetHiddenWithUi(frame, 0);
    return frame;
}

void UiDevFrameRelease() {
    IUiDevFrame::Release();
}

void UiDevShotWrite() {
    const uint32_t width = GrDeviceGetOption(nullptr, GR_OPT_WIDTH);
    const uint32_t height = GrDeviceGetOption(nullptr, GR_OPT_HEIGHT);
    if (!width || !height)
        return;
    // The shot is taken on every drawn frame of a run that ends by itself, so that it holds the
    // last one: the frames the smoothed frame time gives no time are not drawn, and after a slow
    // start those can be the run's last.
    if (const wchar_t * path = MainDevShotPath(); path && MainDevQuitFrames())
        IUiDevFrame::WriteShot(nullptr, width, height, path);
    std::wstring timed;
    if (MainDevShotAfterDue(&timed))
        IUiDevFrame::WriteShot(nullptr, width, height, timed.c_str());
}
#endif

