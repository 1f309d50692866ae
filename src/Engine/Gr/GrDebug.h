// Debug drawing: flat-coloured substitute materials, a clear that shows the colour target, and
// the back end's performance overlay. Modes: 0 normal, 1 overlay, 2-5 substitutes.
#pragma once
#include "Base/rtl/Handle.h"

#include <cstdint>
#include <utility>
#include <vector>

class CGrMaterial;

// One substitute; the material holds one reference.
struct GrDebugMaterial {
    CGrMaterial * material;
    uint32_t      collageId;
    uint32_t      objectId;
    uint32_t      objectFlags;
    uint32_t      creationFlags;
};

class GrDebugDraw : public CRefCounted {
public:
    GrDebugDraw(bool clearOverride, std::vector<GrDebugMaterial> entries)
        : m_clearOverride(clearOverride), m_entries(std::move(entries)) {}
    ~GrDebugDraw() override;

    // The substitute for a part with these material object flags and creation flags.
    virtual const GrDebugMaterial & Substitute(uint32_t objectFlags, uint32_t creationFlags) const;

    bool                                 ClearOverride() const { return m_clearOverride; }
    const std::vector<GrDebugMaterial> & Entries() const { return m_entries; }

private:
    bool                         m_clearOverride;
    std::vector<GrDebugMaterial> m_entries;
};

// The object of modes 2-5 with one reference, none for others. Every call switches the
// default device's performance overlay on (mode 1) or off.
GrDebugDraw * GrDebugCreate(uint32_t mode);
// Modes 2 and 3 clear the colour target too, to dark blue.
void          GrDebugClearHook(const GrDebugDraw * debug, uint32_t * flags, uint32_t * argb);
