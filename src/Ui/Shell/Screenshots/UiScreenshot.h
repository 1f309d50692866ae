// Screenshots: the root starts one on its key, the next rendered frame is written with raised
// detail into "Screens" under the documents folder as "ov001.jpg" to "ov999.jpg" (24-bit BMP
// with the "bmp" flag or when the JPEG cannot be written), and the chat says where.
#pragma once
#include <cstddef>
#include <cstdint>

// Nothing while a shot is pending. Without `keepUi` the UI and the agents' markers are hidden
// for the shot.
void UiScreenshotBegin(bool keepUi);
bool UiScreenshotPending();
// After the frame was rendered: writes the file, reports it in the chat, restores everything.
void UiScreenshotWrite();
// The next file's full path: false when the folder cannot be made or every number is taken.
bool UiScreenshotMakePath(size_t size, wchar_t path[]);
// The same within a given folder: one past the highest number, else the lowest free one.
bool UiScreenshotNextName(const wchar_t folder[], size_t size, wchar_t path[]);
// The back buffer into the path, or into the path with ".bmp" (which it then holds).
bool UiScreenshotSaveImage(size_t size, wchar_t path[]);
