// The streak object and its segment slots, shared by the streak list and the segment builder.
#pragma once
#include "AgentView/Ground/AvStreak.h"
#include "Base/rtl/List.h"
#include "Base/rtl/RtlMath.h"
#include "Const/ConstView.h"
#include "Engine/Gr/GrDyn.h"
#include "Engine/Gr/GrModel.h"

#include <cstdint>
#include <vector>

namespace IAvStreak {

// Vertex format 265: position, colour (only the alpha byte is written), one texture set.
struct Vertex {
    float    x, y, z;
    uint32_t colour;
    float    u, v;
};
static_assert(sizeof(Vertex) == 24);

constexpr uint32_t SLOT_VERTICES = 6;
constexpr int32_t  NO_SEGMENT = -1;

class CStreak : public CRefCounted {
public:
    CStreak();
    ~CStreak() override;

    float               age = 0.0f;
    const ConstStreak * kind = nullptr;
    uint8_t             startAlpha = 0;
    float               segmentRate = 0.0f;
    HGrDynaset          dynaset = nullptr;
    float               fadeRate = 0.0f;
    float               fadeTime = 0.0f;
    HGrModel            model = nullptr;
    Vec3                prevP1 = {}, prevP2 = {}, lastP1 = {}, lastP2 = {};
    int32_t             lastSegment = NO_SEGMENT;
    Vec3                boundsMax = {}, boundsMin = {};
    uint32_t            slotCount = 0;
    HModel              source = nullptr;
    uint32_t            emitted = 0;
    CListLink           link;
};

// Every slot fades by round(elapsed x fade rate); dead slots join the free list. False when the
// streak is finished (every slot dead after it made some).
bool Fade(CStreak * streak, Vertex * vertices, float elapsed, std::vector<uint32_t> * freeSlots);
// Segment slot `slot` at parameter t towards the sampled edge (s1, s2).
void BuildSegment(CStreak * streak, Vertex * vertices, uint32_t slot, float t, const Vec3 & s1, const Vec3 & s2);
void Widen(CStreak * streak, const Vec3 & point);

} // namespace IAvStreak
