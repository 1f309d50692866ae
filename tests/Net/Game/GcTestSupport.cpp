#include "GcTestSupport.h"

#include "Net/Game/GcConn.h"

#include <mutex>

namespace {

std::mutex g_mutex;
std::vector<GcPosted> g_posted;

int Catch(uint32_t key, uint32_t id, uint32_t bytes, const void * data) {
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto * p = static_cast<const uint8_t *>(data);
    g_posted.push_back({key, id, std::vector<uint8_t>(p, p + bytes)});
    return 1;
}

} // namespace

void GcTestCatchPosts(bool on) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_posted.clear();
    }
    GcConnTestSetPost(on ? Catch : nullptr);
}

std::vector<GcPosted> GcTestTakePosted() {
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<GcPosted> taken;
    taken.swap(g_posted);
    return taken;
}

std::vector<GcPosted> GcTestPosted() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_posted;
}

size_t GcTestCountPosted(uint32_t id) {
    std::lock_guard<std::mutex> lock(g_mutex);
    size_t n = 0;
    for (const GcPosted & p : g_posted)
        n += p.id == id;
    return n;
}
