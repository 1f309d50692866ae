// Text helpers of the tests: printable 8-bit copies and UTF-16 files.
#pragma once
#include <filesystem>
#include <string>

// ASCII kept, every other unit shown as '?'.
std::string TestNarrow(const std::wstring & text);

// Writes text as UTF-16LE, with the byte-order mark unless told otherwise; creates the folder.
// Returns the path.
std::wstring TestWriteUtf16File(const std::filesystem::path & path, const std::wstring & text, bool mark = true);
