// Key points of agent-view models, found through one scratch array that the agent view's
// shut-down frees.
#include "AgentView/AvUtil.h"
#include "Base/rtl/EdError.h"

#include <algorithm>
#include <vector>

namespace IAvKeyPoints {

std::vector<Vec3> s_points, s_directions;

// The model's points with the key in the scratch array, which must be free.
size_t Find(HModel model, uint32_t key) {
    ASSERT(s_points.empty() && s_directions.empty());
    ModelFindKeyPoints(model, key, &s_points, &s_directions);
    return s_points.size();
}

void Release() {
    s_points.clear();
    s_directions.clear();
}

} // namespace IAvKeyPoints

bool AvModelGetKeyPoint(HModel model, uint32_t key, Vec3 * out) {
    ASSERT(model && out);
    const bool found = IAvKeyPoints::Find(model, key) != 0;
    *out = found ? IAvKeyPoints::s_points.front() : Vec3{};
    IAvKeyPoints::Release();
    return found;
}

bool AvModelGetKeyPoints(HModel model, uint32_t key, uint32_t count, Vec3 * out) {
    ASSERT(model && (out || !count));
    const bool found = IAvKeyPoints::Find(model, key) >= count;
    if (found)
        std::copy_n(IAvKeyPoints::s_points.begin(), count, out);
    IAvKeyPoints::Release();
    return found;
}

void AvKeyPointsShutdown() {
    std::vector<Vec3>().swap(IAvKeyPoints::s_points);
    std::vector<Vec3>().swap(IAvKeyPoints::s_directions);
}
