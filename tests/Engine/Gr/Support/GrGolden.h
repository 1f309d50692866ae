// Golden dumps of command streams: a dump must equal its file in tests/Engine/Gr/golden.
// With OV_GOLDEN_REWRITE=1 in the environment the files are written instead.
#pragma once
#include <string>

void GrExpectGolden(const std::string & name, const std::string & text);
