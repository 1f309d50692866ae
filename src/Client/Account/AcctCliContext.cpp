// The account client's context: its life in property slot 10, the feature table and the reset.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Prop.h"
#include "Client/Account/AcctCliModel.h"

#include <algorithm>

using namespace AccountClient;

// Ties the account client's context to its property slot and keeps the feature table in it. A
// static initializer registers the create and destroy functions, and operations then reach the
// context through the slot. The feature rows stay sorted by id, which both the setter and the
// getters need for their binary search.
bool AcctCliRegisterContextSlot() {
    PropRegisterSlotCreate(ACCTCLI_PROP_SLOT, AcctCliContextCreate);
    PropRegisterSlotDestroy(ACCTCLI_PROP_SLOT, AcctCliContextDestroy);
    return true;
}

namespace IAcctCliContext {

// Before the program starts; linked in with AcctCliGetContext, which every operation calls.
const bool s_registered = AcctCliRegisterContextSlot();

// The search stops at the first id not below the wanted one, so the id is compared again: with
// rows 3 and 7, looking for 5 lands on 7 and yields null.
const FeatureRow * Find(uint32_t feature) {
    const auto & rows = AcctCliGetContext()->features;
    const auto it = std::lower_bound(rows.begin(), rows.end(), feature,
                                     [](const FeatureRow & r, uint32_t id) { return r.id < id; });
    return it != rows.end() && it->id == feature ? &*it : nullptr;
}

} // namespace IAcctCliContext

void * AcctCliContextCreate() {
    return new CContext;
}

void AcctCliContextDestroy(void * value) {
    delete static_cast<CContext *>(value);
}

CContext * AcctCliGetContext() {
    auto * context = static_cast<CContext *>(PropGetSlot(ACCTCLI_PROP_SLOT));
    ASSERT(context);
    return context;
}

void AcctCliSetFeature(uint32_t feature, uint32_t value, uint32_t used) {
    auto & rows = AcctCliGetContext()->features;
    auto it = std::lower_bound(rows.begin(), rows.end(), feature,
                               [](const FeatureRow & r, uint32_t id) { return r.id < id; });
    // Inserting at the search position keeps the order: 5 goes between 3 and 7. The returned
    // iterator replaces the old one, which the insertion invalidates.
    if (it == rows.end() || it->id != feature)
        it = rows.insert(it, FeatureRow{feature, 0, 0});
    it->value = value;
    it->used = used;
}

uint32_t AcctCliGetFeatureValue(uint32_t feature) {
    const FeatureRow * row = IAcctCliContext::Find(feature);
    return row ? row->value : 0;
}

uint32_t AcctCliGetFeatureRemaining(uint32_t feature) {
    const FeatureRow * row = IAcctCliContext::Find(feature);
    // Comparing first keeps the unsigned subtraction from wrapping: value 5 with 7 used gives 0,
    // with 2 used gives 3.
    return row && row->value > row->used ? row->value - row->used : 0;
}

void AcctCliReset() {
    // The committed flag and the templates stay too, and nothing is broadcast.
    CContext * c = AcctCliGetContext();
    c->features.clear();
    c->unlocks.pendingWords.clear();
    c->unlocks.pendingRows.clear();
    c->unlocks.pendingBits.clear();
}

// A game has started: nothing to hand on.
void AcctCliForwardGameHelper() {}
