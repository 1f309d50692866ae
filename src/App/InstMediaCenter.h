// The Media Center link of the installation (inside the installer only).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

extern const uint8_t IN_MEDIA_CENTER_IMAGE[];
extern const size_t IN_MEDIA_CENTER_IMAGE_SIZE;

// The ".mcl" text for the title and the Media Center shortcut's path (at most 1,023 bytes).
std::string InMediaCenterLink(const char title[], const wchar_t shortcut[]);
