// The font clock and the per-frame upkeep: page counter and the frequency check of builds.
#include "Engine/Gr/GrFontInt.h"
#include "Base/rtl/Time.h"
#include "Engine/Gr/GrPerfInt.h"
#include "Engine/Gr/GrDevInt.h"

namespace IGrFont {

constexpr uint32_t BUSY_BUILDS = 50;
constexpr uint32_t FREQUENT_BUILDS = 800;
constexpr uint32_t QUIET_MS = 100;

uint32_t s_clock;
bool     s_clockSet;
uint32_t s_frameBuilds;
uint32_t s_busyFrames;
uint32_t s_builds;

} // namespace IGrFont

uint32_t IGrFont::Clock() {
    return s_clock;
}

void IGrFont::CountBuild() {
    ++s_frameBuilds;
}

void GrFontUpdate() {
    using namespace IGrFont;
    const uint32_t pages = PageCount();
    if (pages)
        IGrPerf::AddCounter(3, pages);
    uint32_t n = s_frameBuilds;
    if (n > BUSY_BUILDS) {
        // The first busy frame after a calm spell adds nothing; s_busyFrames then goes up by one
        // per busy frame and down by one per calm one. Steady frames of 60 builds add 0, then 60
        // each less one of decay, and pass 800 on the 15th.
        if (!s_busyFrames)
            n = 0;
        ++s_busyFrames;
    } else if (s_busyFrames) {
        --s_busyFrames;
    }
    s_builds += n;
    s_frameBuilds = 0;
    // s_clock still holds the previous update's time in the test below, and the unsigned
    // difference stays right when the millisecond count wraps.
    const uint32_t now = TimeGetMs();
    if (s_builds >= FREQUENT_BUILDS) {
        IGrDdi::Callbacks()->trace("GrFontBuildModel(): Extremely frequent calls. %u pages allocated.", pages);
        s_builds = 0;
    } else if (s_clockSet && now - s_clock > QUIET_MS) {
        s_builds = 0;
    } else if (s_builds) {
        --s_builds;
    }
    s_clock = now;
    s_clockSet = true;
}
