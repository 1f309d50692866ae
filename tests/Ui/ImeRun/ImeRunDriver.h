// The real input method of the game window, driven step by step while the program runs: the
// check that plays it writes how many steps may run into a file beside the program, and each
// step traces what it did.
#pragma once
#include <cstdint>

// The text each composition step sets, and the candidates the text-services step offers.
constexpr wchar_t IME_RUN_COMPOSED[] = L"velmora";

// Called at the end of each frame on the application thread (the game window's thread).
void ImeRunFrame(uint32_t frame);
