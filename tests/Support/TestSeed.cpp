/*
 * Picks a seed and prints it before the run starts, flushed so that a crash cannot lose it.
 */
#include "Support/TestSeed.h"

#include <cstdio>
#include <cstdlib>
#include <random>

uint32_t TestSeed(const char name[]) {
    const char * fixed = std::getenv("OV_TEST_SEED");
    // Base 0 accepts decimal and 0x hexadecimal alike.
    const uint32_t seed = fixed && *fixed ? uint32_t(std::strtoul(fixed, nullptr, 0)) : std::random_device{}();
    std::printf("%s seed %u (OV_TEST_SEED=%u repeats it)\n", name, seed, seed);
    std::fflush(stdout);
    return seed;
}
