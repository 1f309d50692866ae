// The head of every model instance: what the frame of an instance with nothing to recompute
// reads, on the object's first cache line, so that `ModelAnimate` finishes that frame inline.
#pragma once
#include "Base/rtl/Handle.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Model/MdlFlags.h"

#include <cstdint>
#include <limits>
#include <vector>

constexpr uint32_t MODEL_HANDLE_KEY = HandleKey("mdl ");

// Detail word: the level the parts hold (bits 0-2), textures ready.
enum : uint32_t {
    MODEL_DETAIL_LEVEL_1        = 0x1,
    MODEL_DETAIL_LEVEL_2        = 0x2,
    MODEL_DETAIL_LEVEL_4        = 0x4,
    MODEL_DETAIL_LEVEL_MASK     = 0x7,
    MODEL_DETAIL_FADING_IN      = 0x10,  // waiting for textures, then fading in
    MODEL_DETAIL_TEXTURES_READY = 0x20,
    MODEL_DETAIL_CLOUDS_HIDDEN  = 0x40,
    MODEL_DETAIL_GEOSETS_HIDDEN = 0x80,
};

class ModelInstance;

// Where a link location of the file was after the last bone pass, in world space.
struct ModelLinkLocation {
    static constexpr float FAR = std::numeric_limits<float>::infinity();
    Vec3     position{FAR, FAR, FAR};
    Vec3     direction{0, 1, 0};  // the bone's y axis
    uint32_t active = 1;
    uint32_t key = 0;
    std::vector<ModelInstance *> children;  // each holds a reference
};

class alignas(64) ModelFrameHead : public CRefCounted {
public:
    explicit ModelFrameHead(uint32_t initialFlags) : flags(initialFlags) {}

    uint32_t flags;
    uint32_t detail = 0;
    uint32_t currentOpacity = 255;
    // The view stamp the level of detail was last chosen under; 0 (never, or moved since) asks
    // for it again.
    uint32_t detailStamp = 0;
    // The view stamp under which the last frame left the instance with nothing to recompute and
    // only its render model to append (no overlay, no link locations, opacity above 0): while
    // its flags stay clear of `MODEL_FLAGS_FULL_FRAME`, the frames under that view only append
    // it. 0: the next frame is a full one.
    uint32_t plainStamp = 0;
    HGrModel renderModel = nullptr;
    HGrModel overlayModel = nullptr;
    std::vector<ModelLinkLocation> links;

    // A move or new parts: the level of detail is chosen again.
    void ForgetDetail() {
        detailStamp = 0;
        plainStamp = 0;
    }
};

// A handle record carries the key only while it holds its object.
inline bool ModelIsLiveHandle(const HandleRec * model) {
    return model && model->accessKey == MODEL_HANDLE_KEY;
}
