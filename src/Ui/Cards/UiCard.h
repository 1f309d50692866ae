// A card of the card chooser: its face with the caller's picture, a clone of the frame that all
// cards share, the glowing ring shown while it is the chosen one, and its label's text models.
#pragma once
#include "Base/rtl/Handle.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Frame/Frame.h"

#include <cstdint>
#include <vector>

using HGrModel = HandleRec *;

// Card flags.
enum : uint32_t {
    UI_CARD_ENTERED = 0x01,     // its entry sound was played
    UI_CARD_SELECTABLE = 0x02,
    UI_CARD_HIGHLIGHTED = 0x04,  // under the mouse, or the chosen one
    UI_CARD_CHOSEN = 0x08,       // the chosen mark
    UI_CARD_VERTICAL = 0x10,     // the label runs downwards
    UI_CARD_DRAWN = 0x20,        // drawn this frame
};

class CUiCard {
public:
    // `inner` is the face's rectangle, `uv` the picture's u0, v0, u1, v1.
    CUiCard(HandleRec * faceMaterial, const FrRect & inner, const float uv[4]);
    ~CUiCard();
    CUiCard(const CUiCard &) = delete;
    CUiCard & operator=(const CUiCard &) = delete;

    // The size and the ring's scroll by dt seconds.
    void Step(float dt);
    // The parts' transforms under the world stack's top; `labelScale` is scene units per label unit.
    void Place(const Vec3 & labelScale);
    // Whether a ray from the origin along the unit direction hits the face (current view).
    bool RayTest(const Vec3 & origin, const Vec3 & direction);
    // Face, label models, the ring when `chosen`, frame.
    void Collect(std::vector<HGrModel> * list, bool chosen) const;
    void SetFaceMaterial(HandleRec * material);

    // Where the chooser stood the card when Place last ran: its slot and rise on the arc, and
    // the card's size then. A card without labels still at that pose keeps its transforms.
    struct Pose {
        float slot, rise, size;
    };
    bool StillAt(const Pose & pose) const;
    void Posed(const Pose & pose);
    // The arc moved: the next frame places the card again.
    void ForgetPose() { m_posed = false; }

    // The label: the encoded text, then the decoded text after it once it arrives.
    void SetText(const wchar_t encoded[]);
    void AppendDecoded(const wchar_t decoded[]);
    void DropDecoded();
    bool HasText() const { return !m_text.empty(); }
    const wchar_t * Encoded() const { return m_text.data(); }
    // Rebuilds the label models from the decoded text in a box of the chooser's label size;
    // nothing without decoded text.
    void BuildLabel(FrameId frame, float boxWidth, float boxHeight);

    uint32_t flags = 0;

    // The size's smoothing spring, the ring's texture scroll and the label's parts.
    MathSmoothDampRec size{0.1f, 1.0f, 1.0f, 0.0f};
    float ringScroll = 0;
    const std::vector<HGrModel> & LabelModels() const { return m_labels; }
    const Vec3 & LabelOffset() const { return m_labelOffset; }
    uint32_t LabelColour() const { return m_labelColour; }
    HGrModel Face() const { return m_face; }
    HGrModel Frame() const { return m_frame; }
    HGrModel Ring() const { return m_ring; }

private:
    void SetLabel(std::vector<HGrModel> && models, std::vector<FrRect> && boxes, const Vec3 & offset, uint32_t colour);

    HGrModel               m_frame = nullptr;
    HGrModel               m_face = nullptr;
    HGrModel               m_ring = nullptr;
    FrRect                 m_inner{};
    std::vector<wchar_t>   m_text;      // the encoded text and its terminator, then the decoded one
    int32_t                m_mark = -1;  // where the decoded text starts, -1 for none
    std::vector<FrRect>    m_glyphBoxes;
    std::vector<HGrModel>  m_labels;
    Vec3                   m_labelOffset{};
    uint32_t               m_labelColour = 0;  // of the models now
    Pose                   m_pose{};
    bool                   m_posed = false;
};

// The shared frame model exists exactly while cards do.
bool UiCardFrameModelExists();
// The generated highlight spot (32 x 32, ARGB words, rows from the top).
std::vector<uint32_t> UiCardSpotImage();
