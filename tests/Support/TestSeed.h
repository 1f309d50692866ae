// The seed of a mutation run: OV_TEST_SEED when set, so that a printed failing seed can be run
// again, else a fresh one. Printed either way, with the run's name.
#pragma once
#include <cstdint>

uint32_t TestSeed(const char name[]);
