// Id objects: the locked id table of each kind, handles and lookups by id.
#include "Engine/Gr/GrDevInt.h"
#include "Base/rtl/IdMgr.h"
#include "Base/rtl/Log.h"

#include <memory>

namespace IGrIdObject {

// One locked id table per kind; id 0 is reserved, so every table starts with an empty entry.
class CIdTables {
public:
    CIdTables() {
        for (auto & table : m_tables) {
            table.lock = std::make_unique<COsCritSect>();
            table.objects.Push(nullptr);
        }
    }
    TIdMgr<GrIdObject> * Get(int32_t kind) { return &m_tables[kind]; }

private:
    TIdMgr<GrIdObject> m_tables[GR_KIND_COUNT];
};

// Made on first use, so objects built by other modules' static initialisers find it.
CIdTables & Tables() {
    static CIdTables tables;
    return tables;
}

// Handle tags by kind; kinds without a handle have none.
constexpr uint32_t TAGS[GR_KIND_COUNT] = {
    0, HandleKey("grdv"), HandleKey("grgm"), 0, HandleKey("grgm"), HandleKey("grmd"),
    HandleKey("grpg"), 0, HandleKey("grmp"), HandleKey("grmp"), 0,
};

} // namespace IGrIdObject

GrIdObject::GrIdObject(GrObjectKind kind) : m_kind(kind) {
    ASSERT(kind >= 0 && kind <= GR_KIND_NONE);
    if (kind != GR_KIND_NONE)
        m_id = IdMgrAdd(IGrIdObject::Tables().Get(kind), this);
}

GrIdObject::~GrIdObject() {
    ASSERT((m_id != GR_ID_NONE) == (m_kind < GR_KIND_NONE));
    if (m_id != GR_ID_NONE)
        GrObjectReleaseId(this);
}

GrIdObject * GrObjectFromHandle(GrObjectKind kind, HandleRec * handle) {
    ASSERT(kind >= 0 && kind < GR_KIND_COUNT);
    auto * object = static_cast<GrIdObject *>(HandleGetObject(handle, IGrIdObject::TAGS[kind]));
    ASSERT(object);
    if (object->Kind() != kind) {
        LogPrintA(LOG_LEVEL_ERROR, "Unexpected type on id object.  Expected %u, got %u.\n", unsigned(kind),
                  unsigned(object->Kind()));
        ASSERT(object->Kind() == kind);
    }
    return object;
}

GrIdObject * GrObjectFromId(GrObjectKind kind, uint32_t id) {
    // A released or never issued id logs like id 0 before the assertion.
    GrIdObject * object = GrObjectFindId(kind, id);
    if (!object) {
        LogPrintA(LOG_LEVEL_ERROR, "Dereferenced id object of type %u is null.\n", unsigned(kind));
        ASSERT(object);
    }
    ASSERT(object->Kind() == kind);
    return object;
}

GrIdObject * GrObjectFindId(GrObjectKind kind, uint32_t id) {
    ASSERT(kind >= 0 && kind < GR_KIND_COUNT);
    TIdMgr<GrIdObject> * table = IGrIdObject::Tables().Get(kind);
    IIdMgr::CScopeLock scope(table->lock.get());
    return id < table->objects.Count() ? table->objects[id] : nullptr;
}

void GrObjectReleaseId(GrIdObject * object) {
    ASSERT(object->m_id != GR_ID_NONE);
    ASSERT(object->m_kind < GR_KIND_NONE);
    GrIdRelease(uint32_t(object->m_kind), object->m_id);
    IdMgrRelease(IGrIdObject::Tables().Get(object->m_kind), object->m_id);
    object->m_id = GR_ID_NONE;
    object->m_kind = GR_KIND_NONE;
}

void GrObjectRegister(GrIdObject * object, GrObjectKind kind) {
    ASSERT(object->m_id == GR_ID_NONE && object->m_kind == GR_KIND_NONE);
    ASSERT(kind >= 0 && kind < GR_KIND_NONE);
    object->m_kind = kind;
    object->m_id = IdMgrAdd(IGrIdObject::Tables().Get(kind), object);
}
