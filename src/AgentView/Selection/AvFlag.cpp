// The Selection folder: picking, selection, target cycling and the ground flags.
// The ground flags 0-7 and the selection marker: ghost models standing on the map until removed.
#include "AgentView/Effects/AvGhost.h"
#include "AgentView/Selection/AvSelect.h"
#include "AgentView/AvUtil.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace IAvFlag {

constexpr uint32_t MOST = std::size(AV_FLAG_MODELS);

std::vector<CGhost *> s_flags;
CGhost *              s_marker;

// A ghost of the file standing on the ground at the point; null (with a line) when it fails.
CGhost * Create(uint32_t file, const MapPosition & point) {
    Vec3 at = {};
    AvGroundPoint(&at, {point.x, point.y}, point.plane);
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(file, name);
    CGhost * ghost = AvGhostCreateFromFile(name, 0, AV_GHOST_FOREVER, at, AV_GHOST_FLAG_UNCHECKED);
    if (!ghost)
        AvLogPrintf(2, L"Ground marker model %08x not created", file);
    return ghost;
}

void FlagEnded(CGhost * ghost, uint32_t) {
    auto at = std::find(s_flags.begin(), s_flags.end(), ghost);
    ASSERT(at != s_flags.end());
    s_flags.erase(at);
}

void MarkerEnded(CGhost * ghost, uint32_t) {
    if (ghost == s_marker)
        s_marker = nullptr;
}

} // namespace IAvFlag

void AvFlagSet(uint32_t index, const MapPosition & point) {
    using namespace IAvFlag;
    if (index >= MOST) {
        AvLogPrintf(2, L"Flag %u refused", index);
        return;
    }
    AvFlagClear(index);
    if (!AvManagerViewsActive())
        return;
    if (s_flags.size() <= index)
        s_flags.resize(index + 1);
    CGhost * ghost = Create(AV_FLAG_MODELS[index], point);
    if (!ghost)
        return;
    ObjectSetHandler(ghost, FlagEnded);
    s_flags[index] = ghost;
}

void AvFlagClear(uint32_t index) {
    using namespace IAvFlag;
    if (index >= s_flags.size() || !s_flags[index])
        return;
    AvGhostDestroy(s_flags[index]);
    s_flags[index] = nullptr;
}

void AvFlagShutdown() {
    // The ghosts went with the ghost module before.
    IAvFlag::s_flags.clear();
}

uint32_t AvFlagCount() {
    return uint32_t(std::count_if(IAvFlag::s_flags.begin(), IAvFlag::s_flags.end(), [](CGhost * g) { return g; }));
}

void AvSelectCreateMarker(const MapPosition & point) {
    using namespace IAvFlag;
    if (!AvManagerViewsActive())
        return;
    if (s_marker)
        AvGhostDestroy(s_marker);
    s_marker = Create(AV_SELECT_MARKER_MODEL, point);
    if (s_marker)
        ObjectSetHandler(s_marker, MarkerEnded);
}

void AvSelectForgetMarker() {
    IAvFlag::s_marker = nullptr;
}
