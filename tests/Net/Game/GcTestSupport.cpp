/*
 * Lets a test thread play the application thread for the connection layer. Catch stores posted
 * messages in g_posted under a mutex; GcTestPump takes them out, offers each to GcOnConnMessage
 * and keeps those it doesn't handle in g_app, where tests look for them. g_app has no lock, so
 * pumping and reading it belong on one thread. The rest starts and stops the layer around a
 * loopback server and gives tests a default archive to read streams from.
 */
#include "GcTestSupport.h"

#include "Exe/ExeTestSupport.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Conn/GcConn.h"
#include "Net/Game/Session/GcLayer.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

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

// The lock ends before the hook is changed. Only g_posted is cleared; messages kept in g_app stay.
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
    // Swapping empties the queue in one step, so the messages can be handled without the lock. A
    // handler that posts again enters Catch, which takes the same mutex.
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

std::vector<GcPosted> & GcTestApp() {
    return g_app;
}

bool GcTestPump(uint32_t id) {
    // Repeats until a take comes back empty, since handling a message may post further ones.
    for (std::vector<GcPosted> posted = GcTestTakePosted(); !posted.empty(); posted = GcTestTakePosted())
        for (GcPosted & m : posted)
            if (!GcOnConnMessage(m.id, m.key, uint32_t(m.data.size()), m.data.data()))
                g_app.push_back(std::move(m));
    GcFlushOutput(0);
    // Searches everything kept so far, so a message from an earlier pump also gives true.
    for (const GcPosted & m : g_app)
        if (m.id == id)
            return true;
    return false;
}

// Messages before from are ignored, so a caller can pass the old size to wait for a new one. The
// answer is an index because g_app may move its elements as it grows.
int GcTestWaitApp(uint32_t id, size_t from) {
    int found = -1;
    ExeTestWaitFor([&] {
        GcTestPump(0);
        for (size_t i = from; i < g_app.size() && found < 0; ++i)
            if (g_app[i].id == id)
                found = int(i);
        return found >= 0;
    });
    return found;
}

uint32_t GcTestWord(const GcPosted & m, size_t offset) {
    uint32_t value = 0;
    // The offset is in bytes. With 8 bytes of data, offset 4 reads the last word, while offset 5
    // gives 0.
    if (m.data.size() >= offset + 4)
        std::memcpy(&value, m.data.data() + offset, 4);
    return value;
}

bool GcTestConnectLoopback() {
    const char * port = std::getenv("OV_AUTH_PORT");
    if (!port)
        return false;
    g_app.clear();
    GcTestCatchPosts(true);
    GcTestStart(6112);
    const std::wstring address = L"127.0.0.1:" + std::wstring(port, port + std::strlen(port));
    EXPECT_EQ(GcConnSetFixedAuthServer(address.c_str()), 1);
    GcConnConnect(0, nullptr);
    // A missing hello marks the test as failed but still returns true; false means only that no
    // port was set.
    EXPECT_GE(GcTestWaitApp(GC_APP_HELLO), 0);
    return true;
}

void GcTestStopLayer() {
    GcShutdown();
    GcTestCatchPosts(false);
}

std::vector<uint8_t> GcTestReadStream(uint32_t id, uint8_t stream, bool * exists) {
    wchar_t name[FILE_NAME_CHARS];
    FileIdStreamToName(id, stream, name);
    uint32_t error = 0;
    HFile file = FileOpen(name, FILE_OPEN_READ, &error);
    if (exists)
        *exists = file != nullptr;
    std::vector<uint8_t> out;
    if (!file)
        return out;
    uint32_t size = 0;
    if (const uint8_t * bytes = FileRead(file, &size)) {
        out.assign(bytes, bytes + size);
        // The bytes are given back through the file, so this must come before its handle is
        // closed.
        FileFreeData(file, bytes);
    }
    HandleClose(file);
    return out;
}

CGcTestArchive::CGcTestArchive(const char * name) : m_folder(name) {
    uint32_t error = 0;
    m_archive = FileOpenArchive(m_folder.Path(L"test.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error,
                                nullptr);
    EXPECT_NE(m_archive, nullptr);
    FileSetDefaultArchive(m_archive);
}

CGcTestArchive::~CGcTestArchive() {
    // The default is cleared first, so it never names a closed archive. m_folder is destroyed
    // after this body, when the file is no longer open.
    FileSetDefaultArchive(nullptr);
    if (m_archive)
        HandleClose(m_archive);
}
