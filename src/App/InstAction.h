// The kinds of install actions (inside the installer only).
#pragma once
#include "App/Inst.h"
#include "Os/OsSystem.h"

#include <memory>
#include <string>

// kind: InActionKind::Folder, FolderKept or FolderOwn.
std::unique_ptr<InAction> InNewFolder(const wchar_t path[], uint32_t scope, InActionKind kind);
// The bytes are copied.
std::unique_ptr<InAction> InNewWriteFile(const wchar_t path[], uint32_t scope, const void * bytes, size_t size);
// The bytes are not copied: they must outlive the action.
std::unique_ptr<InAction> InNewProgramFile(const wchar_t path[], uint32_t scope, const void * bytes, size_t size);
// "<folder>\<name>.lnk" to target (arguments may be null).
std::unique_ptr<InAction> InNewShortcut(const wchar_t folder[], const wchar_t name[], const wchar_t target[],
                                        const wchar_t arguments[], uint32_t scope);
// "<folder>\<name>.url" to address.
std::unique_ptr<InAction> InNewWebShortcut(const wchar_t folder[], const wchar_t name[], const char address[],
                                           uint32_t scope);
// A key under root; with a value name also the value.
std::unique_ptr<InAction> InNewRegString(OsRegKey root, const wchar_t key[], const wchar_t name[],
                                         const wchar_t text[], uint32_t scope);
std::unique_ptr<InAction> InNewRegNumber(OsRegKey root, const wchar_t key[], const wchar_t name[], uint32_t number,
                                         uint32_t scope);
std::unique_ptr<InAction> InNewDeleteFiles(const wchar_t pattern[], uint32_t scope);
std::unique_ptr<InAction> InNewGamesExplorer(const OsGuid & instance, const wchar_t programPath[], uint32_t scope);

// The self-delete script's text for a program file, its folder and the script's own path; empty
// when a path contains a double quote or has no exact 8-bit form (such a path could name another file).
std::string InSelfDeleteScript(const wchar_t program[], const wchar_t folder[], const wchar_t script[]);
// Writes the script to the temporary folder and starts it hidden at idle priority.
bool InScheduleSelfDelete(const wchar_t program[]);
