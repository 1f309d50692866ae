// Fixed-metric procedures for the mark-up pass: every glyph 8 units wide, lines 16 high at a
// pitch of 18 (the framework's gap of 2), wrapping by unit; each run and image is recorded.
// Also built into the host fuzz target, so it uses nothing but the pass's own header.
#pragma once
#include "Engine/Controls/Text/CtlTextMl.h"

#include <string>
#include <vector>

constexpr float ML_FAKE_GLYPH = 8;
constexpr float ML_FAKE_LINE = 16;
constexpr float ML_FAKE_PITCH = 18;

struct MlFakeRun {
    std::wstring          text;  // the units consumed
    FrRect                area;
    Vec2                  penIn;
    Vec2                  penOut;
    FrRect                rect;
    CtlTextMl::TextState  state;
};

struct MlFakeImage {
    HandleRec * material;
    FrRect      rect;
    Vec2        artSize;
    Vec2        viewPos;
    Vec2        viewSize;
    int32_t     linkId;
};

struct MlFakeRecord {
    std::vector<MlFakeRun>   runs;
    std::vector<MlFakeImage> images;
};

// User data: an MlFakeRecord.
void MlFakeText(const CtlTextMl::TextState & state, const FrRect & area, Vec2 * pen, FrRect * runRect, uint32_t * count,
                const wchar_t text[], void * user);
void MlFakeImageProc(const CtlTextMl::TextState & state, HandleRec * material, Vec2 position, Vec2 size, Vec2 artSize,
                     Vec2 viewPos, Vec2 viewSize, void * user);
