// The Services folder: the shell's services: context, preferences, device, fonts, languages,
// icons, tooltips.
#include "Ui/Shell/Services/UiAccountFeature.h"
#include "Base/rtl/EdError.h"
#include "Client/Account/AcctCli.h"
#include "Const/ConstAccount.h"

namespace IUiAccountFeature {
namespace {

// Each kind's feature, and the second feature that kinds 3 and 4 count with it (0: none).
struct CKind {
    uint32_t feature;
    uint32_t paired;
};
constexpr CKind KINDS[UI_FEATURE_KIND_NONE] = {{5, 0}, {36, 0}, {4, 0}, {2, 44}, {3, 45}};

} // namespace
} // namespace IUiAccountFeature

TextId UiAccountFeatureGetNameText(uint32_t kind) {
    ASSERT(kind < UI_FEATURE_KIND_NONE);
    return ConstGetAccountFeatureText(IUiAccountFeature::KINDS[kind].feature);
}

uint32_t UiAccountFeatureGetCount(uint32_t kind) {
    ASSERT(kind < UI_FEATURE_KIND_NONE);
    const IUiAccountFeature::CKind & k = IUiAccountFeature::KINDS[kind];
    const uint32_t count = AcctCliGetFeatureRemaining(k.feature);
    return k.paired ? count + AcctCliGetFeatureRemaining(k.paired) : count;
}

uint32_t UiAccountFeatureKindOf(uint32_t feature) {
    // Ids come from the account servers: any other is no kind.
    for (uint32_t kind = 0; kind < UI_FEATURE_KIND_NONE; ++kind) {
        const IUiAccountFeature::CKind & k = IUiAccountFeature::KINDS[kind];
        if (feature == k.feature || (k.paired && feature == k.paired))
            return kind;
    }
    return UI_FEATURE_KIND_NONE;
}
