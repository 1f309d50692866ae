// The Loading folder: the loading screen.
// The loading screen's frame: its children, their layout, the progress on each tick, the fade
// at its end, and the frame-rate cap while it exists.
#include "Ui/Shell/Loading/LdFrame.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Time.h"
#include "Client/Mission/MsCli.h"
#include "Const/ConstMission.h"
#include "Engine/Controls/CtlImage.h"
#include "Engine/Controls/CtlProgress.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexture.h"
#include "Exe/ExeAddr.h"
#include "Net/Game/Download/Dn.h"
#include "Text/Text.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Controls/Progress/UiCtlProgress.h"

#include <cstring>

namespace ILdFrame {
namespace {

// In force from Create to Destroy, which writes back the limits that Create saved.
constexpr uint32_t FRAME_RATE = 60;
constexpr uint32_t CAPPED_MODES[] = {GR_DISPLAY_FULLSCREEN, GR_DISPLAY_WINDOWED};
// Shortest time between two progress refreshes; Tick skips changes that come sooner and picks them
// up later.
constexpr uint32_t UPDATE_MS = 100;
constexpr float    FADE_SECONDS = 1.5f;
// Shares of the client size. At 1024 by 768 the bar is asked to be 819.2 wide and sits at y 16,
// and the strip is 100 high.
constexpr float    BAR_SHARE = 0.8f, BAR_Y_SHARE = 1.0f / 48, LINE_GAP = 4, STRIP_SHARE = 100.0f / 768;

constexpr uint32_t SERVER_COLOR = 0xFF7F7F7F, WHITE = 0xFFFFFFFF;
constexpr uint32_t SERVER_TEXT_STYLE = 2, MISSION_TEXT_STYLE = 8, LINE_FLAGS = 8;
constexpr uint32_t SERVER_STYLE = 0, BAR_STYLE = 0x2100, MISSION_STYLE = 0x24000, STATUS_STYLE = 0x80100,
                   COUNT_STYLE = 0x8100, STRIP_STYLE = 0x100, BAND_STYLE = 0x80;
constexpr uint32_t BAR_KIND = 1;
constexpr uint32_t STRIP_TEXTURE_FLAGS = 0x30, STRIP_OP = 7, STRIP_STAGE = 274, STRIP_MATERIAL_FLAGS = 992;
constexpr Vec2     STRIP_IMAGE_SIZE{8, 32};

enum : uint32_t {
    TEXT_NO_COUNT = 1,
    TEXT_CONNECTING = 680,
    TEXT_KILOBYTES = 681,
    TEXT_MEGABYTES = 682,
    TEXT_DECOMPRESSING = 683,
    TEXT_LOADING = 684,
    TEXT_FAILED = 685,
    TEXT_FILES_LEFT = 686,
};

// One set for the program: there is only one loading screen.
struct LdFrameState {
    FrameId  frame = 0;
    // Set by End and cleared by the next Create; while it is set, Tick does nothing.
    bool     ending = false;
    // Indexed by display mode; only the entries of CAPPED_MODES are filled and read back.
    uint32_t savedRate[GR_DISPLAY_MODE_COUNT] = {};
    uint32_t lastUpdate = 0;
    // Key of the progress last shown. Tick redraws nothing while the downloader reports the same
    // key.
    uint32_t lastKey = 0;
    uint32_t map = 0;
    // Goes from 0 to 1 and back. The asserts on it guard the shared state against a second screen.
    uint32_t instances = 0;
};
LdFrameState s_state;

void SetText(FrameId frame, const uint16_t * text) {
    FrSendMessage(frame, CTL_TEXT_SET, reinterpret_cast<uintptr_t>(text), 0);
}

// Order key 1 puts the line above the picture, which LdSetPicture gives key -1.
FrameId Text(FrameId frame, uint32_t childId, uint32_t style, const uint16_t * text, const wchar_t name[]) {
    const FrameId child = FrCreate(frame, style, childId, CtlTextProc, reinterpret_cast<uintptr_t>(text), name);
    FrSetOrderKey(child, 1);
    return child;
}

// The local texture handle is closed once the material has been made from it. The material's
// handle passes to the caller, which must close it.
HandleRec * StripMaterial() {
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(LD_STRIP_FILE, name);
    HandleRec * texture = GrTextureLoad(name, STRIP_TEXTURE_FLAGS);
    const uint32_t op = STRIP_OP, stage = STRIP_STAGE;
    HandleRec * material =
        GrMaterialCreate(1, &texture, &op, &stage, nullptr, nullptr, STRIP_MATERIAL_FLAGS, 0);
    HandleClose(texture);
    ASSERT(material);
    return material;
}

void BuildContent(FrameId frame, uint32_t map) {
    // A map the mission table lacks has no name to show.
    const FrameId mission = Text(frame, LD_CHILD_MISSION, MISSION_STYLE,
                                 map < CONST_MAP_NONE ? TextEncodeId(ConstGetMission(map)->name) : nullptr,
                                 L"Mission");
    FrSetTextStyle(mission, MISSION_TEXT_STYLE);
    FrSendMessage(mission, CTL_TEXT_SET_COLOR, reinterpret_cast<uintptr_t>(&WHITE), 0);

    const FrameId bar = FrCreate(frame, BAR_STYLE, LD_CHILD_BAR, UiCtlProgressProcA, 0, nullptr);
    FrSetOrderKey(bar, 1);
    FrSendMessage(bar, UI_PROGRESS_A_SET_KIND, BAR_KIND, 0);

    // Both lines start with the connecting text and keep it until Tick sees a progress key other
    // than 0.
    for (const auto & [childId, style] : {std::pair{LD_CHILD_STATUS, STATUS_STYLE}, {LD_CHILD_COUNT, COUNT_STYLE}}) {
        const FrameId line = Text(frame, childId, style, TextEncodeId(TEXT_CONNECTING), nullptr);
        FrSendMessage(line, CTL_TEXT_SET_FLAGS, LINE_FLAGS, 0);
    }

    const FrameId band = FrCreate(frame, BAND_STYLE, LD_CHILD_BAND, LdBandProc, 0, nullptr);
    // Tied to all four sides with zero offsets, so Layout has no need to place the band.
    FrSetPlacementRecord(band, {FR_PLACE_LEFT | FR_PLACE_BOTTOM | FR_PLACE_RIGHT | FR_PLACE_TOP, {0, 0, 0, 0}});

    HandleRec * material = StripMaterial();
    const CtlImgRecord strip{material, {1, 1}, {0, 0}, STRIP_IMAGE_SIZE};
    FrCreate(frame, STRIP_STYLE, LD_CHILD_STRIP, CtlImgProc, reinterpret_cast<uintptr_t>(&strip), nullptr);
    // Closed only after the strip's image control has been created with it.
    HandleClose(material);

    FrApplyForm(frame, L"Loading");
}

void Create(FrameId frame, const LdFrameParam & param) {
    // A second screen would save the capped limit of 60 as the one to return to and overwrite the
    // first screen's state.
    ASSERT(s_state.instances == 0);
    ++s_state.instances;
    FrSetMouseFlags(frame, 0, uint32_t(-1));
    // Each mode keeps its own limit to return to.
    for (const uint32_t mode : CAPPED_MODES) {
        // Read before the next line overwrites it; otherwise Destroy would put the cap back
        // instead of the earlier limit.
        s_state.savedRate[mode] = GrDeviceGetModeOption(nullptr, mode, GR_OPT_FRAME_LIMIT);
        GrDeviceSetModeOption(nullptr, mode, GR_OPT_FRAME_LIMIT, FRAME_RATE);
    }

    const FrameId server = FrCreate(frame, SERVER_STYLE, LD_CHILD_SERVER, CtlTextProc, 0, L"ServerIp");
    FrSetOrderKey(server, 2);
    FrSendMessage(server, CTL_TEXT_SET_COLOR, reinterpret_cast<uintptr_t>(&SERVER_COLOR), 0);
    FrSetTextStyle(server, SERVER_TEXT_STYLE);
    // Hidden until ShowServer has an address to write. Being visible later marks the line as
    // filled.
    FrShow(server, 0);

    s_state.frame = frame;
    s_state.ending = false;
    s_state.map = param.map;
    LdSetPicture(frame, param.map, param.sceneView != 0);

    FrSubscribeMessage(frame, FR_MSG_TICK);
    // Both cancels come before DnBeginTracking; the other way round they would fall inside the
    // newly tracked period.
    DnCancelAll();
    DnCancelPrimary();
    // Key 0 counts as already shown, so a progress report with key 0 leaves the starting texts
    // alone.
    s_state.lastKey = 0;
    // The clock wraps: the first new signature shows at once whatever it reads.
    s_state.lastUpdate = TimeGetMs() - UPDATE_MS;
    DnBeginTracking(param.tracking != 0, true);

    BuildContent(frame, param.map);
}

// Undoes what Create set up outside the frame: the frame limits, the download tracking and the
// tick subscription.
void Destroy(FrameId frame) {
    --s_state.instances;
    ASSERT(s_state.instances == 0);
    for (const uint32_t mode : CAPPED_MODES)
        GrDeviceSetModeOption(nullptr, mode, GR_OPT_FRAME_LIMIT, s_state.savedRate[mode]);
    DnEndTracking();
    FrUnsubscribeMessage(frame, FR_MSG_TICK);
    s_state.frame = 0;
#ifdef OV_DEV
    // Its fade covers the in-game view until here.
    LogPrintA(0, "trace ui loading screen closed");
#endif
}

// Runs again after each progress refresh, because Tick invalidates the layout when the texts
// change. The bar is placed first, since both lines take their position from its measured size.
void Layout(FrameId frame, const FrLayoutRecord & record) {
    const float w = record.clientWidth, h = record.clientHeight;
    const FrameId bar = FrGetChild(frame, LD_CHILD_BAR);
    const Vec2 barSize = FrMeasure(bar, {BAR_SHARE * w, 0});
    // Centred by the measured width, which need not be the width asked for.
    const float x = (w - barSize.x) / 2, y = h * BAR_Y_SHARE;
    FrSetPosition(bar, {x, y}, barSize);
    // The lines lie along the bar's far edge: the status from its left, the count right-aligned.
    const float lineY = y + barSize.y + LINE_GAP, barRight = x + barSize.x;
    const FrameId status = FrGetChild(frame, LD_CHILD_STATUS);
    const Vec2 statusSize = FrMeasure(status, {w, h});
    FrSetPosition(status, {x, lineY}, statusSize);
    const FrameId count = FrGetChild(frame, LD_CHILD_COUNT);
    const Vec2 countSize = FrMeasure(count, {w, h});
    // The count gives way to the status. With x 100, a bar 800 wide and a status 500 wide, a count
    // 250 wide would start at 650, past the status's end at 600, and is shown; one 350 wide would
    // start at 550 and is hidden.
    const bool fits = x + statusSize.x <= barRight - countSize.x;
    FrShow(count, fits);
    if (fits)
        FrSetPosition(count, {barRight - countSize.x, lineY}, countSize);
    FrSetPosition(FrGetChild(frame, LD_CHILD_STRIP), {0, 0}, {w, h * STRIP_SHARE});
}

// Called on each tick until the address is known; after that the visibility test ends it at once.
void ShowServer(FrameId frame) {
    const FrameId server = FrGetChild(frame, LD_CHILD_SERVER);
    if (FrIsVisible(server))
        return;
    NetAddress address;
    // The call below gets a bare byte pointer and no size, so the size of the buffer is pinned
    // here.
    static_assert(sizeof address == 24);
    MsCliGetTravelDescriptor(reinterpret_cast<uint8_t *>(&address));
    // A first byte of zero means there is no address yet: the line stays hidden and the next tick
    // asks again.
    if (!reinterpret_cast<const uint8_t *>(&address)[0])
        return;
    wchar_t text[32];
    ExeAddrToString(&address, text, std::size(text), EXE_ADDR_FORMAT_IP);
    CtlTextSetTextAlt(server, text);
    FrShow(server, 1);
}

const uint16_t * StatusText(const DnProgress & progress) {
    switch (progress.phase) {
    case DN_PHASE_DOWNLOADING: {
        // The amount is cut down to whole kilobytes while the rate is rounded to the nearest: a
        // rate of 1535 gives 1, 1536 gives 2.
        const uint32_t k = progress.bytes / 1024, r = (progress.rate + 512) / 1024;
        if (k < 1000)
            return TextEncodeIdParams(TEXT_KILOBYTES, TEXT_PARAM_NUM1, k, TEXT_PARAM_NUM1 + 1, r, TEXT_PARAM_END);
        // Megabytes are counted as 1000 kilobytes, with one decimal cut off, not rounded: 1263616
        // bytes are 1234 kilobytes, passed as 1 and 2.
        return TextEncodeIdParams(TEXT_MEGABYTES, TEXT_PARAM_NUM1, k / 1000, TEXT_PARAM_NUM1 + 1, (k / 100) % 10,
                                  TEXT_PARAM_NUM1 + 2, r, TEXT_PARAM_END);
    }
    case DN_PHASE_DECOMPRESSING: return TextEncodeId(TEXT_DECOMPRESSING);
    case DN_PHASE_LOADING: return TextEncodeId(TEXT_LOADING);
    case DN_PHASE_FAILED: return TextEncodeId(TEXT_FAILED);
    // Phases without a case of their own read as connecting.
    default: return TextEncodeId(TEXT_CONNECTING);
    }
}

// The server's address is tried before the progress test, so it can appear while the download
// stands still.
void Tick(FrameId frame) {
    if (s_state.ending)
        return;
    ShowServer(frame);
    DnProgress progress{};
    DnGetProgressDetail(&progress);
    const uint32_t now = TimeGetMs();
    // The signed difference survives the clock's wrap: from 0xFFFFFFF0 to 0x00000060 is 112 ms,
    // enough to refresh. A new key that comes too early is not lost, because lastKey stays as it
    // was and a later tick still sees a difference.
    if (int32_t(now - s_state.lastUpdate) < int32_t(UPDATE_MS) || progress.key == s_state.lastKey)
        return;
    s_state.lastUpdate = now;
    s_state.lastKey = progress.key;
    FrSendMessage(FrGetChild(frame, LD_CHILD_BAR), CTL_PROGRESS_SET_PERCENT, progress.percent, 0);
    SetText(FrGetChild(frame, LD_CHILD_STATUS), StatusText(progress));
    // A remaining count of -1 stands for no known number and gets its own text instead of being
    // printed.
    SetText(FrGetChild(frame, LD_CHILD_COUNT),
            progress.remaining == uint32_t(-1)
                ? TextEncodeId(TEXT_NO_COUNT)
                : TextEncodeIdParams(TEXT_FILES_LEFT, TEXT_PARAM_NUM1, progress.remaining, TEXT_PARAM_END));
    // The lines' widths changed: place them again, the count line only where it fits.
    FrInvalidateLayout(frame);
}

// Stops the progress updates and starts the fade. The frame is not destroyed here, so the
// frame-rate cap stays until FR_MSG_DESTROY arrives.
void End(FrameId frame) {
    s_state.ending = true;
    FrFadeContent(frame, 1, 1, 0, FADE_SECONDS);
}

} // namespace
} // namespace ILdFrame

void LdFrameProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace ILdFrame;
    switch (msg->message) {
    case FR_MSG_CREATE: {
        // The message data points to a word that holds the creation parameter, hence the two steps
        // to reach it.
        const auto * param = reinterpret_cast<const LdFrameParam *>(*reinterpret_cast<const uintptr_t *>(data));
        ASSERT(param);
        Create(msg->frame, *param);
        break;
    }
    case FR_MSG_DESTROY: Destroy(msg->frame); break;
    case FR_MSG_LAYOUT: Layout(msg->frame, *reinterpret_cast<const FrLayoutRecord *>(data)); break;
    case FR_MSG_TICK: Tick(msg->frame); break;
    // Handled completely here, while the other messages go on to the default procedure.
    case LD_MSG_END: End(msg->frame); return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

void LdBandProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_CREATE: FrSetMouseFlags(msg->frame, 0, uint32_t(-1)); break;
    case FR_MSG_DRAW_CONTENT: {
        const auto & record = *reinterpret_cast<const FrContentRecord *>(data);
        // Drawn to the size in the content record; the return keeps the default procedure from
        // handling the drawing as well.
        UiArtDrawBand(msg->frame, {record.width, record.height}, 0);
        return;
    }
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
