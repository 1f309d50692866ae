/*
 * Builds the marker models of the debug overlays: a cylinder for a size record, one for lights,
 * and a box with a range cylinder for each sound. Each function returns a new model, or null when
 * the geometry has no lights or the file no sounds. The handles of the materials and geosets used
 * along the way are closed before returning.
 */
#include "Engine/Model/MdlDebugMarkers.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Model/MdlSound.h"

#include <cmath>
#include <cstring>

namespace IMdlDebugMarkers {

constexpr uint32_t SEGMENTS = 30;
constexpr uint32_t SIZE_COLOUR = 0x80808080;
constexpr uint32_t LIGHT_COLOUR = 0xA8FFFF00;
constexpr uint32_t LIGHT_FLAGS = 0x100;
constexpr float    LIGHT_HALF_HEIGHT = 5000.0f;
constexpr float    LIGHT_RADIUS = 100.0f;
constexpr uint32_t SOUND_BOX_COLOUR = 0xA80000FF;
constexpr uint32_t SOUND_BOX_FLAGS = 0x180;
constexpr uint32_t SOUND_RANGE_COLOUR = 0x7F00FF00;
constexpr uint32_t SOUND_RANGE_FLAGS = 0x140;
constexpr float    SOUND_BOX_HALF = 5.0f;
constexpr float    SOUND_HEIGHT = 50.0f;
constexpr float    SOUND_DEFAULT_RADIUS = 1080.0f;

// The event's argument as a radius; none given (0 or not a number) is the default.
float SoundRadius(const MdlSoundBody & body) {
    float radius;
    // The field holds the bits of a float, so they are copied rather than converted as a number.
    std::memcpy(&radius, &body.c, sizeof(radius));
    return radius == 0 || std::isnan(radius) ? SOUND_DEFAULT_RADIUS : radius;
}

}  // namespace IMdlDebugMarkers

HGrModel ModelOverlaySizeCylinder(const MdlVec3 & record) {
    using namespace IMdlDebugMarkers;
    const float radius = record.x, top = record.y, bottom = record.z;
    float zRange[2];
    // Heights count downwards from the origin, so they are negated: top 80 and bottom 20 give -80
    // to -20, and a bottom of 0 or less ends at 0. A negative top instead reaches up from the
    // origin: -80 gives 0 to 80.
    if (top < 0) {
        zRange[0] = 0;
        zRange[1] = -top;
    } else {
        zRange[0] = -top;
        zRange[1] = bottom > 0 ? -bottom : 0;
    }
    const float centre[2] = {0, 0};
    HGrMaterial material = GrBuildSolidMaterial(SIZE_COLOUR);
    HGrModel model = GrBuildCylinderModel(centre, zRange, radius, SEGMENTS, material);
    HandleClose(material);
    if (model) {
        // The identity is in force only around GrModelSetTransform; the pop gives the caller's
        // world transform back.
        GrTransformPush(GR_TRANSFORM_WORLD);
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        GrModelSetTransform(model, 0);
        GrTransformPop(GR_TRANSFORM_WORLD, 1);
    }
    return model;
}

HGrModel ModelOverlayLights(const ModelGeometry * geometry) {
    using namespace IMdlDebugMarkers;
    if (geometry->lights.empty())
        return nullptr;
    const float centre[2] = {0, 0};
    // One cylinder around the origin stands for all lights, whatever their number or position.
    const float zRange[2] = {-LIGHT_HALF_HEIGHT, LIGHT_HALF_HEIGHT};
    HGrMaterial material = GrBuildSolidMaterialEx(LIGHT_COLOUR, LIGHT_FLAGS, 0);
    HGrModel model = GrBuildCylinderModel(centre, zRange, LIGHT_RADIUS, SEGMENTS, material);
    HandleClose(material);
    return model;
}

HGrModel ModelOverlaySounds(const ModelFile * file) {
    using namespace IMdlDebugMarkers;
    if (file->soundBodies.empty())
        return nullptr;
    HGrMaterial boxMaterial = GrBuildSolidMaterialEx(SOUND_BOX_COLOUR, SOUND_BOX_FLAGS, 0);
    HGrMaterial rangeMaterial = GrBuildSolidMaterialEx(SOUND_RANGE_COLOUR, SOUND_RANGE_FLAGS, 0);
    // Parallel lists: entry i of one goes with entry i of the other, two entries per sound.
    std::vector<HandleRec *> geosets, materials;
    for (const MdlSoundBody & body : file->soundBodies) {
        const Vec3 at = ModelSoundOffset(body);
        const float x = at.x, y = at.y, z = at.z, h = SOUND_BOX_HALF;
        geosets.push_back(GrBuildBox({x - h, y - h, z - h}, {x + h, y + h, z + h}));
        materials.push_back(boxMaterial);
        const float centre[2] = {x, y};
        // The range cylinder hangs from the sound's position down 50 units.
        const float zRange[2] = {z, z - SOUND_HEIGHT};
        geosets.push_back(GrBuildCylinderGeoset(centre, zRange, SoundRadius(body), SEGMENTS));
        materials.push_back(rangeMaterial);
    }
    HGrModel model = GrModelCreate(uint32_t(geosets.size()), geosets.data(), materials.data(), nullptr, nullptr);
    // Geosets are closed one by one, but the two materials just once each, since `materials` only
    // repeats them: three sounds make six entries of two handles.
    for (HandleRec * geoset : geosets)
        HandleClose(geoset);
    HandleClose(boxMaterial);
    HandleClose(rangeMaterial);
    return model;
}
