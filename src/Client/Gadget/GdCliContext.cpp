// The gadget client's context in property slot 14, its agent kinds and its queries.
#include "Client/Gadget/GdCli.h"
#include "AgentView/Objects/AvGadget.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"

#include <vector>

namespace GadgetClient {

// Keeps the gadget definitions the server announces and makes a record for each gadget agent from
// them. The context sits in a property slot whose create and destroy calls are registered during
// static initialisation, and creating it registers the two agent kinds. When an agent appears, the
// factory allocates its record and hands back the event function, which creates and destroys the
// view and finally frees the record. The add and remove messages change only the table of
// definitions, while the queries read both the table and the records.
struct CContext {
    std::vector<GdCliGadget> gadgets;
};

} // namespace GadgetClient

using GadgetClient::CContext;

bool GdCliRegisterContextSlot() {
    PropRegisterSlotCreate(GDCLI_PROP_SLOT, GdCliContextCreate);
    PropRegisterSlotDestroy(GDCLI_PROP_SLOT, GdCliContextDestroy);
    return true;
}

namespace IGdCliContext {

// Before the program starts; linked in with the queries every handler calls.
const bool s_registered = GdCliRegisterContextSlot();
constexpr size_t kGrowStep = 16;

CContext * Context() {
    auto * context = static_cast<CContext *>(PropGetSlot(GDCLI_PROP_SLOT));
    ASSERT(context);
    return context;
}

void IgnoreEvent(const AgEvent *) {}

} // namespace IGdCliContext

using namespace IGdCliContext;

void * GdCliContextCreate() {
    AgRegisterKind(GDCLI_KIND_GADGET, GdCliGadgetKindFactory);
    AgRegisterKind(GDCLI_KIND_NO_DATA, GdCliNoDataKindFactory);
    auto * context = new CContext;
    // Matches the step in Entry, so the numbers 0 to 15 fit without a reallocation.
    context->gadgets.reserve(kGrowStep);
    return context;
}

void GdCliContextDestroy(void * context) {
    delete static_cast<CContext *>(context);
}

void GdCliGadgetKindFactory(AgentId agent, uint32_t identity, uint32_t, AgKindEventFn * callback, void ** record) {
    ASSERT(callback && record);
    const CContext * c = Context();
    uint32_t flags = GDCLI_FLAG_NO_VIEW;
    // The flags are copied into the record, so a later add or remove of the gadget does not change
    // agents that already exist. A number beyond the table gets the no-view flag, which keeps the
    // view calls away from it.
    if (identity < c->gadgets.size())
        flags = c->gadgets[identity].flags;
    else
        LogPrintA(LOG_LEVEL_ERROR, "Gadget agent %u: gadget %u never announced, shown without a view", agent, identity);
    *record = new GdCliRecord{agent, flags, identity, 0, std::nullopt};
    *callback = GdCliGadgetKindEvent;
}

void GdCliNoDataKindFactory(AgentId, uint32_t, uint32_t, AgKindEventFn * callback, void ** record) {
    ASSERT(callback && record);
    *record = nullptr;
    *callback = IgnoreEvent;
}

void GdCliGadgetKindEvent(const AgEvent * event) {
    auto * record = static_cast<GdCliRecord *>(event->record);
    ASSERT(record);
    // The same flag decides at creation and at removal, so a view is destroyed only where one was
    // asked for.
    const bool view = !(record->flags & GDCLI_FLAG_NO_VIEW);
    if (event->type == AG_EVENT_CREATED) {
        if (view)
            AvCreateGadgetView(event->agent, record->gadget);
    } else if (event->type == AG_EVENT_REMOVED) {
        if (view)
            AvDestroyGadgetView(event->agent);
        // The record from the factory ends here; pointers to it or to its name are invalid
        // afterwards.
        delete record;
    }
}

const GdCliGadget * GdCliGetGadget(uint32_t number) {
    const CContext * c = Context();
    ASSERT(number < c->gadgets.size());
    // Points into the vector, so it holds only until a gadget message makes the table grow.
    return &c->gadgets[number];
}

uint32_t GdCliGetGadgetCount() {
    return uint32_t(Context()->gadgets.size());
}

const wchar_t * GdCliGetGadgetName(AgentId agent) {
    AgentKind kind = 0;
    void * found = nullptr;
    const uint32_t present = AgQueryAgentKind(agent, &kind, &found);
    ASSERT(present && kind == GDCLI_KIND_GADGET && found);
    const auto * record = static_cast<const GdCliRecord *>(found);
    // The agent's own name, set by GdCliOnGadgetName, goes before the name of its gadget. The
    // gadget's name is looked up at each call, so a later announcement shows through.
    if (record->name)
        return record->name->c_str();
    const CContext * c = Context();
    if (record->gadget < c->gadgets.size() && c->gadgets[record->gadget].name)
        return c->gadgets[record->gadget].name->c_str();
    return nullptr;
}

namespace IGdCliContext {

// The entry, growing the table to hold it (steps of 16, new entries empty).
GdCliGadget & Entry(uint32_t number) {
    std::vector<GdCliGadget> & gadgets = Context()->gadgets;
    if (number >= gadgets.size()) {
        // Number 20 with room for 16 reserves (20 / 16 + 1) * 16 = 32 places and then resizes to
        // 21, so the size, which GdCliGetGadgetCount returns, follows the highest number and not
        // the steps.
        if (number >= gadgets.capacity())
            gadgets.reserve((size_t(number) / kGrowStep + 1) * kGrowStep);
        gadgets.resize(size_t(number) + 1);
    }
    return gadgets[number];
}

} // namespace IGdCliContext

void GdCliOnGadgetAdd(uint32_t number, const GdCliGadgetInfo * info, const wchar_t name[]) {
    // Checked before Entry, which would otherwise grow the table to whatever number the message
    // carries.
    if (number >= GDCLI_GADGET_LIMIT) {
        LogPrintA(LOG_LEVEL_ERROR, "Gadget add refused: number %d out of range", int32_t(number));
        return;
    }
    GdCliGadget & entry = Entry(number);
    entry.modelFile = info->value1;
    entry.flags = info->value2;
    entry.smallValue = info->kind;
    // An empty name leaves the one from an earlier announcement.
    if (name[0])
        entry.name = name;
}

void GdCliOnGadgetRemove(uint32_t number) {
    if (number >= GDCLI_GADGET_LIMIT) {
        LogPrintA(LOG_LEVEL_ERROR, "Gadget remove refused: number %d out of range", int32_t(number));
        return;
    }
    // The entry keeps its place and name, so the other numbers stay valid; agents created from it
    // later get no view.
    Entry(number).flags = GDCLI_FLAG_NO_VIEW;
}
