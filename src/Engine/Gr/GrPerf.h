// Performance counters with a one-second history of per-frame snapshots, and the graphs that
// the back end's performance overlay draws.
#pragma once
#include "Engine/Image/ImgFmt.h"

#include <cstdint>

struct HandleRec;
using HGrPerfGraph = HandleRec *;

constexpr uint32_t GR_PERF_COUNTER_COUNT = 18;
constexpr uint32_t GR_PERF_FRAMES = 4;       // counter: presents
constexpr uint32_t GR_PERF_LIGHTS = 5;       // counter: most lights one zone choice bound, per frame
constexpr uint32_t GR_PERF_GRAPH_LABELS = 32;

enum GrPerfKind : uint32_t {
    GR_PERF_AVERAGE = 0,      // per frame over the history, rounded
    GR_PERF_PENDING = 1,      // since the last frame step
    GR_PERF_LAST_FRAME = 2,   // newest snapshot minus the one before it
    GR_PERF_LAST_SECOND = 3,  // over the history (frames per second for counter 4)
    GR_PERF_NEWEST = 4,       // the newest snapshot's value
    GR_PERF_KIND_COUNT = 5,
};

// The back end's counters: 2, 6, 7, 14, 15, 16 and 17.
void         GrPerfAddCounter(uint32_t counter, uint32_t value);
// 0 before the first frame step, and for GR_PERF_AVERAGE over a history without frames.
uint32_t     GrPerfGetCounter(uint32_t counter, uint32_t kind);
// At every present: one more frame, a snapshot, and snapshots older than a second go.
void         GrPerfFrame();

// Series names and colours are required; at most GR_PERF_GRAPH_LABELS labels. Copies all.
HGrPerfGraph GrPerfGraphCreate(const wchar_t title[], uint32_t series, const wchar_t * const names[],
                               const uint32_t colours[], const float range[2], uint32_t labelCount,
                               const wchar_t * const labels[]);
// Copies one value per series and tells the default device's back end where they are.
void         GrPerfGraphAddSample(HGrPerfGraph graph, const float values[]);

// Back-end callbacks (slots 21 and 22). An id without a graph gives zero series and labels.
uint32_t     DdiPerfGraphGetData(uint32_t graph, const wchar_t ** title, uint32_t * series,
                                 const wchar_t * const ** names, const uint32_t ** colours, const float ** range,
                                 uint32_t * labelCount, const wchar_t * const ** labels, uint32_t * state);
void         DdiPerfGraphSetState(uint32_t graph, uint32_t state);

// A conversion of the image operations that took more than one step, with its ImgBltMode
// flags, goes to the trace sink.
void         GrPerfReportSlowBlit(const char file[], int line, const char function[], ImgFormat target,
                                  ImgFormat source, uint32_t flags);

#ifdef OV_DEV
// Test seam: counters and history as at start.
void         GrPerfTestReset();
#endif
