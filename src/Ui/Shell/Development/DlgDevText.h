// Development: the text styles with a sample and their definition each, and the mark-up colours
// each written in itself.
#pragma once
#include "Const/ConstFont.h"
#include "Engine/Frame/Frame.h"

#include <string>

// The definition lines of a style record, its line height given.
std::wstring DlgDevTextDescribe(const ConstTextStyle & style, float height);

// A popup window sized to its list.
void DlgDevTextProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
