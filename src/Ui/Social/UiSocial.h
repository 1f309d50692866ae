// Social panels: what the UI shell calls.
#pragma once
#include "Engine/Frame/Frame.h"

void GuildContextCreate();
void ObContextCreate();
