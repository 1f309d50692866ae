// The entries of a draw batch: each drawable record gets its ranges at once and joins one of
// four chains by vertex code, so a layer is drawn grouped by format; layers keep their order.
#include "Engine/Dx9/Dx9Draw.h"
#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrMatrix.h"

namespace IDx9DrawEntries {

using namespace IDx9;

// Chains 0 to 2 hold one vertex code each; chain 3 takes whatever codes come after those three, so
// it alone may mix formats.
constexpr uint32_t CHAINS = 4;
constexpr size_t GROWTH = 256;

// Lists of one open layer, linked by index into out->entries rather than by pointer, because that
// vector may move when it grows. A head and its tail are set together, and -1 in both means an
// empty chain.
struct Chains {
    int32_t  head[CHAINS] = {-1, -1, -1, -1};
    int32_t  tail[CHAINS] = {-1, -1, -1, -1};
    uint32_t codes[CHAINS - 1] = {};
    uint32_t used = 0;  // distinct codes with a chain of their own
};

// Appends the open chains, 0 to 3, after what is already linked.
void Close(DxDrawEntries * out, Chains * chains, int32_t * last) {
    // The last index carries over from one layer to the next, which keeps the layers in order
    // while each is regrouped. With entries 0 and 2 in chain 0 and entry 1 in chain 1, the links
    // run 0, 2, 1.
    for (uint32_t c = 0; c < CHAINS; ++c) {
        if (chains->head[c] < 0)
            continue;
        if (*last < 0)
            out->first = chains->head[c];
        else
            out->entries[size_t(*last)].next = chains->head[c];
        *last = chains->tail[c];
    }
    *chains = Chains{};
}

// Finds the chain of a code, opening one while there is room. Codes A, B, C, D, A give 0, 1, 2, 3,
// 0. D is not recorded, so a fifth code E also gets chain 3.
uint32_t ChainOf(Chains * chains, uint32_t code) {
    for (uint32_t c = 0; c < chains->used; ++c) {
        if (chains->codes[c] == code)
            return c;
    }
    if (chains->used < CHAINS - 1) {
        chains->codes[chains->used] = code;
        return chains->used++;
    }
    return CHAINS - 1;
}

// Carries the arguments through the untyped context to OutputDynamic. It lives on the stack of
// FillRanges, so the callback may use it only while that call is running.
struct DynamicCall {
    DxDevice *              device;
    const DdiCmdBatchPart * record;
    uint32_t                vertexCount;
    uint32_t                indexCount;
    uint32_t                format;
    // The way back: the core writes it during OutputDynamic, and FillRanges reads it afterwards.
    uint32_t                transformed;
};

void OutputDynamic(void * context, void * vertices, uint16_t * indices, const GrMatrix4x3 * transform) {
    auto * call = static_cast<DynamicCall *>(context);
    call->device->callbacks->geometryOutputVertices(call->vertexCount, vertices, call->format, call->indexCount,
                                                     indices, call->record->geometryId, call->record->viewId,
                                                     transform, &call->transformed, 0);
}

// Returns false when there is nothing to draw or the buffers could not be filled; the caller then
// adds no entry for the record.
bool FillRanges(DxDevice * device, const DdiCmdBatchPart * record, uint32_t programFlags, DxDrawRanges * ranges) {
    const DdiCallbacks * core = device->callbacks;
    const GrMatrix4x3 * transform = core->modelGetPartTransform(record->modelId, record->part);
    if (record->hdr.type == DDI_CMD_BATCH_GEOMETRY_PART) {
        const uint32_t geometry = record->geometryId;
        DynamicCall call{device, record, core->geometryGetVertexCount(geometry), core->geometryGetIndexCount(geometry),
                         core->geometryGetVertexFormat(geometry), 0};
        if (!call.vertexCount)
            return false;
        const DxDynamicSource source{call.format, call.vertexCount, call.indexCount, OutputDynamic, &call};
        if (!Dx9BufDrawDynamic(device, source, transform, ranges))
            return false;
        // This can be read only after Dx9BufDrawDynamic, since the vertices are written, and the
        // flag set, on the way through it.
        ranges->pretransformed = call.transformed != 0;
        return true;
    }
    const float (*plane)[4] = nullptr;
    // Planes are asked for only if at least one of bits 17 to 19 is set; otherwise the geoset is
    // drawn with a null plane pointer.
    if (record->materialFlags & 0xE0000) {
        uint32_t count = 0;
        const float * planes = core->modelGetDepthPlanes(record->viewId, record->modelId, record->part, &count);
        if (planes && count)
            plane = reinterpret_cast<const float (*)[4]>(planes);
    }
    return Dx9BufDrawGeoset(device, programFlags, record, DxGeosetPart{transform, plane}, ranges);
}

} // namespace IDx9DrawEntries

void Dx9DrawBuildEntries(IDx9::DxDevice * device, const DdiCmdDrawBatch * command, IDx9::DxDrawEntries * out) {
    using namespace IDx9DrawEntries;
    // Clearing keeps the capacity, so a list used again for the next batch seldom allocates.
    out->entries.clear();
    out->first = -1;
    if (out->entries.capacity() == 0)
        out->entries.reserve(GROWTH);
    // The records start behind the command's own header and end at total, both counted from the
    // start of the command.
    const auto * at = reinterpret_cast<const uint8_t *>(command) + command->hdr.size;
    const auto * end = reinterpret_cast<const uint8_t *>(command) + command->total;
    // Program and material stay in force for the parts that follow until another record replaces
    // them.
    const DdiCmdBatchMaterial * program = nullptr;
    const DdiCmdBatchTextures * material = nullptr;
    Chains chains;
    int32_t last = -1;
    uint32_t layer = 0;
    bool anyLayer = false;
    while (at < end) {
        ASSERTMSG(size_t(end - at) >= sizeof(DdiCommand), "Draw batch record cut short");
        const auto * record = reinterpret_cast<const DdiCommand *>(at);
        // A size of at least one header guarantees that the walk moves forward, and the upper
        // bound keeps it from stepping past the end.
        ASSERTMSG(record->size >= sizeof(DdiCommand) && record->size <= size_t(end - at), "Draw batch record size");
        const bool lastRecord = at + record->size >= end;
        switch (record->type) {
        case DDI_CMD_BATCH_MATERIAL:
            ASSERTMSG(!lastRecord, "Draw batch ends with a program");
            program = reinterpret_cast<const DdiCmdBatchMaterial *>(record);
            break;
        case DDI_CMD_BATCH_TEXTURES:
            ASSERTMSG(!lastRecord, "Draw batch ends with a material");
            material = reinterpret_cast<const DdiCmdBatchTextures *>(record);
            break;
        case DDI_CMD_BATCH_GEOMETRY_PART:
        case DDI_CMD_BATCH_GEOSET_PART: {
            const auto * part = reinterpret_cast<const DdiCmdBatchPart *>(record);
            ASSERTMSG(program && material, "Draw item without a program or material");
            // A layer is a run of neighbouring parts with the same group. Groups 1, 1, 2, 1 make
            // three layers, as a group that comes back is not merged with its earlier run.
            if (anyLayer && part->group != layer)
                Close(out, &chains, &last);
            layer = part->group;
            anyLayer = true;
            // The entry refers to records inside the command, so the command's memory must outlive
            // the list.
            IDx9::DxDrawEntry entry{part, material, program, {}, -1};
            // This leaves the switch and not the loop, so the walk still advances past the skipped
            // record.
            if (!FillRanges(device, part, program->flags, &entry.ranges))
                break;
            const int32_t index = int32_t(out->entries.size());
            if (out->entries.size() == out->entries.capacity())
                out->entries.reserve(out->entries.size() + GROWTH);
            out->entries.push_back(entry);
            // The vertex code is known only once FillRanges has succeeded, so the chain is chosen
            // after it.
            const uint32_t chain = ChainOf(&chains, entry.ranges.vertexCode);
            if (chains.tail[chain] < 0)
                chains.head[chain] = index;
            else
                out->entries[size_t(chains.tail[chain])].next = index;
            chains.tail[chain] = index;
            break;
        }
        default:
            FATAL("Unknown record in a draw batch");
        }
        at += record->size;
    }
    // No change of group follows the last layer, so it is linked here.
    Close(out, &chains, &last);
}
