// The connection layer's posted messages, caught by its post seam from any thread.
#pragma once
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

// Plays the application thread: runs what the connection layer posted and flushes pending
// output, keeping the messages meant for the screens. True once one with the id arrived.
bool GcTestPump(uint32_t id);
std::vector<GcPosted> & GcTestAppMessages();
// The first 32-bit word of a message's payload.
uint32_t GcTestWord(const GcPosted & m, size_t index = 0);
