// Development builds only: start parameters that no named option sets, a run limited to
// a number of frames, and an event trace written to a file.
#pragma once
#ifdef OV_DEV
#include "Base/rtl/Profile.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Reads the development option table from the process command line:
//   -devlocal               servers on this machine: file servers and portal 127.0.0.1, auth 127.0.0.2 (flag slot 11)
//   -devnodownload          downloads off (flag slot 17)
//   -devrecord <path>       event log to record (string slot 50)
//   -devplayback <path>     event log to play back (string slot 46)
//   -devquitframes <n>      request quit after n frames
//   -devtrace <path>        write the log and an event trace to a file
//   -devinput               feed a fixed script of OS input records in the first 40 frames
//   -devdiaghosts <list>    the diagnostic utility's hosts: echo,diag,file,auth,portal,trace
//   -devprefvalue <Name=N,...> set local preferences (values, numbers, list choices) by their "Prefs" keys at the start
//   -devunsigned            an unsigned program may load unsigned libraries (the login portal's)
//   -devfiledomain <name>   the file servers' domain: File1-File12 under it
//   -devsoundwav <path>     the audio kit plays into this WAV file instead of the sound card
//   -devshot <path>         with -devquitframes: the last frame drawn, read back, as a TGA file
//   -devuidemo              the UI shows its demo frames: panels, a popup and an overlay
//   -devdrawncursor         the frames draw the mouse cursor even where the device has a hardware one
//   -devmodel <id>          the UI shows the model of that archive file id, animated, in place of its first frame
//   -devmodeloverlay <kind> with -devmodel: the model's debug overlay of that kind (1-10) drawn with it
//   -devperfhud             the back end's performance overlay is on from the start (Tab pages its graphs)
//   -devmodelparts <list>   with -devmodel: a composite model dressed with these part files (ids: 1,2,3)
//   -devnoweld              composite models are combined without welding their seams
//   -devctls <name>         the UI shows the control gallery of that name (focus)
//   -devnorendertargets     the graphics device reports no render targets (capability bit 19 of option 19)
//   -devplainfootprints     the graphics device reports no lit footprint material (capability bit 15 of option 19)
//   -devmap <id>            the UI opens that map file; the development view flies over it (without -devctls)
//   -devterraintop          with -devmap: a still camera looks straight down on the map's centre through an
//                           orthographic projection and the terrain is drawn alone
//   -devgrnotice <n>        at the end of frame n the graphics back end's notice (a driver error) arrives
//   -devcomposite <a[,i...]> the UI shows a player composite of appearance word a in place of its first
//                           frame, wearing the armour pieces i (composite id[:colour id[:dye byte]])
//   -devgame <a.b.c.d>      the game screen travels to the game server there at once (on the client
//                           port, as every travel), and the stand-in camera follows the first
//                           character it shows
//   -devshotafter <text@s1,s2,...> with -devshot and -devtrace: also the frames drawn once the agent-view
//                           clock has passed s1, s2, ... seconds since the start of the frame of the
//                           first agent-view call whose trace line begins with the text, as
//                           <shot>-1.tga, <shot>-2.tga, ...; the run ends after the last
//   -devpick <x,y>          one left click in the game view at that pixel (from the upper-left
//                           corner) on its 30th drawn frame: the agent under it is selected
// Runs before the named options' parse, which then reads past these options wherever they
// stand (it stops at the first option it does not know).
void MainDevParse();
// Opens the trace file when one was asked for; false when it cannot be written. With the
// environment variable OV_LOG_STDERR set the log's warnings and errors (level 2 and up) also go
// to the standard error output, every line with OV_LOG_STDERR=all (scripts/run.sh shows them).
bool MainDevStartTrace();
void MainDevStopTrace();
// Hooks the frame counter on the application context when a frame limit, a trace or the
// input script was asked for. Frame results then carry the frame count and a checksum of the
// input events, so that a playback that diverges raises frame-mismatch events (traced).
void MainDevOnAppStart();
// The -devprefvalue preferences, stored once the preferences are loaded and before the start
// record takes its settings from them; MainDevOnAppStart plans their save.
void MainDevPresetPrefValues();
// A trace line naming the calling thread, when tracing.
void MainDevTrace(const char what[]);

uint32_t MainDevQuitFrames();
// The -devshot file; null without one.
const wchar_t * MainDevShotPath();
// -devshotafter: false for a text that is not text@seconds[,seconds...] ascending.
bool MainDevShotAfterSet(const wchar_t spec[]);
// Each agent-view call line: the first that begins with the text sets the clock's start.
void MainDevShotAfterSee(const std::string & line);
// At the end of every drawn frame: the next timed shot's file when its time has come (once each).
bool MainDevShotAfterDue(std::wstring * path);
void MainDevShotAfterReset();
// The -devurl page, asked for once the root frame exists; 0 without one.
uint32_t MainDevUrlPage();
// The -devctls gallery name; null without one.
const wchar_t * MainDevCtlGallery();
bool MainDevInputScript();
bool MainDevUiDemo();
bool MainDevDrawnCursor();
bool MainDevPerfOverlay();
// -devdlgtext, -devdlgsound: the developer windows open over the root.
bool MainDevDlgText();
bool MainDevDlgSound();
// The -devmodel file id; 0 without one.
uint32_t MainDevModel();
// Whether -devterraintop was given.
bool MainDevTerrainTop();
// The -devmap file id, the map the UI opens at its start; 0 without one.
uint32_t MainDevMap();
// The -devpathpoint map position, which the loading gallery asks the opened map's path data
// about; false without one.
bool MainDevPathPoint(float * x, float * y);
// The -devsceneshot file: the loading screen's rendered view as read from the back buffer;
// null without one.
const wchar_t * MainDevSceneShotPath();
// The -devgame server (port 0); null without one.
struct NetAddress;
const NetAddress * MainDevGame();
// The -devpick pixel; false without one.
bool MainDevPick(float * x, float * y);
// The -devcamframe camera distance, pitch (radians) and field of view (degrees); false without one.
bool MainDevCamFrame(float * distance, float * pitch, float * degrees);
// The -devmodeloverlay kind; 0 without one.
uint32_t MainDevModelOverlay();
// The -devmodelparts file ids; empty without them.
const std::vector<uint32_t> & MainDevModelParts();
// The -devcomposite appearance word and armour pieces (composite id, colour id, dye byte).
struct MainDevCompositeSpec {
    bool                                 given = false;
    uint32_t                             appearance = 0;
    std::vector<std::array<uint32_t, 3>> items;
};
const MainDevCompositeSpec & MainDevComposite();

// Test programs built on the application: a call at the end of each live frame, on the
// application thread, once a trace or a frame limit was asked for (null: none).
void MainDevSetFrameHook(void (*hook)(uint32_t frame));
// The input script: OS input records queued at the end of frame `frame` (live runs only).
void MainDevPostScriptedInput(uint32_t frame);
// The graphics back end's notice, queued as the window procedure queues it.
void MainDevPostGrNotice();
// Registers the input-event checksum; returns the value so far through MainDevInputChecksum.
void MainDevHookInputChecksum();
uint32_t MainDevInputChecksum();
// Sets the local preferences (values, numbers or list choices) that a "Name=N,Name=N" text
// names by their keys of the "Prefs" file; false when an item names none (the others are set).
// Unmarked, they are stored without planning a save or telling the options, and last for the
// run only: MainDevKeepOverridesOut writes the values from before them into the "Prefs" profile,
// except where the run has set another value since.
bool MainDevSetPrefValues(const wchar_t list[], bool mark = true);
void MainDevKeepOverridesOut(HProfile profile, const wchar_t section[]);
void MainDevForgetOverrides();
// Test seam: forgets the development options.
void MainDevReset();
#endif
