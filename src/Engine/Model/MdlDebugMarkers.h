// Overlay models of the size records, lights and sound events: built shapes with their own
// materials, closed once the model holds them.
#pragma once
#include "Engine/Gr/GrModel.h"
#include "Engine/Model/MdlRecords.h"

// An upright cylinder of the record's radius between its top and bottom heights (along -z).
HGrModel ModelOverlaySizeCylinder(const MdlVec3 & record);
// A tall yellow pole; none without lights.
HGrModel ModelOverlayLights(const ModelGeometry * geometry);
// Per sound event a box at its offset and a cylinder of its radius (1080 where it gives none);
// none without sound events.
HGrModel ModelOverlaySounds(const ModelFile * file);
