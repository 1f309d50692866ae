// The 3-D model view: one model file rendered into the frame with the view's own camera, one
// directional light and the model's animation. Commands change what the next drawing shows and
// never draw by themselves.
#pragma once
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Model/Model.h"

#include <cstdint>

// Commands.
enum : uint32_t {
    CTL_3D_MODEL_SET_EYE = 70,       // data: const Vec3 *
    CTL_3D_MODEL_SET_LIGHT = 71,     // data: const Ctl3dModelLight *
    CTL_3D_MODEL_NOTHING = 72,
    CTL_3D_MODEL_SET_MODEL = 73,     // data: const wchar_t * const * (the file name's pointer)
    CTL_3D_MODEL_PLAY = 74,          // data: const Ctl3dModelPlay *
    CTL_3D_MODEL_SET_TARGET = 75,    // data: const Vec3 *
};

// Colours are red, green, blue bytes. Both intensities 0: the view has no light.
struct Ctl3dModelLight {
    uint8_t mainColour[3];
    float   mainIntensity;
    Vec3    direction;
    uint8_t secondColour[3];
    float   secondIntensity;
};
static_assert(sizeof(Ctl3dModelLight) == 28);

struct Ctl3dModelPlay {
    uint32_t flags;
    uint32_t sequence;
};
static_assert(sizeof(Ctl3dModelPlay) == 8);

class CCtl3dModel : public CCtl {
public:
    ~CCtl3dModel();
    static void OnPreCreate(uintptr_t data);
    void OnCacheDraw(uintptr_t data);
    void OnMessage(const FrameMsg * msg, uintptr_t data, uintptr_t result);

    Vec3            m_eye{};
    Vec3            m_target{};
    HGrLight        m_light = nullptr;
    HGrLightZone    m_lightZone = nullptr;
    HModel          m_model = nullptr;
    ModelRenderList m_parts;

private:
    void SetLight(const Ctl3dModelLight & light);
    void SetModel(const wchar_t name[]);
    void ReleaseLight();
};

// FrCreate (parent, style, child id, Ctl3dModelProc, 0, name).
void Ctl3dModelProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void Ctl3dModelSetVector(FrameId frame, const Vec3 & eye);
void Ctl3dModelSetLight(FrameId frame, const Vec3 & direction, const uint8_t secondColour[3], float secondIntensity,
                        const uint8_t mainColour[3], float mainIntensity);
void Ctl3dModelSetModel(FrameId frame, const wchar_t name[]);
void Ctl3dModelSetPair(FrameId frame, uint32_t sequence, uint32_t flags);
