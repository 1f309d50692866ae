#include "App/MainDev.h"
#ifdef OV_DEV
#include "App/Diag.h"
#include "App/MainSlots.h"
#include "App/Param.h"
#include "App/PrApiState.h"
#include "AgentView/Objects/AvItem.h"
#include "Base/rtl/Cmd.h"
#include "Base/rtl/DnsName.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogAlertAnswer.h"
#include "Base/rtl/Path.h"
#include "Engine/Events/Evt.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Model/Model.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/Win32/SndKitDev.h"
#include "Exe/ExeAddr.h"
#include "Exe/ExeIo.h"
#include "Exe/ExeThreadList.h"
#include "Base/rtl/Url.h"
#include "Net/Game/Files/Fc.h"
#include "Os/OsCrash.h"
#include "Os/OsCritSect.h"
#include "Os/OsSignature.h"
#include "Os/OsStr.h"
#include "Os/OsThread.h"
#include "Os/OsTime.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <string>
#include <array>
#include <vector>

namespace IMainDev {

// Option slots of the quit limit and the trace path, which live here.
enum : uint32_t {
    SLOT_QUIT_FRAMES = 100,
    SLOT_TRACE_PATH = 101,
    SLOT_INPUT_SCRIPT = 102,
    SLOT_DIAG_HOSTS = 103,
    SLOT_PREF_VALUE = 104,
    SLOT_ALLOW_UNSIGNED = 105,
    SLOT_FILE_DOMAIN = 106,
    SLOT_SOUND_WAV = 107,
    SLOT_SHOT_PATH = 108,
    SLOT_UI_DEMO = 109,
    SLOT_DRAWN_CURSOR = 110,
    SLOT_MODEL = 111,
    SLOT_MODEL_OVERLAY = 112,
    SLOT_PERF_OVERLAY = 113,
    SLOT_MODEL_PARTS = 114,
    SLOT_NO_WELD = 115,
    SLOT_CTL_GALLERY = 116,
    SLOT_GR_NOTICE = 117,
    SLOT_URL_PAGE = 118,
    SLOT_URL_LOG = 119,
    SLOT_COMPOSITE = 120,
    SLOT_GAME = 122,
    SLOT_MAP = 123,
    SLOT_SCENE_SHOT = 124,
    SLOT_NO_RENDER_TARGETS = 125,
    SLOT_TERRAIN_TOP = 126,
    SLOT_DLG_TEXT = 127,
    SLOT_DLG_SOUND = 128,
    SLOT_PLAIN_FOOTPRINTS = 129,
    SLOT_PICK = 130,
    SLOT_SHOT_AFTER = 132,
    SLOT_PATH_POINT = 133,
    SLOT_CAM_FRAME = 134,
};

// Each entry's comment is its description in scripts/run.sh --help and the README (tools/options_text.py).
const CmdOption OPTIONS[] = {
    // Servers on this machine: the file servers and the portal on 127.0.0.1, the authentication server on 127.0.0.2.
    {CMD_TYPE_FLAG, L"devlocal", MAIN_SLOT_LOCAL_SERVERS},
    // Downloads off: the run goes on with what the archive holds.
    {CMD_TYPE_FLAG, L"devnodownload", MAIN_SLOT_DOWNLOADS_OFF},
    // <path> Records the run's events into this event log.
    {CMD_TYPE_STRING, L"devrecord", MAIN_SLOT_RECORD_PATH},
    // <path> Plays this event log back instead of live input.
    {CMD_TYPE_STRING, L"devplayback", MAIN_SLOT_PLAYBACK_PATH},
    // <n> Asks to quit after n frames; an alert waiting for an answer takes its default one.
    {CMD_TYPE_UNSIGNED, L"devquitframes", SLOT_QUIT_FRAMES},
    // <path> Writes every log line and an event trace into this file.
    {CMD_TYPE_STRING, L"devtrace", SLOT_TRACE_PATH},
    // Feeds a fixed script of OS input records in the first 40 frames.
    {CMD_TYPE_FLAG, L"devinput", SLOT_INPUT_SCRIPT},
    // <list> The diagnostic utility's hosts, of echo,diag,file,auth,portal,trace.
    {CMD_TYPE_STRING, L"devdiaghosts", SLOT_DIAG_HOSTS},
    // <Name=N,...> Sets local preferences (values, numbers, list choices) by their "Prefs" names at the start, for
    // this run only; several go in one list.
    {CMD_TYPE_STRING, L"devprefvalue", SLOT_PREF_VALUE},
    // An unsigned program may load unsigned libraries (the login portal's).
    {CMD_TYPE_FLAG, L"devunsigned", SLOT_ALLOW_UNSIGNED},
    // <name> The file servers' domain: File1 to File12 are looked up under it.
    {CMD_TYPE_STRING, L"devfiledomain", SLOT_FILE_DOMAIN},
    // <path> The audio kit mixes into this WAV file instead of the sound card.
    {CMD_TYPE_STRING, L"devsoundwav", SLOT_SOUND_WAV},
    // <path> With -devquitframes: the last frame drawn, read back, as a TGA file.
    {CMD_TYPE_STRING, L"devshot", SLOT_SHOT_PATH},
    // The UI shows its demo frames: panels, a popup and an overlay.
    {CMD_TYPE_FLAG, L"devuidemo", SLOT_UI_DEMO},
    // The frames draw the mouse cursor even where the device has a hardware one.
    {CMD_TYPE_FLAG, L"devdrawncursor", SLOT_DRAWN_CURSOR},
    // <id> The UI shows the model of that archive file id, animated, in place of its first frame.
    {CMD_TYPE_UNSIGNED, L"devmodel", SLOT_MODEL},
    // <kind> With -devmodel: the model's debug overlay of that kind (1-10) drawn with it.
    {CMD_TYPE_UNSIGNED, L"devmodeloverlay", SLOT_MODEL_OVERLAY},
    // The performance overlay is on from the start: Tab and Shift+Tab page its graphs, Alt plus a digit or letter
    // flips a graph's toggle.
    {CMD_TYPE_FLAG, L"devperfhud", SLOT_PERF_OVERLAY},
    // <id,id,...> With -devmodel: a composite model dressed with the part files of these archive ids.
    {CMD_TYPE_STRING, L"devmodelparts", SLOT_MODEL_PARTS},
    // Composite models are combined without welding their seams.
    {CMD_TYPE_FLAG, L"devnoweld", SLOT_NO_WELD},
    // <name> The UI shows the control gallery of that name.
    {CMD_TYPE_STRING, L"devctls", SLOT_CTL_GALLERY},
    // <n> At the end of frame n the graphics back end's notice (a driver error) arrives: the run reports it and ends.
    {CMD_TYPE_UNSIGNED, L"devgrnotice", SLOT_GR_NOTICE},
    // <n> Opens web page n of the page table once the root frame exists.
    {CMD_TYPE_UNSIGNED, L"devurl", SLOT_URL_PAGE},
    // <path> Web pages are not opened: their addresses are appended to this file.
    {CMD_TYPE_STRING, L"devurllog", SLOT_URL_LOG},
    // <a[,i...]> The UI shows a player composite of appearance word a in place of its first frame, wearing the armour
    // pieces i (composite id[:colour id[:dye byte]]).
    {CMD_TYPE_STRING, L"devcomposite", SLOT_COMPOSITE},
    // <a.b.c.d> The game screen travels to the game server at that address at once (on the client port, as every
    // travel), and the stand-in camera follows the first character it shows.
    {CMD_TYPE_STRING, L"devgame", SLOT_GAME},
    // <id> The UI opens that map file at its start; the development view flies over it (without -devctls).
    {CMD_TYPE_UNSIGNED, L"devmap", SLOT_MAP},
    // <path> With -devctls loading and -devmap: the loading screen's rendered view, read from the back buffer, as a
    // TGA file.
    {CMD_TYPE_STRING, L"devsceneshot", SLOT_SCENE_SHOT},
    // The graphics device reports no render targets.
    {CMD_TYPE_FLAG, L"devnorendertargets", SLOT_NO_RENDER_TARGETS},
    // With -devmap: a still camera looks straight down on the map's centre through an orthographic projection, and the
    // terrain is drawn alone.
    {CMD_TYPE_FLAG, L"devterraintop", SLOT_TERRAIN_TOP},
    // Opens the developer window of the text styles and mark-up colours.
    {CMD_TYPE_FLAG, L"devdlgtext", SLOT_DLG_TEXT},
    // Opens the developer window that tunes the 3-D sound distances live.
    {CMD_TYPE_FLAG, L"devdlgsound", SLOT_DLG_SOUND},
    // The graphics device reports no lit footprint material: footprints take the plain path.
    {CMD_TYPE_FLAG, L"devplainfootprints", SLOT_PLAIN_FOOTPRINTS},
    // <x,y> One left click in the game view at that pixel (from the upper-left corner) on its 30th drawn frame: the
    // agent under it is selected.
    {CMD_TYPE_STRING, L"devpick", SLOT_PICK},
    // <text@s1,s2,...> With -devshot and -devtrace: also the frames drawn once the agent-view clock has passed s1, s2,
    // ... seconds since the start of the frame of the first agent-view call whose trace line begins with the text
    // (-devshot a.tga: a-1.tga, a-2.tga, ...); the run ends after the last.
    {CMD_TYPE_STRING, L"devshotafter", SLOT_SHOT_AFTER},
    // <x,y> With -devctls loading and -devmap: asks the map's path data whether that map position is walkable
    // (traced).
    {CMD_TYPE_STRING, L"devpathpoint", SLOT_PATH_POINT},
    // <d,p,f> The game camera's framing: distance, pitch in radians and field of view in degrees.
    {CMD_TYPE_STRING, L"devcamframe", SLOT_CAM_FRAME},
};

uint32_t s_quitFrames;
uint32_t s_hiddenCaps;  // capability bits the options hide
uint32_t s_grNoticeFrame;
uint32_t s_model;
bool     s_terrainTop;
uint32_t s_map;
NetAddress s_game;
bool     s_gameGiven;
float    s_pick[2];
bool     s_pickGiven;
float    s_camFrame[3];  // distance, pitch (radians), vertical field of view in degrees
bool     s_camFrameGiven;
float    s_pathPoint[2];
bool     s_pathPointGiven;
uint32_t s_modelOverlay;
std::vector<uint32_t> s_modelParts;
MainDevCompositeSpec s_composite;
uint32_t s_terminalLevel;
uint32_t s_framesSeen;
void (*s_frameHook)(uint32_t frame);
bool s_inputScript;
bool s_uiDemo;
bool s_drawnCursor;
bool s_perfOverlay;
bool s_dlgText;
bool s_dlgSound;
wchar_t s_tracePath[260];
wchar_t s_prefValues[260];
wchar_t s_shotPath[260];
wchar_t s_sceneShotPath[260];
wchar_t s_ctlGallery[64];
uint32_t s_urlPage;
wchar_t s_urlLog[260];
FILE * s_trace;
uint64_t s_traceStart;
COsCritSect s_traceLock;

// -devurllog: each address the program would open, one line each, instead of the shell.
bool LogUrl(const wchar_t url[]) {
    FILE * file = _wfopen(s_urlLog, L"ab");
    if (!file)
        return false;
    char line[LOG_TEXT_CHARS * 3];
    OsWideToMultiByte(line, url, sizeof(line), OS_CP_UTF8);
    std::fprintf(file, "%s\n", line);
    std::fclose(file);
    return true;
}

// The named options are none of this table's business.
bool AcceptOther(const wchar_t[], void *) {
    return true;
}

void WriteLine(uint32_t level, const wchar_t text[]) {
    char line[LOG_TEXT_CHARS * 3];
    OsWideToMultiByte(line, text, sizeof(line), OS_CP_UTF8);
    COsLock hold(s_traceLock);
    if (s_trace)
        std::fprintf(s_trace, "%u %s\n", level, line);
}

// The agent view's calls and animation slots, as the stand-ins and views name them.
void WriteAgentViewLine(const std::string & line) {
    MainDevShotAfterSee(line);
    COsLock hold(s_traceLock);
    if (s_trace)
        std::fprintf(s_trace, "0 %s\n", line.c_str());
}

void WriteTerminalLine(uint32_t level, const wchar_t text[]) {
    if (level < s_terminalLevel)
        return;
    char line[LOG_TEXT_CHARS * 3 + 16];
    const int prefix = std::snprintf(line, 16, "log %u ", level);
    OsWideToMultiByte(line + prefix, text, int(sizeof(line)) - prefix - 1, OS_CP_UTF8);
    const size_t length = size_t(prefix) + MainDevJoinLines(line + prefix);
    line[length] = '\n';
    OsCrashWriteStdErr(line, length + 1);
}

void TraceEvent(const EvtContext * context, uint32_t type, uint32_t, const void *) {
    LogPrintA(0, "trace evt %u thread %u worker %u us %u", type, OsThreadGetCurrentId(), EvtDevBoundWorker(context),
              OsTimeTicksToUs(OsTimeGetTicks() - s_traceStart));
}

// Sound starts on the event trace's clock: the kit's WAV output, each sound asked for and each
// voice started, a sound by its archive file id or its path.
void TraceSoundStart(SndDevStart what, const wchar_t name[]) {
    const uint32_t us = OsTimeTicksToUs(OsTimeGetTicks() - s_traceStart);
    const char * kind = what == SND_DEV_START_REQUEST ? "play" : "voice";
    if (what == SND_DEV_START_OUTPUT)
        LogPrintA(0, "trace sound output us %u", us);
    else if (const uint32_t id = FileNameToId(name))
        LogPrintA(0, "trace sound %s %#08x us %u", kind, id, us);
    else if (what == SND_DEV_START_REQUEST)
        LogPrintW(0, L"trace sound play '%ls' us %u", name, us);
    else
        LogPrintW(0, L"trace sound voice '%ls' us %u", name, us);
}

void CountFrame(const EvtDispatch * event, const void *) {
    ++s_framesSeen;
    // Once a frame, so that the file shows what the program did up to the last frame: checks that
    // wait for it to stop changing would otherwise see a stale state between 4 KB writes.
    {
        COsLock hold(s_traceLock);
        if (s_trace)
            std::fflush(s_trace);
    }
    event->result->pair[0] = s_framesSeen;
    event->result->pair[1] = MainDevInputChecksum();
    if (s_framesSeen == s_quitFrames)
        EvtQuit();
    if (s_inputScript && !EvtIsPlayback())
        MainDevPostScriptedInput(s_framesSeen);
    if (s_framesSeen == s_grNoticeFrame && !EvtIsPlayback())
        MainDevPostGrNotice();
    if (s_frameHook && !EvtIsPlayback())
        s_frameHook(s_framesSeen);
}

void TraceMismatch(const EvtDispatch *, const void * data) {
    const auto * pairs = static_cast<const uint32_t *>(data);
    LogPrintA(0, "trace mismatch recorded %u %u current %u %u", pairs[0], pairs[1], pairs[2], pairs[3]);
}

// "echo,diag,file,auth,portal,trace": the diagnostic utility's hosts; empty entries keep theirs.
void SetDiagHosts(const std::wstring & list) {
    size_t start = 0;
    for (uint32_t host = 0; host < DIAG_HOST_COUNT && start <= list.size(); ++host) {
        size_t end = std::min(list.find(L',', start), list.size());
        if (end > start)
            DiagSetHost(DiagHost(host), list.substr(start, end - start).c_str());
        start = end + 1;
    }
}

// "id,id,...": file ids in decimal; a list stops at the first entry that is none.
// "X,Y" of two finite numbers and nothing after them.
bool ParsePair(const std::wstring & text, float pair[2]) {
    wchar_t end = 0;
    return std::swscanf(text.c_str(), L"%f,%f%lc", &pair[0], &pair[1], &end) == 2 && std::isfinite(pair[0]) &&
           std::isfinite(pair[1]);
}

// "A,B,C" of three finite numbers and nothing after them.
bool ParseTriple(const std::wstring & text, float triple[3]) {
    wchar_t end = 0;
    return std::swscanf(text.c_str(), L"%f,%f,%f%lc", &triple[0], &triple[1], &triple[2], &end) == 3 &&
           std::isfinite(triple[0]) && std::isfinite(triple[1]) && std::isfinite(triple[2]);
}

std::vector<uint32_t> PartIds(const std::wstring & list) {
    std::vector<uint32_t> ids;
    for (const wchar_t * at = list.c_str(); *at;) {
        wchar_t * end = nullptr;
        const unsigned long id = std::wcstoul(at, &end, 10);
        if (end == at || id == 0 || id > UINT32_MAX)
            break;
        ids.push_back(uint32_t(id));
        at = *end == L',' ? end + 1 : end;
    }
    return ids;
}

// "APPEARANCE[,ID[:COLOUR[:DYE]]...]": numbers in decimal or with 0x; the items stop at the first
// entry that is none.
MainDevCompositeSpec CompositeSpec(const std::wstring & list) {
    MainDevCompositeSpec spec;
    wchar_t * end = nullptr;
    spec.appearance = uint32_t(std::wcstoul(list.c_str(), &end, 0));
    spec.given = end != list.c_str();
    for (const wchar_t * at = end; spec.given && *at == L',';) {
        std::array<uint32_t, 3> item{};
        const wchar_t * field = at + 1;
        for (uint32_t & value : item) {
            value = uint32_t(std::wcstoul(field, &end, 0));
            if (end == field || *end != L':')
                break;
            field = end + 1;
        }
        if (end == at + 1 || !item[0])
            break;
        spec.items.push_back(item);
        at = end;
    }
    return spec;
}

} // namespace IMainDev

size_t MainDevJoinLines(char text[]) {
    size_t length = 0;
    bool broken = false;
    // The text only shrinks: each blank stands where at least one break was.
    for (const char * c = text; *c; ++c) {
        if (*c == '\n' || *c == '\r') {
            broken = true;
            continue;
        }
        if (broken && length && text[length - 1] != ' ')
            text[length++] = ' ';
        broken = false;
        text[length++] = *c;
    }
    text[length] = 0;
    return length;
}

void MainDevParse() {
    using namespace IMainDev;
    ParamDevAcceptOptions(OPTIONS, uint32_t(std::size(OPTIONS)));
    HCmdParser parser = CmdParserCreate(OPTIONS, uint32_t(std::size(OPTIONS)));
    CmdParse(parser, AcceptOther, nullptr, nullptr, nullptr);
    for (const CmdOption & option : OPTIONS) {
        const CmdEntry * entry = CmdGetEntry(parser, option.slot);
        if (!entry->seen)
            continue;
        switch (option.slot) {
        case SLOT_QUIT_FRAMES:
            s_quitFrames = entry->value;
            LogAlertSetAnswered(s_quitFrames != 0);
            break;
        case SLOT_MODEL:
            s_model = entry->value;
            break;
        case SLOT_TERRAIN_TOP:
            s_terrainTop = entry->value != 0;
            break;
        case SLOT_MAP:
            s_map = entry->value;
            break;
        case SLOT_GR_NOTICE:
            s_grNoticeFrame = entry->value;
            break;
        case SLOT_MODEL_OVERLAY:
            s_modelOverlay = entry->value;
            break;
        case SLOT_MODEL_PARTS:
            s_modelParts = PartIds(entry->string);
            break;
        case SLOT_COMPOSITE:
            s_composite = CompositeSpec(entry->string);
            break;
        case SLOT_GAME:
            // A travel opens on the connection layer's client port whatever its record names: the
            // option names the server's address alone.
            s_gameGiven = ExeAddrParse(&s_game, entry->string.c_str(), 0) && !s_game.port;
            if (!s_gameGiven)
                LogPrintW(LOG_LEVEL_ERROR, L"-devgame %ls: not an address without a port, ignored", entry->string.c_str());
            break;
        case SLOT_PICK:
            s_pickGiven = ParsePair(entry->string, s_pick) && s_pick[0] >= 0.0f && s_pick[1] >= 0.0f;
            if (!s_pickGiven)
                LogPrintW(LOG_LEVEL_ERROR, L"-devpick %ls: not a pixel X,Y, ignored", entry->string.c_str());
            break;
        case SLOT_CAM_FRAME:
            s_camFrameGiven = ParseTriple(entry->string, s_camFrame) && s_camFrame[0] > 0.0f &&
                              std::fabs(s_camFrame[1]) < 1.5f && s_camFrame[2] > 0.0f && s_camFrame[2] < 180.0f;
            if (!s_camFrameGiven)
                LogPrintW(LOG_LEVEL_ERROR, L"-devcamframe %ls: not a distance, pitch and degrees D,P,F, ignored",
                          entry->string.c_str());
            break;
        case SLOT_PATH_POINT:
            s_pathPointGiven = ParsePair(entry->string, s_pathPoint);
            if (!s_pathPointGiven)
                LogPrintW(LOG_LEVEL_ERROR, L"-devpathpoint %ls: not a map X,Y, ignored", entry->string.c_str());
            break;
        case SLOT_NO_WELD:
            ModelDevSetSeamWelding(entry->value == 0);
            break;
        case SLOT_NO_RENDER_TARGETS:
            s_hiddenCaps |= entry->value ? GR_CAP_RENDER_TARGETS : 0;
            GrDeviceDevHideCaps(s_hiddenCaps);
            break;
        case SLOT_PLAIN_FOOTPRINTS:
            s_hiddenCaps |= entry->value ? GR_CAP_LIT_FOOTPRINTS : 0;
            GrDeviceDevHideCaps(s_hiddenCaps);
            break;
        case SLOT_TRACE_PATH:
            std::wcsncpy(s_tracePath, entry->string.c_str(), std::size(s_tracePath) - 1);
            break;
        case SLOT_INPUT_SCRIPT:
            s_inputScript = entry->value != 0;
            break;
        case SLOT_UI_DEMO:
            s_uiDemo = entry->value != 0;
            break;
        case SLOT_DRAWN_CURSOR:
            s_drawnCursor = entry->value != 0;
            FrDevForceDrawnCursor(s_drawnCursor);
            break;
        case SLOT_PERF_OVERLAY:
            s_perfOverlay = entry->value != 0;
            break;
        case SLOT_DLG_TEXT:
            s_dlgText = entry->value != 0;
            break;
        case SLOT_DLG_SOUND:
            s_dlgSound = entry->value != 0;
            break;
        case SLOT_DIAG_HOSTS:
            SetDiagHosts(entry->string);
            break;
        case SLOT_PREF_VALUE:
            std::wcsncpy(s_prefValues, entry->string.c_str(), std::size(s_prefValues) - 1);
            break;
        case SLOT_ALLOW_UNSIGNED:
            OsSignatureAllowUnsigned(entry->value != 0);
            break;
        case SLOT_FILE_DOMAIN:
            DnsNameSetDomain(FC_DNS_DOMAIN, entry->string.c_str());
            break;
        case SLOT_SOUND_WAV:
            SndKitDevSetWavPath(entry->string.c_str());
            break;
        case SLOT_SHOT_PATH:
            std::wcsncpy(s_shotPath, entry->string.c_str(), std::size(s_shotPath) - 1);
            break;
        case SLOT_SCENE_SHOT:
            std::wcsncpy(s_sceneShotPath, entry->string.c_str(), std::size(s_sceneShotPath) - 1);
            break;
        case SLOT_SHOT_AFTER:
            if (!MainDevShotAfterSet(entry->string.c_str()))
                LogPrintW(LOG_LEVEL_ERROR, L"-devshotafter %ls: not text@seconds[,seconds...] ascending",
                          entry->string.c_str());
            break;
        case SLOT_CTL_GALLERY:
            std::wcsncpy(s_ctlGallery, entry->string.c_str(), std::size(s_ctlGallery) - 1);
            break;
        case SLOT_URL_PAGE:
            s_urlPage = entry->value;
            break;
        case SLOT_URL_LOG:
            std::wcsncpy(s_urlLog, entry->string.c_str(), std::size(s_urlLog) - 1);
            UrlTestSetOpener(LogUrl);
            break;
        default:
            if ((option.kind & CMD_TYPE_MASK) == CMD_TYPE_FLAG)
                ParamSetFlag(option.slot, entry->value);
            else
                ParamSetString(option.slot, entry->string.c_str());
            break;
        }
    }
    HandleClose(parser);
}

bool MainDevStartTrace() {
    // "all": every line; any other value: warnings and errors, which routine chatter would bury.
    const char * terminal = std::getenv("OV_LOG_STDERR");
    if (terminal && terminal[0] && std::strcmp(terminal, "0") != 0) {
        IMainDev::s_terminalLevel = std::strcmp(terminal, "all") == 0 ? 0u : uint32_t(LOG_LEVEL_ERROR);
        LogAddHandler(IMainDev::WriteTerminalLine);
    }
    if (!IMainDev::s_tracePath[0])
        return true;
    {
        COsLock hold(IMainDev::s_traceLock);
        IMainDev::s_trace = _wfopen(IMainDev::s_tracePath, L"w");
        IMainDev::s_traceStart = OsTimeGetTicks();
    }
    if (!IMainDev::s_trace) {
        LogPrintW(LOG_LEVEL_ERROR, L"-devtrace %ls: the file cannot be written", IMainDev::s_tracePath);
        return false;
    }
    LogAddHandler(IMainDev::WriteLine);
    EvtDevSetTraceHook(IMainDev::TraceEvent);
    SndDevSetStartHook(IMainDev::TraceSoundStart);
    AvDevSetHook(IMainDev::WriteAgentViewLine);
    MainDevTrace("main");
    LogPrintA(0, "trace build %u", AppGetBuild());
    return true;
}

void MainDevStopTrace() {
    LogRemoveHandler(IMainDev::WriteTerminalLine);
    if (!IMainDev::s_trace)
        return;
    LogPrintA(0, "trace named threads started %u", ExeIoGetCounter(EXE_IO_THREADS_STARTED));
    EvtDevSetTraceHook(nullptr);
    SndDevSetStartHook(nullptr);
    AvDevSetHook(nullptr);
    LogRemoveHandler(IMainDev::WriteLine);
    COsLock hold(IMainDev::s_traceLock);
    std::fclose(IMainDev::s_trace);
    IMainDev::s_trace = nullptr;
}

void MainDevPresetPrefValues() {
    using namespace IMainDev;
    if (s_prefValues[0] && !MainDevSetPrefValues(s_prefValues, false))
        LogPrintW(LOG_LEVEL_ERROR, L"No local preference for one of %ls", s_prefValues);
}

void MainDevOnAppStart() {
    using namespace IMainDev;
    // The run writes its preferences at the save time a change plans, the overrides kept out.
    if (s_prefValues[0] && !EvtIsPlayback())
        PrefMarkDirty(PREF_GROUP_LOCAL, PREF_CHANGE_VALUE);
    if (!s_quitFrames && !s_trace && !s_inputScript && !s_grNoticeFrame)
        return;
    EvtRegisterHandler(EVT_FRAME, CountFrame, INT_MIN);
    EvtRegisterHandler(EVT_FRAME_MISMATCH, TraceMismatch, 0);
    MainDevHookInputChecksum();
}

void MainDevSetFrameHook(void (*hook)(uint32_t frame)) {
    IMainDev::s_frameHook = hook;
}

void MainDevTrace(const char what[]) {
    if (!IMainDev::s_trace)
        return;
    // Named threads say who they are; the main thread is not listed.
    const uint32_t id = OsThreadGetCurrentId();
    wchar_t name[16] = L"-";
    {
        COsLock hold(ExeThreadListLock());
        TList<ExeThreadRec> & threads = ExeThreadListGet();
        for (ExeThreadRec * thread = threads.Head(); thread; thread = threads.Next(thread))
            if (thread->id == id)
                std::wcsncpy(name, thread->name, 15);
    }
    LogPrintA(0, "trace %s thread %u name %ls", what, id, name);
}

void MainDevReset() {
    IMainDev::s_quitFrames = 0;
    IMainDev::s_hiddenCaps = 0;
    IMainDev::s_grNoticeFrame = 0;
    LogAlertSetAnswered(false);
    IMainDev::s_model = 0;
    IMainDev::s_terrainTop = false;
    IMainDev::s_map = 0;
    IMainDev::s_game = {};
    IMainDev::s_gameGiven = false;
    IMainDev::s_modelOverlay = 0;
    IMainDev::s_modelParts.clear();
    IMainDev::s_composite = {};
    ModelDevSetSeamWelding(true);
    IMainDev::s_framesSeen = 0;
    IMainDev::s_frameHook = nullptr;
    IMainDev::s_tracePath[0] = 0;
    IMainDev::s_prefValues[0] = 0;
    MainDevForgetOverrides();
    IMainDev::s_shotPath[0] = 0;
    IMainDev::s_sceneShotPath[0] = 0;
    MainDevShotAfterReset();
    IMainDev::s_ctlGallery[0] = 0;
    IMainDev::s_urlPage = 0;
    if (IMainDev::s_urlLog[0])
        UrlTestSetOpener(nullptr);
    IMainDev::s_urlLog[0] = 0;
    IMainDev::s_inputScript = false;
    IMainDev::s_uiDemo = false;
    IMainDev::s_drawnCursor = false;
    FrDevForceDrawnCursor(false);
    IMainDev::s_perfOverlay = false;
    IMainDev::s_dlgText = false;
    IMainDev::s_dlgSound = false;
    OsSignatureAllowUnsigned(false);
}

uint32_t MainDevQuitFrames() {
    return IMainDev::s_quitFrames;
}

const wchar_t * MainDevShotPath() {
    return IMainDev::s_shotPath[0] ? IMainDev::s_shotPath : nullptr;
}

uint32_t MainDevUrlPage() {
    return IMainDev::s_urlPage;
}

const wchar_t * MainDevCtlGallery() {
    return IMainDev::s_ctlGallery[0] ? IMainDev::s_ctlGallery : nullptr;
}

bool MainDevInputScript() {
    return IMainDev::s_inputScript;
}

bool MainDevUiDemo() {
    return IMainDev::s_uiDemo;
}

bool MainDevDrawnCursor() {
    return IMainDev::s_drawnCursor;
}

bool MainDevPerfOverlay() {
    return IMainDev::s_perfOverlay;
}

bool MainDevDlgText() {
    return IMainDev::s_dlgText;
}

bool MainDevDlgSound() {
    return IMainDev::s_dlgSound;
}

uint32_t MainDevModel() {
    return IMainDev::s_model;
}

bool MainDevTerrainTop() {
    return IMainDev::s_terrainTop;
}

uint32_t MainDevMap() {
    return IMainDev::s_map;
}

const wchar_t * MainDevSceneShotPath() {
    return IMainDev::s_sceneShotPath[0] ? IMainDev::s_sceneShotPath : nullptr;
}

bool MainDevPick(float * x, float * y) {
    *x = IMainDev::s_pick[0];
    *y = IMainDev::s_pick[1];
    return IMainDev::s_pickGiven;
}

bool MainDevCamFrame(float * distance, float * pitch, float * degrees) {
    *distance = IMainDev::s_camFrame[0];
    *pitch = IMainDev::s_camFrame[1];
    *degrees = IMainDev::s_camFrame[2];
    return IMainDev::s_camFrameGiven;
}

bool MainDevPathPoint(float * x, float * y) {
    *x = IMainDev::s_pathPoint[0];
    *y = IMainDev::s_pathPoint[1];
    return IMainDev::s_pathPointGiven;
}

const NetAddress * MainDevGame() {
    return IMainDev::s_gameGiven ? &IMainDev::s_game : nullptr;
}

uint32_t MainDevModelOverlay() {
    return IMainDev::s_modelOverlay;
}

const std::vector<uint32_t> & MainDevModelParts() {
    return IMainDev::s_modelParts;
}

const MainDevCompositeSpec & MainDevComposite() {
    return IMainDev::s_composite;
}
#endif
