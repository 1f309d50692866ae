// The message-of-the-day panel: a title above a scrolling list of entries, rebuilt when the
// display changes and when the server's hello or a new data file arrives. It shows only while
// the list holds an entry.
#include "Ui/Pregame/Login/UiMotd.h"

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Time.h"
#include "Engine/Controls/Lists/CtlFrameList.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Controls/Views/CtlView.h"
#include "Const/ConstTime.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Text/TextDecode.h"
#include "Ui/Pregame/Login/ActLoginDev.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Controls/UiCtl.h"
#include "Ui/Controls/UiCtlScroll.h"

namespace IUiMotd {
namespace {

// Fills a scrolling list with the entries UiMotdCollect picks from a profile file, and fades the
// panel in if there are any. All the work is in Build, which runs at creation and again on each
// event that can change the choice; it fades the panel out, replaces the list's content and adds
// the entries anew. The panel starts at alpha 0, so it stays unseen until a build finds something
// to show.
constexpr wchar_t  FORM[] = L"Motd";
constexpr TextId   TEXT_ANNOUNCE = 33250;
constexpr uint32_t ANNOUNCE_TEXT_STYLE = 8;
constexpr uint32_t LIST_STYLE = CTL_VIEW_VBAR_RIGHT;
constexpr float    MARGIN = 16;
constexpr float    FADE_SECONDS = 0.25f;
constexpr uint32_t FADE_FROM_START = 4;
constexpr float    BORDER_TEXTURE[2] = {128, 128};
constexpr uint32_t BORDER_BLEND = 7, BORDER_FLAGS = 26, BORDER_LAYER = 0;
static_assert(LIST_STYLE == 0x20000);

#ifdef OV_DEV
// An entry's header is either a text id or literal text, and TEXT_ID_NONE marks the second case.
// Literal text is cut to 64 characters in the log.
void TraceEntry(uint32_t n, const UiMotdEntryDesc & d) {
    if (d.headerId != TEXT_ID_NONE)
        LogPrintA(0, "UiMotd: entry %u header #%u", n, d.headerId);
    else
        LogPrintW(0, L"UiMotd: entry %u header %.64ls", n, d.header.c_str());
}
#else
void TraceEntry(uint32_t, const UiMotdEntryDesc &) {}
#endif

class CUiMotd : public CUiCtl {
public:
    // Both children must exist before Build, which looks the list up by id, and before
    // FrApplyForm, which comes last. Alpha is set to 0 ahead of Build so that its first fade
    // starts from a hidden panel.
    void OnCreate(uintptr_t) override {
        const FrameId announce = FrCreate(m_frame, 0, UI_MOTD_CHILD_ANNOUNCE, CtlTextProc,
                                          reinterpret_cast<uintptr_t>(TextEncodeId(TEXT_ANNOUNCE)), L"Announce");
        FrSetTextStyle(announce, ANNOUNCE_TEXT_STYLE);
        FrCreate(m_frame, LIST_STYLE, UI_MOTD_CHILD_LIST, UiCtlViewProc, 0, L"List");
        FrSetAlpha(m_frame, 0);
        FrSubscribeMessage(m_frame, FR_MSG_DISPLAY_CHANGED);
        FrSubscribeMessage(m_frame, FR_MSG_SYSTEM_EVENT);
        Build();
        FrApplyForm(m_frame, FORM);
    }

    void OnGetMargins(uintptr_t result) override {
        *reinterpret_cast<FrMargins *>(result) = {MARGIN, MARGIN, MARGIN, MARGIN};
    }

    void OnDrawContent(uintptr_t data) override {
        const auto & record = *reinterpret_cast<const FrContentRecord *>(data);
        if (!(record.layers & (1u << BORDER_LAYER)))
            return;
        // The border art is cut into equal thirds, 128 / 3 or about 42.7 units to a piece each
        // way.
        const float third[4] = {BORDER_TEXTURE[0] / 3, BORDER_TEXTURE[1] / 3, BORDER_TEXTURE[0] / 3,
                                BORDER_TEXTURE[1] / 3};
        UiArtDrawNineGrid(m_frame, record.frame, UI_MOTD_ART_BORDER, third, BORDER_TEXTURE, BORDER_BLEND,
                          BORDER_FLAGS, BORDER_LAYER, nullptr);
    }

    void OnDisplayChanged(uintptr_t) override { Build(); }

    void OnSystemEvent(uintptr_t data) override {
        const auto & event = *reinterpret_cast<const FrSystemEventRecord *>(data);
        // Other system events are ignored. These two can change what Build reads: the
        // authentication state and region, or the file's contents.
        if (event.messageId == GC_APP_HELLO || event.messageId == GC_APP_DATA_FILE)
            Build();
    }

private:
    void Build() {
        // From the alpha it has: a panel still hidden must not flash up.
        FrFadeContent(m_frame, 0, 1, 0, FADE_SECONDS);
        uint32_t region = 0;
        // Any state but 0 ends the build here, with the panel fading out and the list's old
        // content left in place. `region` is used only past this point.
        if (GcGetAuthState(&region) != 0)
            return;
        wchar_t name[FILE_NAME_CHARS];
        FileIdToName(UI_MOTD_FILE, name);
        HProfile profile = ProfileCreate();
        const bool loaded = ProfileLoadFile(profile, name);
        const FrameId list = FrGetChild(m_frame, UI_MOTD_CHILD_LIST);
        // Installing new content is what empties the list, so old entries need no removal one by
        // one. The content frame is fetched afterwards, since the earlier one has been replaced.
        CtlViewSetContent(list, 0, CtlFrameListProc, 0);
        // A file that fails to load is passed on as a null profile, not as an empty one, so
        // UiMotdCollect has to accept null.
        const UiMotdInputs inputs{loaded ? profile : nullptr, UiMotdPlayerMask(TextGetLanguage(), int32_t(region)),
                                  TimeGetSeconds(), ConstGetWeeklyRotationA(), ConstGetWeeklyRotationB()};
        const std::vector<UiMotdEntryDesc> entries = UiMotdCollect(inputs);
        // The profile is closed before the entries are used, so an entry description must own its
        // text and not point into the profile.
        HandleClose(profile);
        const FrameId content = CtlViewGetContent(list);
        for (size_t i = 0; i < entries.size(); ++i) {
            TraceEntry(uint32_t(i), entries[i]);
            // The parameter points into the local vector, which is gone when Build returns.
            // UiMotdEntryProc must take what it needs while the item is being created.
            CtlFrameListAddItem(content, 0, int32_t(i), UiMotdEntryProc, reinterpret_cast<uintptr_t>(&entries[i]));
        }
        // With no entries there is no fade in, and the panel stays hidden. Unlike the fade out
        // above, this one begins at the given alpha of 0, so a rebuild during that fade restarts
        // from hidden.
        if (!entries.empty())
            FrFadeContent(m_frame, FADE_FROM_START, 0, 1, FADE_SECONDS);
    }
};

} // namespace
} // namespace IUiMotd

void UiMotdProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiCtlInstance<IUiMotd::CUiMotd>(msg, data, result);
}
