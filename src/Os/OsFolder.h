// Stand-in for the path services: the program's own file and a plain folder creation.
#pragma once

void OsFolderGetProgramFile(wchar_t out[], unsigned chars);
bool OsFolderCreate(const wchar_t path[]);
