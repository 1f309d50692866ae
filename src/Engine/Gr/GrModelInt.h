// Inside the render-model module: the model object, its parts and its transform block.
#pragma once
#include "Engine/Gr/GrBound.h"
#include "Engine/Gr/GrDyn.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrModel.h"

#include <cstdint>
#include <vector>

namespace IGrModel {

struct CPart {
    GrModelPart                  rec{};  // the record the device files
    uint32_t                     visible = 1;
    GrBoundVolume                worldBound{};
    std::vector<GrModelConstant> constants;
    CIGrDynGeometry *            dynamic = nullptr;  // one reference
    CIGrGeoset *                 geoset = nullptr;   // one reference
    CIGrGeoset *                 hitGeoset = nullptr;  // one more reference on the geoset
    CGrMaterial *                material = nullptr;  // one reference
};

// Slot matrices combined into one drawing matrix per vertex group.
struct CTransformBlock {
    struct Refresh {
        CIGrDynGeometry * source;
        uint32_t          group;  // the part's first group bound
    };
    std::vector<Refresh>       refresh;
    std::vector<GrBoundVolume> groupBounds;
    bool                       dirty = false;
    bool                       boundsStale = false;  // the program ran, the bounds did not follow yet
    std::vector<uint32_t>      partGroupStarts;
    std::vector<GrMatrix4x3>   palette;
    std::vector<GrSphere>      spheres;
    std::vector<int32_t>       program;
    std::vector<int32_t>       slotMap;
};

class CModel : public GrIdObject {
public:
    CModel() : GrIdObject(GR_KIND_MODEL) {}
    ~CModel() override;

    uint32_t                 useCount = 0;
    CTransformBlock          block;
    uint32_t                 userId = 0;
    CIGrView *               view = nullptr;
    CIGrLightZone *          zone = nullptr;
    uint32_t                 layer = 0;
    std::vector<GrMatrix4x3> bumpMatrices;
    uint32_t                 queueCount = 0;
    std::vector<CPart>       parts;
    std::vector<GrMatrix4x3> textureTransforms;
};

CModel * Model(HGrModel model);
CModel * FromId(uint32_t id);
// Installs geometry in a part: a geoset with two references, other sources with one.
void     SetGeometry(CModel * model, CPart * part, GrIdObject * geometry);
void     DropGeometry(CPart * part);

// The transform block: built from the parts, run when dirty or holding dynamic geometry.
void BuildBlock(CModel * model);
void RunBlock(CModel * model);
// Only when needed: matrices and bounds (queue, ray tests, spheres), or the matrices alone.
void UpdateBlock(CModel * model);
void UpdateMatrices(CModel * model);
// Slot matrices kept across a rebuild for new geometry.
void RebuildKeepingSlots(CModel * model);
uint32_t SlotCount(const CModel * model);

} // namespace IGrModel
