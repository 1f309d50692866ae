// The label system's start and stop with the in-game view: the backdrop materials, the party
// markers' image list, the float list and, at the stop, every label's object still kept and the
// bubbles' material.
#include "Ui/Game/Labels/At.h"
#include "Ui/Game/Labels/AtFloat.h"
#include "Ui/Game/Labels/AtLabel.h"
#include "Ui/Game/Labels/AtMonolog.h"
#include "Base/rtl/Log.h"
#include "Ui/Controls/UiArt.h"

namespace IAtSystem {
namespace {

constexpr UiArtList PARTY_LIST{IMG_ARGB_8888, 7, 0, {16, 16}, {16, 16}, 9125, 1};

HFrameImageList s_party;

} // namespace
} // namespace IAtSystem

void AtInitialize() {
    using namespace IAtSystem;
#ifdef OV_DEV
    LogPrintA(0, "AtInitialize()");
#endif
    AtBaseInit();
    AtFloatListReset();
    UiArtCreateList(&s_party, PARTY_LIST);
}

void AtShutdown() {
    using namespace IAtSystem;
#ifdef OV_DEV
    LogPrintA(0, "AtShutdown()");
#endif
    AtBaseShutdown();
    AtAvoidReleaseAll();
    AtFloatReleaseAll();
    AtMonologShutdown();
    UiArtCloseList(&s_party);
}
