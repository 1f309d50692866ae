// The shell's "open" verb on a document or address, default show state.
#pragma once

// False when the shell reports failure.
bool OsShellOpen(const wchar_t target[]);
