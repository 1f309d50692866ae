// The connection layer's posted messages, caught by its post seam from any thread.
#pragma once
#include "Base/rtl/File.h"
#include "Support/TestFolder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct GcPosted {
    uint32_t key;
    uint32_t id;
    std::vector<uint8_t> data;
};

// Installs the catcher (and clears what it caught) or, with false, removes it.
void GcTestCatchPosts(bool on);
std::vector<GcPosted> GcTestTakePosted();
std::vector<GcPosted> GcTestPosted();
size_t GcTestCountPosted(uint32_t id);

// The test thread plays the application thread: runs what the layer posted to itself, flushes
// pending output and keeps the rest (the screens' messages). True once a kept message with the
// id arrived.
bool GcTestPump(uint32_t id);
std::vector<GcPosted> & GcTestApp();
// Waits until a kept message with the id arrived; its index in GcTestApp, or -1.
int  GcTestWaitApp(uint32_t id, size_t from = 0);
uint32_t GcTestWord(const GcPosted & m, size_t offset = 0);
// Starts the layer against the loopback authentication server named in OV_AUTH_PORT and
// waits for its hello; false without the server (the test skips).
bool GcTestConnectLoopback();
void GcTestStopLayer();

// A stream of the default archive, read whole; empty (and *exists false) when it is missing.
std::vector<uint8_t> GcTestReadStream(uint32_t id, uint8_t stream, bool * exists = nullptr);

// An archive in a test folder of its own, the default archive for the object's life.
class CGcTestArchive {
public:
    explicit CGcTestArchive(const char * name);
    ~CGcTestArchive();
    CGcTestArchive(const CGcTestArchive &) = delete;
    CGcTestArchive & operator=(const CGcTestArchive &) = delete;

private:
    CTestFolder m_folder;
    HArchive    m_archive = nullptr;
};

// Calls every sender of the cinematic, guild, item, trade, mission and party groups once.
void GcTestSendEveryGroupRequest();
