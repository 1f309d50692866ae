// The archive files of composite records, appended to the lists of files to fetch.
#include "AgentView/Composite/Cps.h"
#include "AgentView/Composite/CpsData.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"

// Turns composite records into archive file ids, appended in field order to a list the caller
// owns. CpsManifestReserve does this for one record, and both preload functions feed it: one walks
// the whole table in low-texture mode, the other takes requested ids in exact mode.
void CpsManifestReserve(const CpsRecord * record, uint32_t mode, std::vector<uint32_t> * files) {
    ASSERT(record && files);
    if (record->header & CPS_HEADER_DEVELOPMENT)
        return;
    for (uint32_t field = 0; field < CPS_FIELDS; ++field) {
        const uint32_t id = record->fields[field];
        if (!id)
            continue;
        const bool lowTexture = mode == CPS_MANIFEST_LOW_TEXTURES && CpsDataIsTextureField(field);
        // In low-texture mode an id of 500 in field 2 adds 501, while 500 in field 0 adds 500.
        files->push_back(lowTexture ? id + 1 : id);
    }
}

void CpsPreloadAllComposites(std::vector<uint32_t> * files) {
    ASSERT(files);
    uint32_t count = 0;
    const CpsRecord * records = CpsDataGetRecords(&count);
    // Id 0 means no composite, so a table of one record adds nothing.
    for (uint32_t id = 1; id < count; ++id)
        CpsManifestReserve(&records[id], CPS_MANIFEST_LOW_TEXTURES, files);
}

void CpsPreloadComposites(uint32_t count, const uint32_t composites[], std::vector<uint32_t> * files) {
    ASSERT((composites || !count) && files);
    for (uint32_t i = 0; i < count; ++i) {
        // The ids come from the server's manifests: one without a record is skipped.
        const CpsRecord * record = CpsDataGetRecord(composites[i]);
        if (!record)
            continue;
        // Only logged: the record's files are still added below.
        if (CpsRecordKind(*record) < CPS_KIND_FIRST_ITEM)
            LogPrintA(LOG_LEVEL_INFO, "Non-item composite %u requested for manifest", composites[i]);
        CpsManifestReserve(record, CPS_MANIFEST_EXACT, files);
    }
}
