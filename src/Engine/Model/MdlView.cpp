// The view stack: one entry from the start, copies pushed by nested views (at most nine).
#include "Engine/Model/MdlView.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Model/Model.h"

#include <cmath>
#include <vector>

namespace IMdlView {

constexpr size_t   MAX_ENTRIES = 9;
constexpr uint32_t LOG_DEVELOPER = 0;  // developer warnings

// The reserve covers the full depth, so pushes within the limit do not move the entries and
// references from ModelViewTop hold.
std::vector<ModelViewEntry> & Stack() {
    static std::vector<ModelViewEntry> stack = [] {
        std::vector<ModelViewEntry> entries(1);
        entries.reserve(MAX_ENTRIES);
        return entries;
    }();
    return stack;
}

} // namespace IMdlView

// Skips 0 when the counter wraps, so the stamp is not 0 after a touch.
void ModelViewTouch() {
    if (++IMdlView::g_stamp == 0)
        IMdlView::g_stamp = 1;
}

const ModelViewEntry & ModelViewTop() {
    return IMdlView::Stack().back();
}

// Changes the top entry only. The camera position and the stamp are updated even when a vertical
// direction leaves both matrices as they were.
void ModelViewChanged(float x, float y, float z, float forwardX, float forwardY, float forwardZ) {
    ModelViewEntry & top = IMdlView::Stack().back();
    top.camera = {x, y, z};
    ModelViewTouch();
    Vec3 n = {-forwardX, -forwardY, -forwardZ};
    // Without a horizontal part the division for `h2` would be by zero.
    if (n.x == 0 && n.y == 0) {
        LogPrintA(IMdlView::LOG_DEVELOPER, "ModelViewChanged: vertical camera detected, not updating view");
        return;
    }
    // (hx, hy) is the horizontal direction turned by 90 degrees: forward (1, 0, 0) gives (0, 1).
    // The columns of `facing` are this vector, the reversed view direction and their cross
    // product; `vertical` keeps z upright. For a level view both matrices are equal.
    const float h2 = 1.0f / std::sqrt(forwardX * forwardX + forwardY * forwardY);
    const float hx = -forwardY * h2, hy = forwardX * h2;
    const float n3 = 1.0f / std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    n = {n.x * n3, n.y * n3, n.z * n3};
    const float facing[3][4] = {{hx, n.x, n.z * hy, 0}, {hy, n.y, -n.z * hx, 0}, {0, n.z, hx * n.y - hy * n.x, 0}};
    const float vertical[3][4] = {{hx, -hy, 0, 0}, {hy, hx, 0, 0}, {0, 0, 1.0f, 0}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            top.facing[r][c] = facing[r][c];
            top.vertical[r][c] = vertical[r][c];
        }
}

// The nested view starts as a copy of the outer one, which ModelViewPop uncovers unchanged.
void ModelViewPushTop() {
    std::vector<ModelViewEntry> & stack = IMdlView::Stack();
    ASSERT(stack.size() < IMdlView::MAX_ENTRIES);
    stack.push_back(stack.back());
    ModelViewTouch();
}

void ModelViewPop() {
    std::vector<ModelViewEntry> & stack = IMdlView::Stack();
    // The first entry must stay, as ModelViewTop reads the last element unchecked.
    ASSERT(stack.size() > 1);
    stack.pop_back();
    ModelViewTouch();
}
