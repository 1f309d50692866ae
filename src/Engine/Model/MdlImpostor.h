// Impostors: a far model drawn as one camera-facing quad showing a picture of it taken from the
// nearest of eight directions. Pictures live in rectangles of a fixed pool of texture sheets and
// are shared by every instance of the same model facing into the same 45-degree sector.
#pragma once
#include "Base/rtl/RtlMath.h"
#include "Engine/Gr/GrModel.h"

#include <cstdint>

class ModelFile;
class ModelGeometry;
struct ModelViewEntry;

constexpr int64_t MODEL_IMPOSTOR_FULL_WEIGHT = 150000;  // a full fade: 1.5 s of model time

// The sheets, made when the default device supports impostors (else impostors stay off), and
// everything drawn into them; instances draw as models while they do not exist.
void     ModelImpostorsCreate();
void     ModelImpostorsDestroy();
uint32_t ModelImpostorsEnabled();

// Enrols an instance (creation flag 0x40 passed as `flag`): the use index, 1 or more.
uint32_t ModelImpostorUseCreate(ModelGeometry * geometry, ModelFile * file, const Vec3 & position,
                                const Vec3 & forward, const Vec3 & up, uint32_t flag);
// 0 does nothing (and returns 0).
uint32_t ModelImpostorUseDestroy(uint32_t use);
// The instance's new placement; 0 does nothing.
void     ModelImpostorUsePlace(uint32_t use, const Vec3 & position, const Vec3 & forward, const Vec3 & up);

// Per frame: 1 when the impostor is to be drawn; `considered` becomes 1 once its picture was
// asked for (it may still be missing).
uint32_t ModelImpostorSelect(uint32_t use, const ModelViewEntry & view, float distanceSq, int64_t clock,
                             uint32_t animateFlags, uint32_t * considered);
// Places the quad by the view's facing rows, the horizontal view direction and the instance scale.
void     ModelImpostorPlaceQuad(uint32_t use, const float rows[3][4], const Vec3 & direction, float scale);
// The model's share of `requested` opacity; 1 when the impostor has fully replaced the model.
uint32_t ModelImpostorFade(uint32_t use, uint32_t * modelOpacity, uint32_t requested);
int64_t  ModelImpostorWeight(uint32_t use);
HGrModel ModelImpostorModel(uint32_t use);

// From ModelAdvanceTime with the clock before its step: pictures drawn again after a device
// flush-count change, and every 0.5 s sheet space reclaimed from pictures nobody looked at.
void     ModelImpostorsTick(int64_t clock);
