#include "GcTestSupport.h"

#include "Net/Game/GcConn.h"
#include "Net/Game/GcLayer.h"

#include <algorithm>
#include <cstring>

#include <mutex>

namespace {

std::mutex g_mutex;
std::vector<GcPosted> g_posted;
std::vector<GcPosted> g_app;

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

std::vector<GcPosted> & GcTestAppMessages() {
    return g_app;
}

bool GcTestPump(uint32_t id) {
    for (std::vector<GcPosted> posted = GcTestTakePosted(); !posted.empty(); posted = GcTestTakePosted())
        for (GcPosted & m : posted)
            if (!GcOnConnMessage(m.id, m.key, uint32_t(m.data.size()), m.data.data()))
                g_app.push_back(std::move(m));
    GcFlushOutput(0);
    return std::any_of(g_app.begin(), g_app.end(), [id](const GcPosted & m) { return m.id == id; });
}

uint32_t GcTestWord(const GcPosted & m, size_t index) {
    uint32_t value = 0;
    if (m.data.size() >= (index + 1) * 4)
        std::memcpy(&value, m.data.data() + index * 4, 4);
    return value;
}
