// Sound file names interned once for the whole process and shared by reference count; the
// interned pointer is the identity of a name.
#pragma once
#include <cstdint>

using SoundNameRef = const wchar_t *;

// The table's copy of the name with one more reference; null for null.
SoundNameRef SoundNameAcquire(const wchar_t name[]);
// One reference less; the entry goes with its last one.
void         SoundNameRelease(SoundNameRef name);

#ifdef OV_DEV
// The references of an interned name; 0 when the table does not hold it.
uint32_t     SoundNameDevRefs(const wchar_t name[]);
#endif
