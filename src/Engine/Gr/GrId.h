// Graphics id objects: reference-counted objects that back ends find again by kind and id,
// and the residency of their back-end resources on each device.
#pragma once
#include "Base/rtl/Handle.h"

#include <cstdint>

enum GrObjectKind : int32_t {
    GR_KIND_COLLAGE = 0,
    GR_KIND_DEVICE = 1,
    GR_KIND_DYNASET = 2,
    GR_KIND_VIEW_STATE = 3,
    GR_KIND_GEOSET = 4,
    GR_KIND_MODEL = 5,
    GR_KIND_PERF_GRAPH = 6,
    GR_KIND_MATERIAL_OBJECT = 7,
    GR_KIND_PIXEL_PROGRAM = 8,
    GR_KIND_VERTEX_PROGRAM = 9,
    GR_KIND_TEXTURE = 10,
    GR_KIND_NONE = 11,  // an object without an id
    GR_KIND_COUNT = 11,
};

constexpr uint32_t GR_ID_NONE = 0xffffffff;

// Takes an id from its kind's table at construction; gives it back when released or destroyed.
class GrIdObject : public CRefCounted {
public:
    explicit GrIdObject(GrObjectKind kind);
    ~GrIdObject() override;

    uint32_t Id() const { return m_id; }
    int32_t  Kind() const { return m_kind; }

private:
    friend void GrObjectReleaseId(GrIdObject * object);
    friend void GrObjectRegister(GrIdObject * object, GrObjectKind kind);
    uint32_t m_id = GR_ID_NONE;
    int32_t  m_kind = GR_KIND_NONE;
};

// The object behind a handle of the kind's tag; a null or foreign handle asserts.
GrIdObject * GrObjectFromHandle(GrObjectKind kind, HandleRec * handle);
// The object with an id (what back-end callbacks receive); an empty id asserts.
GrIdObject * GrObjectFromId(GrObjectKind kind, uint32_t id);
// The same, or null when the id holds no object.
GrIdObject * GrObjectFindId(GrObjectKind kind, uint32_t id);
// Tells every back end to drop its resource, returns the id and leaves the object without one.
void         GrObjectReleaseId(GrIdObject * object);
// Gives an object without an id (a pooled one) a new id of the kind.
void         GrObjectRegister(GrIdObject * object, GrObjectKind kind);

// A changed rectangle of a texture.
struct GrIdRect {
    uint32_t left;
    uint32_t top;
    uint32_t right;
    uint32_t bottom;
};

// Back-end callback: the device's back end now holds a resource for (kind, id).
void GrIdSetResident(uint32_t device, uint32_t kind, uint32_t id);
// Queues one release in buffer 0 of every device holding (kind, id).
void GrIdRelease(uint32_t kind, uint32_t id);
// Marks textures used: every entry when count >= 32, else those whose bit is set in mask.
// Ids of GR_ID_NONE are skipped. The priority must not be negative.
void GrIdTouch(uint32_t device, uint32_t count, const uint32_t ids[], uint32_t mask, float priority);
// At the start of a device's flush: the touched set as a command in buffer 1.
void GrIdFlushTouched(uint32_t device);
// At the end of a device's flush: the touched words become zero; their count stays.
void GrIdClearTouched(uint32_t device);
// Queues an update of the rectangle on every device holding the texture.
void GrIdUpdateTexture(uint32_t texture, const GrIdRect & rect);
// At device destruction.
void GrIdFreeDevice(uint32_t device);
