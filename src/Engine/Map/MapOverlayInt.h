// The map's overlays inside the map: the record behind an overlay handle, the list of the live
// ones, and what the map's update, draw and close do with them.
#pragma once
#include "Engine/Map/Map.h"

#include <cstdint>
#include <vector>

namespace ITerrain { struct CTerrain; }

namespace IMapOverlay {

// One texture layer: its texture, flags (MAP_OVERLAY_*) and animation fields in the order of
// MapOverlaySetLayerParams' field numbers.
struct Layer {
    HandleRec * texture = nullptr;
    uint32_t    flags = 0;
    float       fields[7] = {0.5f, 0.0f, 0.5f, 0.1f, 0.0f, 2.0f, 0.7853982f};
};

enum : uint32_t { FLAG_DISC = 0x1, FLAG_REBUILD = 0x2, FLAG_HIDDEN = 0x4 };
enum : uint32_t {
    FIELD_ALPHA_DEPTH,
    FIELD_ALPHA_PHASE,
    FIELD_ALPHA_FREQUENCY,
    FIELD_SCALE_DEPTH,
    FIELD_SCALE_PHASE,
    FIELD_SCALE_FREQUENCY,
    FIELD_ROTATION_SPEED,
    FIELD_COUNT
};

class COverlay : public CRefCounted {
public:
    ~COverlay() override;

    uint32_t           color = 0xFFFFFFFF;
    Vec2               direction = {0.0f, 1.0f};  // (c, s): the sine and cosine of its turn
    uint32_t           flags = FLAG_REBUILD;
    HandleRec *        geometry = nullptr;
    uint32_t           geometryKey = 0;
    std::vector<Layer> layers;
    HandleRec *        material = nullptr;
    HandleRec *        model = nullptr;
    MapPosition        position = {};
    float              radius = 1.0f;
    float              rect[4] = {};
    Vec2               textureFactors = {};  // (su, sv)
    float              scaleDivisor = 1.0f;
    COverlay *         prev = nullptr;
    COverlay *         next = nullptr;

    // The map's resources: model and geometry (the terrain's) go, the rest stays.
    void ReleaseGeometry();
};

// The list of the map's live overlays and its clock.
struct OverlayList {
    double     time = 0.0;
    COverlay * first = nullptr;
    bool       rebuildAll = false;
};
OverlayList & List();

COverlay * From(HMapOverlay overlay);

// The texture transform of a layer at `time` into stack 3 (on top of what is there), and the
// model part's opacity that its alpha pulse gives (the colour's own byte without one).
uint8_t LayerTransform(const COverlay & overlay, const Layer & layer, double time);

} // namespace IMapOverlay

// Each draw of the map: the overlays rebuild what they must from `terrain` (null: no terrain
// geometry) and add their models to `list`, their texture transforms set for the clock.
void MapOverlaysDraw(ITerrain::CTerrain * terrain, float elapsed, std::vector<HandleRec *> * list);
// The camera moved: every drawn overlay rebuilds at the next draw.
void MapOverlaysCameraChanged();
// The map closes: the overlays' geometry goes with its terrain, and the clock restarts.
void MapOverlaysMapClosed();
