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
