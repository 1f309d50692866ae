// Small services every kind of agent view shares: ground points, animation sequences and their
// fallbacks, the pick ray against a view's cylinder, angle folding and the agent-view log.
#pragma once
#include "Base/rtl/RtlMath.h"
#include "Engine/Model/Model.h"

#include <cstdint>

constexpr int32_t  AV_SEQ_NONE = -1;
constexpr uint32_t AV_SEQ_NO_ID = 0xFFFFFFFF;
constexpr uint32_t AV_SEQ_ALIAS_LETTERS = 9;

// Facts of the current map taken at the agent view's start: the instance kind (2 after the
// shut-down), the map record's type code and flags, and whether the instance is explorable.
void     AvMapHooksInit();
void     AvMapHooksShutdown();
uint32_t AvMapGetInstanceKind();
uint32_t AvMapGetType();
uint32_t AvMapGetFlags();
bool     AvMapIsExplorable();

// (x, y, altitude of the ground under (x, y) on the plane, searched within the radius).
void     AvGroundPoint(Vec3 * out, const Vec2 & point, uint32_t plane, float radius = 1.0f);

// Variant n of the sequences with the id: n = 0 a random one, n >= 1 taken in turn; -1 when the
// model has none.
int32_t  AvSeqPick(HModel model, uint32_t id, uint32_t n);
// Seconds; 1 for AV_SEQ_NONE.
float    AvSeqLength(HModel model, int32_t index);
// Seconds from the sequence's start to the key's first event; +infinity when it has none.
float    AvSeqKeyTime(HModel model, int32_t index, uint32_t key);
// n = 0 the id itself, 1 and 2 its row's fallbacks; AV_SEQ_NO_ID when there is none.
uint32_t AvSeqFallback(uint32_t id, uint32_t n);
// The alias id of a sequence and one of the suffix letters 0-8.
uint32_t AvSeqAliasId(uint32_t id, uint32_t letter);
// Registers the aliases of the fallback rows with the models; once per process.
void     AvSeqRegisterAliases();

// The ray origin + t direction against the upright cylinder around `centre` (z points down:
// `top` < `bottom`). On a hit whose nearer circle crossing is within `distance`, that crossing's
// parameter goes to `distance`.
bool     AvRayHitsCylinder(const Vec3 & centre, const Vec3 & origin, float radius, float top, float bottom,
                           const Vec3 & direction, float * distance);
// Folds by one turn toward [-pi, pi].
float    AvAngleWrap(float angle);

// The first key point of the model with that key; false and (0, 0, 0) when it has none.
bool     AvModelGetKeyPoint(HModel model, uint32_t key, Vec3 * out);
// The first `count` points with the key; false (out untouched) when the model has fewer.
bool     AvModelGetKeyPoints(HModel model, uint32_t key, uint32_t count, Vec3 * out);
// Frees the key point search's scratch array.
void     AvKeyPointsShutdown();

// The camera of the frame.
Vec3     AvGetCameraEye();
// The view direction's x, y part, normalised.
Vec2     AvGetCameraDir2D();
float    AvGetCameraDistance(const Vec3 & point);
// Back to the camera of no frame yet: a new start of the agent view keeps none of the last one's.
void     AvResetCamera();

// The log at `level`; AvLogAgent prefixes the agent's display name once the text is decoded.
void     AvLogPrintf(uint32_t level, const wchar_t format[], ...);
void     AvLogAgent(uint32_t level, const uint16_t * agentName, const wchar_t format[], ...);
