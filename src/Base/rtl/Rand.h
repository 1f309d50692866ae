// Pseudo-random generators: a multiply-with-carry pair and a Park-Miller variant,
// plus the calling thread's own generator (kept in its property context).
#pragma once
#include <cstdint>

// Two 16-bit multiply-with-carry generators combined into one 32-bit value.
struct RandGen {
    uint32_t seedA;
    uint32_t seedB;
    uint32_t w;
    uint32_t z;
};

void     RandGenInit(RandGen * gen, uint32_t a, uint32_t b);
void     RandGenSeed(RandGen * gen, uint32_t a, uint32_t b);
void     RandGenReset(RandGen * gen);
uint32_t RandGenUnsigned(RandGen * gen);
float    RandGenFloat(RandGen * gen);   // [0, 1)

// Park-Miller with multiplier 48271 (the program's own overflow rule, see Rand.cpp).
struct RandMinStd {
    uint32_t seed;
    uint32_t state;
};

void     RandMinStdSeed(RandMinStd * gen, uint32_t seed);
void     RandMinStdReset(RandMinStd * gen);
uint32_t RandMinStdUnsigned(RandMinStd * gen);
float    RandMinStdFloat(RandMinStd * gen);
uint32_t RandMinStdRange(RandMinStd * gen, uint32_t low, uint32_t high);   // [low, high]

// The calling thread's generator (property slot 0).
void     RandSeed(uint32_t a, uint32_t b);
uint32_t RandUnsigned();
int32_t  RandRange(int32_t low, int32_t high);          // [low, high), high > low
float    RandFloat();                                   // [0, 1)
float    RandFloatRange(float low, float high);
