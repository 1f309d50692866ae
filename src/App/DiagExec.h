// Running console programs for the diagnostic report and capturing what they print.
#pragma once
#include "App/DiagReport.h"
#include "Os/OsThread.h"

// Writes the command, runs it, and appends its output and error lines to the report until it
// ends or the cancel event is set (the program is then ended).
void     DiagExecCapture(const char commandLine[], CDiagReport * report, OsHandle cancelEvent);
// The same on a thread named "Exec"; its handle (ExeThreadWaitClose).
OsHandle DiagExecStart(const char commandLine[], CDiagReport * report, OsHandle cancelEvent);

// A reader's line splitting: the complete lines of what arrived (everything for a full block),
// keeping the rest in `pending` for the next read.
void DiagExecTakeLines(std::string & pending, const char data[], size_t bytes, size_t blockBytes,
                       CDiagReport * report);

// "<system folder>\<program>.exe" in quotes, then the arguments.
std::string DiagSystemCommand(const char program[], const char arguments[]);
