// Process entry, start-up and the application object.
#pragma once
#include "App/MainStartParams.h"
#include "Engine/Events/Evt.h"

#include <cstdint>

// Holds the system timer resolution at a period for its lifetime (0 = none held).
class TimerPeriodScope {
public:
    explicit TimerPeriodScope(uint32_t ms);
    ~TimerPeriodScope();
    TimerPeriodScope(const TimerPeriodScope &) = delete;
    TimerPeriodScope & operator=(const TimerPeriodScope &) = delete;
    uint32_t Period() const { return m_period; }

private:
    uint32_t m_period = 0;
};

// The process exit code of a run whose start-up could not go on (a run that ends otherwise: 0).
constexpr int MAIN_EXIT_STARTUP_FAILED = 1;

// The whole run on the main thread: start-up, the wait, the after-exit actions.
int  MainRun();
void MainStartup();
void MainAfterExit();
// A start-up step that cannot go on: logs "Start-up ended: " and the reason, makes the exit
// code MAIN_EXIT_STARTUP_FAILED and requests quit. Any thread.
void MainStartupFail(const char reason[]);

// Handler of the application context's start event, and the handlers it registers.
void MainAppStart(const EvtDispatch * event, const void * data);
void MainOnQuit(const EvtDispatch * event, const void * data);
void MainOnActivateEvent(const EvtDispatch * event, const void * data);
void MainOnAppActivated(const EvtDispatch * event, const void * data);
void MainOnAppDeactivated(const EvtDispatch * event, const void * data);
void MainRefreshFrameLimit(const EvtDispatch * event, const void * data);
void MainSetActive(uint32_t value);
// Seeds the calling thread's random generator from a file time (the run's start).
void MainSeedRandom(uint64_t fileTime);
// Replaces a registered territory outside 0-6 (or none) with the preferred one.
void MainCheckTerritory();

// The start record the application context started with; the login reads it and
// wipes its password when done (MainClearStartPassword).
const MainStartParams * MainGetStartRecord();
void MainClearStartPassword();
