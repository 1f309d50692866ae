// The game's fonts and text styles, entered into the frame framework at UI start-up.
#pragma once

// The 120 font definitions with the common character ranges; once per process (the framework
// keeps its font table across a shut-down).
void UiRegisterFonts();
// Styles 0-14, opaque.
void UiDefineTextStyles();
