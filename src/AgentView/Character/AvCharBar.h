// A character's status bar (energy is bar 0, health bar 1): fractions of its maximum, a cap the
// value cannot pass, and the rates at which both move.
#pragma once
#include "Engine/Gr/GrDyn.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Model/Model.h"

#include <cstdint>

struct CharBar {
    float    capRate = 0.0f;    // per second
    float    valueRate = 0.0f;  // per second
    float    cap = 1.0f;        // 0..1
    float    value = 1.0f;      // 0..1
    uint32_t max = 0;           // points; 0 = not reported yet
};
static_assert(sizeof(CharBar) == 20);

// min(value, cap) clamped to 0..1.
float CharBarShown(const CharBar & bar);
void  CharBarReset(CharBar * bar);
void  CharBarAdvance(CharBar * bar, float elapsed);
// Adds to the shown value; answers the change actually made.
float CharBarAdd(CharBar * bar, float delta);
// 0 resets the bar; another maximum rescales value, cap and rates so the points stay.
void  CharBarSetMax(CharBar * bar, uint32_t max);

// The small bar over a character's head showing its health, and the bobbing marker over a targeted
// character. The bar is 16 vertices in 4 quads: both ends and the middle of the filled part, and
// the empty part; each quad takes its picture from a row of the bar texture.

struct AvCharBarVertex {
    float position[3];
    float uv[2];
    float uv2[2];  // the row of the mode
};
static_assert(sizeof(AvCharBarVertex) == 28);

constexpr uint32_t AV_CHAR_BAR_VERTICES = 16;
constexpr uint32_t AV_CHAR_BAR_TEXTURE = 0x0101757A, AV_CHAR_MARKER_TEXTURE = 0x01019A8A;

class CCharHealthBar {
public:
    CCharHealthBar();
    ~CCharHealthBar();
    CCharHealthBar(const CCharHealthBar &) = delete;
    CCharHealthBar & operator=(const CCharHealthBar &) = delete;

    // Clamped to 0..1 (not a number reads as 0); rebuilt from a change of 0.005, or on reaching 0.
    void SetFraction(float fraction);
    void SetMode(uint32_t mode);
    void SetColour(uint32_t argb);
    // Facing the camera over `position` (the head); the marker too with AV_VIEW_TARGETED.
    void Draw(const Vec3 & position, uint32_t viewFlags, ModelRenderList * models);

    float      Fraction() const { return m_fraction; }
    uint32_t   Mode() const { return m_mode; }
    HGrDynaset Geometry() const { return m_geometry; }
    // Rebuilds since construction.
    uint32_t   Builds() const { return m_builds; }

private:
    void Build();

    HGrDynaset m_geometry = nullptr;
    HGrModel   m_bar = nullptr;
    HGrModel   m_marker = nullptr;
    float      m_fraction = 1.0f;
    uint32_t   m_mode = 0;
    uint32_t   m_builds = 0;
};

// The bar material and the shared marker model, made once and released once.
void  AvCharBarInitialize();
void  AvCharBarShutdown();
// The marker bobs: 8 radians a second.
void  AvCharAdvanceMarker(float elapsed);
float AvCharMarkerAngle();
