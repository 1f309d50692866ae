// Text models: GrFontBuildModel of a 40-character line of the built-in font on a device whose
// back end discards what it is sent, each model closed again (its rectangle goes back to the
// page). Informative: builds per millisecond; the target is under 0.25 ms per build.
#include "BenchUtil.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrFont.h"

#include <cwchar>

namespace {

constexpr wchar_t LINE[] = L"Sphinx of black quartz, judge my vow! 42";
static_assert(sizeof(LINE) / sizeof(LINE[0]) == 41);
constexpr int BUILDS = 200;  // per timing

DdiResult Discard(uint32_t, uint32_t, const void *) {
    return DDI_OK;
}

} // namespace

int main() {
    GrDdiSetTestBackEnd(DDI_BACKEND_DX9, Discard);
    HGrDevice device = GrDeviceCreate(DDI_BACKEND_DX9, 0, nullptr);
    if (!device)
        return std::printf("no device\n"), 1;
    HGrFont font = GrFontCreateDefault();
    const uint32_t white = 0xFFFFFFFF;
    const FntClip clip = {0, 0, 1024, 768};
    auto build = [&] {
        for (int i = 0; i < BUILDS; ++i) {
            HandleClose(GrFontBuildModel(font, LINE, 40, 21, {10, 10, 0}, clip, &white, GR_TEXT_SHADOW));
            if (i % 50 == 49)
                GrDevicePresent(device);
        }
    };
    build();
    const double seconds = BenchMedianSeconds(7, build);
    BenchReportEnv("GrFontBuildModel", BUILDS / (seconds * 1e3), nullptr, "builds/ms");
    HandleClose(font);
    HandleClose(device);
    return 0;
}
