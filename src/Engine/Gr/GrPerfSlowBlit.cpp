// The blitter diagnostic: conversions that needed more than one step.
#include "Engine/Gr/GrPerfInt.h"
#include "Base/rtl/Str.h"
#include "Engine/Gr/GrDevInt.h"

#include <cstdio>

namespace IGrPerf {

std::string FormatName(ImgFormat format) {
    // The array ends with the call, so the name goes back as a string of its own.
    char name[64];
    StrWideToUtf8(name, ImgFmtGetName(format), sizeof(name));
    return name;
}

} // namespace IGrPerf

std::string IGrPerf::SlowBlitText(const char function[], ImgFormat target, ImgFormat source, uint32_t flags) {
    // snprintf cuts longer text to 255 characters. Flags 0x3, for instance, append " (blending)
    // (preserve alpha)". The FormatName temporaries live until the whole call is done, which keeps
    // their c_str pointers valid.
    char text[256];
    std::snprintf(text, sizeof(text), "%s: No direct blitter for conversion from %s to %s%s%s%s", function,
                  FormatName(source).c_str(), FormatName(target).c_str(), flags & 0x1 ? " (blending)" : "",
                  flags & 0x4 ? " (preserve rgb)" : "", flags & 0x2 ? " (preserve alpha)" : "");
    return text;
}

void GrPerfReportSlowBlit(const char file[], int line, const char function[], ImgFormat target, ImgFormat source,
                          uint32_t flags) {
    std::string text = IGrPerf::SlowBlitText(function, target, source, flags);
    IGrDdi::Callbacks()->trace("%s(%d): %s", file, line, text.c_str());
}
