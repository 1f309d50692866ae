// An archive written beside a case file by a tools/ script, made the default archive.
#pragma once
#include "Base/rtl/File.h"

// Null when the test runs without its script.
HArchive TestOpenCaseArchive(const char envVar[], const char name[]);
void     TestCloseCaseArchive(HArchive archive);
