// The IME layer of the game window: the choice between text services and IMM32, the window's
// input contexts, and the calls of the window, the edit control and the candidate window.
#include "Base/rtl/EdError.h"
#include "Os/OsInput.h"
#include "Os/OsStr.h"
#include "Os/OsSysInfo.h"
#include "Os/Win32/OsWin32Ime.h"
#include "Os/Win32/OsWin32ImeImm.h"
#include "Os/Win32/OsWin32InputIme.h"
#include "Os/Win32/OsWin32Tsf.h"

namespace IIme {
namespace {

// Holds the one Layer shared by the IME code and switches it between text services (tsfMode) and
// IMM32. ImeInitialize picks the mode, ImeAttachWindow ties it to the window, and
// ImeOnLayoutChange may change it later. The calls for enabling, candidates and composition go to
// whichever side is active. In IMM32 mode the window's own context is set aside and a context made
// here takes its place while input is enabled. Contexts must be given back before IMM32 is
// unloaded, because the calls go through its table.
Layer s_layer;
bool s_initialised;
#ifdef OV_DEV
// Read only during ImeInitialize, so it has to be set before that call to have an effect.
bool s_forceImm;
#endif

bool TextServicesOffered() {
#ifdef OV_DEV
    if (s_forceImm)
        return false;
#endif
    uint8_t major = 0, minor = 0;
    OsGetNtVersion(&major, &minor);
    return !OsIsWin9x() && major >= 6;
}

void LoadImm() {
    Layer & layer = s_layer;
    // Calls after a successful load do nothing; after a failed one the next call tries again.
    if (layer.immLoaded || !ImmLoad())
        return;
    layer.immLoaded = true;
    // The steps below turn text services off for the process and hide the language bar, so they
    // are skipped when the layer uses text services itself.
    if (layer.tsfAvailable)
        return;
    ImmCall(Imm().disableTextFrameService, DWORD(-1));
    // Both functions are required, since a bar hidden without the other could not be brought back.
    if (Imm().hideToolbarWnd && Imm().restoreToolbarWnd) {
        const DWORD state = Imm().hideToolbarWnd();
        // A state without bit 0 is handed straight back. barHidden then stays false, and focus
        // changes leave the bar alone.
        if (state & 1) {
            layer.barHidden = true;
            layer.barState = state;
        } else {
            Imm().restoreToolbarWnd(state);
        }
    }
}

void UnloadImm() {
    UnloadImeFile();
    ImmUnload();
    s_layer.immLoaded = false;
}

// IMM32 takes the window's own context away; the game's context is associated while enabled.
void TakeContext(HWND window) {
    Layer & layer = s_layer;
    // A second run would save the null context set by the first as the window's own, losing the
    // real one.
    if (layer.contextTaken || !window)
        return;
    // Associating null returns the context the window had, which is kept for GiveContextBack. The
    // new game context stays unassociated until input is enabled.
    layer.ownContext = ImmCall(Imm().associateContext, window, HIMC(nullptr));
    layer.contextTaken = true;
    layer.gameContext = ImmCall(Imm().createContext);
}

// The window gets its own context back before the game's is destroyed, so it is never left with a
// destroyed one. Without a window only the game's context is freed.
void GiveContextBack(HWND window) {
    Layer & layer = s_layer;
    if (layer.contextTaken && window)
        ImmCall(Imm().associateContext, window, layer.ownContext);
    layer.contextTaken = false;
    layer.ownContext = nullptr;
    if (layer.gameContext)
        ImmCall(Imm().destroyContext, layer.gameContext);
    layer.gameContext = nullptr;
}

void Notify(DWORD action, DWORD index, DWORD value) {
    ImmCall(Imm().notifyIME, s_layer.gameContext, action, index, value);
}

} // namespace

Layer & State() {
    return s_layer;
}

#ifdef OV_DEV
void ImeDevForceImm(bool on) {
    s_forceImm = on;
}
#endif

} // namespace IIme

using IIme::ImmCall;
using IIme::Imm;

void ImeInitialize() {
    IIme::Layer & layer = IIme::s_layer;
    ASSERT(!IIme::s_initialised);
    IIme::s_initialised = true;
    layer.composition = new IIme::Composition;
    // The composition text starts as a lone terminator.
    layer.composition->text.Push(0);
    const HKL current = GetKeyboardLayout(0);
    // Text services come first because LoadImm checks tsfAvailable. Even where they are available,
    // an IME layout such as 0xE0040804 starts in IMM32 mode.
    if (IIme::TextServicesOffered() && IIme::TsfInitialize()) {
        layer.tsfAvailable = true;
        layer.tsfMode = !IIme::IsImeLayout(current);
    }
    if (!layer.tsfMode)
        IIme::LoadImm();
    // Must precede LoadImeFile, which picks its file by the layout and language stored here.
    IIme::SetLayout(current);
    if (!layer.tsfMode)
        IIme::LoadImeFile();
}

void ImeAttachWindow(OsWindow window) {
    IIme::Layer & layer = IIme::s_layer;
    layer.window = window;
    // Attached even in IMM32 mode, since a later layout change can switch to text services without
    // another attach.
    if (layer.tsfAvailable)
        IIme::TsfAttachWindow(window);
    if (!layer.tsfMode)
        IIme::TakeContext(window);
}

// Contexts and language bar are restored while the IMM32 table is still loaded; the Layer is reset
// last, as the steps before it read its fields. Without a prior ImeInitialize it does nothing.
void ImeShutdown(OsWindow window) {
    IIme::Layer & layer = IIme::s_layer;
    if (!IIme::s_initialised)
        return;
    IIme::GiveContextBack(window);
    if (layer.tsfAvailable)
        IIme::TsfShutdown();
    layer.tsfAvailable = layer.tsfMode = false;
    delete layer.composition;
    layer.composition = nullptr;
    if (layer.barHidden)
        ImmCall(Imm().restoreToolbarWnd, layer.barState);
    layer.barHidden = false;
    IIme::UnloadImm();
    layer = {};
    IIme::s_initialised = false;
}

void ImeEnable(OsWindow window) {
    IIme::Layer & layer = IIme::s_layer;
    // Remembered so that a layout change can give the window the right context for its new mode.
    layer.enabled = true;
    if (layer.tsfMode)
        IIme::TsfEnable();
    else
        ImmCall(Imm().associateContext, window, layer.gameContext);
}

void ImeDisable(OsWindow window) {
    IIme::Layer & layer = IIme::s_layer;
    layer.enabled = false;
    if (layer.tsfMode)
        IIme::TsfDisable();
    else
        ImmCall(Imm().associateContext, window, HIMC(nullptr));
}

void ImeSetOwnDrawnUi(bool fullScreen) {
    if (IIme::s_layer.tsfMode)
        IIme::TsfSetOwnDrawnUi(fullScreen);
}

void ImeCloseCandidate(uint32_t index) {
    if (IIme::s_layer.tsfMode)
        IIme::TsfCloseCandidate();
    else
        IIme::Notify(NI_CLOSECANDIDATE, index, 0);
}

void ImeSelectCandidate(uint32_t index, uint32_t value) {
    if (IIme::s_layer.tsfMode)
        IIme::TsfSelectCandidate(value);
    else
        IIme::Notify(NI_SELECTCANDIDATESTR, index, value);
}

// Moves the selection first, then starts the page at the same candidate. Text services mode has no
// counterpart here and ignores the call.
void ImeSelectCandidatePage(uint32_t index, uint32_t value) {
    if (IIme::s_layer.tsfMode)
        return;
    IIme::Notify(NI_SELECTCANDIDATESTR, index, value);
    IIme::Notify(NI_SETCANDIDATE_PAGESTART, index, value);
}

// Under IMM32 this discards the text while ImeCompleteComposition commits it; under text services
// both end the composition the same way.
void ImeCancelComposition() {
    if (IIme::s_layer.tsfMode)
        IIme::TsfEndComposition();
    else
        IIme::Notify(NI_COMPOSITIONSTR, CPS_CANCEL, 0);
}

void ImeCompleteComposition() {
    if (IIme::s_layer.tsfMode)
        IIme::TsfEndComposition();
    else
        IIme::Notify(NI_COMPOSITIONSTR, CPS_COMPLETE, 0);
}

bool ImeHandleMessage(OsInputEvent * record) {
    ASSERT(record);
    return ImeIsImmMode() && IIme::ImmHandleMessage(record);
}

void ImeOnSetFocus(HWND) {
    IIme::Layer & layer = IIme::s_layer;
    // The bar is hidden again on each focus gain, and the state returned now is the one the next
    // ImeOnKillFocus restores.
    if (layer.barHidden && Imm().hideToolbarWnd)
        layer.barState = Imm().hideToolbarWnd();
    if (layer.tsfMode)
        IIme::TsfOnSetFocus();
}

void ImeOnKillFocus(HWND) {
    IIme::Layer & layer = IIme::s_layer;
    if (layer.barHidden)
        ImmCall(Imm().restoreToolbarWnd, layer.barState);
}

// False before initialisation and after shutdown too, so ImeHandleMessage then leaves messages
// alone.
bool ImeIsImmMode() {
    return IIme::s_initialised && !IIme::s_layer.tsfMode;
}

// Returns true only when msg has been filled with the new IMM32 status; a switch to text services
// returns false and leaves msg untouched.
bool ImeOnLayoutChange(HKL layout, OsInputMsg * msg) {
    IIme::Layer & layer = IIme::s_layer;
    if (!IIme::s_initialised)
        return false;
    if (layer.tsfAvailable) {
        // All three top bits mark an IMM32 layout: 0xE0040804 stays with IMM32, 0x04090409 goes to
        // text services.
        if ((uintptr_t(layout) & 0xE0000000) != 0xE0000000) {
            layer.tsfMode = true;
            IIme::GiveContextBack(layer.window);
            IIme::UnloadImm();
            IIme::SetLayout(layout);
            IIme::TsfOnSetFocus();
            return false;
        }
        layer.tsfMode = false;
        IIme::LoadImm();
        IIme::TakeContext(layer.window);
        // TakeContext leaves the window without a context, so an enabled layer must be associated
        // again here.
        ImmCall(Imm().associateContext, layer.window, layer.enabled ? layer.gameContext : HIMC(nullptr));
    }
    IIme::SetLayout(layout);
    IIme::LoadImeFile();
    // Asks the IME not to show its own reading window.
    if (layer.showReadingWindow)
        layer.showReadingWindow(layer.gameContext, FALSE);
    msg->x = 0;
    IIme::GetStatus(&msg->value, &msg->flags);
    return true;
}

void ImeGetStatus(OsInputMsg * msg) {
    IIme::GetStatus(&msg->value, &msg->flags);
}

void * ImeTakeSnapshot(bool ending) {
    return IIme::CompositionSnapshot(ending);
}
