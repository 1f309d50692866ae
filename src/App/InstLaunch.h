// Starting the installed program (inside the installer only).
#pragma once
#include <cstddef>

// Puts a downloaded program in place and starts it with this run's arguments (" -image" added
// with imageFlag); bytes may be null when the program file is already in place.
bool InLaunchUpdate(const void * bytes, size_t size, const wchar_t program[], bool imageFlag);
