// Development builds only: start parameters that no named option sets, a run limited to
// a number of frames, and an event trace written to a file.
#pragma once
#ifdef OV_DEV
#include "Base/rtl/Profile.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reads the development option table from the process command line (MainDev.cpp describes each
// option; scripts/run.sh --help lists them).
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
// The breaks inside a log text (an alert's paragraphs) made one blank a run, in place, so that the
// terminal shows each log line whole on one line behind its "log N"; answers the new length.
size_t MainDevJoinLines(char text[]);
// Test seam: forgets the development options.
void MainDevReset();
#endif
