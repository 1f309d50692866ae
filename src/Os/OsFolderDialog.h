// The folder dialog: an edit with the folder's path over the shell's folder tree.
#pragma once
#include "Os/OsStr.h"

#include <cstddef>

struct OsFolderDialogTexts {
    const char * caption;
    const char * ok;
    const char * cancel;
    const char * location;  // the edit's label
    const char * folders;   // the tree's label
};

// Asked with the edit's text when OK is pressed (the dialog as owner of any message); true ends
// the dialog with that folder.
using OsFolderDialogCheck = bool (*)(OsWindow dialog, const wchar_t path[]);

// Runs the dialog modally over parent. inOut: the initial folder, then the chosen one. A folder
// picked in the tree is shown joined with productFolder. False when cancelled.
bool OsFolderDialogRun(OsWindow parent, const OsFolderDialogTexts & texts, const wchar_t productFolder[],
                       OsFolderDialogCheck check, size_t size, wchar_t inOut[]);
